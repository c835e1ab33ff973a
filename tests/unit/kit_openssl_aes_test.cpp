// The AES block and AES-GCM of the OpenSSL adapter: FIPS 197 and the GCM test cases, then a
// plain model of SP 800-38D for every iv length and for texts past the bulk boundaries (the
// adapter runs OpenSSL's GCM for short ivs in both directions and composes it for long ones, so
// every path meets the model).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/openssl.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::from_hex;
using test::SeededRng;
using test::to_hex;
using buffer = std::vector<uint8_t>;

// Holds the AES block and GCM in both directions to published vectors, and then GCM to GcmModel, a
// slow second implementation. The model takes its AES from openssl_aes_encrypt_block, so the FIPS
// 197 block test is what anchors it. Decryption takes no expected tag: it writes the tag it
// computed and returns true for altered input as well, so the tests compare tags themselves, as a
// caller has to. Random keys, ivs and texts come from a SeededRng whose trace is attached to
// failures.
std::string hex(const buffer &b) {
    return to_hex(b.data(), b.size());
}

TEST(AesKit, BlockMatchesFips197AppendixC) {
    const buffer plain = from_hex("00112233445566778899aabbccddeeff");
    const struct {
        const char *key, *expected;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    // The length of the key alone picks the variant: 32, 48 and 64 hex digits give keys of 16, 24
    // and 32 bytes.
    for (const auto &c : cases) {
        uint8_t out[aes_block_bytes];
        ASSERT_TRUE(openssl_aes_encrypt_block(from_hex(c.key), plain.data(), out));
        EXPECT_EQ(to_hex(out, sizeof out), c.expected);
    }
}

TEST(AesKit, RefusesKeySizesOtherThan128192256Bits) {
    uint8_t block[aes_block_bytes] = {}, tag[gcm_tag_bytes];
    const buffer iv(12), text(20);
    buffer out(20);
    // The sizes include the neighbours of 16 and 32 and other multiples of 8. Each entry point has
    // to refuse them itself and not rely on the caller having asked openssl_aes_key_size_ok.
    for (size_t size : {0, 8, 15, 17, 20, 31, 33, 64}) {
        SCOPED_TRACE(size);
        const buffer key(size);
        EXPECT_FALSE(openssl_aes_key_size_ok(size));
        EXPECT_FALSE(openssl_aes_encrypt_block(key, block, block));
        EXPECT_FALSE(openssl_gcm_encrypt(key, iv, {}, text, out.data(), tag));
        EXPECT_FALSE(openssl_gcm_decrypt(key, iv, {}, text, out.data(), tag));
        EXPECT_FALSE(openssl_gcm_ctr32_xor(key, block, text, out.data()));
    }
    // The 16-byte key is a valid size, so the refusal here can only come from the empty iv.
    EXPECT_FALSE(openssl_gcm_encrypt(buffer(16), {}, {}, text, out.data(), tag));
    EXPECT_FALSE(openssl_gcm_decrypt(buffer(16), {}, {}, text, out.data(), tag));
}

// Fields other than name hold lower-case hex, because results are compared as text made by to_hex.
// cipher has as many digits as plain, since GCM adds no padding, and the tag is kept apart from
// it.
struct GcmCase {
    const char *name, *key, *iv, *aad, *plain, *cipher, *tag;
};

// 64 bytes, four whole AES blocks.
const char kPlain64[] =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b5"
    "25b16aedf5aa0de657ba637b391aafd255";
// The text above without its last 4 bytes, so the final block holds only 12 bytes and
// partial-block handling is tested.
const char kPlain60[] =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b5"
    "25b16aedf5aa0de657ba637b39";
const char kAad[] = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
const char kKey128[] = "feffe9928665731c6d6a8f9467308308";
// kKey128 written twice.
const char kKey256[] = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
const char kIv96[] = "cafebabefacedbaddecaf888";
// The first 8 bytes of kIv96. As it is not 12 bytes long, it has to be hashed to form the first
// counter block.
const char kIv64[] = "cafebabefacedbad";
// 60 bytes, so hashing it takes three whole blocks, one padded block and the length block.
const char kIv480[] =
    "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b52"
    "5416aedbf5a0de6a57a637b39b";

// The test cases published with GCM by its designers (also in the SP 800-38D validation material).
const GcmCase kGcmCases[] = {
    {"case 1", "00000000000000000000000000000000", "000000000000000000000000", "", "", "",
     "58e2fccefa7e3061367f1d57a4e7455a"},
    {"case 2", "00000000000000000000000000000000", "000000000000000000000000", "",
     "00000000000000000000000000000000", "0388dace60b6a392f328c2b971b2fe78",
     "ab6e47d42cec13bdf53a67b21257bddf"},
    {"case 3", kKey128, kIv96, "", kPlain64,
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84"
     "aa051ba30b396a0aac973d58e091473f5985",
     "4d5c2af327cd64a62cf35abd2ba6fab4"},
    {"case 4", kKey128, kIv96, kAad, kPlain60,
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84"
     "aa051ba30b396a0aac973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {"case 5 (64-bit iv)", kKey128, kIv64, kAad, kPlain60,
     "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544d489"
     "6b424989b5e1ebac0f07c23f4598",
     "3612d2e79e3b0785561be14aaca2fccb"},
    {"case 6 (480-bit iv)", kKey128, kIv480, kAad, kPlain60,
     "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281d48c"
     "7c6fd62875d2aca417034c34aee5",
     "619cc5aefffe0bfa462af43c1699d050"},
    {"case 13", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case 14", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"case 15", kKey256, kIv96, "", kPlain64,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828"
     "838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"case 16", kKey256, kIv96, kAad, kPlain60,
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828"
     "838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    {"case 18 (480-bit iv)", kKey256, kIv480, kAad, kPlain60,
     "5a8def2f0c9e53f1f75d7853659e2a20eeb2b22aafde6419a058ab4f6f746bf40fc0c3b780f244452da3ebf1c5d82"
     "cdea2418997200ef82e44ae7e3f",
     "a44a8266ee1c8eb0c8b5d4cf5ae9f19a"},
};

TEST(AesKit, GcmMatchesThePublishedTestCases) {
    for (const GcmCase &c : kGcmCases) {
        SCOPED_TRACE(c.name);
        const buffer key = from_hex(c.key), iv = from_hex(c.iv), aad = from_hex(c.aad);
        const buffer plain = from_hex(c.plain);
        buffer out(plain.size()), back(plain.size());
        uint8_t tag[gcm_tag_bytes], computed[gcm_tag_bytes];
        ASSERT_TRUE(openssl_gcm_encrypt(key, iv, aad, plain, out.data(), tag));
        EXPECT_EQ(hex(out), c.cipher);
        EXPECT_EQ(to_hex(tag, sizeof tag), c.tag);
        // The input is the ciphertext just made and not the table's, so this is a true round trip.
        // Both directions must yield the same tag, because GHASH runs over the ciphertext in each.
        ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, out, back.data(), computed));
        EXPECT_EQ(hex(back), c.plain);
        EXPECT_EQ(to_hex(computed, sizeof computed), c.tag);
    }
}

// Decryption reports the tag of what it was given: a changed ciphertext or header changes the
// tag, and nothing is refused.
TEST(AesKit, GcmDecryptTagFollowsTheCiphertext) {
    // Index 3 is case 4, the first with both a header and a partial last block.
    const GcmCase &c = kGcmCases[3];
    const buffer key = from_hex(c.key), iv = from_hex(c.iv);
    buffer aad = from_hex(c.aad), cipher = from_hex(c.cipher);
    buffer out(cipher.size());
    uint8_t tag[gcm_tag_bytes];
    cipher[7] ^= 1;
    ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, cipher, out.data(), tag));
    EXPECT_NE(to_hex(tag, sizeof tag), c.tag);
    // The text is XORed with a keystream, so flipping bit 0 of ciphertext byte 7 flips the same
    // bit of plaintext byte 7 and no other. Flipping it back gives the original byte.
    EXPECT_EQ(out[7] ^ 1, from_hex(c.plain)[7]);
    // Restores the ciphertext, so that the header is the only thing changed in the second half.
    cipher[7] ^= 1;
    aad[0] ^= 0x80;
    ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, cipher, out.data(), tag));
    EXPECT_NE(to_hex(tag, sizeof tag), c.tag);
    // The header enters the tag but not the keystream, so the text still decrypts correctly.
    EXPECT_EQ(hex(out), c.plain);
}

TEST(AesKit, GcmWorksInPlace) {
    // Index 5 is case 6, which joins a hashed 60-byte iv with a text that ends in a partial block.
    const GcmCase &c = kGcmCases[5];
    const buffer key = from_hex(c.key), iv = from_hex(c.iv), aad = from_hex(c.aad);
    buffer data = from_hex(c.plain);
    uint8_t tag[gcm_tag_bytes];
    ASSERT_TRUE(openssl_gcm_encrypt(key, iv, aad, data, data.data(), tag));
    EXPECT_EQ(hex(data), c.cipher);
    // data now holds the ciphertext and tag is overwritten, so the last check is on the tag that
    // decryption computed.
    ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, data, data.data(), tag));
    EXPECT_EQ(hex(data), c.plain);
    EXPECT_EQ(to_hex(tag, sizeof tag), c.tag);
}

// SP 800-38D written out plainly: bitwise GHASH, the counter block by inc32, one AES block at a
// time. Slow and obviously shaped like the standard.
class GcmModel {
   public:
    // h_ is the GHASH key, the encryption of the zero block. EXPECT_TRUE is used here and in
    // keystream_xor because ASSERT_TRUE contains a return without a value, which neither a
    // constructor nor a function returning a buffer can take.
    explicit GcmModel(const buffer &key) : key_(key) {
        uint8_t zero[16] = {};
        EXPECT_TRUE(openssl_aes_encrypt_block(key_, zero, h_));
    }

    // Encrypts plain into cipher and writes the tag. The tag has to come second, since it hashes
    // the ciphertext. Both steps start from j0: the keystream begins one count after it, and the
    // encryption of j0 itself masks the tag.
    void seal(const buffer &iv, const buffer &aad, const buffer &plain, buffer &cipher,
              uint8_t tag[16]) const {
        uint8_t j0[16];
        pre_counter(iv, j0);
        cipher = keystream_xor(j0, plain);
        make_tag(j0, aad, cipher, tag);
    }

   private:
    // Multiplies x by y in GF(2^128) and leaves the product in x. GCM numbers bits from the left,
    // so bit 0 is 0x80 of byte 0. At step i, v holds y times the i-th power of the field's
    // variable, and it is added to z when bit i of x is set. The sum is kept in z because x is
    // read until the last step.
    static void multiply(uint8_t x[16], const uint8_t y[16]) {
        uint8_t z[16] = {}, v[16];
        std::memcpy(v, y, 16);
        for (int i = 0; i < 128; i++) {
            if (x[i / 8] & (0x80 >> (i % 8)))
                for (int j = 0; j < 16; j++) z[j] ^= v[j];
            // This bit is the coefficient of the highest power, 127. It must be saved before the
            // shift drops it.
            bool lsb = v[15] & 1;
            // Shifts the block right by one bit, working from the last byte back so that v[j - 1]
            // still has its old value when its low bit moves into v[j]. With v[14] = 0x01 and
            // v[15] = 0x02, v[15] becomes 0x81.
            for (int j = 15; j > 0; j--) v[j] = static_cast<uint8_t>((v[j] >> 1) | (v[j - 1] << 7));
            v[0] >>= 1;
            // The bit shifted out stands for x^128, which reduces to 1 + x + x^2 + x^7. In this
            // bit order those are bits 0, 1, 2 and 7 of the first byte, 0xe1.
            if (lsb) v[0] ^= 0xe1;
        }
        std::memcpy(x, z, 16);
    }

    // GHASH over the blocks of data, zero-padded, into y.
    void absorb(uint8_t y[16], const buffer &data) const {
        // A short last block is padded by leaving the rest of y alone, which is what XOR with
        // zeros would do. 20 bytes take two multiplications; empty data takes none and leaves y as
        // it was.
        for (size_t at = 0; at < data.size(); at += 16) {
            for (size_t j = 0; j < 16 && at + j < data.size(); j++) y[j] ^= data[at + j];
            multiply(y, h_);
        }
    }

    static void put_length(uint8_t *p, size_t bytes) {
        // The length goes in as bits, big-endian: 20 bytes are 160 bits, so p[7] becomes 0xa0 and
        // the other seven bytes zero.
        uint64_t bits = 8 * static_cast<uint64_t>(bytes);
        for (int i = 7; i >= 0; i--, bits >>= 8) p[i] = static_cast<uint8_t>(bits);
    }

    // Hashes a and c in separate calls so that each is padded to a block boundary of its own;
    // joining them first would give a different result. The closing block holds the bit length of
    // a and then that of c.
    void hash_with_lengths(const buffer &a, const buffer &c, uint8_t y[16]) const {
        std::memset(y, 0, 16);
        absorb(y, a);
        absorb(y, c);
        buffer lengths(16);
        put_length(lengths.data(), a.size());
        put_length(lengths.data() + 8, c.size());
        absorb(y, lengths);
    }

    void pre_counter(const buffer &iv, uint8_t j0[16]) const {
        // A 12-byte iv is copied as it is, with the count 1 behind it. Any other length is hashed
        // as the second argument with an empty first one, so the closing block holds 64 zero bits
        // and then the bit length of the iv.
        if (iv.size() == 12) {
            std::memcpy(j0, iv.data(), 12);
            j0[12] = j0[13] = j0[14] = 0;
            j0[15] = 1;
        } else {
            hash_with_lengths({}, iv, j0);
        }
    }

    // Adds one to the big-endian number in bytes 12 to 15, stopping at the first byte that does
    // not wrap. 00 00 01 ff becomes 00 00 02 00, while ff ff ff ff becomes zero and leaves byte 11
    // untouched.
    static void inc32(uint8_t cb[16]) {
        for (int i = 15; i >= 12; i--)
            if (++cb[i] != 0) break;
    }

    buffer keystream_xor(const uint8_t j0[16], const buffer &in) const {
        uint8_t cb[16], ks[16];
        std::memcpy(cb, j0, 16);
        buffer out = in;
        for (size_t at = 0; at < in.size(); at += 16) {
            // Counting up before encrypting gives the first text block j0 + 1 and keeps j0 itself
            // for the tag mask.
            inc32(cb);
            EXPECT_TRUE(openssl_aes_encrypt_block(key_, cb, ks));
            for (size_t j = 0; j < 16 && at + j < in.size(); j++) out[at + j] ^= ks[j];
        }
        return out;
    }

    void make_tag(const uint8_t j0[16], const buffer &aad, const buffer &cipher,
                  uint8_t tag[16]) const {
        uint8_t s[16], mask[16];
        hash_with_lengths(aad, cipher, s);
        EXPECT_TRUE(openssl_aes_encrypt_block(key_, j0, mask));
        for (int j = 0; j < 16; j++) tag[j] = s[j] ^ mask[j];
    }

    buffer key_;
    uint8_t h_[16];
};

// Each byte uses up one draw from rng, so the data depends on the order of calls. Adding or moving
// a call changes what every later one returns for the same seed.
buffer random_buffer(SeededRng &rng, size_t n) {
    buffer b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng.next());
    return b;
}

// Iv lengths on both sides of 12 and of the 128 bytes the fused implementation takes, data and
// header lengths around block boundaries.
TEST(AesKit, GcmAgreesWithTheModelForAnyLengths) {
    SeededRng rng(0x6c6d);
    SCOPED_TRACE(rng.trace());
    const size_t iv_lengths[] = {1, 11, 12, 13, 16, 60, 127, 128, 129, 200, 1000};
    for (size_t key_size : {16, 24, 32}) {
        const buffer key = random_buffer(rng, key_size);
        const GcmModel model(key);
        for (size_t iv_size : iv_lengths) {
            const buffer iv = random_buffer(rng, iv_size);
            // Headers are 0 to 39 bytes long and texts, on the next line, 0 to 69, so either may
            // be empty and a text runs to four blocks and 5 bytes at most.
            const buffer aad = random_buffer(rng, rng.next() % 40);
            const buffer plain = random_buffer(rng, rng.next() % 70);
            SCOPED_TRACE("key " + std::to_string(key_size) + " iv " + std::to_string(iv_size) +
                         " aad " + std::to_string(aad.size()) + " text " +
                         std::to_string(plain.size()));
            buffer expected;
            uint8_t expected_tag[16], tag[16], computed[16];
            model.seal(iv, aad, plain, expected, expected_tag);
            buffer out(plain.size()), back(plain.size());
            ASSERT_TRUE(openssl_gcm_encrypt(key, iv, aad, plain, out.data(), tag));
            EXPECT_EQ(hex(out), hex(expected));
            EXPECT_EQ(to_hex(tag, 16), to_hex(expected_tag, 16));
            ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, out, back.data(), computed));
            EXPECT_EQ(hex(back), hex(plain));
            EXPECT_EQ(to_hex(computed, 16), to_hex(expected_tag, 16));
        }
    }
}

// Texts long enough for the bulk of both directions (which run six blocks at a time and take
// over from a few blocks on), around their boundaries and with a partial last block, the iv
// direct and hashed.
TEST(AesKit, GcmAgreesWithTheModelAcrossBulkBoundaries) {
    SeededRng rng(0x6275);
    SCOPED_TRACE(rng.trace());
    // 96 bytes are six blocks. The list takes one, two and three times that, each with its
    // neighbours on both sides, and then longer texts that end in partial blocks of 15, 1 and 5
    // bytes.
    const size_t text_lengths[] = {95, 96, 97, 191, 192, 193, 287, 288, 289, 1535, 3073, 16389};
    const buffer key = random_buffer(rng, 32);
    const GcmModel model(key);
    for (size_t iv_size : {12, 60}) {
        for (size_t text_size : text_lengths) {
            const buffer iv = random_buffer(rng, iv_size), aad = random_buffer(rng, 13);
            const buffer plain = random_buffer(rng, text_size);
            SCOPED_TRACE("iv " + std::to_string(iv_size) + " text " + std::to_string(text_size));
            buffer expected;
            uint8_t expected_tag[16], computed[16];
            model.seal(iv, aad, plain, expected, expected_tag);
            buffer back(plain.size());
            // The input is the model's ciphertext, so decryption is judged without any use of the
            // adapter's own encryption.
            ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, expected, back.data(), computed));
            EXPECT_EQ(back, plain);
            EXPECT_EQ(to_hex(computed, 16), to_hex(expected_tag, 16));
        }
    }
}

// Large texts of odd sizes, the largest an OCTET holds included, in place and not: decryption
// gives back the text and the tag that encryption made over the ciphertext; one changed byte at
// the end changes the tag.
TEST(AesKit, GcmLargeTextsRoundTrip) {
    SeededRng rng(0x4c47);
    SCOPED_TRACE(rng.trace());
    const buffer key = random_buffer(rng, 32), iv = random_buffer(rng, 12);
    const buffer aad = random_buffer(rng, 7);
    // The first and last sizes are whole numbers of blocks, 65536 and 256000; the middle one ends
    // in a block of 7 bytes.
    for (size_t size : {size_t{1048576}, size_t{1048576 + 7}, size_t{4096000}}) {
        SCOPED_TRACE(std::to_string(size));
        const buffer plain = random_buffer(rng, size);
        buffer cipher(size), back(size);
        uint8_t sealed[16], computed[16];
        ASSERT_TRUE(openssl_gcm_encrypt(key, iv, aad, plain, cipher.data(), sealed));
        ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, cipher, back.data(), computed));
        EXPECT_TRUE(back == plain);
        EXPECT_EQ(to_hex(computed, 16), to_hex(sealed, 16));
        // Works on a copy, because decrypting in place overwrites the input and the changed-byte
        // check below still needs the ciphertext.
        buffer in_place = cipher;
        ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, in_place, in_place.data(), computed));
        EXPECT_TRUE(in_place == plain);
        EXPECT_EQ(to_hex(computed, 16), to_hex(sealed, 16));
        cipher.back() ^= 1;
        ASSERT_TRUE(openssl_gcm_decrypt(key, iv, aad, cipher, back.data(), computed));
        EXPECT_NE(to_hex(computed, 16), to_hex(sealed, 16));
    }
}

// The 32-bit counter wraps to zero without carrying into the 96 bits before it.
TEST(AesKit, Ctr32WrapsWithinTheLastWord) {
    const buffer key = from_hex(kKey128);
    // The last four bytes start two counts below the wrap, so the third block is the first to use
    // zero.
    const buffer start = from_hex("0102030405060708090a0b0cfffffffe");
    // XOR with zeros leaves the bare keystream in out. 69 bytes need five counter blocks, the last
    // of them cut to 5 bytes.
    const buffer zeros(16 * 4 + 5);
    buffer out(zeros.size());
    // The first block uses start exactly as given. The model's keystream_xor differs in this: it
    // counts up before its first block.
    ASSERT_TRUE(openssl_gcm_ctr32_xor(key, start.data(), zeros, out.data()));
    const char *counters[] = {
        "0102030405060708090a0b0cfffffffe", "0102030405060708090a0b0cffffffff",
        "0102030405060708090a0b0c00000000", "0102030405060708090a0b0c00000001",
        "0102030405060708090a0b0c00000002"};
    std::string expected;
    for (const char *counter : counters) {
        uint8_t block[16];
        ASSERT_TRUE(openssl_aes_encrypt_block(key, from_hex(counter).data(), block));
        expected += to_hex(block, 16);
    }
    // expected holds 160 digits for five full blocks, of which the 69 bytes of out cover the first
    // 138.
    EXPECT_EQ(hex(out), expected.substr(0, 2 * out.size()));
}

}  // namespace
}  // namespace kor::kit
