// The kit's plain text codecs and base58: known answers, refusals, and round trips.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/base58.h"
#include "kit/codec.h"

namespace {

using namespace kor::kit;

using bytes = std::vector<uint8_t>;

// The text must have an even number of digits, since the result gets half its length. A failed
// decode is recorded by the EXPECT but does not stop the test, and the buffer is still returned.
// An empty text must give a count of 0 and yields an empty vector.
bytes from_hex_text(const std::string &hex) {
    bytes out(hex.size() / 2);
    EXPECT_EQ(hex2buf(out.data(), hex.c_str()), static_cast<long>(out.size())) << hex;
    return out;
}

bytes as_bytes(const std::string &s) {
    return bytes(s.begin(), s.end());
}

// Passes the encoder exactly the given capacity, with no extra room for a terminator, so callers
// can probe the limit. A refusal comes back as an empty string, which is also the encoding of
// empty input; only ok tells the two apart.
std::string b58_encode(const bytes &in, size_t capacity, bool *ok) {
    std::string out(capacity, '\0');
    size_t n = 0;
    *ok = kor::kit::base58_encode_vartime(in.data(), in.size(), out.data(), capacity, &n);
    return *ok ? out.substr(0, n) : std::string();
}

// The counterpart of b58_encode: the buffer is exactly capacity bytes and is cut to the reported
// length on success, or to nothing on refusal. Check ok before reading an empty result as a
// decoded empty text.
bytes b58_decode(const std::string &text, size_t capacity, bool *ok) {
    bytes out(capacity);
    size_t n = 0;
    *ok = kor::kit::base58_decode_vartime(text.data(), text.size(), out.data(), capacity, &n);
    out.resize(*ok ? n : 0);
    return out;
}

// An independent base58: one "1" per leading zero byte, then the number as
// GMP writes it in base 58, mapped from GMP's digits onto the alphabet.
std::string gmp_base58(const bytes &in) {
    size_t zeros = 0;
    while (zeros < in.size() && in[zeros] == 0) zeros++;
    std::string out(zeros, '1');
    // Zero must not reach GMP: mpz_get_str writes it as "0", which would map to one more "1" than
    // there are zero bytes.
    if (zeros == in.size()) return out;
    mpz_t n;
    mpz_init(n);
    // Most significant byte first, one byte per word, starting after the zeros already written as
    // ones.
    mpz_import(n, in.size() - zeros, 1, 1, 0, 0, in.data() + zeros);
    char *digits = mpz_get_str(nullptr, 58, n);
    for (const char *d = digits; *d; d++) {
        // For bases above 36 GMP orders its digits 0-9, A-Z, a-z, so upper case starts at 10 and
        // lower case at 36. Byte 0x61 is 97 = 1·58 + 39, which GMP writes as "1d"; the values 1
        // and 39 pick "2" and "g" from the alphabet, giving "2g".
        int v = *d <= '9' ? *d - '0' : *d <= 'Z' ? *d - 'A' + 10 : *d - 'a' + 36;
        out += kor::kit::base58_alphabet[v];
    }
    // mpz_get_str allocated the string itself because it was given a null buffer, so it has to go
    // back through GMP's own release function, with the size that was allocated: the length plus
    // the terminator.
    void (*release)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(digits, std::strlen(digits) + 1);
    mpz_clear(n);
    return out;
}

// Both sides are measured with strlen, so neither can hold a zero byte. That is why the base58
// table spells its raw bytes in hex.
struct text_pair {
    const char *plain;
    const char *encoded;
};

// RFC 4648 section 10.
constexpr text_pair kRfc4648Base64[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

// Published Bitcoin base58 pairs (hex bytes, text).
constexpr text_pair kBitcoinBase58[] = {
    {"", ""},
    {"61", "2g"},
    {"626262", "a3gV"},
    {"636363", "aPEr"},
    {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
    {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
    {"516b6fcd0f", "ABnLTmg"},
    {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
    {"572e4794", "3EFU7m"},
    {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
    {"10c8511e", "Rt5zm"},
    {"00000000000000000000", "1111111111"},
    {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
     "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
};

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
    const bytes all = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x00, 0xff};
    char text[2 * 10 + 1];
    buf2hex(text, all.data(), all.size());
    EXPECT_STREQ(text, "0123456789abcdef00ff");
    EXPECT_EQ(from_hex_text("0123456789ABCDEF00FF"), all);
    EXPECT_EQ(from_hex_text("0123456789abcdef00ff"), all);
}

// A refused text leaves no partial result: an odd length writes nothing, a non-digit zeros.
TEST(Hex, RefusesOddLengthsAndNonDigitsWithoutAPartialResult) {
    for (const char *text : {"abc", "0"}) {
        uint8_t out[4] = {0x5a, 0x5a, 0x5a, 0x5a};
        EXPECT_EQ(hex2buf(out, text), -1) << text;
        EXPECT_EQ(out[0], 0x5a) << text;
    }
    for (const char *text : {"0g", "zz", "12 4", "0x12", "ab1g"}) {
        uint8_t out[4] = {0x5a, 0x5a, 0x5a, 0x5a};
        EXPECT_EQ(hex2buf(out, text), -1) << text;
        // In "ab1g" the first pair is valid, so a zero here shows that a byte which could be
        // decoded is not left behind when a later digit is refused.
        EXPECT_EQ(out[0], 0) << text;
        EXPECT_EQ(out[std::strlen(text) / 2], 0x5a) << text;  // nothing past the decoded length
    }
    uint8_t out[2];
    EXPECT_EQ(hex2buf(out, "ab\0cd", 5), -1);  // a zero byte is not a digit
    EXPECT_EQ(hex2buf(out, ""), 0);
}

TEST(Base64, Rfc4648Vectors) {
    for (const auto &v : kRfc4648Base64) {
        size_t n = std::strlen(v.plain);
        // B64encoded_len counts the terminator, the return value does not. The '#' filler exposes
        // an encoder that writes no terminator, because the comparison would then run on into the
        // filler.
        std::string text(B64encoded_len(n), '#');
        EXPECT_EQ(base64_encode(text.data(), v.plain, n), B64encoded_len(n) - 1) << v.plain;
        EXPECT_STREQ(text.c_str(), v.encoded);

        bytes out(B64decoded_len(std::strlen(v.encoded)) + 1);
        long got = base64_decode(out.data(), v.encoded, std::strlen(v.encoded));
        // Has to be an ASSERT: a result of -1 would otherwise be used as an iterator offset below.
        ASSERT_EQ(got, static_cast<long>(n)) << v.encoded;
        EXPECT_EQ(bytes(out.begin(), out.begin() + got), as_bytes(v.plain));
    }
}

TEST(Base64, RefusesCharactersOutsideTheAlphabetAndMisplacedPadding) {
    // Covers lengths that are not a multiple of four, padding that is excessive or not at the end,
    // the URL alphabet's two characters, and white space. "!!!!Zm9v" is refused here although
    // is_base64 accepts such a start, so recognising a text does not promise that it decodes.
    for (const char *text : {"Zg=", "Zg", "Z===", "====", "Zm9v====", "Zm=v", "Zg==Zg==", "Zm9-",
                             "Zm9_", "Zm9v\nYg==", "!!!!Zm9v", "Zm 9"}) {
        uint8_t out[8] = {0x5a};
        EXPECT_EQ(base64_decode(out, text, std::strlen(text)), -1) << text;
        EXPECT_TRUE(out[0] == 0x5a || out[0] == 0) << text;  // untouched, or zeros
    }
    uint8_t out[4];
    // The explicit length of 4 makes the zero byte part of the text instead of its end.
    EXPECT_EQ(base64_decode(out, "Zg\0=", 4), -1);
}

TEST(Url64, UsesTheUrlAlphabetWithoutPadding) {
    // The last case reaches both characters that differ from plain base64: fb ff splits into the
    // six-bit groups 62, 63 and 60 (the last filled up with two zero bits), written "-", "_" and
    // "8".
    const text_pair cases[] = {
        {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xfb\xff", "-_8"},
    };
    for (const auto &v : cases) {
        size_t n = std::strlen(v.plain);
        char text[16];
        EXPECT_EQ(U64encode(text, v.plain, n), std::strlen(v.encoded));
        EXPECT_STREQ(text, v.encoded);
        uint8_t out[16];
        long got = U64decode(out, v.encoded);
        ASSERT_EQ(got, static_cast<long>(n)) << v.encoded;
        EXPECT_EQ(0, std::memcmp(out, v.plain, n));
    }
}

TEST(Url64, ReadsSlashAsUnderscoreDropsASingleLastCharacterAndRefusesPlusAndEquals) {
    uint8_t out[8];
    ASSERT_EQ(U64decode(out, "-/8"), 2);
    EXPECT_EQ(out[0], 0xfb);
    EXPECT_EQ(out[1], 0xff);
    // Four characters give three bytes; the fifth carries only six bits, too few for a byte, and
    // is dropped without an error. For the same reason "a" alone decodes to 0 bytes, not -1.
    ASSERT_EQ(U64decode(out, "Zm9vY"), 3);
    EXPECT_EQ(0, std::memcmp(out, "foo", 3));
    EXPECT_EQ(U64decode(out, "a"), 0);
    for (const char *text : {"Zm+v", "Zg==", "Zm9v!", "Zm 9"})
        EXPECT_EQ(U64decode(out, text), -1) << text;
}

TEST(Recognisers, AnswerTheLengthOrZero) {
    struct recognition {
        // The pointer type selects the overload that takes only a terminated string; the forms
        // with a length are called directly after the loop.
        size_t (*test)(const char *);
        const char *text;
        size_t expected;
    };
    // Zero means refusal, so an empty text looks the same as a bad one. The result counts
    // characters, not digits: is_bin includes the white space, giving 12 for nine digits and three
    // separators. is_hex accepts an odd length, which hex2buf refuses.
    const recognition cases[] = {
        {is_hex, "abcDEF1", 7},
        {is_hex, "", 0},
        {is_hex, "12g4", 0},
        {is_base64, "!!!!QUJD", 8},
        {is_base64, "QUJD", 4},
        {is_base64, "QUJ", 0},
        {is_base64, "QUJDR", 0},
        {is_base64, "QUJDRA==", 8},
        {is_base64, "QUJD!A==", 0},
        {is_url64, "ab/_-9", 6},
        {is_url64, "ab", 2},
        {is_url64, "a+b", 0},
        {is_url64, "ab=", 0},
        {is_base58, "1112", 4},
        {is_base58, "0", 0},
        {is_base58, "O", 0},
        {is_base58, "I", 0},
        {is_base58, "l", 0},
        {is_base58, "a\x80", 0},
        {is_base58, "", 0},
        {is_bin, "0100 0001\t1\n", 12},
        {is_bin, "0102", 0},
        {is_bin, "\v\f\r", 3},
    };
    for (const auto &c : cases) EXPECT_EQ(c.test(c.text), c.expected) << c.text;
    EXPECT_EQ(is_hex("ab\0cd", 5), 0u);  // the length-aware forms see past a zero byte
    EXPECT_EQ(is_base58("2g\0", 3), 0u);
}

// Every byte at every place of a text long enough for the recognisers and the hex decoder to
// take sixteen characters at a time and finish one by one: the verdict is that of the
// character sets alone, and a decoded digit has its value.
TEST(Recognisers, JudgeEveryByteAtEveryPlaceOfALongText) {
    const std::string hex_digits = "0123456789abcdefABCDEF";
    const std::string base64_chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t len = 44;  // two blocks of sixteen and twelve characters one by one
    for (size_t at = 0; at < len; at++) {
        for (int c = 0; c < 256; c++) {
            std::string hex(len, '0'), base64(len, 'Q');
            // The fillers '0' and 'Q' are valid in their own sets, so the verdict depends on the
            // one byte under test.
            hex[at] = base64[at] = static_cast<char>(c);
            const bool digit = c != 0 && hex_digits.find(static_cast<char>(c)) != std::string::npos;
            EXPECT_EQ(is_hex(hex.data(), len), digit ? len : 0) << at << " " << c;
            uint8_t out[len / 2];
            EXPECT_EQ(hex2buf(out, hex.data(), len), digit ? long(len / 2) : -1L) << at << " " << c;
            if (digit) {
                // Only reached for hex digits, as std::stoi throws on anything else.
                const auto value =
                    static_cast<uint8_t>(std::stoi(std::string(1, char(c)), nullptr, 16));
                // An even place is the high half of its byte: 'a' gives 0xa0 at place 0 and 0x0a
                // at place 1, the neighbouring '0' adding nothing.
                EXPECT_EQ(out[at / 2], at % 2 ? value : uint8_t(value << 4)) << at << " " << c;
            }
            // The first four characters are not examined; "=" passes anywhere after them.
            const bool sextet =
                c != 0 &&
                (base64_chars.find(static_cast<char>(c)) != std::string::npos || c == '=');
            EXPECT_EQ(is_base64(base64.data(), len), at < 4 || sextet ? len : 0) << at << " " << c;
            const bool url = c != 0 &&
                             (base64_chars.find(static_cast<char>(c)) != std::string::npos ||
                              c == '-' || c == '_') &&
                             c != '+';
            // Unlike is_base64, this judges the first four characters too and refuses "=".
            EXPECT_EQ(is_url64(base64.data(), len), url ? len : 0) << at << " " << c;
        }
    }
}

TEST(Binary, SkipsWhiteSpaceAndDropsAnIncompleteByte) {
    uint8_t out[4] = {};
    const char *text = "0100 0001 1";
    // The length counts characters, spaces included. The first eight digits make 0x41 and the
    // ninth is dropped, so one byte is reported.
    EXPECT_EQ(bin_decode(out, text, std::strlen(text)), 1u);
    EXPECT_EQ(out[0], 0x41);
    const uint8_t in[] = {0x41, 0x80, 0x00};
    char bits[8 * 3 + 1];
    bin_encode(bits, in, 3);
    EXPECT_STREQ(bits, "010000011000000000000000");
}

TEST(Base58, PublishedVectorsBothWays) {
    for (const auto &v : kBitcoinBase58) {
        bytes raw = from_hex_text(v.plain);
        bool ok = false;
        // Base58 needs about 1.37 characters per byte, so two per byte is ample.
        EXPECT_EQ(b58_encode(raw, 2 * raw.size() + 2, &ok), v.encoded);
        EXPECT_TRUE(ok) << v.plain;
        // The text's own length is always enough capacity: a leading "1" yields one byte, and any
        // other digit carries less than a byte.
        EXPECT_EQ(b58_decode(v.encoded, std::strlen(v.encoded), &ok), raw) << v.encoded;
        EXPECT_TRUE(ok) << v.encoded;
    }
}

TEST(Base58, LeadingOnesAreZeroBytesAndTheNumberTakesTheFewestBytes) {
    const struct {
        const char *text;
        bytes raw;
    } cases[] = {
        {"1112", {0, 0, 0, 1}},
        {"111", {0, 0, 0}},
        {"z", {57}},
        {"21", {58}},
        {"5Q", {0xff}},
        {"LUw", {0x01, 0x00, 0x00}},
        {"11LUw", {0, 0, 0x01, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        bool ok = false;
        EXPECT_EQ(b58_decode(c.text, 16, &ok), c.raw) << c.text;
        EXPECT_EQ(b58_encode(c.raw, 16, &ok), c.text);
    }
}

TEST(Base58, RefusesInvalidDigitsAndResultsBeyondTheCapacity) {
    const std::string invalid[] = {"0",   "O", "I", "l", "2g+", "2g ", std::string("2g\0", 3),
                                   "\xff"};
    for (const std::string &text : invalid) {
        // Starts as true so that only a reported refusal can make the check pass.
        bool ok = true;
        b58_decode(text, 16, &ok);
        EXPECT_FALSE(ok) << text;
    }
    // One byte short of the result, in both directions, for every published pair.
    for (const auto &v : kBitcoinBase58) {
        bytes raw = from_hex_text(v.plain);
        size_t text_len = std::strlen(v.encoded);
        // With an empty result, raw.size() - 1 would wrap around to a huge capacity.
        if (raw.empty()) continue;
        bool ok = true;
        b58_decode(v.encoded, raw.size() - 1, &ok);
        EXPECT_FALSE(ok) << v.encoded;
        b58_encode(raw, text_len - 1, &ok);
        EXPECT_FALSE(ok) << v.plain;
        // The exact capacity must succeed, which pins the limit from both sides. A refusal would
        // show here as an empty result, and raw is not empty.
        EXPECT_EQ(b58_decode(v.encoded, raw.size(), &ok), raw);
        EXPECT_EQ(b58_encode(raw, text_len, &ok), v.encoded);
    }
}

// Random inputs with a run of leading zero bytes now and then.
bytes random_bytes(std::mt19937 &rng, size_t n) {
    bytes out(n);
    for (auto &b : out) b = static_cast<uint8_t>(rng());
    // About one input in four gets a run of 0 to 4 zeros. The remainder by n + 1 keeps the run
    // within the n bytes, also for n = 0.
    size_t zeros = rng() % 4 == 0 ? rng() % (n + 1) % 5 : 0;
    for (size_t i = 0; i < zeros; i++) out[i] = 0;
    return out;
}

// Fixed so that each run tests the same inputs; the traces print it with a failure.
constexpr uint32_t kSeed = 20240611;

TEST(RoundTrip, Base58AgreesWithAnIndependentConversion) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 64, 65, 100, 257, 1000, 2048}) {
        for (int round = 0; round < 8; round++) {
            bytes raw = random_bytes(rng, n);
            bool ok = false;
            std::string text = b58_encode(raw, 2 * n + 2, &ok);
            ASSERT_TRUE(ok) << n;
            ASSERT_EQ(text, gmp_base58(raw)) << n;
            ASSERT_EQ(b58_decode(text, text.size(), &ok), raw) << text;
        }
    }
}

TEST(RoundTrip, HexBase64Url64AndBinary) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    for (size_t n = 0; n < 200; n++) {
        bytes raw = random_bytes(rng, n);
        bytes back(B64decoded_len(8 * n + 8) + 8);

        // Sized for the binary form, the longest of the four at eight characters per byte plus the
        // terminator, and reused by all of them.
        std::string text(8 * n + 1, '\0');
        buf2hex(text.data(), raw.data(), n);
        ASSERT_EQ(hex2buf(back.data(), text.c_str()), static_cast<long>(n));
        ASSERT_EQ(bytes(back.begin(), back.begin() + n), raw);

        size_t chars = base64_encode(text.data(), raw.data(), n);
        ASSERT_EQ(base64_decode(back.data(), text.c_str(), chars), static_cast<long>(n));
        // Takes the text as well as its length, because the padding decides whether the last four
        // characters hold one, two or three bytes.
        ASSERT_EQ(base64_decoded_len(text.c_str(), chars), n);
        ASSERT_EQ(bytes(back.begin(), back.begin() + n), raw);

        // Overwrites the base64 text, which may be longer because of its padding. U64decode gets
        // no length, so it relies on the terminator written here to keep it from running into the
        // old "=".
        chars = U64encode(text.data(), raw.data(), n);
        ASSERT_EQ(U64decode(back.data(), text.c_str()), static_cast<long>(n));
        ASSERT_EQ(bytes(back.begin(), back.begin() + n), raw);
        // From a character count alone B64decoded_len is only required to be an upper bound here,
        // while U64decoded_len must be exact.
        ASSERT_LE(static_cast<size_t>(n), B64decoded_len(chars));
        ASSERT_EQ(U64decoded_len(chars), n);

        bin_encode(text.data(), raw.data(), n);
        ASSERT_EQ(bin_decode(back.data(), text.c_str(), 8 * n), n);
        ASSERT_EQ(bytes(back.begin(), back.begin() + n), raw);
    }
}

}  // namespace
