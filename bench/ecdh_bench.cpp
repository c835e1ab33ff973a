// ECDSA sign and verify through the libsecp256k1 adapter against the library called directly,
// and AES-GCM of 1 MB through the OpenSSL adapter against OpenSSL's fused GCM.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <secp256k1.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kit/openssl.h"
#include "kit/secp256k1.h"

namespace kor::kit {
namespace {

// Times ECDSA signing, key generation and verification, then AES-GCM over 1 MB, pairing an adapter
// call with the direct library call for the same job. A Keys or GcmInput object is built before
// the timed loop, so its set-up stays out of the figures. Random bytes come from this callback,
// which spends one 64-bit draw per byte and keeps the low eight bits. The generator it advances
// belongs to the Keys object that handed it out, and its fixed seed makes runs repeatable. The GCM
// benchmarks multiply iterations by the text size to report throughput.
void fill_random(void *self, uint8_t *out, size_t n) {
    auto *rng = static_cast<std::mt19937_64 *>(self);
    for (size_t i = 0; i < n; i++) out[i] = static_cast<uint8_t>((*rng)());
}

// Holds one key pair, one digest and one valid signature over it, all derived from seed 7, so the
// benchmarks start from identical values. Members are initialised in declaration order, which
// matters here: ctx is built inside memory, so memory has to come first. On destruction the body
// runs before the members go, so the context is destroyed while its buffer still exists.
struct Keys {
    std::mt19937_64 rng{7};
    std::vector<uint8_t> memory = std::vector<uint8_t>(secp_context_memory());
    secp256k1_context *ctx = secp_context_create(memory.data());
    uint8_t d[32], pub[65], e[32], r[32], s[32];

    Keys() {
        // The order of these calls fixes the values: secret, digest and signature draw from the
        // same generator in turn, so moving one changes the data the benchmarks run on.
        secp_secret_generate(d, random());
        secp_public_from_secret(ctx, d, pub);
        fill_random(&rng, e, sizeof e);
        secp_sign(ctx, d, e, nullptr, random(), r, s);
    }
    ~Keys() { secp_context_destroy(ctx); }
    // Returns the callback with a pointer to this object's rng, so the result must not outlive the
    // Keys object. Repeated calls continue one stream instead of restarting it.
    secp_random random() { return {fill_random, &rng}; }
};

void BM_ecdsa_sign_adapter(benchmark::State &state) {
    Keys k;
    for (auto _ : state) {
        secp_sign(k.ctx, k.d, k.e, nullptr, k.random(), k.r, k.s);
        benchmark::DoNotOptimize(k.s);
    }
}
BENCHMARK(BM_ecdsa_sign_adapter);

// What ECDH.sign does without a nonce: fresh blinding, then the signature.
void BM_ecdsa_sign_adapter_blinded(benchmark::State &state) {
    Keys k;
    for (auto _ : state) {
        // Blinding sits inside the timed loop, so the gap to BM_ecdsa_sign_adapter is its cost per
        // signature.
        secp_context_blind(k.ctx, k.random());
        secp_sign(k.ctx, k.d, k.e, nullptr, k.random(), k.r, k.s);
        benchmark::DoNotOptimize(k.s);
    }
}
BENCHMARK(BM_ecdsa_sign_adapter_blinded);

void BM_ecdsa_sign_library(benchmark::State &state) {
    Keys k;
    secp256k1_ecdsa_signature sig;
    for (auto _ : state) {
        // The library takes the digest before the secret, the reverse of secp_sign. A null nonce
        // function selects the library's default, which is deterministic, so the loop produces the
        // same signature again and again. The result stays in the library's opaque form and is not
        // serialised to r and s.
        secp256k1_ecdsa_sign(k.ctx, &sig, k.e, k.d, nullptr, nullptr);
        benchmark::DoNotOptimize(sig);
    }
}
BENCHMARK(BM_ecdsa_sign_library);

// The library with RFC 6979 nonces over 32 bytes of extra data, as ECDH.sign asks for them.
void BM_ecdsa_sign_library_extra_data(benchmark::State &state) {
    Keys k;
    secp256k1_ecdsa_signature sig;
    uint8_t extra[32];
    for (auto _ : state) {
        // Redrawn in the timed loop, so the figure includes 32 generator draws, and the nonce
        // changes from one signature to the next.
        fill_random(&k.rng, extra, sizeof extra);
        secp256k1_ecdsa_sign(k.ctx, &sig, k.e, k.d, secp256k1_nonce_function_rfc6979, extra);
        benchmark::DoNotOptimize(sig);
    }
}
BENCHMARK(BM_ecdsa_sign_library_extra_data);

// Key generation as the library does it: the public key of a secret.
void BM_ecdsa_keygen_library(benchmark::State &state) {
    Keys k;
    secp256k1_pubkey pub;
    // Covers the point multiplication only; the key is left in the library's internal form, not
    // written out as 65 bytes.
    for (auto _ : state) benchmark::DoNotOptimize(secp256k1_ec_pubkey_create(k.ctx, &pub, k.d));
}
BENCHMARK(BM_ecdsa_keygen_library);

// Both sides parse the key and the signature, as every verification of a script does.
void BM_ecdsa_verify_adapter(benchmark::State &state) {
    Keys k;
    for (auto _ : state) benchmark::DoNotOptimize(secp_verify(k.pub, 65, k.e, k.r, k.s));
}
BENCHMARK(BM_ecdsa_verify_adapter);

void BM_ecdsa_verify_library(benchmark::State &state) {
    Keys k;
    uint8_t compact[64];
    // The compact form is r followed by s, 32 bytes apiece. It is joined once, outside the loop,
    // because the adapter takes the two halves separately and needs no such step.
    std::memcpy(compact, k.r, 32);
    std::memcpy(compact + 32, k.s, 32);
    for (auto _ : state) {
        secp256k1_pubkey key;
        secp256k1_ecdsa_signature sig;
        // The chain stops at the first failure, so the full cost is measured only while both
        // parses succeed. The library's verification accepts only signatures with s in the lower
        // half of the group order.
        bool ok = secp256k1_ec_pubkey_parse(k.ctx, &key, k.pub, 65) &&
                  secp256k1_ecdsa_signature_parse_compact(k.ctx, &sig, compact) &&
                  secp256k1_ecdsa_verify(k.ctx, &sig, k.e, &key);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ecdsa_verify_library);

constexpr size_t kMegabyte = 1 << 20;

// Inputs shared by the four GCM benchmarks. The 32-byte key matches AES-256. The IV is 32 bytes,
// not GCM's default 12, so it is hashed into the starting counter, and direct OpenSSL calls must
// announce its length. GCM keeps the length of the text, so out needs no extra room.
struct GcmInput {
    std::vector<uint8_t> key = std::vector<uint8_t>(32, 0x42);
    std::vector<uint8_t> iv = std::vector<uint8_t>(32, 0x24);
    std::vector<uint8_t> header = std::vector<uint8_t>(13, 0x11);
    std::vector<uint8_t> text = std::vector<uint8_t>(kMegabyte, 0x61);
    std::vector<uint8_t> out = std::vector<uint8_t>(kMegabyte);
    uint8_t tag[16];
};

void BM_gcm_encrypt_1MB_adapter(benchmark::State &state) {
    GcmInput g;
    for (auto _ : state) {
        openssl_gcm_encrypt(g.key, g.iv, g.header, g.text, g.out.data(), g.tag);
        benchmark::DoNotOptimize(g.tag);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_gcm_encrypt_1MB_adapter);

// Decryption that reports the computed tag: the keystream and the hash in two passes.
void BM_gcm_decrypt_1MB_adapter(benchmark::State &state) {
    GcmInput g;
    for (auto _ : state) {
        // The constant text serves as ciphertext: counter mode turns any bytes into output, so no
        // encryption has to come first.
        openssl_gcm_decrypt(g.key, g.iv, g.header, g.text, g.out.data(), g.tag);
        benchmark::DoNotOptimize(g.tag);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_gcm_decrypt_1MB_adapter);

// Runs one whole GCM operation, including allocating and freeing the context, so the timings
// include that overhead.
void openssl_gcm(GcmInput &g, bool encrypting) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    // Selects the cipher alone. The IV length can be set only once the cipher is known and must be
    // in place before the IV is read, hence the second init call with key and IV.
    EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypting);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(g.iv.size()), nullptr);
    EVP_CipherInit_ex(ctx, nullptr, nullptr, g.key.data(), g.iv.data(), encrypting);
    // A null output pointer tells OpenSSL that these bytes are additional authenticated data: they
    // enter the tag but produce no output.
    EVP_CipherUpdate(ctx, nullptr, &n, g.header.data(), static_cast<int>(g.header.size()));
    EVP_CipherUpdate(ctx, g.out.data(), &n, g.text.data(), static_cast<int>(g.text.size()));
    if (!encrypting) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, g.tag);
    // By now n is the length of the text, so the pointer is at the end of out. That is fine
    // because GCM's final step writes no bytes; it only completes the tag, which is why encryption
    // reads the tag afterwards.
    EVP_CipherFinal_ex(ctx, g.out.data() + n, &n);
    if (encrypting) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, g.tag);
    EVP_CIPHER_CTX_free(ctx);
}

void BM_gcm_encrypt_1MB_openssl(benchmark::State &state) {
    GcmInput g;
    for (auto _ : state) {
        openssl_gcm(g, true);
        benchmark::DoNotOptimize(g.tag);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_gcm_encrypt_1MB_openssl);

// OpenSSL's own decryption compares a tag instead of reporting one.
void BM_gcm_decrypt_1MB_openssl(benchmark::State &state) {
    GcmInput g;
    for (auto _ : state) {
        openssl_gcm(g, false);
        // Watches the output instead of the tag, since decryption here takes g.tag as input and
        // does not write it.
        benchmark::DoNotOptimize(g.out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_gcm_decrypt_1MB_openssl);

}  // namespace
}  // namespace kor::kit
