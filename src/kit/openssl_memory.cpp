// OpenSSL's allocations through a heap lent by the caller.
#include "kit/openssl_memory.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/openssl.h"

namespace kor::kit {

namespace {

// Every block carries a header: where it came from and, for a lent heap, its
// place in the list of the blocks the loan gave out. The header keeps the
// alignment of the C library's blocks.
struct alignas(16) block_header {
    const openssl_heap *heap;  // nullptr: the C library
    block_header *prev;
    block_header *next;
    size_t size;
};

// A loan is the calling thread's: OpenSSL allocates on the thread that calls
// it, so the blocks of each thread's run come from that run's heap.
thread_local const openssl_heap *loan = nullptr;  // the heap lent, whose blocks are listed
thread_local bool whole_loan = false;  // new blocks come from the loan outside scopes too
thread_local int context_scopes = 0;
thread_local block_header *lent_blocks = nullptr;
thread_local size_t lent_bytes = 0;

// While this thread fills the caches, they come from the C library whatever is lent.
thread_local bool filling_caches = false;

const openssl_heap *allocating_heap() {
    return loan && !filling_caches && (whole_loan || context_scopes > 0) ? loan : nullptr;
}

void *body_of(block_header *h) {
    return h + 1;
}

block_header *header_of(void *block) {
    return static_cast<block_header *>(block) - 1;
}

void link_block(block_header *h) {
    h->prev = nullptr;
    h->next = lent_blocks;
    if (lent_blocks) lent_blocks->prev = h;
    lent_blocks = h;
    lent_bytes += h->size;
}

void unlink_block(block_header *h) {
    if (h->prev) h->prev->next = h->next;
    if (h->next) h->next->prev = h->prev;
    if (lent_blocks == h) lent_blocks = h->next;
    lent_bytes -= h->size;
}

void *new_block(size_t size) {
    if (size > SIZE_MAX - sizeof(block_header)) return nullptr;
    const size_t total = sizeof(block_header) + size;
    const openssl_heap *heap = allocating_heap();
    auto *h = static_cast<block_header *>(heap ? heap->allocate(total) : std::malloc(total));
    if (!h) return nullptr;
    h->heap = heap;
    h->size = size;
    if (heap) link_block(h);
    return body_of(h);
}

void *route_malloc(size_t size, const char *, int) {
    return new_block(size);
}

void route_free(void *block, const char *, int) {
    if (!block) return;
    block_header *h = header_of(block);
    if (!h->heap) {
        std::free(h);
        return;
    }
    // A block of a heap given back was released with it.
    if (h->heap != loan) return;
    unlink_block(h);
    loan->release(h);
}

// A block moves within its own heap; one whose heap was given back is copied.
void *route_realloc(void *block, size_t size, const char *, int) {
    if (!block) return new_block(size);
    block_header *h = header_of(block);
    if (size > SIZE_MAX - sizeof(block_header)) return nullptr;
    if (!h->heap || h->heap == loan) {
        const openssl_heap *heap = h->heap;
        if (heap) unlink_block(h);
        void *raw = heap ? heap->reallocate(h, sizeof(block_header) + size)
                         : std::realloc(h, sizeof(block_header) + size);
        if (!raw) {
            if (heap) link_block(h);
            return nullptr;
        }
        auto *moved = static_cast<block_header *>(raw);
        moved->size = size;
        if (heap) link_block(moved);
        return body_of(moved);
    }
    void *fresh = new_block(size);
    if (fresh) std::memcpy(fresh, block, std::min(size, h->size));
    return fresh;
}

// The blocks of the loan that OpenSSL still holds go back with the heap.
void release_lent_blocks() {
    while (lent_blocks) {
        block_header *h = lent_blocks;
        unlink_block(h);
        OPENSSL_cleanse(body_of(h), h->size);
        h->heap->release(h);
    }
    lent_bytes = 0;
}

// One call of every operation, for every kind and key size, so that each
// algorithm OpenSSL fetches sits in its caches before any heap is lent.
void fill_caches() {
    const uint8_t key[32] = {1};
    const uint8_t iv[16] = {2};
    uint8_t out[64];
    uint8_t tag[gcm_tag_bytes];
    const digest_kind kinds[] = {digest_kind::sha256, digest_kind::sha384, digest_kind::sha512,
                                 digest_kind::sha3_256, digest_kind::sha3_512};
    for (digest_kind kind : kinds) {
        openssl_digest_of(kind, {key, 1}, out);
        digest_state state;
        if (openssl_digest_start(state, kind)) {
            openssl_digest_feed(state, {key, 1});
            openssl_digest_finish(state, out);
        }
        openssl_digest_release(state);
        openssl_hmac(kind, {key, 1}, {key, 1}, out);
        openssl_kdf2(kind, {key, 1}, {out, 8});
        openssl_pbkdf2(kind, {key, 1}, {key, 1}, 1, {out, 8});
    }
    for (size_t key_size : {16u, 24u, 32u}) {
        bytes_in k{key, key_size};
        openssl_aes_encrypt_block(k, iv, out);
        openssl_gcm_ctr32_xor(k, iv, {key, 16}, out);
        for (size_t iv_size : {12u, 16u}) {
            openssl_gcm_encrypt(k, {iv, iv_size}, {key, 1}, {key, 16}, out, tag);
            openssl_gcm_decrypt(k, {iv, iv_size}, {key, 1}, {key, 16}, out, tag);
        }
    }
    OPENSSL_cleanse(out, sizeof out);
    ERR_clear_error();
}

// Before OpenSSL's first allocation, which its start makes.
bool install() {
    return CRYPTO_set_mem_functions(route_malloc, route_realloc, route_free) == 1 &&
           openssl_initialise();
}

std::once_flag caches_filled;

void fill_caches_from_the_c_library() {
    filling_caches = true;
    fill_caches();
    filling_caches = false;
}

}  // namespace

bool openssl_route_allocations() {
    static const bool routed = install();
    return routed;
}

void openssl_use_heap(const openssl_heap *heap) {
    if (loan) {
        ERR_clear_error();
        release_lent_blocks();
    }
    // Clearing the error state creates it: before a heap is lent, so that it
    // comes from the C library like the caches.
    if (!loan && heap) ERR_clear_error();
    loan = heap;
    whole_loan = true;
}

void openssl_use_heap_for_contexts(const openssl_heap *heap) {
    openssl_use_heap(nullptr);
    // The thread's error queue, like the caches, from the C library.
    if (heap) ERR_clear_error();
    loan = heap;
    whole_loan = false;
}

openssl_context_scope::openssl_context_scope() {
    context_scopes++;
}

openssl_context_scope::~openssl_context_scope() {
    context_scopes--;
}

size_t openssl_heap_bytes() {
    return loan ? lent_bytes : 0;
}

// Filling the caches starts OpenSSL's provider machinery, a run's worth of
// work: it happens once, when a run with a whole heap lent first uses
// OpenSSL, and not at all in a process that never lends one.
// Other threads wait for the one that fills them; the filling thread's own
// calls from inside return at once.
void openssl_caches_ready() {
    if (filling_caches || !loan || !whole_loan) return;
    std::call_once(caches_filled, fill_caches_from_the_c_library);
}

}  // namespace kor::kit
