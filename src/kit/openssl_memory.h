// Where OpenSSL allocates: the C library, or a heap that the caller lends for
// a while (a run's pool), so that the contexts a run keeps live inside it.
//
// OpenSSL's caches (fetched algorithms, its error state) outlive any lent
// heap, so they are filled from the C library the first time this kit uses
// OpenSSL while a heap is lent; after that, the calls of this kit allocate only what they free
// again or what their caller releases (a running digest), never process-wide state. Without a lent
// heap OpenSSL starts on first use, as it does by itself.
#pragma once

#include <cstddef>

namespace kor::kit {

struct openssl_heap {
    void *(*allocate)(size_t size);
    void *(*reallocate)(void *block, size_t size);
    void (*release)(void *block);
};

// Routes OpenSSL's allocations through this kit. Works only before OpenSSL's
// first allocation in the process; returns whether the routing is in place
// (later calls give the same answer).
bool openssl_route_allocations();

// From now on new OpenSSL blocks come from heap (nullptr: the C library).
// Blocks are released to wherever they came from. Giving a heap back (a call
// with nullptr, or lending another) first releases what OpenSSL's error state
// holds, then every block of the loan that OpenSSL still holds, overwritten
// first: such a block belongs to an object whose owner never released it (a
// running digest whose collector never ran), and nothing of it outlives the
// loan.
void openssl_use_heap(const openssl_heap *heap);

// As openssl_use_heap, for the contexts the kit's callers own alone (a running
// digest): the blocks they need come from heap, everything else from the C
// library, so OpenSSL's caches need not be filled first.
void openssl_use_heap_for_contexts(const openssl_heap *heap);

// While one lives, a loan for contexts gives new blocks too.
class openssl_context_scope {
   public:
    openssl_context_scope();
    ~openssl_context_scope();
    openssl_context_scope(const openssl_context_scope &) = delete;
    openssl_context_scope &operator=(const openssl_context_scope &) = delete;
};

// Fills OpenSSL's caches from the C library, once per process, while a whole
// heap is lent; every operation of this kit calls it before OpenSSL does
// anything, so a run that never uses OpenSSL never pays for them.
void openssl_caches_ready();

// Bytes of the loan that OpenSSL holds.
size_t openssl_heap_bytes();

}  // namespace kor::kit
