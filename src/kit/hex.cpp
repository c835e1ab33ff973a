// Hexadecimal decoding without branches or table lookups on the digits.
#include "kit/hex.h"

namespace kor::kit {

namespace {

// All ones when lo <= c <= hi, else zero; c, lo and hi lie in 0..255.
int32_t in_range(int32_t c, int32_t lo, int32_t hi) {
    return ((lo - 1 - c) & (c - hi - 1)) >> 31;
}

// The value of a digit, or -1 for any other byte.
int32_t digit_value(unsigned char byte) {
    int32_t c = byte;
    int32_t lower = c | 0x20;  // folds 'A'..'F' onto 'a'..'f', and nothing else into them
    int32_t is_decimal = in_range(c, '0', '9');
    int32_t is_letter = in_range(lower, 'a', 'f');
    return ((c - '0') & is_decimal) | ((lower - 'a' + 10) & is_letter) | ~(is_decimal | is_letter);
}

}  // namespace

bool hex_decode(uint8_t *out, const char *text, size_t n) {
    int32_t bad = 0;
    for (size_t i = 0; i < n; i++) {
        int32_t high = digit_value(static_cast<unsigned char>(text[2 * i]));
        int32_t low = digit_value(static_cast<unsigned char>(text[2 * i + 1]));
        bad |= high | low;
        out[i] = static_cast<uint8_t>((high << 4) | (low & 15));
    }
    // bad is negative once any digit was refused.
    uint8_t keep = static_cast<uint8_t>(~(bad >> 31));
    for (size_t i = 0; i < n; i++) out[i] &= keep;
    return bad >= 0;
}

}  // namespace kor::kit
