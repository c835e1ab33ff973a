// 384-bit integer arithmetic checked against GMP on random and edge values.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/big384.h"

namespace kor::kit {
namespace {

using u64 = std::uint64_t;

// Each randomized test builds its own Sampler from this value, so its inputs do not depend on
// which other tests ran or in what order. The traces print it through std::to_string, so it
// appears in decimal there and not in the hex form used here.
constexpr u64 kSeed = 0x6b6f7272696e3338;  // fixed, printed by every randomized test on failure

// ---- GMP bridge ----

class Mpz {
   public:
    // mpz_init also sets the value to zero. Several tests rely on that and leave an expected value
    // untouched when the right answer is 0.
    Mpz() { mpz_init(v_); }
    // The digits carry no 0x prefix. GMP reads base 16 in either case, so constants written in
    // capitals still match the lower-case text that hex() produces.
    explicit Mpz(const char *hex) { mpz_init_set_str(v_, hex, 16); }
    // Delegating to Mpz() first matters because mpz_import writes into an already initialised
    // number. The arguments read the limbs least significant first (-1), 8 bytes each, in native
    // byte order, with no unused bits.
    explicit Mpz(const big384 &a) : Mpz() { mpz_import(v_, big384_limbs, -1, 8, 0, 0, a.limb); }
    explicit Mpz(const dbig384 &a) : Mpz() { mpz_import(v_, dbig384_limbs, -1, 8, 0, 0, a.limb); }
    // An mpz_t holds a pointer to heap limbs, so a member-wise copy would make two destructors
    // free the same memory. The copy initialises its own number and then copies the value.
    Mpz(const Mpz &other) : Mpz() { mpz_set(v_, other.v_); }
    // The target is already initialised, so mpz_set reuses or grows its storage. GMP lets source
    // and destination be the same variable, so self-assignment needs no special case.
    Mpz &operator=(const Mpz &other) {
        mpz_set(v_, other.v_);
        return *this;
    }
    ~Mpz() { mpz_clear(v_); }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }

   private:
    mpz_t v_;
};

std::string hex(const Mpz &v) {
    // For a power-of-two base mpz_sizeinbase is exact, and the two extra chars hold a possible
    // minus sign and the terminator. Zero counts as one digit and prints as "0".
    std::vector<char> text(mpz_sizeinbase(v.get(), 16) + 2);
    mpz_get_str(text.data(), 16, v.get());
    return text.data();
}
// Tests compare numbers as text without leading zeros, so a failure prints readable values and
// numbers of different widths are equal whenever their values are.
std::string hex(const big384 &a) {
    return hex(Mpz(a));
}
std::string hex(const dbig384 &a) {
    return hex(Mpz(a));
}

Mpz power_of_two(unsigned n) {
    Mpz v;
    // Setting one bit of a fresh zero gives 2^n, so n = 0 yields 1.
    mpz_setbit(v.get(), n);
    return v;
}

// v mod 2^n, the value a fixed-width result must hold.
Mpz truncated(const Mpz &v, unsigned n) {
    Mpz out;
    // Floor division keeps the remainder non-negative even for a negative v, which matches the
    // wrap of an unsigned subtraction that borrows. With n = 384, v = -1 becomes 2^384 - 1.
    mpz_fdiv_r_2exp(out.get(), v.get(), n);
    return out;
}

big384 to_big(const Mpz &v) {
    // The zero fill is needed because mpz_export writes only as many words as the value has, and
    // none at all for zero. The higher limbs would otherwise stay unset.
    big384 out{};
    // A value that is too wide marks the test as failed but does not stop it, so the truncation on
    // the next line keeps mpz_export inside the limb array. Zero passes, since its size is
    // reported as 1.
    EXPECT_LE(mpz_sizeinbase(v.get(), 2), 384u);
    mpz_export(out.limb, nullptr, -1, 8, 0, 0, truncated(v, 384).get());
    return out;
}

// Unlike to_big, this drops bits from 768 upward without reporting it, so callers must pass a
// value that fits if they mean to keep all of it.
dbig384 to_dbig(const Mpz &v) {
    dbig384 out{};
    mpz_export(out.limb, nullptr, -1, 8, 0, 0, truncated(v, 768).get());
    return out;
}

big384 small(u64 v) {
    big384 out{};
    big384_set_u64(out, v);
    return out;
}

big384_modulus modulus_of(const big384 &m) {
    big384_modulus out;
    // EXPECT is used because the ASSERT macros return without a value and so cannot appear in a
    // function that returns one. After a failure the caller still receives the object.
    EXPECT_EQ(big384_modulus::create(out, m), big384_status::ok);
    return out;
}

// ---- Random values with long runs of zero and one bits, where carries hide ----

class Sampler {
   public:
    explicit Sampler(u64 seed) : rng_(seed) {}

    // Three draws in eight give a special pattern: all zeros, all ones or a single bit.
    // Neighbouring all-ones limbs let a carry travel through several limbs, which uniform random
    // limbs would almost never do.
    u64 limb() {
        switch (rng_() % 8) {
            case 0:
                return 0;
            case 1:
                return ~u64{0};
            case 2:
                return u64{1} << (rng_() % 64);
            default:
                return rng_();
        }
    }

    // Up to 384 bits; half the time the full width, otherwise a random bit length.
    big384 single() { return single_bits(coin() ? 384 : static_cast<unsigned>(rng_() % 385)); }
    // Keeps the lower half of a wide draw, so bits must be at most 384 or the top of the value is
    // lost. The result is below 2^bits but may be shorter.
    big384 single_bits(unsigned bits) {
        dbig384 wide = wide_bits(bits);
        big384 out{};
        for (std::size_t i = 0; i < big384_limbs; ++i) out.limb[i] = wide.limb[i];
        return out;
    }
    dbig384 wide() { return wide_bits(coin() ? 768 : static_cast<unsigned>(rng_() % 769)); }
    dbig384 wide_bits(unsigned bits) {
        dbig384 out{};
        for (auto &l : out.limb) l = limb();
        // All 768 bits are filled and then shifted down, so the patterned limbs land at arbitrary
        // bit offsets and not just on limb boundaries. bits = 0 shifts everything out and gives
        // zero; bits above 768 would wrap the unsigned subtraction.
        big384_shr(out, out, 768 - bits);
        return out;
    }
    // Exactly `bits` significant bits, bits >= 1.
    big384 exact_bits(unsigned bits) {
        big384 out = single_bits(bits);
        // The draw can have leading zeros, so the top bit is forced on. For bits = 65 this sets
        // bit 0 of limb 1.
        out.limb[(bits - 1) / 64] |= u64{1} << ((bits - 1) % 64);
        return out;
    }
    bool coin() { return (rng_() & 1) != 0; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(rng_()); }
    // Returns a value in [0, n), so n must not be zero.
    unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

   private:
    std::mt19937_64 rng_;
};

// Moduli of every bit length 1..384 plus the shapes that stress the reduction.
std::vector<big384> test_moduli(Sampler &sampler) {
    // Modulus 1 makes every residue 0, and 1 and 2 are also powers of two, which the modulus type
    // reports separately through is_power_of_two().
    std::vector<big384> moduli = {small(1),       small(2),     small(3),
                                  small(~u64{0}), big384_order, big384_prime};
    // These have a single bit set, at the bottom of a limb for 2^64 and 2^128 and at the very top
    // of the type for 2^383.
    for (unsigned n : {64u, 128u, 383u}) moduli.push_back(to_big(power_of_two(n)));
    for (unsigned n : {64u, 128u, 384u}) {
        Mpz below;
        // The same variable serves two shapes per n: first 2^n - 1, all ones, then 2^(n-1) + 1,
        // which has the same bit length but only its two end bits set. For n = 64 that is 2^64 - 1
        // and 2^63 + 1.
        mpz_sub_ui(below.get(), power_of_two(n).get(), 1);
        moduli.push_back(to_big(below));
        mpz_add_ui(below.get(), power_of_two(n - 1).get(), 1);
        moduli.push_back(to_big(below));
    }
    for (unsigned bits = 1; bits <= 384; ++bits) moduli.push_back(sampler.exact_bits(bits));
    return moduli;
}

std::vector<big384> odd_moduli(Sampler &sampler) {
    std::vector<big384> odd;
    for (big384 m : test_moduli(sampler)) {
        // Setting the low bit never changes the bit length, so all lengths from 1 to 384 stay
        // covered. Some entries become duplicates, such as 2 turning into 3, which only repeats a
        // check.
        m.limb[0] |= 1;
        odd.push_back(m);
    }
    return odd;
}

// Dividends for modulus m: the values next to multiples of m and the extremes, then random ones.
std::vector<dbig384> dividends(Sampler &sampler, const big384 &m) {
    const Mpz mm(m);
    // values[0] is never assigned and stays 0. The others are 1, m - 1, m, m + 1, 2^384 - 1, 2^768
    // - 1, m^2 and m^2 - 1. They are returned as doubles because m + 1 can already need 385 bits,
    // while m^2 always fits 768.
    std::vector<Mpz> values(9);
    mpz_set_ui(values[1].get(), 1);
    mpz_sub_ui(values[2].get(), mm.get(), 1);
    mpz_set(values[3].get(), mm.get());
    mpz_add_ui(values[4].get(), mm.get(), 1);
    mpz_sub_ui(values[5].get(), power_of_two(384).get(), 1);
    mpz_sub_ui(values[6].get(), power_of_two(768).get(), 1);
    mpz_mul(values[7].get(), mm.get(), mm.get());
    mpz_sub_ui(values[8].get(), values[7].get(), 1);
    std::vector<dbig384> out;
    for (const Mpz &v : values) out.push_back(to_dbig(v));
    // Each round adds one dividend whose upper half is zero and one of up to 768 bits, so callers
    // that also test the single-width overloads get enough inputs for them.
    for (int i = 0; i < 6; ++i) {
        dbig384 single{};
        big384_widen(single, sampler.single());
        out.push_back(single);
        out.push_back(sampler.wide());
    }
    return out;
}

big384 low_half(const dbig384 &a) {
    big384 out{};
    for (std::size_t i = 0; i < big384_limbs; ++i) out.limb[i] = a.limb[i];
    return out;
}

bool fits_single(const dbig384 &a) {
    for (std::size_t i = big384_limbs; i < dbig384_limbs; ++i) {
        if (a.limb[i] != 0) return false;
    }
    return true;
}

// ---- Bytes ----

TEST(Big384Bytes, ImportAndExportMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (int round = 0; round < 400; ++round) {
        // The length runs from 0 to the full double width inclusive, so empty input and input too
        // long for a single both occur.
        const std::size_t len = sampler.below(dbig384_bytes + 1);
        std::vector<std::uint8_t> bytes(len);
        for (auto &b : bytes) b = sampler.byte();
        Mpz expected;
        // Order 1 with one-byte words reads the most significant byte first, which is the byte
        // order the library is held to.
        mpz_import(expected.get(), len, 1, 1, 0, 0, bytes.data());

        dbig384 wide;
        ASSERT_EQ(big384_from_bytes(wide, bytes.data(), len), big384_status::ok);
        EXPECT_EQ(hex(wide), hex(expected));
        // Exporting at the original length must give back the same bytes, including any leading
        // zeros that the number itself does not record.
        std::vector<std::uint8_t> back(len);
        ASSERT_EQ(big384_to_bytes(wide, back.data(), len), big384_status::ok);
        EXPECT_EQ(back, bytes);

        big384 single;
        const big384_status status = big384_from_bytes(single, bytes.data(), len);
        // The length alone decides, so an overlong input is refused even when its leading bytes
        // are zero, and the output must then be zero.
        if (len > big384_bytes) {
            EXPECT_EQ(status, big384_status::too_long);
            EXPECT_TRUE(big384_is_zero(single));
            continue;
        }
        ASSERT_EQ(status, big384_status::ok);
        EXPECT_EQ(hex(single), hex(expected));
        std::uint8_t fixed[big384_bytes];
        ASSERT_EQ(big384_to_bytes(single, fixed, sizeof(fixed)), big384_status::ok);
        // A short value is right-aligned in the fixed buffer: 5 input bytes occupy the last 5 of
        // 48, and the next check requires the 43 before them to be zero.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), fixed + big384_bytes - len));
        EXPECT_TRUE(std::all_of(fixed, fixed + big384_bytes - len, [](auto b) { return b == 0; }));
    }
}

TEST(Big384Bytes, ExportWidthMustHoldTheValue) {
    const struct {
        u64 value;
        std::size_t width;
        big384_status status;
        // Compared only when the status is ok. Failing rows are checked against the 0xaa fill
        // instead.
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {0, 0, big384_status::ok, {}},
        {0, 1, big384_status::ok, {0x00}},
        {255, 1, big384_status::ok, {0xff}},
        {256, 1, big384_status::too_long, {0xaa}},
        {256, 2, big384_status::ok, {0x01, 0x00}},
        {256, 3, big384_status::ok, {0x00, 0x01, 0x00}},
        {1, 0, big384_status::too_long, {}},
        {1, 50, big384_status::ok,
         [] {
             // A width of 50 exceeds the 48 bytes of a single, so this row shows that the export
             // pads with leading zeros beyond the size of the type.
             std::vector<std::uint8_t> wide(50, 0);
             wide.back() = 1;
             return wide;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width) + " bytes");
        std::vector<std::uint8_t> out(c.width, 0xaa);  // untouched on failure
        EXPECT_EQ(big384_to_bytes(small(c.value), out.data(), out.size()), c.status);
        EXPECT_EQ(out, c.status == big384_status::ok ? c.bytes
                                                     : std::vector<std::uint8_t>(c.width, 0xaa));
    }
    // A value with a bit in the top byte of a double does not fit 95 bytes.
    dbig384 top{};
    // Bit 56 of the last limb is bit 760 of the number, the lowest bit of its top byte. 95 bytes
    // end at bit 759, and in 96 bytes it appears as a first byte of 1.
    top.limb[dbig384_limbs - 1] = u64{1} << 56;
    std::uint8_t out[dbig384_bytes];
    EXPECT_EQ(big384_to_bytes(top, out, dbig384_bytes - 1), big384_status::too_long);
    EXPECT_EQ(big384_to_bytes(top, out, dbig384_bytes), big384_status::ok);
    EXPECT_EQ(out[0], 1);
}

TEST(Big384Bytes, RefusesOversizedAndNullInput) {
    std::uint8_t bytes[dbig384_bytes + 1] = {1};
    // Both outputs start as 7 so that the zero checks prove a refused import clears its output and
    // does not just leave it alone.
    big384 single = small(7);
    dbig384 wide{};
    wide.limb[0] = 7;
    EXPECT_EQ(big384_from_bytes(single, bytes, big384_bytes + 1), big384_status::too_long);
    EXPECT_TRUE(big384_is_zero(single));
    EXPECT_EQ(big384_from_bytes(wide, bytes, dbig384_bytes + 1), big384_status::too_long);
    EXPECT_TRUE(big384_is_zero(wide));
    EXPECT_EQ(big384_from_bytes(single, nullptr, 1), big384_status::null_argument);
    EXPECT_EQ(big384_to_bytes(single, nullptr, 1), big384_status::null_argument);
    single = small(7);
    // A null pointer is accepted when the length is 0, and the import then yields zero. The output
    // is reset to 7 beforehand so this is visible.
    EXPECT_EQ(big384_from_bytes(single, nullptr, 0), big384_status::ok);
    EXPECT_TRUE(big384_is_zero(single));
}

// ---- Comparison, bits, shifts ----

TEST(Big384Integer, CompareMatchesGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (int round = 0; round < 500; ++round) {
        const dbig384 a = sampler.wide();
        // Two independent draws would nearly always differ near the top. Copying a and then
        // sometimes flipping one bit gives equal pairs, and pairs whose only difference may lie in
        // any limb.
        dbig384 b = sampler.coin() ? sampler.wide() : a;
        if (sampler.coin()) b.limb[sampler.below(dbig384_limbs)] ^= u64{1} << sampler.below(64);
        const int expected = mpz_cmp(Mpz(a).get(), Mpz(b).get());
        // mpz_cmp promises only the sign of its result, while the library is expected to return
        // exactly -1, 0 or 1, so the sign is normalised first.
        const int sign = (expected > 0) - (expected < 0);
        EXPECT_EQ(big384_compare_vartime(a, b), sign);
        EXPECT_EQ(big384_compare(a, b), sign);
        // When the flipped bit was in the upper half, the lower halves are equal although the
        // doubles differ, so the expected sign is worked out again.
        const big384 sa = low_half(a);
        const big384 sb = low_half(b);
        const int single = mpz_cmp(Mpz(sa).get(), Mpz(sb).get());
        EXPECT_EQ(big384_compare_vartime(sa, sb), (single > 0) - (single < 0));
        EXPECT_EQ(big384_compare(sa, sb), (single > 0) - (single < 0));
    }
}

TEST(Big384Integer, BitsAndShiftsMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    // The list sits on and around the limb, single and double widths. Counts at or beyond a width
    // must give zero instead of reaching C++'s undefined shift by 64 or more.
    const unsigned counts[] = {0, 1, 7, 63, 64, 65, 255, 383, 384, 385, 767, 768, 1000};
    for (int round = 0; round < 200; ++round) {
        const dbig384 a = sampler.wide();
        const big384 s = low_half(a);
        const Mpz ma(a);
        const Mpz ms(s);
        // mpz_sizeinbase reports 1 for zero, whereas the library counts 0 bits, hence the separate
        // case.
        EXPECT_EQ(big384_nbits(a), mpz_sgn(ma.get()) == 0 ? 0 : mpz_sizeinbase(ma.get(), 2));
        EXPECT_EQ(big384_nbits(s), mpz_sgn(ms.get()) == 0 ? 0 : mpz_sizeinbase(ms.get(), 2));
        // The first 13 rounds use each listed count once. Later ones draw from 0 to 799, so some
        // of those also pass the full 768 bits.
        const unsigned n = round < 13 ? counts[round] : sampler.below(800);
        SCOPED_TRACE("shift " + std::to_string(n));
        Mpz expected;
        mpz_mul_2exp(expected.get(), ma.get(), n);
        dbig384 wide_out;
        big384_shl(wide_out, a, n);
        // A left shift loses bits off the top, so the GMP product is cut to the width. The right
        // shift needs no cut because its result can only shrink.
        EXPECT_EQ(hex(wide_out), hex(truncated(expected, 768)));
        mpz_fdiv_q_2exp(expected.get(), ma.get(), n);
        big384_shr(wide_out, a, n);
        EXPECT_EQ(hex(wide_out), hex(expected));
        big384 out;
        mpz_mul_2exp(expected.get(), ms.get(), n);
        big384_shl(out, s, n);
        EXPECT_EQ(hex(out), hex(truncated(expected, 384)));
        mpz_fdiv_q_2exp(expected.get(), ms.get(), n);
        big384_shr(out, s, n);
        EXPECT_EQ(hex(out), hex(expected));
    }
}

// ---- Integer arithmetic ----

TEST(Big384Integer, AddSubIncMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (int round = 0; round < 500; ++round) {
        const dbig384 a = sampler.wide();
        const dbig384 b = sampler.wide();
        const big384 sa = low_half(a);
        const big384 sb = low_half(b);
        Mpz sum;
        Mpz diff;
        dbig384 wide_out;
        mpz_add(sum.get(), Mpz(a).get(), Mpz(b).get());
        // The sum of two 768-bit values is below 2^769, so bit 768 of the exact sum is the whole
        // carry.
        EXPECT_EQ(big384_add(wide_out, a, b), static_cast<u64>(mpz_tstbit(sum.get(), 768)));
        EXPECT_EQ(hex(wide_out), hex(truncated(sum, 768)));
        mpz_sub(diff.get(), Mpz(a).get(), Mpz(b).get());
        // A negative exact difference means a borrow of 1, and the stored result is then the
        // difference plus 2^768, which truncated() supplies.
        EXPECT_EQ(big384_sub(wide_out, a, b), mpz_sgn(diff.get()) < 0 ? 1u : 0u);
        EXPECT_EQ(hex(wide_out), hex(truncated(diff, 768)));

        big384 out;
        mpz_add(sum.get(), Mpz(sa).get(), Mpz(sb).get());
        EXPECT_EQ(big384_add(out, sa, sb), static_cast<u64>(mpz_tstbit(sum.get(), 384)));
        EXPECT_EQ(hex(out), hex(truncated(sum, 384)));
        mpz_sub(diff.get(), Mpz(sa).get(), Mpz(sb).get());
        EXPECT_EQ(big384_sub(out, sa, sb), mpz_sgn(diff.get()) < 0 ? 1u : 0u);
        EXPECT_EQ(hex(out), hex(truncated(diff, 384)));

        // Drawn with limb() and not uniformly, so steps of 0 and 2^64 - 1 turn up often and the
        // carry out of the lowest limb is exercised.
        const u64 step = sampler.limb();
        out = sa;
        mpz_add_ui(sum.get(), Mpz(sa).get(), step);
        EXPECT_EQ(big384_inc(out, step), static_cast<u64>(mpz_tstbit(sum.get(), 384)));
        EXPECT_EQ(hex(out), hex(truncated(sum, 384)));
    }
}

TEST(Big384Integer, MulAndSqrMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (int round = 0; round < 500; ++round) {
        const big384 a = sampler.single();
        // The first round multiplies a value by itself through the general routine, so
        // multiplication and squaring must agree on the same operand.
        const big384 b = round == 0 ? a : sampler.single();
        Mpz expected;
        dbig384 out;
        mpz_mul(expected.get(), Mpz(a).get(), Mpz(b).get());
        big384_mul(out, a, b);
        EXPECT_EQ(hex(out), hex(expected));
        mpz_mul(expected.get(), Mpz(a).get(), Mpz(a).get());
        big384_sqr(out, a);
        EXPECT_EQ(hex(out), hex(expected));
    }
    // The largest operand, 2^384 - 1, is squared separately because its square, 2^768 - 2^385 + 1,
    // is the largest product the double can be asked to hold.
    Mpz top;
    mpz_sub_ui(top.get(), power_of_two(384).get(), 1);
    dbig384 out;
    big384_sqr(out, to_big(top));
    mpz_mul(top.get(), top.get(), top.get());
    EXPECT_EQ(hex(out), hex(top));
}

TEST(Big384Integer, OutputMayBeAnInput) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    const big384_modulus &r = big384_order_modulus();
    for (int round = 0; round < 50; ++round) {
        const big384 a = sampler.single();
        const big384 b = sampler.single();
        big384 expected;
        // Each block computes the result into a separate variable first and then again with x as
        // both input and output. An implementation that writes a limb before it has finished
        // reading the operands would give different values.
        big384 x = a;
        big384_add(expected, a, b);
        big384_add(x, x, b);
        EXPECT_EQ(hex(x), hex(expected));
        // Here x replaces the second operand, so subtraction is checked for overlap on the side
        // being subtracted; the addition above overlaps on the first.
        x = b;
        big384_sub(expected, a, b);
        big384_sub(x, a, x);
        EXPECT_EQ(hex(x), hex(expected));
        x = a;
        big384_shl(expected, a, 77);
        big384_shl(x, x, 77);
        EXPECT_EQ(hex(x), hex(expected));
        x = a;
        ASSERT_EQ(big384_modmul(expected, a, b, r), big384_status::ok);
        ASSERT_EQ(big384_modmul(x, x, b, r), big384_status::ok);
        EXPECT_EQ(hex(x), hex(expected));
        x = b;
        ASSERT_EQ(big384_modsub(expected, a, b, r), big384_status::ok);
        ASSERT_EQ(big384_modsub(x, a, x, r), big384_status::ok);
        EXPECT_EQ(hex(x), hex(expected));
        x = a;
        // A draw that is zero modulo r has no inverse, so the status is not required to be ok. The
        // overlapping call must give the same status and output as the separate one.
        const big384_status status = big384_modinv(expected, a, r);
        EXPECT_EQ(big384_modinv(x, x, r), status);
        EXPECT_EQ(hex(x), hex(expected));
    }
    big384_modulus m = modulus_of(small(97));
    // The argument refers to the value stored inside the object being rebuilt, so create must not
    // clear its target before it has read the input. 97 is 0x61.
    ASSERT_EQ(big384_modulus::create(m, m.value()), big384_status::ok);
    EXPECT_EQ(hex(m.value()), "61");
}

// ---- Moduli, reduction, division ----

TEST(Big384Modulus, ZeroAndEmptyModuliAreRefused) {
    // Starting from a valid modulus shows that a refused create leaves the object empty and does
    // not keep the old modulus 5.
    big384_modulus m = modulus_of(small(5));
    EXPECT_EQ(big384_modulus::create(m, small(0)), big384_status::zero_modulus);
    EXPECT_TRUE(m.empty());

    const big384_modulus empty;
    const big384 a = small(3);
    dbig384 wide{};
    wide.limb[0] = 3;
    std::uint8_t bytes[1] = {0};
    // The status argument is evaluated before the body runs and out is bound by reference, so the
    // lambda sees the value after the call. Every call is preceded by resetting out to 3, since a
    // leftover zero would hide an output that was not cleared.
    const auto expect_refused = [](const char *name, big384_status status, const big384 &out) {
        SCOPED_TRACE(name);
        EXPECT_EQ(status, big384_status::zero_modulus);
        EXPECT_TRUE(big384_is_zero(out));
    };
    big384 out = a;
    expect_refused("mod", big384_mod(out, a, empty), out);
    out = a;
    expect_refused("dmod", big384_mod(out, wide, empty), out);
    out = a;
    expect_refused("div", big384_div(out, a, empty), out);
    out = a;
    expect_refused("ddiv", big384_div(out, wide, empty), out);
    out = a;
    expect_refused("modmul", big384_modmul(out, a, a, empty), out);
    out = a;
    expect_refused("modsqr", big384_modsqr(out, a, empty), out);
    out = a;
    expect_refused("modneg", big384_modneg(out, a, empty), out);
    out = a;
    expect_refused("modsub", big384_modsub(out, a, a, empty), out);
    out = a;
    expect_refused("dmodsub", big384_modsub(out, wide, wide, empty), out);
    out = a;
    expect_refused("modinv", big384_modinv(out, a, empty), out);
    out = a;
    expect_refused("moddiv", big384_moddiv(out, a, a, empty), out);
    out = a;
    expect_refused("monty", big384_monty(out, wide, empty, 1), out);
    out = a;
    expect_refused("random", big384_random_reduce(out, bytes, 0, empty), out);
    // 5 can never be a Jacobi symbol, so finding 0 afterwards proves that the refusal wrote the
    // output.
    int symbol = 5;
    EXPECT_EQ(big384_jacobi_vartime(symbol, a, empty), big384_status::zero_modulus);
    EXPECT_EQ(symbol, 0);
    u64 constant = 5;
    EXPECT_EQ(big384_montgomery_constant(constant, empty), big384_status::zero_modulus);
}

TEST(Big384Modulus, ReciprocalMatchesGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : test_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        EXPECT_EQ(m.bits(), mpz_sizeinbase(Mpz(mv).get(), 2));
        EXPECT_EQ(m.is_power_of_two(), mpz_popcount(Mpz(mv).get()) == 1);
        dbig384 reciprocal{};
        std::copy(m.reciprocal(), m.reciprocal() + dbig384_limbs, reciprocal.limb);
        Mpz expected;
        // Powers of two are expected to store a zero reciprocal; the others store floor(2^768 /
        // m). For m = 3 that is a number of repeating hex 5s, while m = 1 would need 769 bits.
        if (!m.is_power_of_two())
            mpz_fdiv_q(expected.get(), power_of_two(768).get(), Mpz(mv).get());
        EXPECT_EQ(hex(reciprocal), hex(expected));
    }
}

TEST(Big384Reduce, ModAndDivMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : test_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        for (const dbig384 &x : dividends(sampler, mv)) {
            SCOPED_TRACE("dividend " + hex(x));
            Mpz q;
            Mpz r;
            mpz_fdiv_qr(q.get(), r.get(), Mpz(x).get(), Mpz(mv).get());
            big384 out;
            ASSERT_EQ(big384_mod(out, x, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(r));
            // A wide dividend over a small modulus can have a quotient beyond 384 bits. Division
            // must then report overflow and return zero, while the remainder checked above is
            // still valid.
            const bool quotient_fits = mpz_sizeinbase(q.get(), 2) <= 384;
            EXPECT_EQ(big384_div(out, x, m),
                      quotient_fits ? big384_status::ok : big384_status::quotient_overflow);
            EXPECT_EQ(hex(out), quotient_fits ? hex(q) : "0");
            // The single-width overloads apply only when the upper half is zero. The quotient
            // cannot exceed the dividend, so no overflow case is needed for them.
            if (!fits_single(x)) continue;
            ASSERT_EQ(big384_mod(out, low_half(x), m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(r));
            ASSERT_EQ(big384_div(out, low_half(x), m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(q));
        }
    }
}

TEST(Big384Reduce, DivisionRefusesEveryQuotientOverThe384Bits) {
    const Mpz three("3");
    const Mpz word("ffffffffffffffff");
    const Mpz order(big384_order);
    // The moduli are 2 bits, one full limb and 257 bits long, so the same quotient limit is
    // approached with dividends of very different lengths.
    for (const Mpz *m : {&three, &word, &order}) {
        const big384_modulus modulus = modulus_of(to_big(*m));
        for (unsigned top : {383u, 384u, 385u, 500u, 704u, 760u}) {
            // At top = 384 the two quotients straddle the limit: 2^384 - 1 must be returned and
            // 2^384 refused. At 383 both fit, and from 385 up neither does.
            for (int below : {1, 0}) {  // quotients 2^top - 1 and 2^top
                Mpz q = power_of_two(top);
                mpz_sub_ui(q.get(), q.get(), below);
                Mpz x;
                // Builds x = q * m + (m - 1). The maximal remainder makes a quotient estimate that
                // is one too high or too low show up. With m = 3 and q = 2^384 - 1, x is 3q + 2.
                mpz_mul(x.get(), q.get(), m->get());
                mpz_add(x.get(), x.get(), m->get());
                mpz_sub_ui(x.get(), x.get(), 1);  // the largest dividend with quotient q
                // Large quotients with the longer moduli do not fit a double and are skipped.
                // Truncating them would change the quotient being tested.
                if (mpz_sizeinbase(x.get(), 2) > 768) continue;
                SCOPED_TRACE("quotient " + hex(q) + " modulus " + hex(*m));
                big384 out;
                const bool fits = mpz_sizeinbase(q.get(), 2) <= 384;
                EXPECT_EQ(big384_div(out, to_dbig(x), modulus),
                          fits ? big384_status::ok : big384_status::quotient_overflow);
                EXPECT_EQ(hex(out), fits ? hex(q) : "0");
            }
        }
    }
}

// ---- Modular arithmetic ----

TEST(Big384Modular, ModmulAndModsqrMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : test_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        for (int round = 0; round < 4; ++round) {
            // The operands are not reduced first, so either may be far larger than the modulus and
            // the product can use all 768 bits even for a tiny m.
            const big384 a = sampler.single();
            const big384 b = sampler.single();
            Mpz expected;
            big384 out;
            mpz_mul(expected.get(), Mpz(a).get(), Mpz(b).get());
            mpz_mod(expected.get(), expected.get(), Mpz(mv).get());
            ASSERT_EQ(big384_modmul(out, a, b, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(expected));
            mpz_powm_ui(expected.get(), Mpz(a).get(), 2, Mpz(mv).get());
            ASSERT_EQ(big384_modsqr(out, a, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(expected));
        }
    }
}

// m - (a mod m), and the subtraction whose negative side lands in [1, m].
Mpz model_modneg(const Mpz &a, const Mpz &m) {
    // The result lies in [1, m] and not in [0, m - 1]: a multiple of m gives m itself. For m = 7,
    // a = 0 gives 7 and a = 2 gives 5.
    Mpz out;
    mpz_mod(out.get(), a.get(), m.get());
    mpz_sub(out.get(), m.get(), out.get());
    return out;
}

// The two signs follow different ranges. With m = 7, 10 - 3 = 7 reduces to 0, but 3 - 10 = -7 goes
// through model_modneg and gives 7. Code that uses the result must allow for m itself.
Mpz model_modsub(const Mpz &a, const Mpz &b, const Mpz &m) {
    Mpz diff;
    mpz_sub(diff.get(), a.get(), b.get());
    if (mpz_sgn(diff.get()) >= 0) {
        mpz_mod(diff.get(), diff.get(), m.get());
        return diff;
    }
    mpz_neg(diff.get(), diff.get());
    return model_modneg(diff, m);
}

TEST(Big384Modular, ModnegAndModsubMatchTheirRule) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : test_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        const Mpz mm(mv);
        for (int round = 0; round < 4; ++round) {
            dbig384 a = sampler.wide();
            dbig384 b = sampler.wide();
            if (round == 0) {
                // Widening keeps a below 2^384 and the multiple is at most 1000 m, so b = a + k *
                // m cannot overflow the double. Random draws would almost never hit this case for
                // a large modulus.
                big384_widen(a, sampler.single());  // b - a a multiple of m: the result is m itself
                Mpz multiple;
                mpz_mul_ui(multiple.get(), mm.get(), 1 + sampler.below(1000));
                b = to_dbig(multiple);
                big384_add(b, b, a);
            }
            big384 out;
            ASSERT_EQ(big384_modsub(out, a, b, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(model_modsub(Mpz(a), Mpz(b), mm)));
            const big384 sa = low_half(a);
            const big384 sb = low_half(b);
            ASSERT_EQ(big384_modsub(out, sa, sb, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(model_modsub(Mpz(sa), Mpz(sb), mm)));
            ASSERT_EQ(big384_modneg(out, sa, m), big384_status::ok);
            EXPECT_EQ(hex(out), hex(model_modneg(Mpz(sa), mm)));
        }
    }
}

TEST(Big384Modular, SubtractionEdgeCases) {
    const big384_modulus &r = big384_order_modulus();
    const big384_modulus seven = modulus_of(small(7));
    big384 out;
    ASSERT_EQ(big384_modsub(out, small(3), small(5), r), big384_status::ok);
    big384 expected;
    big384_sub(expected, big384_order, small(2));
    EXPECT_EQ(hex(out), hex(expected));  // r - 2
    ASSERT_EQ(big384_modsub(out, small(3), small(5), seven), big384_status::ok);
    EXPECT_EQ(hex(out), "5");
    ASSERT_EQ(big384_modsub(out, small(3), small(10), seven), big384_status::ok);
    EXPECT_EQ(hex(out), "7");  // b - a = 7: m itself
    ASSERT_EQ(big384_modsub(out, small(10), small(3), seven), big384_status::ok);
    EXPECT_EQ(hex(out), "0");
    ASSERT_EQ(big384_modneg(out, small(0), seven), big384_status::ok);
    EXPECT_EQ(hex(out), "7");
    ASSERT_EQ(big384_modneg(out, small(0), r), big384_status::ok);
    EXPECT_EQ(hex(out), hex(big384_order));
}

TEST(Big384Modular, ModinvAndModdivMatchGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : odd_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        const Mpz mm(mv);
        big384 below = mv;
        big384_sub(below, below, small(1));
        // Covers 0, 1, m - 1, which is its own inverse, and m, which is congruent to 0. For m = 1
        // all of them are congruent and below is 0.
        std::vector<big384> values = {small(0), small(1), below, mv};
        for (int round = 0; round < 4; ++round) values.push_back(sampler.single());
        for (const big384 &a : values) {
            SCOPED_TRACE("value " + hex(a));
            Mpz expected;
            big384 out;
            // Modulus 1 is settled without asking GMP: the only residue is 0, and the library is
            // expected to accept it and return 0.
            const bool exists = mpz_cmp_ui(mm.get(), 1) == 0 ||
                                mpz_invert(expected.get(), Mpz(a).get(), mm.get()) != 0;
            if (mpz_cmp_ui(mm.get(), 1) == 0) mpz_set_ui(expected.get(), 0);
            EXPECT_EQ(big384_modinv(out, a, m),
                      exists ? big384_status::ok : big384_status::not_invertible);
            EXPECT_EQ(hex(out), exists ? hex(expected) : "0");
            const big384 b = sampler.single();
            EXPECT_EQ(big384_moddiv(out, b, a, m),
                      exists ? big384_status::ok : big384_status::not_invertible);
            if (!exists) continue;
            // Extends the inverse already computed to b * a^-1 mod m. This is reached only when an
            // inverse exists, because mpz_invert leaves its output undefined otherwise.
            mpz_mul(expected.get(), expected.get(), Mpz(b).get());
            mpz_mod(expected.get(), expected.get(), mm.get());
            EXPECT_EQ(hex(out), hex(expected));
        }
    }
}

TEST(Big384Modular, ModinvRefusesCommonFactors) {
    // 3r has 259 bits and so fits a single. It is odd and composite, which gives a large modulus
    // with known factors 3 and r; 2 shares neither, so it must be invertible.
    big384 thrice_r;
    big384_add(thrice_r, big384_order, big384_order);
    big384_add(thrice_r, thrice_r, big384_order);
    const struct {
        big384 modulus;
        big384 value;
        big384_status status;
    } cases[] = {
        {small(15), small(6), big384_status::not_invertible},
        {small(15), small(10), big384_status::not_invertible},
        {small(15), small(7), big384_status::ok},
        {thrice_r, big384_order, big384_status::not_invertible},
        {thrice_r, small(3), big384_status::not_invertible},
        {thrice_r, small(2), big384_status::ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(hex(c.value) + " mod " + hex(c.modulus));
        big384 out;
        EXPECT_EQ(big384_modinv(out, c.value, modulus_of(c.modulus)), c.status);
        big384 product;
        // One product checks both outcomes. An inverse times its value gives 1, for example 7 * 13
        // = 91 = 6 * 15 + 1, while a refused inversion must have left out at zero, so the product
        // is 0.
        ASSERT_EQ(big384_modmul(product, out, c.value, modulus_of(c.modulus)), big384_status::ok);
        EXPECT_EQ(hex(product), c.status == big384_status::ok ? "1" : "0");
    }
}

TEST(Big384Modular, ModinvWithEvenModuli) {
    // Modulus 2 is the one even modulus for which inversion is expected to work. 7 is 1 mod 2 and
    // is its own inverse; 8 is 0 and gives not_invertible, not even_modulus.
    const big384_modulus two = modulus_of(small(2));
    big384 out;
    EXPECT_EQ(big384_modinv(out, small(7), two), big384_status::ok);
    EXPECT_EQ(hex(out), "1");
    EXPECT_EQ(big384_modinv(out, small(8), two), big384_status::not_invertible);
    // The refusal depends on the modulus and not on the value: 3 does have an inverse modulo 4,
    // since 3 * 3 = 9, and shares a factor with 6, yet both must report even_modulus.
    for (u64 even : {4ull, 6ull, 1ull << 40}) {
        out = small(1);
        EXPECT_EQ(big384_modinv(out, small(3), modulus_of(small(even))),
                  big384_status::even_modulus);
        EXPECT_TRUE(big384_is_zero(out));
        EXPECT_EQ(big384_moddiv(out, small(1), small(3), modulus_of(small(even))),
                  big384_status::even_modulus);
    }
}

TEST(Big384Modular, JacobiMatchesGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : odd_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        // 0 and m test the zero symbol, except that modulus 1 gives 1 for every value. 2 is listed
        // because its symbol depends only on m mod 8, a rule of its own in the usual algorithm.
        std::vector<big384> values = {small(0), small(1), small(2), mv};
        for (int round = 0; round < 4; ++round) values.push_back(sampler.single());
        for (const big384 &a : values) {
            // 7 lies outside -1, 0 and 1, so an output that was never written cannot pass for a
            // result.
            int symbol = 7;
            ASSERT_EQ(big384_jacobi_vartime(symbol, a, m), big384_status::ok);
            EXPECT_EQ(symbol, mpz_jacobi(Mpz(a).get(), Mpz(mv).get())) << "value " << hex(a);
        }
    }
    int symbol = 7;
    EXPECT_EQ(big384_jacobi_vartime(symbol, small(3), modulus_of(small(10))),
              big384_status::even_modulus);
    EXPECT_EQ(symbol, 0);
}

// ---- Montgomery ----

TEST(Big384Montgomery, ReductionMatchesGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    const Mpz montgomery_r = power_of_two(384);
    for (const big384 &mv : odd_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        u64 mconst = 0;
        ASSERT_EQ(big384_montgomery_constant(mconst, m), big384_status::ok);
        // The constant is -1/m modulo 2^64, so its wrapped product with the lowest limb is all
        // ones. For m = 3 it is 0x5555555555555555.
        EXPECT_EQ(mv.limb[0] * mconst, ~u64{0});
        Mpz r_inverse;
        // For modulus 1 the inverse of R is not requested and r_inverse stays 0, which makes every
        // expected result 0. For the other odd moduli 2^384 is coprime to m, so the inversion must
        // succeed.
        const bool unit = mpz_cmp_ui(Mpz(mv).get(), 1) == 0;
        if (!unit) {
            ASSERT_NE(mpz_invert(r_inverse.get(), montgomery_r.get(), Mpz(mv).get()), 0);
        }
        for (int round = 0; round < 4; ++round) {
            // The inputs use the full double width and may exceed m * 2^384, so the reduction must
            // return a fully reduced value for those as well, not just for products of reduced
            // operands.
            const dbig384 a = round == 0 ? to_dbig(Mpz("0")) : sampler.wide();
            Mpz expected;
            mpz_mul(expected.get(), Mpz(a).get(), r_inverse.get());
            mpz_mod(expected.get(), expected.get(), Mpz(mv).get());
            big384 out;
            ASSERT_EQ(big384_monty(out, a, m, mconst), big384_status::ok);
            EXPECT_EQ(hex(out), hex(expected));
        }
        big384 out = small(1);
        // mconst is odd, so adding 2 keeps it odd and a parity check alone would miss the error.
        // The product with the lowest limb changes by twice an odd number, which is never 0 modulo
        // 2^64, so the constant is certainly wrong.
        EXPECT_EQ(big384_monty(out, sampler.wide(), m, mconst + 2),
                  big384_status::bad_montgomery_constant);
        EXPECT_TRUE(big384_is_zero(out));
    }
    big384 out;
    u64 constant = 0;
    EXPECT_EQ(big384_monty(out, dbig384{}, modulus_of(small(10)), 1), big384_status::even_modulus);
    EXPECT_EQ(big384_montgomery_constant(constant, modulus_of(small(10))),
              big384_status::even_modulus);
}

TEST(Big384Montgomery, FieldPrimeConstant) {
    u64 computed = 0;
    ASSERT_EQ(big384_montgomery_constant(computed, big384_prime_modulus()), big384_status::ok);
    EXPECT_EQ(computed, big384_prime_mconst);
    // Checks the stored constant straight from its definition, without going through the function
    // that computed the other copy.
    EXPECT_EQ(big384_prime.limb[0] * big384_prime_mconst, ~u64{0});
}

// ---- Random reduction ----

TEST(Big384Random, ReductionOfDrawnBytesMatchesGmp) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));
    Sampler sampler(kSeed);
    for (const big384 &mv : test_moduli(sampler)) {
        SCOPED_TRACE("modulus " + hex(mv));
        const big384_modulus m = modulus_of(mv);
        const std::size_t needed = big384_random_bytes_needed(m);
        // Twice the bit length of the modulus, rounded up to whole bytes. A 1-bit modulus needs 2
        // bits and therefore 1 byte.
        EXPECT_EQ(needed, (2 * big384_nbits(mv) + 7) / 8);
        std::vector<std::uint8_t> bytes(needed);
        for (auto &b : bytes) b = sampler.byte();
        Mpz expected;
        mpz_import(expected.get(), needed, 1, 1, 0, 0, bytes.data());
        // Bits above twice the modulus length are ignored in the leading byte. For the 257-bit
        // order, 65 bytes carry 520 bits, of which the top 6 are dropped before reduction.
        expected = truncated(expected, 2 * big384_nbits(mv));
        mpz_mod(expected.get(), expected.get(), Mpz(mv).get());
        big384 out;
        ASSERT_EQ(big384_random_reduce(out, bytes.data(), needed, m), big384_status::ok);
        EXPECT_EQ(hex(out), hex(expected));
        // The buffer really grows by one byte, so the call with needed + 1 describes memory that
        // exists. The length must match exactly; one more or one fewer is refused.
        bytes.push_back(0);
        EXPECT_EQ(big384_random_reduce(out, bytes.data(), needed + 1, m),
                  big384_status::bad_length);
        EXPECT_EQ(big384_random_reduce(out, bytes.data(), needed - 1, m),
                  big384_status::bad_length);
        EXPECT_EQ(big384_random_reduce(out, nullptr, needed, m), big384_status::null_argument);
    }
    EXPECT_EQ(big384_random_bytes_needed(big384_order_modulus()), 65u);  // 514 bits
}

// ---- The curve's constants ----

TEST(Big384Constants, DerivedFromTheCurveParameter) {
    // All constants below follow from this one hex parameter, so a mistyped limb in the order or
    // the prime cannot agree with the computation.
    const Mpz u("10008000001001200");
    Mpz u2;
    Mpz r;
    mpz_mul(u2.get(), u.get(), u.get());
    mpz_mul(r.get(), u2.get(), u2.get());
    mpz_sub(r.get(), r.get(), u2.get());
    mpz_add_ui(r.get(), r.get(), 1);  // u^4 - u^2 + 1
    Mpz p;
    mpz_sub_ui(p.get(), u.get(), 1);
    mpz_mul(p.get(), p.get(), p.get());
    mpz_mul(p.get(), p.get(), r.get());
    // mpz_divexact_ui is correct only when the division leaves no remainder. That holds here
    // because u is 1 modulo 3, so (u - 1)^2 is divisible by 3.
    mpz_divexact_ui(p.get(), p.get(), 3);
    mpz_add(p.get(), p.get(), u.get());  // (u - 1)^2 (u^4 - u^2 + 1) / 3 + u

    EXPECT_EQ(hex(big384_order), hex(r));
    EXPECT_EQ(hex(big384_prime), hex(p));
    // The written-out literals are a second check, independent of the formulas: an error in u or
    // in the steps above would show here.
    EXPECT_EQ(hex(r),
              hex(Mpz("1002001800C00B809C04401C81698B381DE05F095A120D3973B2099EBFEBC0001")));
    EXPECT_EQ(hex(p), hex(Mpz("5565569564AB6EB5A06DADC41FEA9284A0AD462CF365A511AC31B801696124F4"
                              "7A8C3F298A64852BDA371D6485AAB0AB")));
    EXPECT_EQ(big384_nbits(big384_order), 257u);
    EXPECT_EQ(big384_nbits(big384_prime), 383u);
    // GMP returns 0 only for a definite composite, and 1 or 2 for probably or certainly prime, so
    // the check is for anything but 0.
    EXPECT_NE(mpz_probab_prime_p(r.get(), 40), 0);
    EXPECT_NE(mpz_probab_prime_p(p.get(), 40), 0);
    // The shared modulus objects must hold the same values as the plain constants, since other
    // tests reduce through the objects and compare with the constants.
    EXPECT_EQ(hex(big384_order_modulus().value()), hex(r));
    EXPECT_EQ(hex(big384_prime_modulus().value()), hex(p));
}

}  // namespace
}  // namespace kor::kit
