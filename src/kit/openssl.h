// Thin adapter over OpenSSL libcrypto: SHA-2 and SHA-3 digests, HMAC, KDF2, PBKDF2, the AES block
// cipher and AES-GCM.
//
// Conventions for every function below:
// - Nothing throws. Functions return false when OpenSSL refuses the operation or an argument is out
//   of range (unknown key size, empty iv, zero iterations); outputs are then unspecified and must
//   not be used.
// - Buffers are spans of bytes; an output pointer must hold the number of bytes the function
//   names. Inputs and outputs may not overlap unless a function says so.
// - Secret intermediates (keys schedules, keystream, hash keys) stay inside OpenSSL contexts, which
//   wipe themselves when freed, or in local buffers that are wiped before returning.
// - OpenSSL allocates its contexts on its own heap. The one-shot functions free them before they
//   return; a running digest keeps its context until digest_release.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kor::kit {

using bytes_in = std::span<const uint8_t>;
using bytes_out = std::span<uint8_t>;

enum class digest_kind : uint8_t { sha256, sha384, sha512, sha3_256, sha3_512 };

inline constexpr size_t digest_max_bytes = 64;

// Bytes of one digest of the kind: 32, 48 or 64.
size_t openssl_digest_bytes(digest_kind kind);

// OpenSSL starts its provider machinery (configuration, providers, the
// algorithm store) on first use, which reads files and maps memory. A
// process about to forbid itself those system calls starts it here first;
// returns false when OpenSSL cannot start.
bool openssl_start();

// Starts OpenSSL without the system's configuration file and error strings, once per process;
// every other function here does it first. False when OpenSSL cannot start.
bool openssl_initialise();

// A running digest. SHA-2 runs on OpenSSL's block functions, in the state itself: a first
// digest needs none of the provider machinery, whose start costs more than hashing a
// megabyte. SHA-3 runs over the EVP interface. A default-constructed state holds nothing;
// digest_release may be called on it any number of times.
struct digest_state {
    EVP_MD_CTX *ctx = nullptr;
    digest_kind kind = digest_kind::sha256;
    bool block_running = false;                  // block_state holds a running SHA-2 state
    alignas(16) unsigned char block_state[224];  // OpenSSL's SHA256_CTX or SHA512_CTX
};

// Prepares state for the kind (allocating its context) in the empty state.
bool openssl_digest_start(digest_state &state, digest_kind kind);
// Absorbs the bytes, in order.
bool openssl_digest_feed(digest_state &state, bytes_in data);
// Writes openssl_digest_bytes(kind) bytes of the digest of everything absorbed since the last
// digest and returns the state to the empty state of its kind.
bool openssl_digest_finish(digest_state &state, uint8_t *out);
// Frees the context (OpenSSL wipes it) and leaves state empty.
void openssl_digest_release(digest_state &state);

// One-shot digest of data into openssl_digest_bytes(kind) bytes.
bool openssl_digest_of(digest_kind kind, bytes_in data, uint8_t *out);

// HMAC (RFC 2104) of message under key, openssl_digest_bytes(kind) bytes.
bool openssl_hmac(digest_kind kind, bytes_in key, bytes_in message, uint8_t *out);

// KDF2 (IEEE 1363a) without parameter: out is the concatenation of digest(z || counter) for
// counter = 1, 2, ... as 4 bytes big-endian, cut to out.size().
bool openssl_kdf2(digest_kind kind, bytes_in z, bytes_out out);

// PBKDF2 (RFC 2898) with HMAC of the kind, iterations >= 1; fills out.
bool openssl_pbkdf2(digest_kind kind, bytes_in password, bytes_in salt, uint32_t iterations,
                    bytes_out out);

inline constexpr size_t aes_block_bytes = 16;
inline constexpr size_t gcm_tag_bytes = 16;

// True for the AES key sizes 16, 24 and 32 bytes.
bool openssl_aes_key_size_ok(size_t n);

// out = AES_key(in), one block.
bool openssl_aes_encrypt_block(bytes_in key, const uint8_t in[aes_block_bytes],
                               uint8_t out[aes_block_bytes]);

// CTR (SP 800-38A): out = in XOR AES_key(cb), AES_key(cb + 1), ... with the counter block
// taken as one 128-bit big-endian number that wraps at 2^128. in and out may be the same.
bool openssl_aes_ctr_xor(bytes_in key, const uint8_t counter[aes_block_bytes], bytes_in in,
                         uint8_t *out);

// GCM (SP 800-38D) with any iv of one byte or more: 12 bytes form the counter block with
// 00 00 00 01, other lengths are hashed. out receives in.size() bytes; in and out may be the
// same buffer. The tag is the full 16 bytes.
bool openssl_gcm_encrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                         uint8_t tag[gcm_tag_bytes]);
// Decrypts in into out and writes the tag computed over aad and the ciphertext. It compares the
// tag with nothing: the caller decides what a mismatch means.
bool openssl_gcm_decrypt(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                         uint8_t tag[gcm_tag_bytes]);

// The keystream of GCM: out = in XOR AES_key(cb), AES_key(inc32(cb)), ... where inc32 adds one to
// the last 32 bits of the counter block modulo 2^32 and leaves its first 96 bits alone.
bool openssl_gcm_ctr32_xor(bytes_in key, const uint8_t counter[aes_block_bytes], bytes_in in,
                           uint8_t *out);

}  // namespace kor::kit
