// Hexadecimal decoding in the kit, against the C library's reading of every byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/hex.h"

namespace {

// Checks the decoder in two ways: every byte value as the first digit of a pair, judged by
// isxdigit and strtol, then a whole string in order and with one digit spoiled. Both tests also
// hold it to clearing its output when it refuses.
TEST(KitHex, EveryByteIsADigitExactlyWhenTheCLibrarySaysSo) {
    for (int c = 0; c < 256; c++) {
        SCOPED_TRACE(c);
        const char pair[2] = {static_cast<char>(c), '7'};
        // The 0xEE fill lets the last check tell a cleared byte from one that was never written.
        uint8_t byte = 0xEE;
        bool digit = std::isxdigit(c) != 0;
        EXPECT_EQ(digit, kor::kit::hex_decode(&byte, pair, 1));
        const char text[2] = {static_cast<char>(c), 0};
        // For 'a' strtol reads 10, so the pair "a7" must give 10 * 16 + 7 = 167.
        EXPECT_EQ(digit ? std::strtol(text, nullptr, 16) * 16 + 7 : 0, byte);
    }
}

TEST(KitHex, DecodesPairsInOrderAndRefusesAnyBadDigit) {
    const std::string digits = "00ff7Fa0b1C2d3E4f5";
    uint8_t out[9];
    ASSERT_TRUE(kor::kit::hex_decode(out, digits.data(), 9));
    const uint8_t want[9] = {0x00, 0xff, 0x7f, 0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5};
    for (int i = 0; i < 9; i++) EXPECT_EQ(want[i], out[i]) << i;

    // One bad digit anywhere, even the last, leaves nothing decoded.
    for (size_t at : {size_t{0}, size_t{7}, digits.size() - 1}) {
        std::string bad = digits;
        bad[at] = 'g';
        EXPECT_FALSE(kor::kit::hex_decode(out, bad.data(), 9)) << at;
        for (uint8_t b : out) EXPECT_EQ(0, b) << at;
    }
    EXPECT_TRUE(kor::kit::hex_decode(out, "", 0));
}

}  // namespace
