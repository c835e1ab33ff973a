// Where OpenSSL allocates: the C library, or a heap that the caller lends for
// a while (a run's pool), so that the contexts a run keeps live inside it.
//
// OpenSSL's caches (fetched algorithms, its error state) outlive any lent
// heap, so they are filled from the C library before the first heap is lent;
// after that, the calls of this kit allocate only what they free again or
// what their caller releases (a running digest), never process-wide state.
// Without a lent heap OpenSSL starts on first use, as it does by itself.
#pragma once

#include <cstddef>

namespace kor::kit {

struct openssl_heap {
    void *(*allocate)(size_t size);
    void *(*reallocate)(void *block, size_t size);
    void (*release)(void *block);
    bool (*owns)(const void *block);  // true for blocks of this heap
};

// Routes OpenSSL's allocations through this kit. Works only before OpenSSL's
// first allocation in the process; returns whether the routing is in place
// (later calls give the same answer).
bool openssl_route_allocations();

// From now on new OpenSSL blocks come from heap (nullptr: the C library); the
// first heap lent in the process has OpenSSL's caches filled first.
// Blocks are released to wherever they came from. Before giving a heap back,
// call this with nullptr: it first releases what OpenSSL's error state holds.
void openssl_use_heap(const openssl_heap *heap);

}  // namespace kor::kit
