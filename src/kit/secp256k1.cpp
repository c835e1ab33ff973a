#include "kit/secp256k1.h"

#include <secp256k1_ecdh.h>
#include <secp256k1_preallocated.h>

#include <cstring>
#include <memory>

#include "kit/declassify.h"
#include "kit/limb.h"
#include "kit/wipe.h"

namespace kor::kit {
namespace {

// Random draws per operation before giving up on a broken source: a fair source needs a second
// draw with probability below 2^-127.
constexpr unsigned kMaxDraws = 64;
constexpr size_t kContextAlign = alignof(std::max_align_t);

// n, least significant limb first.
constexpr uint64_t kOrder[4] = {0xBFD25E8CD0364141ULL, 0xBAAEDCE6AF48A03BULL, 0xFFFFFFFFFFFFFFFEULL,
                                0xFFFFFFFFFFFFFFFFULL};

void load_limbs(uint64_t limbs[4], const uint8_t in[secp_scalar_bytes]) {
    for (int i = 0; i < 4; i++) {
        uint64_t v = 0;
        for (int j = 0; j < 8; j++) v = v << 8 | in[(3 - i) * 8 + j];
        limbs[i] = v;
    }
}

void store_limbs(uint8_t out[secp_scalar_bytes], const uint64_t limbs[4]) {
    for (int i = 0; i < 4; i++) {
        uint64_t v = limbs[i];
        for (int j = 7; j >= 0; j--, v >>= 8) out[(3 - i) * 8 + j] = static_cast<uint8_t>(v);
    }
}

bool parse_public(secp256k1_pubkey &key, const uint8_t *pub, size_t len) {
    bool uncompressed = len == secp_public_bytes && pub[0] == 0x04;
    bool compressed = len == secp_compressed_bytes && (pub[0] == 0x02 || pub[0] == 0x03);
    return (uncompressed || compressed) &&
           secp256k1_ec_pubkey_parse(secp256k1_context_static, &key, pub, len) == 1;
}

int copy_x(unsigned char *output, const unsigned char *x32, const unsigned char *, void *) {
    std::memcpy(output, x32, secp_scalar_bytes);
    return 1;
}

struct nonce_source {
    const uint8_t *given;
    uint8_t extra[secp_scalar_bytes];  // drawn from the run's generator for each signature
};

// libsecp256k1 asks again, with attempt + 1, whenever a nonce is out of range or gives r or
// s = 0. A given nonce has no second chance. Otherwise the nonce is RFC 6979's, derived from the
// key and the digest with the drawn bytes as extra data: under a fixed seed the drawn bytes
// repeat, but a nonce still never repeats for another message or key, which would give the
// key away from two signatures.
int nonce_from_source(unsigned char *nonce32, const unsigned char *msg32,
                      const unsigned char *key32, const unsigned char *algo16, void *data,
                      unsigned int attempt) {
    auto *source = static_cast<nonce_source *>(data);
    if (source->given) {
        if (attempt > 0) return 0;
        std::memcpy(nonce32, source->given, secp_scalar_bytes);
        return 1;
    }
    return secp256k1_nonce_function_rfc6979(nonce32, msg32, key32, algo16, source->extra, attempt);
}

}  // namespace

size_t secp_context_memory() {
    return secp256k1_context_preallocated_size(SECP256K1_CONTEXT_NONE) + kContextAlign - 1;
}

secp256k1_context *secp_context_create(void *memory) {
    size_t space = secp_context_memory();
    size_t needed = secp256k1_context_preallocated_size(SECP256K1_CONTEXT_NONE);
    void *aligned = std::align(kContextAlign, needed, memory, space);
    if (!aligned) return nullptr;
    return secp256k1_context_preallocated_create(aligned, SECP256K1_CONTEXT_NONE);
}

void secp_context_destroy(secp256k1_context *ctx) {
    if (ctx) secp256k1_context_preallocated_destroy(ctx);
}

bool secp_context_blind(secp256k1_context *ctx, secp_random random) {
    uint8_t seed[32];
    random.fill(random.self, seed, sizeof seed);
    bool ok = secp256k1_context_randomize(ctx, seed) == 1;
    wipe_zero(seed, sizeof seed);
    return ok;
}

void secp_scalar_reduce(uint8_t out[secp_scalar_bytes], const uint8_t in[secp_scalar_bytes]) {
    // in < 2^256 < 2n, so one conditional subtraction reduces it; the choice is a mask.
    uint64_t v[4], t[4];
    load_limbs(v, in);
    limb borrow = 0;
    for (int i = 0; i < 4; i++) t[i] = limb_subb(v[i], kOrder[i], borrow);
    limbs_select<4>(v, limb_mask(borrow), v, t);  // keep v when in < n
    store_limbs(out, v);
    wipe_zero(v, sizeof v);
    wipe_zero(t, sizeof t);
}

bool secp_secret_valid(const uint8_t d[secp_scalar_bytes]) {
    return declassified(secp256k1_ec_seckey_verify(secp256k1_context_static, d)) == 1;
}

bool secp_secret_generate(uint8_t d[secp_scalar_bytes], secp_random random) {
    for (unsigned i = 0; i < kMaxDraws; i++) {
        random.fill(random.self, d, secp_scalar_bytes);
        if (secp_secret_valid(d)) return true;
    }
    wipe_zero(d, secp_scalar_bytes);
    return false;
}

bool secp_public_from_secret(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
                             uint8_t pub[secp_public_bytes]) {
    secp256k1_pubkey key;
    size_t len = secp_public_bytes;
    return declassified(secp256k1_ec_pubkey_create(ctx, &key, d)) == 1 &&
           secp256k1_ec_pubkey_serialize(secp256k1_context_static, pub, &len, &key,
                                         SECP256K1_EC_UNCOMPRESSED) == 1 &&
           len == secp_public_bytes;
}

bool secp_public_valid(const uint8_t *pub, size_t len) {
    secp256k1_pubkey key;
    return parse_public(key, pub, len);
}

bool secp_shared_x(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
                   const uint8_t *pub, size_t len, uint8_t x[secp_scalar_bytes]) {
    secp256k1_pubkey key;
    return parse_public(key, pub, len) &&
           declassified(secp256k1_ecdh(ctx, x, &key, d, copy_x, nullptr)) == 1;
}

bool secp_sign(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
               const uint8_t e[secp_scalar_bytes], const uint8_t *nonce, secp_random random,
               uint8_t r[secp_scalar_bytes], uint8_t s[secp_scalar_bytes]) {
    nonce_source source{nonce, {}};
    if (!nonce) random.fill(random.self, source.extra, sizeof source.extra);
    secp256k1_ecdsa_signature sig;
    uint8_t compact[2 * secp_scalar_bytes];
    bool ok =
        declassified(secp256k1_ecdsa_sign(ctx, &sig, e, d, nonce_from_source, &source)) == 1 &&
        secp256k1_ecdsa_signature_serialize_compact(secp256k1_context_static, compact, &sig) == 1;
    if (ok) {
        std::memcpy(r, compact, secp_scalar_bytes);
        std::memcpy(s, compact + secp_scalar_bytes, secp_scalar_bytes);
    }
    wipe_zero(source.extra, sizeof source.extra);
    return ok;
}

bool secp_verify(const uint8_t *pub, size_t len, const uint8_t e[secp_scalar_bytes],
                 const uint8_t r[secp_scalar_bytes], const uint8_t s[secp_scalar_bytes]) {
    secp256k1_pubkey key;
    secp256k1_ecdsa_signature parsed;
    uint8_t compact[2 * secp_scalar_bytes];
    std::memcpy(compact, r, secp_scalar_bytes);
    std::memcpy(compact + secp_scalar_bytes, s, secp_scalar_bytes);
    // Parsing refuses r or s >= n; verification refuses zero and the upper s (s > n/2). Signing
    // gives the lower s only, so (r, n - s), which anyone can make from (r, s), is not a second
    // valid form of one signature.
    return parse_public(key, pub, len) &&
           secp256k1_ecdsa_signature_parse_compact(secp256k1_context_static, &parsed, compact) ==
               1 &&
           secp256k1_ecdsa_verify(secp256k1_context_static, &parsed, e, &key) == 1;
}

}  // namespace kor::kit
