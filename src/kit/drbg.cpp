/*
 * Hashes a seed into a ChaCha20 state and hands out the keystream from a one-block buffer.
 * drbg_seed must come first; drbg_byte and drbg_fill then advance the same cursor, so mixing them
 * continues one stream. A spent buffer is refilled on the next request.
 */
#include "kit/drbg.h"

#include <cstring>

#include "kit/sha512.h"
#include "kit/wipe.h"

namespace kor::kit {
namespace {

constexpr uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

inline void quarter(uint32_t *x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = rotl(x[b] ^ x[c], 7);
}

uint32_t load32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void refill(drbg &g) {
    drbg_chacha20_block(g.state, g.block);
    g.used = 0;
    // Counting up after the block is made lets the first one use counter 0.
    if (++g.state[12] == 0) ++g.state[13];
}

}  // namespace

void drbg_chacha20_block(const uint32_t input[16], uint8_t out[64]) {
    uint32_t x[16];
    std::memcpy(x, input, sizeof x);
    // Each pass mixes four columns, then four diagonals, so ten passes make 20 rounds.
    for (int round = 0; round < 10; round++) {
        quarter(x, 0, 4, 8, 12);
        quarter(x, 1, 5, 9, 13);
        quarter(x, 2, 6, 10, 14);
        quarter(x, 3, 7, 11, 15);
        quarter(x, 0, 5, 10, 15);
        quarter(x, 1, 6, 11, 12);
        quarter(x, 2, 7, 8, 13);
        quarter(x, 3, 4, 9, 14);
    }
    // Without this addition the rounds could be run backwards from the output to the key.
    for (int i = 0; i < 16; i++) {
        uint32_t v = x[i] + input[i];
        out[4 * i] = uint8_t(v);
        out[4 * i + 1] = uint8_t(v >> 8);
        out[4 * i + 2] = uint8_t(v >> 16);
        out[4 * i + 3] = uint8_t(v >> 24);
    }
}

void drbg_seed(drbg &g, const uint8_t *seed, size_t n) {
    uint8_t h[kSha512DigestSize];
    sha512(seed, n, h);
    // "expand 32-byte k"
    g.state[0] = 0x61707865;
    g.state[1] = 0x3320646e;
    g.state[2] = 0x79622d32;
    g.state[3] = 0x6b206574;
    for (int i = 0; i < 8; i++) g.state[4 + i] = load32(h + 4 * i);
    g.state[12] = 0;
    for (int i = 0; i < 3; i++) g.state[13 + i] = load32(h + 32 + 4 * i);
    // Marks the buffer as spent, so the first request generates a block.
    g.used = sizeof g.block;
    wipe_zero(h, sizeof h);
}

uint8_t drbg_byte(drbg &g) {
    if (g.used == sizeof g.block) refill(g);
    return g.block[g.used++];
}

void drbg_fill(drbg &g, uint8_t *out, size_t n) {
    while (n) {
        if (g.used == sizeof g.block) refill(g);
        // With used at 60 and n at 10, this pass takes 4 bytes and the next, after a refill, 6.
        size_t take = sizeof g.block - g.used;
        if (take > n) take = n;
        std::memcpy(out, g.block + g.used, take);
        g.used += static_cast<unsigned>(take);
        out += take;
        n -= take;
    }
}

void drbg_wipe(drbg &g) {
    wipe_zero(&g, sizeof g);
}

}  // namespace kor::kit
