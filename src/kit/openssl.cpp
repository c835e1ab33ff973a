// SHA-2 runs on OpenSSL's block functions (SHA256_Init and the like), which OpenSSL 3 marks
// as deprecated in favour of EVP; they are the same code without the provider's start.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "kit/openssl.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

#include "kit/openssl_memory.h"
#include "kit/wipe.h"

namespace kor::kit {
namespace {

constexpr size_t kDigestKinds = 5;
// EVP calls take int lengths: longer inputs go through in pieces.
constexpr size_t kMaxPiece = size_t{1} << 30;
// The fused GCM of OpenSSL's provider keeps at most this many iv bytes; longer ivs take the
// composed path, which hashes any length.
constexpr size_t kFusedIvMax = 128;
constexpr size_t kDirectIvBytes = 12;

struct cipher_ctx_free {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

struct md_ctx_free {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using md_ctx = std::unique_ptr<EVP_MD_CTX, md_ctx_free>;

const char *digest_name(digest_kind kind) {
    switch (kind) {
        case digest_kind::sha256:
            return "SHA256";
        case digest_kind::sha384:
            return "SHA384";
        case digest_kind::sha512:
            return "SHA512";
        case digest_kind::sha3_256:
            return "SHA3-256";
        case digest_kind::sha3_512:
            return "SHA3-512";
    }
    return nullptr;
}

}  // namespace

// Without the system's configuration file, whose providers or default properties (a FIPS-only
// default, say) would change what every digest and cipher gives, and without the error
// strings, which nothing shows. The first call decides for the process.
bool openssl_initialise() {
    static const bool started =
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                            nullptr) == 1;
    return started;
}

namespace {

// Fetched once per process: an implicit fetch on every start would cost more than hashing a
// short message. OpenSSL owns the fetched objects; they stay referenced until the process ends.
// Threads may fetch at once: the first fetch stored wins, a later one is given back.
template <typename T, void (*release)(T *)>
T *keep_first(std::atomic<T *> &slot, T *fetched) {
    T *kept = nullptr;
    if (!fetched || slot.compare_exchange_strong(kept, fetched, std::memory_order_acq_rel))
        return fetched;
    release(fetched);
    return kept;
}

const EVP_MD *fetched_digest(digest_kind kind) {
    static std::atomic<EVP_MD *> cache[kDigestKinds] = {};
    auto i = static_cast<size_t>(kind);
    if (i >= kDigestKinds || !openssl_initialise()) return nullptr;
    openssl_caches_ready();
    if (EVP_MD *md = cache[i].load(std::memory_order_acquire)) return md;
    return keep_first<EVP_MD, EVP_MD_free>(cache[i],
                                           EVP_MD_fetch(nullptr, digest_name(kind), nullptr));
}

enum class aes_mode : uint8_t { ecb, ctr, gcm };

const EVP_CIPHER *fetched_cipher(aes_mode mode, size_t key_bytes) {
    static const char *const names[3][3] = {
        {"AES-128-ECB", "AES-192-ECB", "AES-256-ECB"},
        {"AES-128-CTR", "AES-192-CTR", "AES-256-CTR"},
        {"AES-128-GCM", "AES-192-GCM", "AES-256-GCM"},
    };
    static std::atomic<EVP_CIPHER *> cache[3][3] = {};
    if (!openssl_aes_key_size_ok(key_bytes) || !openssl_initialise()) return nullptr;
    openssl_caches_ready();
    auto m = static_cast<size_t>(mode);
    size_t k = (key_bytes - 16) / 8;
    if (EVP_CIPHER *cipher = cache[m][k].load(std::memory_order_acquire)) return cipher;
    return keep_first<EVP_CIPHER, EVP_CIPHER_free>(cache[m][k],
                                                   EVP_CIPHER_fetch(nullptr, names[m][k], nullptr));
}

// Feeds in to a cipher context of either direction; out == nullptr feeds additional
// authenticated data.
bool cipher_update(EVP_CIPHER_CTX *ctx, uint8_t *out, bytes_in in) {
    while (!in.empty()) {
        size_t piece = std::min(in.size(), kMaxPiece);
        int written = 0;
        if (EVP_CipherUpdate(ctx, out, &written, in.data(), static_cast<int>(piece)) != 1)
            return false;
        if (out) out += written;
        in = in.subspan(piece);
    }
    return true;
}

bool digest_update(EVP_MD_CTX *ctx, bytes_in in) {
    return in.empty() || EVP_DigestUpdate(ctx, in.data(), in.size()) == 1;
}

void store_be32(uint8_t *p, uint32_t v) {
    for (int i = 3; i >= 0; i--, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

void store_be64(uint8_t *p, uint64_t v) {
    for (int i = 7; i >= 0; i--, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

uint32_t load_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t load_be64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | p[i];
    return v;
}

void xor_block(uint8_t *x, const uint8_t *y) {
    for (size_t i = 0; i < aes_block_bytes; i++) x[i] ^= y[i];
}

// x = x * h in GF(2^128) with GCM's bit order (the first bit is the coefficient of x^0).
// Constant time: h is the secret hash key.
void gf128_mul(uint8_t x[aes_block_bytes], const uint8_t h[aes_block_bytes]) {
    const uint64_t x_words[2] = {load_be64(x), load_be64(x + 8)};
    uint64_t v0 = load_be64(h), v1 = load_be64(h + 8);
    uint64_t z0 = 0, z1 = 0;
    for (int i = 0; i < 128; i++) {
        uint64_t take = 0 - ((x_words[i / 64] >> (63 - i % 64)) & 1);
        z0 ^= v0 & take;
        z1 ^= v1 & take;
        uint64_t reduce = 0 - (v1 & 1);
        v1 = (v1 >> 1) | (v0 << 63);
        v0 = (v0 >> 1) ^ (0xE100000000000000ULL & reduce);
    }
    store_be64(x, z0);
    store_be64(x + 8, z1);
}

// AES of single blocks under one key schedule.
class block_encryptor {
   public:
    explicit block_encryptor(bytes_in key) : ctx_(EVP_CIPHER_CTX_new()) {
        const EVP_CIPHER *cipher = fetched_cipher(aes_mode::ecb, key.size());
        ok_ = ctx_ && cipher &&
              EVP_EncryptInit_ex(ctx_.get(), cipher, nullptr, key.data(), nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) == 1;
    }
    bool encrypt(const uint8_t in[aes_block_bytes], uint8_t out[aes_block_bytes]) {
        int written = 0;
        return ok_ && EVP_EncryptUpdate(ctx_.get(), out, &written, in, aes_block_bytes) == 1 &&
               written == static_cast<int>(aes_block_bytes);
    }

   private:
    cipher_ctx ctx_;
    bool ok_ = false;
};

// The values every GCM operation under one key and iv derives before touching the data.
struct gcm_values {
    uint8_t hash_key[aes_block_bytes];       // H = AES_K(0^128)
    uint8_t mask_fixed_iv[aes_block_bytes];  // AES_K(0^96 || 1), the tag mask of a zero 12-byte iv
    uint8_t j0[aes_block_bytes];             // pre-counter block of the iv
    uint8_t mask[aes_block_bytes];           // AES_K(J0), the tag mask of the iv
    uint8_t counter[aes_block_bytes];        // inc32(J0), the first block of keystream
    ~gcm_values() { wipe_zero(this, sizeof *this); }
};

// GHASH_H(A || pad || C || pad || [8|A|]_64 || [8|C|]_64), the hash behind every GCM tag.
//
// OpenSSL offers GHASH only inside GCM, so it is taken from there: the tag of GCM with the zero
// 12-byte iv, no plaintext and the additional data A || pad || C is
// AES_K(0^96 || 1) XOR GHASH_H(A || pad || C || pad || [8(|A| + |pad| + |C|)]_64 || 0^64).
// Removing the mask leaves a hash that differs from the wanted one in the last block only; the
// last block enters GHASH multiplied once by H, so one product corrects it.
bool ghash(bytes_in key, const gcm_values &v, bytes_in a, bytes_in c, uint8_t out[16]) {
    static const uint8_t zeros[aes_block_bytes] = {};
    const size_t pad = (aes_block_bytes - a.size() % aes_block_bytes) % aes_block_bytes;
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    const EVP_CIPHER *cipher = fetched_cipher(aes_mode::gcm, key.size());
    int written = 0;
    uint8_t unused[aes_block_bytes];
    if (!ctx || !cipher || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), zeros) != 1 ||
        !cipher_update(ctx.get(), nullptr, a) ||
        !cipher_update(ctx.get(), nullptr, bytes_in(zeros, pad)) ||
        !cipher_update(ctx.get(), nullptr, c) ||
        EVP_EncryptFinal_ex(ctx.get(), unused, &written) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, gcm_tag_bytes, out) != 1)
        return false;
    xor_block(out, v.mask_fixed_iv);
    uint8_t correction[aes_block_bytes], wanted[aes_block_bytes];
    store_be64(correction, 8 * uint64_t(a.size() + pad + c.size()));
    store_be64(correction + 8, 0);
    store_be64(wanted, 8 * uint64_t(a.size()));
    store_be64(wanted + 8, 8 * uint64_t(c.size()));
    xor_block(correction, wanted);
    gf128_mul(correction, v.hash_key);
    xor_block(out, correction);
    wipe_zero(correction, sizeof correction);
    return true;
}

bool gcm_prepare(bytes_in key, bytes_in iv, gcm_values &v) {
    static const uint8_t zero_block[aes_block_bytes] = {};
    static const uint8_t fixed_j0[aes_block_bytes] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 1};
    block_encryptor aes(key);
    if (!aes.encrypt(zero_block, v.hash_key) || !aes.encrypt(fixed_j0, v.mask_fixed_iv))
        return false;
    if (iv.size() == kDirectIvBytes) {
        std::memcpy(v.j0, iv.data(), kDirectIvBytes);
        store_be32(v.j0 + kDirectIvBytes, 1);
    } else if (!ghash(key, v, {}, iv, v.j0)) {
        return false;
    }
    std::memcpy(v.counter, v.j0, aes_block_bytes);
    store_be32(v.counter + 12, load_be32(v.j0 + 12) + 1);
    return aes.encrypt(v.j0, v.mask);
}

bool gcm_check(bytes_in key, bytes_in iv) {
    return openssl_aes_key_size_ok(key.size()) && !iv.empty();
}

// GCM assembled from its parts: the keystream from a CTR context and the hash from ghash().
// Both directions need it for ivs longer than the fused implementation takes, and decryption
// where OpenSSL's own does not report its tag (see fused_decrypt_checked).
bool gcm_composed(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                  uint8_t tag[gcm_tag_bytes], bool decrypting) {
    gcm_values v;
    if (!gcm_check(key, iv) || !gcm_prepare(key, iv, v)) return false;
    // The hash covers the ciphertext: before the keystream when decrypting (out may be in),
    // after it when encrypting.
    if (decrypting && !ghash(key, v, aad, in, tag)) return false;
    if (!openssl_gcm_ctr32_xor(key, v.counter, in, out)) return false;
    if (!decrypting && !ghash(key, v, aad, bytes_in(out, in.size()), tag)) return false;
    xor_block(tag, v.mask);
    return true;
}

// A GCM context of the direction, keyed and with the iv set, the additional data fed.
bool gcm_fused_start(EVP_CIPHER_CTX *ctx, bytes_in key, bytes_in iv, bytes_in aad, int encrypting) {
    const EVP_CIPHER *cipher = fetched_cipher(aes_mode::gcm, key.size());
    return ctx && cipher &&
           EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypting) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) ==
               1 &&
           EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.data(), encrypting) == 1 &&
           cipher_update(ctx, nullptr, aad);
}

// The tag of what went through an encryption context.
bool gcm_fused_tag(EVP_CIPHER_CTX *ctx, uint8_t tag[gcm_tag_bytes]) {
    int written = 0;
    uint8_t unused[aes_block_bytes];
    return EVP_EncryptFinal_ex(ctx, unused, &written) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, gcm_tag_bytes, tag) == 1;
}

bool gcm_fused_encrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                       uint8_t tag[gcm_tag_bytes]) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    return gcm_fused_start(ctx.get(), key, iv, aad, 1) && cipher_update(ctx.get(), out, in) &&
           gcm_fused_tag(ctx.get(), tag);
}

// OpenSSL's decryption hashes the ciphertext in the same pass as it deciphers it, but gives
// its tag only to be compared. Once the data is through, the context is turned to encryption
// with neither key nor iv, which leaves its running hash as it is, and the tag of an
// encryption context can be read: the tag of the additional data and the ciphertext.
bool gcm_fused_decrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                       uint8_t tag[gcm_tag_bytes]) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    return gcm_fused_start(ctx.get(), key, iv, aad, 0) && cipher_update(ctx.get(), out, in) &&
           EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, 1) == 1 &&
           gcm_fused_tag(ctx.get(), tag);
}

// Turning a context's direction midway is not a promise of OpenSSL's interface, so the
// process asks once whether this OpenSSL keeps it: a ciphertext that encryption made, with its
// tag, must decrypt to the plaintext and give back the same tag. Several blocks and a partial
// one, so that the bulk and the tail of both directions take part.
bool fused_decrypt_checked() {
    // Fixed probe values: nothing is protected with them.
    static const uint8_t probe_key[32] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const uint8_t iv[kDirectIvBytes] = {9, 10, 11};
    static const uint8_t aad[] = {12, 13, 14};
    uint8_t plain[16 * 24 + 5], cipher[sizeof plain], back[sizeof plain];
    for (size_t i = 0; i < sizeof plain; i++) plain[i] = static_cast<uint8_t>(i * 7);
    uint8_t sealed[gcm_tag_bytes], computed[gcm_tag_bytes];
    return gcm_fused_encrypt(probe_key, iv, aad, plain, cipher, sealed) &&
           gcm_fused_decrypt(probe_key, iv, aad, cipher, back, computed) &&
           std::memcmp(sealed, computed, gcm_tag_bytes) == 0 &&
           std::memcmp(plain, back, sizeof plain) == 0;
}

bool fused_decrypt_usable() {
    static const bool usable = fused_decrypt_checked();
    return usable;
}

}  // namespace

bool openssl_start() {
    return fetched_digest(digest_kind::sha512) != nullptr;
}

size_t openssl_digest_bytes(digest_kind kind) {
    switch (kind) {
        case digest_kind::sha256:
        case digest_kind::sha3_256:
            return 32;
        case digest_kind::sha384:
            return 48;
        case digest_kind::sha512:
        case digest_kind::sha3_512:
            return 64;
    }
    return 0;
}

namespace {

static_assert(sizeof(SHA512_CTX) <= sizeof(digest_state::block_state) &&
                  sizeof(SHA256_CTX) <= sizeof(digest_state::block_state),
              "the SHA-2 state fits the digest state");

bool runs_on_blocks(digest_kind kind) {
    return kind == digest_kind::sha256 || kind == digest_kind::sha384 ||
           kind == digest_kind::sha512;
}

SHA256_CTX *sha256_state(digest_state &s) {
    return reinterpret_cast<SHA256_CTX *>(s.block_state);
}
SHA512_CTX *sha512_state(digest_state &s) {
    return reinterpret_cast<SHA512_CTX *>(s.block_state);
}

bool blocks_init(digest_state &s) {
    switch (s.kind) {
        case digest_kind::sha256:
            return SHA256_Init(sha256_state(s)) == 1;
        case digest_kind::sha384:
            return SHA384_Init(sha512_state(s)) == 1;
        case digest_kind::sha512:
            return SHA512_Init(sha512_state(s)) == 1;
        default:
            return false;
    }
}

bool blocks_update(digest_state &s, bytes_in data) {
    if (data.empty()) return true;
    switch (s.kind) {
        case digest_kind::sha256:
            return SHA256_Update(sha256_state(s), data.data(), data.size()) == 1;
        case digest_kind::sha384:
            return SHA384_Update(sha512_state(s), data.data(), data.size()) == 1;
        case digest_kind::sha512:
            return SHA512_Update(sha512_state(s), data.data(), data.size()) == 1;
        default:
            return false;
    }
}

bool blocks_final(digest_state &s, uint8_t *out) {
    switch (s.kind) {
        case digest_kind::sha256:
            return SHA256_Final(out, sha256_state(s)) == 1;
        case digest_kind::sha384:
            return SHA384_Final(out, sha512_state(s)) == 1;
        case digest_kind::sha512:
            return SHA512_Final(out, sha512_state(s)) == 1;
        default:
            return false;
    }
}

}  // namespace

// A running digest is its caller's to keep: its blocks come from a loan for contexts. The
// fetch, whose objects OpenSSL keeps for the process, comes first.
bool openssl_digest_start(digest_state &state, digest_kind kind) {
    openssl_digest_release(state);
    if (runs_on_blocks(kind)) {
        state.kind = kind;
        state.block_running = blocks_init(state);
        return state.block_running;
    }
    const EVP_MD *md = fetched_digest(kind);
    if (!md) return false;
    openssl_context_scope scope;
    state.ctx = EVP_MD_CTX_new();
    state.kind = kind;
    if (state.ctx && EVP_DigestInit_ex2(state.ctx, md, nullptr) == 1) return true;
    openssl_digest_release(state);
    return false;
}

bool openssl_digest_feed(digest_state &state, bytes_in data) {
    if (state.block_running) return blocks_update(state, data);
    openssl_context_scope scope;
    return state.ctx && digest_update(state.ctx, data);
}

bool openssl_digest_finish(digest_state &state, uint8_t *out) {
    if (state.block_running) return blocks_final(state, out) && blocks_init(state);
    const EVP_MD *md = fetched_digest(state.kind);
    openssl_context_scope scope;
    return state.ctx && md && EVP_DigestFinal_ex(state.ctx, out, nullptr) == 1 &&
           EVP_DigestInit_ex2(state.ctx, md, nullptr) == 1;
}

void openssl_digest_release(digest_state &state) {
    EVP_MD_CTX_free(state.ctx);
    state.ctx = nullptr;
    wipe_zero(state.block_state, sizeof state.block_state);
    state.block_running = false;
}

bool openssl_digest_of(digest_kind kind, bytes_in data, uint8_t *out) {
    if (runs_on_blocks(kind)) {
        digest_state state;
        bool ok = openssl_digest_start(state, kind) && openssl_digest_feed(state, data) &&
                  blocks_final(state, out);
        openssl_digest_release(state);
        return ok;
    }
    const EVP_MD *md = fetched_digest(kind);
    md_ctx ctx(EVP_MD_CTX_new());
    return md && ctx && EVP_DigestInit_ex2(ctx.get(), md, nullptr) == 1 &&
           digest_update(ctx.get(), data) && EVP_DigestFinal_ex(ctx.get(), out, nullptr) == 1;
}

bool openssl_hmac(digest_kind kind, bytes_in key, bytes_in message, uint8_t *out) {
    static const uint8_t no_key = 0;  // OpenSSL wants a key pointer even for an empty key
    const EVP_MD *md = fetched_digest(kind);
    if (!md || key.size() > INT_MAX) return false;
    unsigned int written = 0;
    return HMAC(md, key.empty() ? &no_key : key.data(), static_cast<int>(key.size()),
                message.data(), message.size(), out, &written) != nullptr &&
           written == openssl_digest_bytes(kind);
}

// Digest(z || counter) for the counters 1, 2, ..., as many as the output needs.
bool openssl_kdf2(digest_kind kind, bytes_in z, bytes_out out) {
    digest_state state;
    if (!openssl_digest_start(state, kind)) return false;
    const size_t block = openssl_digest_bytes(kind);
    uint8_t digest[digest_max_bytes];
    uint8_t counter[4];
    bool ok = true;
    for (uint32_t i = 1; ok && !out.empty(); i++) {
        store_be32(counter, i);
        ok = openssl_digest_feed(state, z) && openssl_digest_feed(state, counter) &&
             openssl_digest_finish(state, digest);
        size_t take = std::min(block, out.size());
        if (ok) std::memcpy(out.data(), digest, take);
        out = out.subspan(take);
    }
    wipe_zero(digest, sizeof digest);
    openssl_digest_release(state);
    return ok;
}

bool openssl_pbkdf2(digest_kind kind, bytes_in password, bytes_in salt, uint32_t iterations,
                    bytes_out out) {
    static const uint8_t nothing = 0;
    const EVP_MD *md = fetched_digest(kind);
    if (!md || iterations < 1 || iterations > INT_MAX || password.size() > INT_MAX ||
        salt.size() > INT_MAX || out.empty() || out.size() > INT_MAX)
        return false;
    const auto *pass =
        reinterpret_cast<const char *>(password.empty() ? &nothing : password.data());
    return PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()),
                             salt.empty() ? &nothing : salt.data(), static_cast<int>(salt.size()),
                             static_cast<int>(iterations), md, static_cast<int>(out.size()),
                             out.data()) == 1;
}

bool openssl_aes_key_size_ok(size_t n) {
    return n == 16 || n == 24 || n == 32;
}

bool openssl_aes_encrypt_block(bytes_in key, const uint8_t in[aes_block_bytes],
                               uint8_t out[aes_block_bytes]) {
    block_encryptor aes(key);
    return aes.encrypt(in, out);
}

bool openssl_gcm_encrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                         uint8_t tag[gcm_tag_bytes]) {
    if (!gcm_check(key, iv)) return false;
    if (iv.size() <= kFusedIvMax) return gcm_fused_encrypt(key, iv, aad, in, out, tag);
    return gcm_composed(key, iv, aad, in, out, tag, false);
}

bool openssl_gcm_decrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                         uint8_t tag[gcm_tag_bytes]) {
    if (!gcm_check(key, iv)) return false;
    if (iv.size() <= kFusedIvMax && fused_decrypt_usable())
        return gcm_fused_decrypt(key, iv, aad, in, out, tag);
    return gcm_composed(key, iv, aad, in, out, tag, true);
}

bool openssl_gcm_ctr32_xor(bytes_in key, const uint8_t counter[aes_block_bytes], bytes_in in,
                           uint8_t *out) {
    const EVP_CIPHER *cipher = fetched_cipher(aes_mode::ctr, key.size());
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) return false;
    uint8_t block[aes_block_bytes];
    std::memcpy(block, counter, aes_block_bytes);
    // OpenSSL's CTR carries into all 128 bits; GCM's counter wraps within the last 32. Each piece
    // therefore stops where the 32-bit counter wraps, and the next starts again from zero.
    bool ok = true;
    while (ok && !in.empty()) {
        uint64_t blocks_to_wrap = (uint64_t{1} << 32) - load_be32(block + 12);
        size_t piece = static_cast<size_t>(std::min<uint64_t>(in.size(), blocks_to_wrap * 16));
        ok = EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), block) == 1 &&
             cipher_update(ctx.get(), out, in.first(piece));
        in = in.subspan(piece);
        out += piece;
        store_be32(block + 12, 0);
    }
    wipe_zero(block, sizeof block);
    return ok;
}

bool openssl_aes_ctr_xor(bytes_in key, const uint8_t counter[aes_block_bytes], bytes_in in,
                         uint8_t *out) {
    const EVP_CIPHER *cipher = fetched_cipher(aes_mode::ctr, key.size());
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    return cipher && ctx &&
           EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), counter) == 1 &&
           cipher_update(ctx.get(), out, in);
}

}  // namespace kor::kit
