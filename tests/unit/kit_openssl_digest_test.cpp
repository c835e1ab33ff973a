// Digests, HMAC, KDF2 and PBKDF2 of the OpenSSL adapter against published known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/openssl.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::from_hex;
using test::to_hex;

// Runs one-shot digests, a running digest state, HMAC and PBKDF2 against published answers, and
// KDF2 against a stream rebuilt from plain digests. Small helpers turn text and repeated bytes
// into vectors and digests into hex, so that the tables stay readable. A running state goes
// through start, feed, finish and release; finish leaves it ready for another message of the same
// kind, while release ends its use, after which feeding fails.
std::vector<uint8_t> bytes(const std::string &s) {
    return {s.begin(), s.end()};
}

// The parentheses select the constructor that takes a count and a value. Braces would ask for a
// list of two elements instead.
std::vector<uint8_t> repeated(uint8_t b, size_t n) {
    return std::vector<uint8_t>(n, b);
}

// Digests into a buffer large enough for the longest kind, then prints only the bytes this kind
// has: 32 for sha256, so 64 digits. A failure is recorded without stopping the test, since
// ASSERT_TRUE cannot be used in a function that returns a value.
std::string digest_hex(digest_kind kind, const std::vector<uint8_t> &data) {
    uint8_t out[digest_max_bytes];
    EXPECT_TRUE(openssl_digest_of(kind, data, out));
    return to_hex(out, openssl_digest_bytes(kind));
}

// A kind has to be listed here to be covered by FinishStartsAfresh, the one test that loops over
// this array.
constexpr digest_kind kAllKinds[] = {digest_kind::sha256, digest_kind::sha384, digest_kind::sha512,
                                     digest_kind::sha3_256, digest_kind::sha3_512};

// expected is lower-case hex with two digits for each digest byte, so its length follows from
// kind: 64, 96 or 128 digits.
struct DigestCase {
    digest_kind kind;
    std::string message;
    const char *expected;
};

// 56 bytes. With the padding byte and the 8-byte length that makes 65, one more than a SHA-256
// block holds, so the padding spills into a second block.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, the same edge for SHA-512: one padding byte and a 16-byte length bring it to 129,
// past its block of 128.
const std::string kTwoBlocks512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
    "qrsmnopqrstnopqrstu";

// FIPS 180-4 and FIPS 202 examples.
const DigestCase kDigestCases[] = {
    {digest_kind::sha256, "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {digest_kind::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {digest_kind::sha256, kTwoBlocks,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {digest_kind::sha384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5a7"},
    {digest_kind::sha384, "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "95b"},
    {digest_kind::sha512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "bbd454d4423643ce80e2a9ac94fa54ca49f"},
    {digest_kind::sha512, kTwoBlocks512,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b54"
     "33ac7d329eeb6dd26545e96e55b874be909"},
    {digest_kind::sha3_256, "abc",
     "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {digest_kind::sha3_256, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
    {digest_kind::sha3_512, "abc",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39"
     "34057340b4cf408d5a56592f8274eec53f0"},
    {digest_kind::sha3_512, "",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac"
     "558f500199d95b6d3e301758586281dcd26"},
};

TEST(HashKit, DigestsMatchThePublishedExamples) {
    for (const DigestCase &c : kDigestCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(digest_hex(c.kind, bytes(c.message)), c.expected);
    }
}

// One million 'a', fed in uneven pieces through a running state (FIPS 180-4 example).
TEST(HashKit, RunningDigestOfAMillionA) {
    const struct {
        digest_kind kind;
        const char *expected;
    } cases[] = {
        {digest_kind::sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {digest_kind::sha512,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce"
         "57"
         "7c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    const std::vector<uint8_t> piece = repeated('a', 999);
    for (const auto &c : cases) {
        digest_state state;
        ASSERT_TRUE(openssl_digest_start(state, c.kind));
        size_t fed = 0;
        while (fed < 1000000) {
            // The first piece is 999 bytes. As 999 % 7 is 5, the next is 994, and since 994 is a
            // multiple of 7 the later ones are too, until min cuts the last to 31 bytes and the
            // total lands on exactly 1000000. Neither 999 nor 994 is a multiple of a block, so the
            // state must carry partial blocks from one call to the next.
            size_t n = std::min<size_t>(piece.size() - fed % 7, 1000000 - fed);
            ASSERT_TRUE(openssl_digest_feed(state, {piece.data(), n}));
            fed += n;
        }
        uint8_t out[digest_max_bytes];
        ASSERT_TRUE(openssl_digest_finish(state, out));
        EXPECT_EQ(to_hex(out, openssl_digest_bytes(c.kind)), c.expected);
        // Release comes after the digest is read from out, and each round of the loop starts a
        // state of its own.
        openssl_digest_release(state);
    }
}

// Every digest returns the state to empty, whatever the kind.
TEST(HashKit, FinishStartsAfresh) {
    for (digest_kind kind : kAllKinds) {
        digest_state state;
        ASSERT_TRUE(openssl_digest_start(state, kind));
        uint8_t first[digest_max_bytes], second[digest_max_bytes], empty[digest_max_bytes];
        const std::vector<uint8_t> ab = bytes("ab"), c = bytes("c");
        // Feeding "ab" and then "c" must equal feeding "abc" at once: where the pieces are split
        // must not show in the digest.
        ASSERT_TRUE(openssl_digest_feed(state, ab));
        ASSERT_TRUE(openssl_digest_feed(state, c));
        ASSERT_TRUE(openssl_digest_finish(state, first));
        // There is no second openssl_digest_start: finish has already reset the state, so the next
        // message can be fed straight away.
        ASSERT_TRUE(openssl_digest_feed(state, bytes("abc")));
        ASSERT_TRUE(openssl_digest_finish(state, second));
        // Finishing with nothing fed must give the digest of the empty message. Anything left over
        // from the second message would show here.
        ASSERT_TRUE(openssl_digest_finish(state, empty));
        const size_t n = openssl_digest_bytes(kind);
        EXPECT_EQ(to_hex(first, n), digest_hex(kind, bytes("abc")));
        EXPECT_EQ(to_hex(second, n), to_hex(first, n));
        EXPECT_EQ(to_hex(empty, n), digest_hex(kind, {}));
        openssl_digest_release(state);
        openssl_digest_release(state);  // releasing twice is harmless
        EXPECT_FALSE(openssl_digest_feed(state, ab));
    }
}

// One key and message with the expected codes under two digests. Key and data are byte vectors
// because several of them are not text.
struct HmacCase {
    const char *name;
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    const char *sha256;
    const char *sha512;
};

// RFC 4231, test cases 1 to 4, 6 and 7 (case 5 is a truncated output).
std::vector<HmacCase> rfc4231_cases() {
    std::vector<uint8_t> key4;
    // Makes the 25 bytes 0x01 to 0x19.
    for (uint8_t i = 1; i <= 25; i++) key4.push_back(i);
    // Cases 6 and 7 have keys of 131 bytes. That is longer than the block of either digest, 64
    // bytes for SHA-256 and 128 for SHA-512, so HMAC has to hash the key first under both.
    return {
        {"case 1", repeated(0x0b, 20), bytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274ea"
         "ea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"case 2", bytes("Jefe"), bytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f"
         "8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"case 3", repeated(0xaa, 20), repeated(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47"
         "e67c807b946a337bee8942674278859e13292fb"},
        {"case 4", key4, repeated(0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc"
         "5788063a5f19741120c4f2de2adebeb10a298dd"},
        {"case 6", repeated(0xaa, 131),
         bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215"
         "d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"case 7", repeated(0xaa, 131),
         bytes(
             "This is a test using a larger than block-size key and a larger than block-size data. "
             "The key needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c"
         "3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
}

TEST(HashKit, HmacMatchesRfc4231) {
    for (const HmacCase &c : rfc4231_cases()) {
        SCOPED_TRACE(c.name);
        uint8_t out[digest_max_bytes];
        ASSERT_TRUE(openssl_hmac(digest_kind::sha256, c.key, c.data, out));
        // out is sized for the longest digest, so the comparison is cut to the 32 bytes of SHA-256
        // here and to the 64 of SHA-512 below.
        EXPECT_EQ(to_hex(out, 32), c.sha256);
        ASSERT_TRUE(openssl_hmac(digest_kind::sha512, c.key, c.data, out));
        EXPECT_EQ(to_hex(out, 64), c.sha512);
    }
}

// An empty key is a key of zero bytes, not a failure.
TEST(HashKit, HmacWithEmptyKeyAndMessage) {
    uint8_t out[digest_max_bytes];
    ASSERT_TRUE(openssl_hmac(digest_kind::sha256, {}, {}, out));
    EXPECT_EQ(to_hex(out, 32), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

// RFC 7914, section 11: PBKDF2-HMAC-SHA256.
TEST(HashKit, Pbkdf2MatchesRfc7914) {
    const struct {
        const char *password, *salt;
        uint32_t iterations;
        const char *expected;
    } cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39"
         "d"
         "77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b5"
         "1"
         "c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        // The array's size sets the length derived. 64 bytes are two SHA-256 outputs, so the
        // second PBKDF2 block, which has its own index, is checked as well as the first.
        uint8_t out[64];
        ASSERT_TRUE(openssl_pbkdf2(digest_kind::sha256, bytes(c.password), bytes(c.salt),
                                   c.iterations, out));
        EXPECT_EQ(to_hex(out, sizeof out), c.expected);
    }
}

TEST(HashKit, Pbkdf2RefusesZeroIterationsAndEmptyOutput) {
    uint8_t out[32];
    EXPECT_FALSE(openssl_pbkdf2(digest_kind::sha256, bytes("pw"), bytes("salt"), 0, out));
    // The iteration count is valid here, which leaves the zero length as the only reason to
    // refuse.
    EXPECT_FALSE(
        openssl_pbkdf2(digest_kind::sha256, bytes("pw"), bytes("salt"), 1, {out, size_t{0}}));
}

// KDF2 is digest(z || counter) for counters 1, 2, ..., joined and cut to the length asked.
TEST(HashKit, Kdf2IsTheCounterConstruction) {
    const std::vector<uint8_t> z = bytes("shared secret");
    for (digest_kind kind : {digest_kind::sha256, digest_kind::sha384, digest_kind::sha512}) {
        const size_t block = openssl_digest_bytes(kind);
        std::string expected;
        // Three blocks are enough, because the longest output asked for below ends 5 bytes into
        // the third.
        for (uint8_t counter = 1; counter <= 3; counter++) {
            std::vector<uint8_t> input = z;
            // The counter is four bytes, big-endian, so these small values sit in the last byte
            // behind three zeros.
            input.insert(input.end(), {0, 0, 0, counter});
            // The published examples cover digest_hex for these three kinds, so what is tested
            // here is the counter, its place after z and the joining.
            expected += digest_hex(kind, input);
        }
        // One length ends exactly on a block and the other stops inside the third: 32 and 69 bytes
        // for sha256. Comparing with a prefix of the same string shows that a shorter output is
        // the start of a longer one.
        for (size_t length : {block, 2 * block + 5}) {
            std::vector<uint8_t> out(length);
            ASSERT_TRUE(openssl_kdf2(kind, z, out));
            EXPECT_EQ(to_hex(out.data(), length), expected.substr(0, 2 * length));
        }
    }
}

}  // namespace
}  // namespace kor::kit
