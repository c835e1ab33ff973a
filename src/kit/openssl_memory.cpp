// OpenSSL's allocations through a heap lent by the caller.
#include "kit/openssl_memory.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cstdint>
#include <cstdlib>

#include "kit/openssl.h"

namespace kor::kit {

namespace {

const openssl_heap *current_heap = nullptr;

void *route_malloc(size_t size, const char *, int) {
    if (current_heap) return current_heap->allocate(size);
    return std::malloc(size);
}

void *route_realloc(void *block, size_t size, const char *, int) {
    if (!block) return route_malloc(size, nullptr, 0);
    if (current_heap && current_heap->owns(block)) return current_heap->reallocate(block, size);
    return std::realloc(block, size);
}

void route_free(void *block, const char *, int) {
    if (!block) return;
    if (current_heap && current_heap->owns(block)) {
        current_heap->release(block);
        return;
    }
    std::free(block);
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

// Filling the caches starts OpenSSL's provider machinery, a run's worth of
// work: it happens once, before the first heap is lent, and not at all in a
// process that never lends one.
void fill_caches_once() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    fill_caches();
}

}  // namespace

bool openssl_route_allocations() {
    static const bool routed = install();
    return routed;
}

void openssl_use_heap(const openssl_heap *heap) {
    if (!heap) ERR_clear_error();
    if (heap) fill_caches_once();
    current_heap = heap;
}

}  // namespace kor::kit
