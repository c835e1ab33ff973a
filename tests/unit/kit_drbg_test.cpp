// The generator's block function and construction against independent answers.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <vector>

#include "kit/drbg.h"

using kor::kit::drbg;

namespace {

std::vector<uint8_t> from_hex(const char *hex) {
    std::vector<uint8_t> out;
    // The first test stops at the terminator before hex[i + 1] is read, so nothing past the end is
    // touched; a single digit left at the end is ignored.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        unsigned v;
        std::sscanf(hex + i, "%2x", &v);
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// The keystream of the generator's construction, computed with OpenSSL.
std::vector<uint8_t> reference_stream(const uint8_t *seed, size_t seed_len, size_t n) {
    uint8_t h[64];
    SHA512(seed, seed_len, h);
    uint8_t iv[16] = {0};  // 32-bit block counter 0, then the 96-bit nonce
    // The first 32 bytes of the hash serve as the key and the next 12 as the nonce; the remaining
    // 20 are not used.
    std::memcpy(iv + 4, h + 32, 12);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, h, iv);
    std::vector<uint8_t> zeros(n, 0), out(n);
    int len = 0;
    // The cipher XORs its keystream into the input, so encrypting zeros yields the keystream
    // itself.
    EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), static_cast<int>(n));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

}  // namespace

TEST(Drbg, BlockFunctionMatchesTheChaCha20KnownAnswer) {
    // Key 00..1f, counter 1, nonce 000000090000004a00000000: the published block test.
    uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x03020100, 0x07060504,
                          0x0b0a0908, 0x0f0e0d0c, 0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c,
                          0x00000001, 0x09000000, 0x4a000000, 0x00000000};
    uint8_t out[64];
    // State words are little-endian: key bytes 00 01 02 03 load as 0x03020100, and the nonce bytes
    // 00 00 00 09 as 0x09000000.
    kor::kit::drbg_chacha20_block(state, out);
    std::vector<uint8_t> want = from_hex(
        "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
        "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e");
    EXPECT_EQ(std::vector<uint8_t>(out, out + 64), want);
}

TEST(Drbg, StreamIsTheDocumentedConstruction) {
    uint8_t seed[64];
    for (int i = 0; i < 64; i++) seed[i] = static_cast<uint8_t>(i * 7 + 3);
    drbg g;
    kor::kit::drbg_seed(g, seed, sizeof seed);
    const size_t n = 1000;  // crosses many block boundaries, odd split below
    std::vector<uint8_t> got(n);
    // Five single bytes leave the fill to start inside a block, so the two calls match the
    // reference only if they share one position in the stream. The end falls inside a block too:
    // 1000 is 15·64 + 40.
    for (size_t i = 0; i < 5; i++) got[i] = kor::kit::drbg_byte(g);
    kor::kit::drbg_fill(g, got.data() + 5, n - 5);
    EXPECT_EQ(got, reference_stream(seed, sizeof seed, n));
}

TEST(Drbg, SameSeedSameStreamOtherSeedOtherStream) {
    // The seeds differ in their first byte alone, the rest being zero, and 100 bytes reach into a
    // second 64-byte block.
    uint8_t a[64] = {1}, b[64] = {2};
    drbg g1, g2, g3;
    kor::kit::drbg_seed(g1, a, 64);
    kor::kit::drbg_seed(g2, a, 64);
    kor::kit::drbg_seed(g3, b, 64);
    uint8_t x[100], y[100], z[100];
    kor::kit::drbg_fill(g1, x, 100);
    kor::kit::drbg_fill(g2, y, 100);
    kor::kit::drbg_fill(g3, z, 100);
    EXPECT_EQ(0, std::memcmp(x, y, 100));
    EXPECT_NE(0, std::memcmp(x, z, 100));
}

namespace {

// One keystream block of ChaCha20 under key and the 16 bytes counter || nonce, from OpenSSL.
std::vector<uint8_t> reference_block(const uint8_t key[32], const uint8_t counter_nonce[16]) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key, counter_nonce);
    std::vector<uint8_t> zeros(64, 0), out(64);
    int len = 0;
    EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), 64);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

}  // namespace

// Past block 2^32 - 1 the counter wraps to 0 and the first nonce word goes up by one: the two
// blocks around the wrap, each computed alone from its documented counter and nonce.
TEST(Drbg, TheCounterCarriesIntoTheFirstNonceWord) {
    uint8_t seed[64];
    for (int i = 0; i < 64; i++) seed[i] = static_cast<uint8_t>(i * 11 + 5);
    drbg g;
    kor::kit::drbg_seed(g, seed, sizeof seed);
    g.state[12] = 0xFFFFFFFFu;  // the last block before the wrap
    std::vector<uint8_t> got(128);
    kor::kit::drbg_fill(g, got.data(), got.size());

    uint8_t h[64];
    SHA512(seed, sizeof seed, h);
    uint8_t before[16] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(before + 4, h + 32, 12);
    uint8_t after[16] = {0};
    std::memcpy(after + 4, h + 32, 12);
    uint32_t first_word = 0;  // little-endian, as ChaCha20 reads it
    for (int i = 3; i >= 0; i--) first_word = first_word << 8 | after[4 + i];
    first_word++;
    for (int i = 0; i < 4; i++) after[4 + i] = static_cast<uint8_t>(first_word >> (8 * i));
    std::vector<uint8_t> want = reference_block(h, before);
    const std::vector<uint8_t> next = reference_block(h, after);
    want.insert(want.end(), next.begin(), next.end());
    EXPECT_EQ(got, want);
}
