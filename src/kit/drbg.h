// The run's deterministic random bit generator.
//
// Construction: h = SHA-512(seed); the keystream of ChaCha20 (20 rounds) with
// key h[0..31], nonce h[32..43] and block counter 0, 1, 2, ... is the output,
// byte after byte. Past 2^32 blocks the counter carries into the first nonce
// word, so the stream never repeats within a run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

struct drbg {
    uint32_t state[16];
    uint8_t block[64];
    unsigned used;  // bytes of block already handed out
};

// Seeds from any number of bytes (the host passes 64).
void drbg_seed(drbg &g, const uint8_t *seed, size_t n);
uint8_t drbg_byte(drbg &g);
void drbg_fill(drbg &g, uint8_t *out, size_t n);
void drbg_wipe(drbg &g);

// One ChaCha20 block of the given state (16 words), written little-endian.
void drbg_chacha20_block(const uint32_t input[16], uint8_t out[64]);

}  // namespace kor::kit
