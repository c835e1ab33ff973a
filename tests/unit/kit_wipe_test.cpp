// The pattern wipe writes the documented bytes and no others; the kit's secret scalar
// operations leave no copy of the scalar, of its split parts or of its signed digits on the
// stack once they return.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dead_stack.h"
#include "kit/big384.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/pairing.h"
#include "kit/point_ops.h"
#include "kit/scalar.h"
#include "kit/wipe.h"

namespace {

namespace kit = kor::kit;
using dead_stack_test::clear_dead_stack;
using dead_stack_test::dead_stack;
using dead_stack_test::holds_window_of;

template <typename T>
std::string bytes_of(const T &value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

kit::big384 scalar() {
    kit::big384 k{};
    k.limb[0] = 0x243f6a8885a308d3ull;
    k.limb[1] = 0x13198a2e03707344ull;
    k.limb[2] = 0xa4093822299f31d0ull;
    k.limb[3] = 0x082efa98ec4e6c89ull;
    return k;
}

// What a multiplication by k computes from it before the first table read.
std::string glv_parts(const kit::big384 &k) {
    uint64_t k0[3], k1[3];
    kit::scalar_split_glv(k0, k1, k);
    int8_t digits[66];
    kit::point_ops::signed_radix16(digits, 33, k0);
    kit::point_ops::signed_radix16(digits + 33, 33, k1);
    return bytes_of(k0) + "|" + bytes_of(k1) + "|" + bytes_of(digits);
}

std::string base_u_parts(const kit::big384 &k) {
    uint64_t d[4][2];
    kit::scalar_split_base_u(d, k);
    int8_t digits[4 * 17];
    for (int i = 0; i < 4; ++i) kit::point_ops::signed_radix16(digits + i * 17, 17, d[i]);
    return bytes_of(d) + "|" + bytes_of(digits);
}

bool any_part_held(const std::vector<char> &stack, const std::string &parts) {
    size_t start = 0;
    while (start <= parts.size()) {
        size_t end = parts.find('|', start);
        if (end == std::string::npos) end = parts.size();
        if (holds_window_of(stack, parts.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// Byte i takes pattern[(offset + i) % length]: within the first period, across its end, over
// many periods, with an offset past the length, and with patterns of one and of three bytes.
// The bytes around the wiped range keep their value.
TEST(KitWipe, PatternWipeRepeatsThePatternFromTheOffset) {
    struct pattern_case {
        size_t n, pattern_len, offset;
    };
    const pattern_case cases[] = {
        {0, 256, 11},   {5, 256, 11},    {245, 256, 11}, {246, 256, 11}, {1000, 256, 11},
        {4099, 256, 0}, {700, 256, 300}, {9, 1, 4},      {10, 3, 2},
    };
    std::vector<uint8_t> pattern(256);
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = static_cast<uint8_t>(i * 37 + 5);
    for (const pattern_case &c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " length " + std::to_string(c.pattern_len) +
                     " offset " + std::to_string(c.offset));
        std::vector<uint8_t> area(c.n + 2, 0xEE);
        kit::wipe_pattern(area.data() + 1, c.n, pattern.data(), c.pattern_len, c.offset);
        EXPECT_EQ(0xEE, area.front());
        EXPECT_EQ(0xEE, area.back());
        for (size_t i = 0; i < c.n; i++)
            ASSERT_EQ(pattern[(c.offset + i) % c.pattern_len], area[1 + i]) << "byte " << i;
    }
}

// A block that holds its own pattern (the record of a run being released holds the random
// table) is overwritten one byte at a time from the pattern as it stands: the pattern's own
// bytes are read before they are overwritten up to the point where the block reaches them.
TEST(KitWipe, PatternWipeOfABlockHoldingItsPattern) {
    std::vector<uint8_t> block(300);
    for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i * 11 + 1);
    std::vector<uint8_t> expected = block;
    const size_t pattern_at = 100, pattern_len = 50, offset = 3;
    size_t at = offset;
    for (size_t i = 0; i < expected.size(); i++) {
        expected[i] = expected[pattern_at + at];
        if (++at == pattern_len) at = 0;
    }
    kit::wipe_pattern(block.data(), block.size(), block.data() + pattern_at, pattern_len, offset);
    EXPECT_EQ(expected, block);
}

TEST(KitWipe, ScalarMultiplicationsLeaveNoPartOfTheScalarOnTheStack) {
#ifdef KOR_TEST_SANITIZED_STACK
    GTEST_SKIP() << "under AddressSanitizer frames carry redzones and locals live elsewhere";
#endif
    const kit::big384 k = scalar();
    const kit::G1 p = kit::g1_generator();
    const kit::G2 q = kit::g2_generator();
    const kit::Fp12 f = kit::pairing(q, p);
    volatile uint64_t sink = 0;
    // What to look for, computed before the stack is cleared.
    const std::string glv = glv_parts(k), base_u = base_u_parts(k);
    kit::dbig384 square;  // Barrett division keeps the low limbs of what it divides: k·k here
    kit::big384_mul(square, k, k);
    const std::string product = bytes_of(square);
    kit::big384 reduced;

    clear_dead_stack();
    sink = sink + kit::g1_mul(p, k).x.limb[0];
    std::vector<char> stack = dead_stack();
    EXPECT_FALSE(any_part_held(stack, glv)) << "g1_mul";

    clear_dead_stack();
    sink = sink + kit::g2_mul(q, k).x.c0.limb[0];
    stack = dead_stack();
    EXPECT_FALSE(any_part_held(stack, base_u)) << "g2_mul";

    clear_dead_stack();
    sink = sink + kit::gt_pow(f, k).c0.c0.c0.limb[0];
    stack = dead_stack();
    EXPECT_FALSE(any_part_held(stack, base_u)) << "gt_pow";

    clear_dead_stack();
    const kit::big384_status status =
        kit::big384_modmul(reduced, k, k, kit::big384_order_modulus());
    stack = dead_stack();
    ASSERT_EQ(kit::big384_status::ok, status);
    EXPECT_FALSE(any_part_held(stack, product)) << "modmul";
}

}  // namespace
