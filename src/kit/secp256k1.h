// Thin adapter over libsecp256k1: key pairs, Diffie-Hellman and ECDSA on secp256k1.
//
// Conventions for every function below:
// - Scalars (secret keys, nonces, r, s) are 32 bytes big-endian. Public keys are SEC 1 encodings:
//   65 bytes 04 || X || Y, or 33 bytes 02/03 || X; nothing else is a public key (no hybrid 06/07
//   prefixes, no point at infinity).
// - Functions that take a secret do so in constant time (libsecp256k1's discipline, and the
//   reduction below); the only thing a caller learns is success or failure.
// - Nothing throws and nothing allocates. Secret copies on the stack are wiped before returning.
// - Whether a call that takes a secret succeeded (the secret or the nonce out of range) is the
//   one thing published about it (declassify.h).
// - Randomness comes from the caller (the run's generator), never from a system source here.
#pragma once

#include <secp256k1.h>

#include <cstddef>
#include <cstdint>

namespace kor::kit {

inline constexpr size_t secp_scalar_bytes = 32;
inline constexpr size_t secp_public_bytes = 65;
inline constexpr size_t secp_compressed_bytes = 33;

// A source of random bytes: fill(self, out, n) writes n bytes.
struct secp_random {
    void (*fill)(void *self, uint8_t *out, size_t n);
    void *self;
};

// Bytes of caller memory that secp_context_create needs. The memory need not be aligned: the
// context is placed at the first suitably aligned address inside it.
size_t secp_context_memory();
// Creates a context for secret-key operations inside memory (secp_context_memory() bytes).
secp256k1_context *secp_context_create(void *memory);
// Destroys the context (clearing its blinding); the memory is the caller's again.
void secp_context_destroy(secp256k1_context *ctx);
// Re-blinds the context's base-point multiplication with 32 fresh random bytes.
bool secp_context_blind(secp256k1_context *ctx, secp_random random);

// out = in mod n (the group order), constant time. in and out may be the same buffer.
void secp_scalar_reduce(uint8_t out[secp_scalar_bytes], const uint8_t in[secp_scalar_bytes]);
// True when 0 < d < n.
bool secp_secret_valid(const uint8_t d[secp_scalar_bytes]);

// A secret uniform in [1, n), drawn from random by rejection.
bool secp_secret_generate(uint8_t d[secp_scalar_bytes], secp_random random);
// The uncompressed public key of a secret 0 < d < n.
bool secp_public_from_secret(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
                             uint8_t pub[secp_public_bytes]);
// True when pub (len bytes) is a SEC 1 encoding of a point of the curve.
bool secp_public_valid(const uint8_t *pub, size_t len);
// X coordinate of d * pub, for 0 < d < n and a valid public key.
bool secp_shared_x(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
                   const uint8_t *pub, size_t len, uint8_t x[secp_scalar_bytes]);

// ECDSA signature (r, s) of the 32-byte message digest e under 0 < d < n. With nonce == nullptr
// the nonce is RFC 6979's for d and e with 32 bytes drawn from random as extra data, so it never
// repeats for another message or key, even when random repeats; otherwise nonce is used as given
// (0 < k < n) and signing fails where that k does. s comes out in its lower form (s <= n/2).
bool secp_sign(const secp256k1_context *ctx, const uint8_t d[secp_scalar_bytes],
               const uint8_t e[secp_scalar_bytes], const uint8_t *nonce, secp_random random,
               uint8_t r[secp_scalar_bytes], uint8_t s[secp_scalar_bytes]);
// True when (r, s) is an ECDSA signature of the digest e under pub: 0 < r < n, 0 < s <= n/2 (the
// lower form only), pub valid, and X(e/s G + r/s W) mod n = r.
bool secp_verify(const uint8_t *pub, size_t len, const uint8_t e[secp_scalar_bytes],
                 const uint8_t r[secp_scalar_bytes], const uint8_t s[secp_scalar_bytes]);

}  // namespace kor::kit
