#include "kit/codec.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/base58.h"
#include "kit/declassify.h"
#include "kit/hex.h"
#include "kit/wipe.h"

namespace kor::kit {

namespace {

bool is_bin_char(char c) {
    switch (c) {
        case '0':
        case '1':
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return true;
        default:
            return false;
    }
}

// ---- Constant-time character arithmetic: masks instead of branches and tables ----
//
// Every function below works on one character or digit value in 0..255 and returns without a
// branch or a memory index that depends on it.

// All ones when lo <= c <= hi, else zero.
inline int32_t in_range(int32_t c, int32_t lo, int32_t hi) {
    return ((lo - 1 - c) & (c - hi - 1)) >> 31;
}

// The value 0..15 of a hexadecimal digit (either case), or -1.
inline int32_t hex_value(unsigned char byte) {
    const int32_t c = byte;
    const int32_t lower = c | 0x20;  // folds 'A'..'F' onto 'a'..'f', and nothing else into them
    const int32_t is_decimal = in_range(c, '0', '9');
    const int32_t is_letter = in_range(lower, 'a', 'f');
    return ((c - '0') & is_decimal) | ((lower - 'a' + 10) & is_letter) | ~(is_decimal | is_letter);
}

inline char hex_digit(uint32_t nibble) {
    const int32_t n = static_cast<int32_t>(nibble);
    return static_cast<char>('0' + n + (((9 - n) >> 31) & ('a' - '0' - 10)));
}

// The two characters beyond A-Z a-z 0-9 of a base64 alphabet, and a second spelling of 63.
struct alphabet {
    uint8_t c62, c63, c63_also;
};
constexpr alphabet kBase64 = {'+', '/', '/'};
constexpr alphabet kUrl64 = {'-', '_', '/'};

// A mask, unchanged, but opaque to the optimiser, which could otherwise turn a selection by it
// back into a branch.
inline uint8_t byte_barrier(uint8_t mask) {
    asm("" : "+r"(mask));
    return mask;
}

// All ones when the byte lies in [lo, lo + count), else zero.
inline uint8_t byte_in(uint8_t c, uint8_t lo, uint8_t count) {
    return byte_barrier(
        static_cast<uint8_t>(-static_cast<uint8_t>(static_cast<uint8_t>(c - lo) < count)));
}

inline uint8_t byte_is(uint8_t c, uint8_t x) {
    return byte_barrier(static_cast<uint8_t>(-static_cast<uint8_t>(c == x)));
}

// The value 0..63 of a character of the alphabet, or a byte with the high bit set.
inline uint8_t sextet_value(uint8_t c, const alphabet &a) {
    const uint8_t upper = byte_in(c, 'A', 26), lower = byte_in(c, 'a', 26);
    const uint8_t digit = byte_in(c, '0', 10);
    const uint8_t v62 = byte_is(c, a.c62), v63 = byte_is(c, a.c63) | byte_is(c, a.c63_also);
    const uint8_t value = (uint8_t(c - 'A') & upper) | (uint8_t(c - 'a' + 26) & lower) |
                          (uint8_t(c - '0' + 52) & digit) | (62 & v62) | (63 & v63);
    return value | (~(upper | lower | digit | v62 | v63) & 0x80);
}

// The character of a value 0..63.
inline uint8_t sextet_char(uint8_t v, const alphabet &a) {
    const uint8_t lower = byte_in(v, 26, 26), digit = byte_in(v, 52, 10);
    const uint8_t v62 = byte_is(v, 62), v63 = byte_is(v, 63);
    const uint8_t upper = ~(lower | digit | v62 | v63);
    return (uint8_t(v + 'A') & upper) | (uint8_t(v - 26 + 'a') & lower) |
           (uint8_t(v - 52 + '0') & digit) | (a.c62 & v62) | (a.c63 & v63);
}

#if defined(__SSE2__)
// Sixteen characters at a time with vector compares, which give masks and never branch.

inline __m128i bytes_in(__m128i c, uint8_t lo, uint8_t count) {
    const __m128i t = _mm_sub_epi8(c, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(count - 1))), t);
}

inline __m128i bytes_are(__m128i c, uint8_t x) {
    return _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(x)));
}

inline __m128i offset_where(__m128i c, __m128i mask, int offset) {
    return _mm_and_si128(_mm_add_epi8(c, _mm_set1_epi8(static_cast<char>(offset))), mask);
}

inline __m128i sextet_values(__m128i c, const alphabet &a) {
    const __m128i upper = bytes_in(c, 'A', 26), lower = bytes_in(c, 'a', 26);
    const __m128i digit = bytes_in(c, '0', 10);
    const __m128i v62 = bytes_are(c, a.c62);
    const __m128i v63 = _mm_or_si128(bytes_are(c, a.c63), bytes_are(c, a.c63_also));
    __m128i value = _mm_or_si128(offset_where(c, upper, -'A'), offset_where(c, lower, 26 - 'a'));
    value = _mm_or_si128(value, offset_where(c, digit, 52 - '0'));
    value = _mm_or_si128(value, _mm_and_si128(_mm_set1_epi8(62), v62));
    value = _mm_or_si128(value, _mm_and_si128(_mm_set1_epi8(63), v63));
    const __m128i valid =
        _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(v62, v63)));
    return _mm_or_si128(value, _mm_andnot_si128(valid, _mm_set1_epi8(static_cast<char>(0x80))));
}

inline __m128i sextet_chars(__m128i v, const alphabet &a) {
    const __m128i lower = bytes_in(v, 26, 26), digit = bytes_in(v, 52, 10);
    const __m128i v62 = bytes_are(v, 62), v63 = bytes_are(v, 63);
    const __m128i upper = _mm_andnot_si128(
        _mm_or_si128(_mm_or_si128(lower, digit), _mm_or_si128(v62, v63)), _mm_set1_epi8(-1));
    __m128i c = _mm_or_si128(offset_where(v, upper, 'A'), offset_where(v, lower, 'a' - 26));
    c = _mm_or_si128(c, offset_where(v, digit, '0' - 52));
    c = _mm_or_si128(c, _mm_and_si128(_mm_set1_epi8(static_cast<char>(a.c62)), v62));
    return _mm_or_si128(c, _mm_and_si128(_mm_set1_epi8(static_cast<char>(a.c63)), v63));
}
#endif

// ---- Groups of four characters, a chunk at a time ----

// Characters mapped in one go: small enough for the stack, large enough for vector code.
constexpr size_t kChunk = 512;

// The values of n <= kChunk characters into v; returns their OR, whose high bit is set once a
// character was refused.
uint8_t map_values(uint8_t *v, const char *text, size_t n, const alphabet &a) {
    uint8_t refused = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i refused16 = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i values =
            sextet_values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i)), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), values);
        refused16 = _mm_or_si128(refused16, values);
    }
    if (i < n) {
        // The last few characters, in a block filled out with a character of every alphabet.
        alignas(16) uint8_t block[16];
        std::memset(block, 'A', sizeof block);
        std::memcpy(block, text + i, n - i);
        const __m128i values =
            sextet_values(_mm_load_si128(reinterpret_cast<const __m128i *>(block)), a);
        _mm_store_si128(reinterpret_cast<__m128i *>(block), values);
        std::memcpy(v + i, block, n - i);
        refused16 = _mm_or_si128(refused16, values);
        wipe_zero(block, sizeof block);
        i = n;
    }
    // The high bits of the sixteen lanes (at most 0xFFFF), folded into one bit without a branch.
    const auto lanes = static_cast<uint32_t>(_mm_movemask_epi8(refused16));
    refused = static_cast<uint8_t>(((0u - lanes) >> 24) & 0x80);
#endif
    for (; i < n; i++) {
        v[i] = sextet_value(static_cast<uint8_t>(text[i]), a);
        refused |= v[i];
    }
    return refused;
}

// Decodes len characters (a multiple of 4) into len / 4 * 3 bytes, folding a refusal into *bad
// (its high bit).
void decode_whole_groups(uint8_t *dst, const char *text, size_t len, const alphabet &a,
                         uint8_t *bad) {
    uint8_t v[kChunk];
    for (size_t done = 0; done < len; done += kChunk) {
        const size_t n = len - done < kChunk ? len - done : kChunk;
        *bad |= map_values(v, text + done, n, a);
        for (size_t i = 0; i < n; i += 4) {
            const uint32_t g = uint32_t(v[i] & 63) << 18 | uint32_t(v[i + 1] & 63) << 12 |
                               uint32_t(v[i + 2] & 63) << 6 | uint32_t(v[i + 3] & 63);
            *dst++ = uint8_t(g >> 16);
            *dst++ = uint8_t(g >> 8);
            *dst++ = uint8_t(g);
        }
    }
    wipe_zero(v, sizeof v);
}

// A final group of rest (2 or 3) characters gives rest - 1 bytes.
void decode_last_group(uint8_t *dst, const char *text, size_t rest, const alphabet &a,
                       uint8_t *bad) {
    const uint8_t v0 = sextet_value(static_cast<uint8_t>(text[0]), a);
    const uint8_t v1 = sextet_value(static_cast<uint8_t>(text[1]), a);
    const uint8_t v2 = rest == 3 ? sextet_value(static_cast<uint8_t>(text[2]), a) : 0;
    *bad |= v0 | v1 | v2;
    const uint32_t g = uint32_t(v0 & 63) << 18 | uint32_t(v1 & 63) << 12 | uint32_t(v2 & 63) << 6;
    dst[0] = uint8_t(g >> 16);
    if (rest == 3) dst[1] = uint8_t(g >> 8);
}

// Writes four characters per three bytes; a final one or two bytes give two or three
// characters, followed by "=" up to four when padding. Returns the number of characters; a NUL
// follows them.
size_t encode_groups(char *dst, const uint8_t *src, size_t len, const alphabet &a, bool pad) {
    size_t out = 0, i = 0;
    uint8_t v[kChunk];
    while (i + 3 <= len) {
        size_t n = 0;
        for (; n < kChunk && i + 3 <= len; i += 3, n += 4) {
            const uint32_t g = uint32_t(src[i]) << 16 | uint32_t(src[i + 1]) << 8 | src[i + 2];
            v[n] = uint8_t(g >> 18);
            v[n + 1] = uint8_t((g >> 12) & 63);
            v[n + 2] = uint8_t((g >> 6) & 63);
            v[n + 3] = uint8_t(g & 63);
        }
        size_t k = 0;
#if defined(__SSE2__)
        for (; k + 16 <= n; k += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(dst + out + k),
                sextet_chars(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + k)), a));
        if (k < n) {
            alignas(16) uint8_t block[16] = {};
            std::memcpy(block, v + k, n - k);
            const __m128i chars =
                sextet_chars(_mm_load_si128(reinterpret_cast<const __m128i *>(block)), a);
            _mm_store_si128(reinterpret_cast<__m128i *>(block), chars);
            std::memcpy(dst + out + k, block, n - k);
            wipe_zero(block, sizeof block);
            k = n;
        }
#endif
        for (; k < n; k++) dst[out + k] = static_cast<char>(sextet_char(v[k], a));
        out += n;
    }
    const size_t rest = len - i;
    if (rest) {
        const uint32_t g = uint32_t(src[i]) << 16 | (rest == 2 ? uint32_t(src[i + 1]) << 8 : 0);
        dst[out++] = static_cast<char>(sextet_char(uint8_t(g >> 18), a));
        dst[out++] = static_cast<char>(sextet_char(uint8_t((g >> 12) & 63), a));
        if (rest == 2) dst[out++] = static_cast<char>(sextet_char(uint8_t((g >> 6) & 63), a));
        if (pad)
            while (out % 4) dst[out++] = '=';
    }
    dst[out] = 0;
    wipe_zero(v, sizeof v);
    return out;
}

// The number of "=" closing a base64 text of whole groups (0, 1 or 2), found without a branch on
// the characters; it is published, since it fixes the length of the decoded bytes.
size_t base64_padding(const char *text, size_t len) {
    const uint8_t last = byte_is(static_cast<uint8_t>(text[len - 1]), '=');
    const uint8_t second = last & byte_is(static_cast<uint8_t>(text[len - 2]), '=');
    return declassified(static_cast<size_t>((last & 1) + (second & 1)));
}

#if defined(__SSE2__)
// The high bits of sixteen lanes folded into the high bit of one byte, without a branch.
inline uint8_t any_high_bit(__m128i lanes) {
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(lanes));  // at most 0xFFFF
    return static_cast<uint8_t>(((0u - bits) >> 24) & 0x80);
}

// All ones in the lanes that hold a hexadecimal digit (either case).
inline __m128i hex_digits_in(__m128i c) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    return _mm_or_si128(bytes_in(c, '0', 10), bytes_in(lower, 'a', 6));
}

// The values 0..15 of sixteen hexadecimal digits; lanes that hold none have the high bit set.
inline __m128i hex_values(__m128i c) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i decimal = bytes_in(c, '0', 10), letter = bytes_in(lower, 'a', 6);
    const __m128i value =
        _mm_or_si128(offset_where(c, decimal, -'0'), offset_where(lower, letter, 10 - 'a'));
    const __m128i refused = _mm_andnot_si128(_mm_or_si128(decimal, letter), _mm_set1_epi8(-1));
    return _mm_or_si128(value, _mm_and_si128(refused, _mm_set1_epi8(static_cast<char>(0x80))));
}
#endif

// True when every one of the len characters is of the alphabet (or, with pad_too, "="),
// published.
bool all_sextets(const char *text, size_t len, const alphabet &a, bool pad_too) {
    uint8_t refused = 0;
    const uint8_t pad = pad_too ? 0xFF : 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i refused16 = _mm_setzero_si128();
    const __m128i pad16 = _mm_set1_epi8(static_cast<char>(pad));
    for (; i + 16 <= len; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i padding = _mm_and_si128(bytes_are(c, '='), pad16);
        refused16 = _mm_or_si128(refused16, _mm_andnot_si128(padding, sextet_values(c, a)));
    }
    refused = any_high_bit(refused16);
#endif
    for (; i < len; i++) {
        const auto c = static_cast<uint8_t>(text[i]);
        refused |= sextet_value(c, a) & ~(byte_is(c, '=') & pad);
    }
    return declassified((refused & 0x80) == 0);
}

bool published_ok(uint8_t bad) {
    return declassified((bad & 0x80) == 0);
}

}  // namespace

long hex2buf(void *dst, const char *text) {
    return hex2buf(dst, text, std::strlen(text));
}

long hex2buf(void *dst, const char *text, size_t len) {
    if (len % 2) return -1;
    if (!hex_decode(static_cast<uint8_t *>(dst), text, len / 2)) return -1;
    return static_cast<long>(len / 2);
}

bool hex_decode(uint8_t *out, const char *text, size_t n) {
    int32_t bad = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen digits to eight bytes: each 16-bit lane holds a pair, the high digit in its low
    // byte.
    __m128i refused16 = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v =
            hex_values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 2 * i)));
        refused16 = _mm_or_si128(refused16, v);
        const __m128i pairs = _mm_and_si128(v, _mm_set1_epi8(15));
        const __m128i bytes = _mm_or_si128(
            _mm_slli_epi16(_mm_and_si128(pairs, _mm_set1_epi16(15)), 4), _mm_srli_epi16(pairs, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(bytes, _mm_setzero_si128()));
    }
    bad = -static_cast<int32_t>(any_high_bit(refused16) >> 7);
#endif
    for (; i < n; i++) {
        const int32_t high = hex_value(static_cast<unsigned char>(text[2 * i]));
        const int32_t low = hex_value(static_cast<unsigned char>(text[2 * i + 1]));
        bad |= high | low;
        out[i] = static_cast<uint8_t>((high << 4) | (low & 15));
    }
    if (published_ok(bad)) return true;
    wipe_zero(out, n);
    return false;
}

void buf2hex(char *dst, const void *src, size_t len) {
    const auto *in = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < len; i++) {
        dst[2 * i] = hex_digit(in[i] >> 4);
        dst[2 * i + 1] = hex_digit(in[i] & 15);
    }
    dst[2 * len] = 0;
}

size_t base64_encode(char *dst, const void *src, size_t len) {
    return encode_groups(dst, static_cast<const uint8_t *>(src), len, kBase64, true);
}

size_t base64_decoded_len(const char *text, size_t len) {
    if (len == 0 || len % 4) return 0;
    return len / 4 * 3 - base64_padding(text, len);
}

// The whole groups but the last, then the last group with its padding: "=" stands only for
// itself there, and a text of whole groups without padding decodes its last group like the rest.
long base64_decode(void *dst, const char *text, size_t len) {
    if (len % 4) return -1;
    if (len == 0) return 0;
    auto *out = static_cast<uint8_t *>(dst);
    const size_t pad = base64_padding(text, len);
    uint8_t bad = 0;
    decode_whole_groups(out, text, len - 4, kBase64, &bad);
    const size_t bytes = len / 4 * 3 - pad;
    if (pad == 0)
        decode_whole_groups(out + len / 4 * 3 - 3, text + len - 4, 4, kBase64, &bad);
    else
        decode_last_group(out + len / 4 * 3 - 3, text + len - 4, 4 - pad, kBase64, &bad);
    if (published_ok(bad)) return static_cast<long>(bytes);
    wipe_zero(out, bytes);
    return -1;
}

bool base64_is_decodable(const char *text, size_t len) {
    if (len % 4) return false;
    if (len == 0) return true;
    return all_sextets(text, len - base64_padding(text, len), kBase64, false);
}

size_t U64encode(char *dst, const void *src, size_t len) {
    return encode_groups(dst, static_cast<const uint8_t *>(src), len, kUrl64, false);
}

long U64decode(void *dst, const char *text) {
    return U64decode(dst, text, std::strlen(text));
}

long U64decode(void *dst, const char *text, size_t len) {
    auto *out = static_cast<uint8_t *>(dst);
    const size_t whole = len / 4 * 4, rest = len % 4;
    uint8_t bad = 0;
    decode_whole_groups(out, text, whole, kUrl64, &bad);
    size_t bytes = whole / 4 * 3;
    if (rest >= 2) {
        decode_last_group(out + bytes, text + whole, rest, kUrl64, &bad);
        bytes += rest - 1;
    } else if (rest == 1) {
        bad |= sextet_value(static_cast<uint8_t>(text[whole]), kUrl64);
    }
    if (published_ok(bad)) return static_cast<long>(bytes);
    wipe_zero(out, bytes);
    return -1;
}

size_t is_hex(const char *text) {
    return is_hex(text, std::strlen(text));
}
size_t is_hex(const char *text, size_t len) {
    int32_t refused = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i valid16 = _mm_set1_epi8(-1);
    for (; i + 16 <= len; i += 16)
        valid16 = _mm_and_si128(
            valid16, hex_digits_in(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i))));
    refused = -static_cast<int32_t>(any_high_bit(_mm_xor_si128(valid16, _mm_set1_epi8(-1))) >> 7);
#endif
    for (; i < len; i++) refused |= hex_value(static_cast<unsigned char>(text[i]));
    return declassified(refused >= 0) ? len : 0;
}

size_t is_base64(const char *text) {
    return is_base64(text, std::strlen(text));
}
size_t is_base64(const char *text, size_t len) {
    if (len < 4 || len % 4) return 0;
    return all_sextets(text + 4, len - 4, kBase64, true) ? len : 0;
}

size_t is_url64(const char *text) {
    return is_url64(text, std::strlen(text));
}
size_t is_url64(const char *text, size_t len) {
    return all_sextets(text, len, kUrl64, false) ? len : 0;
}

size_t is_base58(const char *text) {
    return is_base58(text, std::strlen(text));
}
size_t is_base58(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (base58_digit_value_vartime(static_cast<unsigned char>(text[i])) < 0) return 0;
    return len;
}

size_t is_bin(const char *text) {
    return is_bin(text, std::strlen(text));
}
size_t is_bin(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (!is_bin_char(text[i])) return 0;
    return len;
}

size_t bin_decode(void *dst, const char *text, size_t len) {
    auto *out = static_cast<uint8_t *>(dst);
    size_t bytes = 0;
    unsigned bits = 0, acc = 0;
    for (size_t i = 0; i < len; i++) {
        if (text[i] != '0' && text[i] != '1' && is_bin_char(text[i])) continue;
        acc = acc << 1 | (text[i] == '1');
        if (++bits == 8) {
            out[bytes++] = uint8_t(acc);
            bits = acc = 0;
        }
    }
    return bytes;
}

void bin_encode(char *dst, const void *src, size_t len) {
    const auto *in = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < len; i++)
        for (int b = 0; b < 8; b++) dst[8 * i + b] = (in[i] >> (7 - b)) & 1 ? '1' : '0';
    dst[8 * len] = 0;
}

}  // namespace kor::kit
