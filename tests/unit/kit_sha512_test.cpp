// The kit's SHA-512 against the FIPS 180-4 examples and against OpenSSL on
// every message length around the padding boundaries.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/sha512.h"

namespace {

// Compares the kit's one-shot SHA-512 with fixed digests and with OpenSSL. The two hex_digest
// helpers turn a digest into lowercase hex for the fixed examples, while the length sweep compares
// raw bytes directly.
std::string hex_digest(const uint8_t *message, size_t n) {
    uint8_t digest[kor::kit::kSha512DigestSize];
    kor::kit::sha512(message, n, digest);
    std::string hex;
    char two[3];
    for (uint8_t byte : digest) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

std::string hex_digest(const std::string &message) {
    return hex_digest(reinterpret_cast<const uint8_t *>(message.data()), message.size());
}

TEST(KitSha512, FipsExamples) {
    // Holds the message as a std::string so that its length is explicit, which the empty and the
    // million-byte inputs rely on.
    struct example {
        std::string message;
        const char *digest;
    };
    const example examples[] = {
        {"",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {std::string(1000000, 'a'),
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const example &e : examples)
        EXPECT_EQ(e.digest, hex_digest(e.message)) << e.message.size() << " bytes";
}

TEST(KitSha512, AgreesWithOpenSslOnEveryLengthUpToThreeBlocks) {
    // Fixed so that a failure can be repeated; it is printed along with the failing length.
    const unsigned seed = 20240517;
    std::mt19937 random(seed);
    // 385 bytes, so the lengths run from 0 to one past three blocks. Padding needs a marker byte
    // and a 16-byte length: 111 bytes still fit one 128-byte block, 112 need a second.
    std::vector<uint8_t> message(3 * 128 + 1);
    for (uint8_t &byte : message) byte = static_cast<uint8_t>(random());
    // Hashes prefixes of the same buffer, including the empty and the full one.
    for (size_t n = 0; n <= message.size(); n++) {
        uint8_t expected[SHA512_DIGEST_LENGTH];
        SHA512(message.data(), n, expected);
        uint8_t got[kor::kit::kSha512DigestSize];
        kor::kit::sha512(message.data(), n, got);
        EXPECT_EQ(0, std::memcmp(expected, got, sizeof got)) << n << " bytes, seed " << seed;
    }
}

}  // namespace
