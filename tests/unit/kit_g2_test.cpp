// G2: the generator and its order, the group law, scalar multiplication against a plain
// double-and-add, ψ = [p] on G2, the subgroup test against [r]Q, the hash map, and the byte form.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/curve.h"
#include "kit/g2.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::from_hex;
using test::Mpz;
using test::SeededRng;

// Points come from two sources: multiples of the generator, which lie in the subgroup of order r,
// and random_twist_point, which solves the twist equation and so almost surely lands outside it.
// g2_mul and g2_mul_vartime are checked on the first kind only, g2_mul_any on both, with
// reference_mul giving the expected product. rescaled changes the coordinates but not the point,
// so results are compared with g2_eq or by their bytes. Every test that draws random values seeds
// its own stream, so the order of the tests doesn't matter.
constexpr uint64_t kSeed = 0x67325f74657374ULL;

// Independent known answers for BLS383 (shared/vectors/bls383.json).
const char kGeneratorBytes[] =
    "0634d22407ec03e8c07990967cb1e746432501c852d5725bd47f1c90f562572ee81fdab6795d1d3e143cb3b62d7f2d"
    "86300d7800600164baf37a7717288361dd24f498ed9d05cc89dfd98ba88e92d5d75b54ab28d57fe60defd9e41ec452"
    "de1533792cf93d225347c949d8573fe6347b6e990ed673c99b3e689783aca913a2e75b49ede4f20d61965c68f0bb94"
    "08cb4120e5247dd2cd8c6b24ee7ba7d15a7ae001ce0d446b3efa8f7af0b2f449f7bc98b0143cb0de6224863ad84643"
    "7f479093";
const char kHashAbcBytes[] =
    "50d484ba13bddddb77bb1e9f73eb521b7fe54d21ea935771ec0de05a9291c9ed0bd67631dba39576cbf1f8237cb712"
    "2c4858274b8513bc47aa61e543bce0f048a0b1c45caacb65e28e4cd39799d887812141bfac106c4f60df2f81190253"
    "7d3247f2fd4afba93f931a8964a375be27db8bc76ca4bf024b50f15c7c35619d1ad4bf80288faec5a47ed408d6b853"
    "37e3ee456d728d376aab09fa8c8f896ed1e6da5e99a33fc3433198aa6569ca5dbddfe31567ff3ab8e3658d33dfc591"
    "e97ef6f4";
// SHA-512("abc"), the FIPS 180-2 example digest.
const char kSha512Abc[] =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feeb"
    "bd454d4423643ce80e2a9ac94fa54ca49f";

std::string hex_of(const G2 &p) {
    uint8_t out[kG2Bytes];
    // Infinity is written as two bytes rather than 192, so only the n bytes returned are printed.
    size_t n = g2_to_bytes(out, p);
    return test::to_hex(out, n);
}

big384 scalar_of_mpz(const Mpz &m) {
    auto l = test::limbs_of_mpz<6>(m);
    return big384{{l[0], l[1], l[2], l[3], l[4], l[5]}};
}

big384 order_r() {
    return scalar_of_mpz(Mpz(table::kR));
}

Fp2 random_fp2(SeededRng &rng) {
    // Braces fix the order of evaluation from left to right, so a seed gives the same real and
    // imaginary parts with every compiler.
    return Fp2{test::random_fp(rng), test::random_fp(rng)};
}

// A point of the twist, almost surely outside the subgroup of order r.
G2 random_twist_point(SeededRng &rng) {
    for (;;) {
        Fp2 x = random_fp2(rng);
        // The right side of y² = x³ + B2. fp2_sqrt fails when it is no square, which happens for
        // about half of all x, and the loop then draws a new one.
        Fp2 s = fp2_add(fp2_mul(fp2_sqr(x), x), curve::kB2);
        Fp2 y;
        if (fp2_sqrt(y, s)) return G2{x, y, fp2_one()};
    }
}

G2 rescaled(const G2 &p, SeededRng &rng) {
    Fp2 z = random_fp2(rng);
    // A point stands for (X/Z², Y/Z³), so the factors z², z³ and z cancel out. Z = 0 stays 0,
    // which keeps infinity as it is.
    Fp2 z2 = fp2_sqr(z);
    return G2{fp2_mul(p.x, z2), fp2_mul(p.y, fp2_mul(z2, z)), fp2_mul(p.z, z)};
}

G2 reference_mul(const G2 &p, const Mpz &m) {
    G2 r = g2_infinity();
    // m = 0 still counts as one bit, a clear one, so the result is infinity. The addition must
    // cope with r at infinity, as it is when the first set bit is met.
    for (size_t bit = mpz_sizeinbase(m.get(), 2); bit-- > 0;) {
        r = g2_dbl(r);
        if (mpz_tstbit(m.get(), bit)) r = g2_add(r, p);
    }
    return r;
}

TEST(KitG2, GeneratorKnownAnswerAndOrder) {
    G2 g = g2_generator();
    EXPECT_EQ(g2_on_curve(g), 1u);
    EXPECT_EQ(hex_of(g), kGeneratorBytes);
    // g2_mul_any takes the scalar as it is, so r is a meaningful input here; the plain loop on the
    // next line confirms the result independently.
    EXPECT_EQ(g2_is_infinity(g2_mul_any(g, order_r())), 1u);
    EXPECT_EQ(g2_is_infinity(reference_mul(g, Mpz(table::kR))), 1u);
}

TEST(KitG2, GroupLawOnEveryKindOfInput) {
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    G2 inf = g2_infinity();
    for (int n = 0; n < 6; ++n) {
        G2 p = rescaled(random_twist_point(rng), rng), q = random_twist_point(rng);
        G2 s = random_twist_point(rng);
        EXPECT_EQ(g2_on_curve(g2_add(p, q)), 1u);
        EXPECT_EQ(g2_eq(g2_add(g2_add(p, q), s), g2_add(p, g2_add(q, s))), 1u);
        // The operands are equal as points but not in their coordinates, so the addition has to
        // recognise them across different Z and double.
        EXPECT_EQ(g2_eq(g2_add(p, rescaled(p, rng)), g2_dbl(p)), 1u);
        EXPECT_EQ(g2_is_infinity(g2_add(p, g2_neg(p))), 1u);
        EXPECT_EQ(g2_eq(g2_add(p, inf), p), 1u);
        EXPECT_EQ(g2_eq(g2_add(inf, p), p), 1u);
        EXPECT_EQ(g2_eq(g2_sub(g2_add(p, q), q), p), 1u);
        EXPECT_EQ(g2_eq(g2_affine(p), p), 1u);
        EXPECT_EQ(g2_eq(p, q), 0u);
    }
    G2 a = g2_affine(inf);
    // The affine form of infinity is (0, 1) with Z = 0, so no inversion of zero shows up in the
    // result.
    EXPECT_EQ(fp2_is_zero(a.x) & fp2_eq(a.y, fp2_one()) & fp2_is_zero(a.z), 1u);
}

TEST(KitG2, ScalarMultiplicationMatchesDoubleAndAdd) {
    SeededRng rng(kSeed + 1);
    SCOPED_TRACE(rng.trace());
    Mpz r(table::kR), u(table::kU), t;
    std::vector<Mpz> scalars;
    // 8 is the first scalar with a fourth bit, and 9 adds a low bit to it.
    for (long k : {0L, 1L, 8L, 9L}) {
        Mpz m;
        mpz_set_si(m.get(), k);
        scalars.push_back(m);
    }
    mpz_sub_ui(t.get(), r.get(), 1);
    scalars.push_back(t);
    scalars.push_back(r);
    // On G2 ψ acts as [u], because p = u modulo r, so a scalar can be split into digits in base u.
    // u is (0, 1, 0, 0), low digit first, u³ is (0, 0, 0, 1), and u³ − 1 is (u − 1, u − 1, u − 1,
    // 0), with three digits at their largest.
    scalars.push_back(u);
    mpz_pow_ui(t.get(), u.get(), 3);
    scalars.push_back(t);
    mpz_sub_ui(t.get(), t.get(), 1);
    scalars.push_back(t);
    mpz_ui_pow_ui(t.get(), 2, 384);
    mpz_sub_ui(t.get(), t.get(), 1);
    scalars.push_back(t);
    for (int n = 0; n < 2; ++n) {
        scalars.push_back(test::mpz_of_limbs(std::array<uint64_t, 6>{
            rng.next(), rng.next(), rng.next(), rng.next(), rng.next(), rng.next()}));
    }
    // The random scalars were pushed last, so back() is one of them. The product stays in the
    // subgroup, which g2_mul and g2_mul_vartime need.
    G2 g = rescaled(g2_mul(g2_generator(), scalar_of_mpz(scalars.back())), rng);
    G2 outside = random_twist_point(rng);
    for (size_t n = 0; n < scalars.size(); ++n) {
        const Mpz &m = scalars[n];
        SCOPED_TRACE(m.hex());
        big384 k = scalar_of_mpz(m);
        G2 expect = reference_mul(g, m);
        EXPECT_EQ(g2_eq(g2_mul(g, k), expect), 1u);
        EXPECT_EQ(g2_eq(g2_mul_vartime(g, k), expect), 1u);
        EXPECT_EQ(g2_eq(g2_mul_any(g, k), expect), 1u);
        // Of the 12 scalars this picks the indices 0, 3, 6 and 9: the values 0, 9, u and 2^384 −
        // 1. Only g2_mul_any is compared, since the point is outside the subgroup.
        if (n % 3 == 0) {
            EXPECT_EQ(g2_eq(g2_mul_any(outside, k), reference_mul(outside, m)), 1u);
        }
    }
}

TEST(KitG2, PsiIsMultiplicationByP) {
    SeededRng rng(kSeed + 2);
    SCOPED_TRACE(rng.trace());
    Mpz p = test::prime_p();
    // With a Z other than one, ψ must transform Z along with X and Y, or the point would change.
    G2 g = rescaled(g2_generator(), rng);
    EXPECT_EQ(g2_eq(g2_psi(g), reference_mul(g, p)), 1u);
    // ψ maps the twist to itself, in and out of the subgroup
    G2 outside = random_twist_point(rng);
    // Outside the subgroup ψ need not equal [p], so only membership of the twist is checked.
    EXPECT_EQ(g2_on_curve(g2_psi(outside)), 1u);
    // ψ² as the shortcut constants give it
    G2 a = g2_affine(g);
    // ψ conjugates the coordinates, and doing so twice cancels out, leaving one constant factor
    // from Fp for each coordinate. Z is set to one here, so x and y must come from the affine
    // form.
    G2 psi2{fp2_mul_fp(a.x, curve::kPsi2X), fp2_mul_fp(a.y, curve::kPsi2Y), fp2_one()};
    EXPECT_EQ(g2_eq(psi2, g2_psi(g2_psi(g))), 1u);
}

TEST(KitG2, SubgroupTestAgreesWithOrderR) {
    SeededRng rng(kSeed + 3);
    SCOPED_TRACE(rng.trace());
    big384 r = order_r();
    std::vector<G2> points = {g2_infinity(), g2_generator()};
    for (int n = 0; n < 4; ++n) {
        G2 p = random_twist_point(rng);
        // [r]P loses its part in the subgroup. Adding the generator to it gives a point with parts
        // in both, which the subgroup test must still refuse.
        G2 cofactor_part = g2_mul_any(p, r);
        points.push_back(p);
        points.push_back(cofactor_part);
        points.push_back(g2_add(cofactor_part, g2_generator()));
    }
    uint8_t h[64];
    rng.fill(h);
    G2 mapped;
    ASSERT_TRUE(g2_map_vartime(mapped, h));
    points.push_back(rescaled(mapped, rng));
    for (const G2 &p : points) {
        // [r]P = infinity is the definition of membership, so infinity itself counts as a member.
        // g2_mul_any is needed because many of these points lie outside.
        uint64_t in_subgroup = g2_is_infinity(g2_mul_any(p, r));
        EXPECT_EQ(g2_in_subgroup_vartime(p), in_subgroup) << hex_of(p);
    }
}

TEST(KitG2, HashMapKnownAnswerAndSubgroup) {
    std::vector<uint8_t> h = from_hex(kSha512Abc);
    G2 q;
    ASSERT_TRUE(g2_map_vartime(q, h.data()));
    EXPECT_EQ(hex_of(q), kHashAbcBytes);
    // g2_eq would accept any Z, so this is checked on its own.
    EXPECT_EQ(fp2_eq(q.z, fp2_one()), 1u);  // affine
    EXPECT_EQ(g2_is_infinity(g2_mul_any(q, order_r())), 1u);
    // Only the first 48 bytes of the hash are used, so changing the other 16 must give the same
    // point.
    for (size_t i = 48; i < 64; ++i) h[i] ^= 0x5A;
    G2 same;
    ASSERT_TRUE(g2_map_vartime(same, h.data()));
    EXPECT_EQ(g2_eq(same, q), 1u);
}

TEST(KitG2, ByteFormRoundTripAndRefusals) {
    SeededRng rng(kSeed + 4);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 5; ++n) {
        G2 p = rescaled(random_twist_point(rng), rng);
        // The 8 spare bytes are zero, so even zero padding after a valid point is refused, by one
        // byte as well as by eight.
        uint8_t b[kG2Bytes + 8] = {};
        ASSERT_EQ(g2_to_bytes(b, p), kG2Bytes);
        G2 back;
        ASSERT_EQ(g2_from_bytes(back, b, kG2Bytes), PointStatus::ok);
        EXPECT_EQ(g2_eq(back, p), 1u);
        // one form per point: bytes past it are refused
        EXPECT_EQ(g2_from_bytes(back, b, sizeof b), PointStatus::too_long);
        EXPECT_EQ(g2_from_bytes(back, b, kG2Bytes + 1), PointStatus::too_long);
    }
    uint8_t inf[kG2Bytes];
    ASSERT_EQ(g2_to_bytes(inf, g2_infinity()), kInfinityBytes);
    EXPECT_EQ(inf[0], 0x7F);
    EXPECT_EQ(inf[1], 0x7F);
    G2 back = g2_generator();
    ASSERT_EQ(g2_from_bytes(back, inf, kInfinityBytes), PointStatus::ok);
    EXPECT_EQ(g2_is_infinity(back), 1u);

    std::vector<uint8_t> gen = from_hex(kGeneratorBytes);
    std::vector<uint8_t> off = gen;
    // Byte 191 is the last one of the imaginary part of y. The coordinate stays below p, so the
    // refusal comes from the curve equation.
    off[191] ^= 1;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        PointStatus expect;
    };
    // This form has no prefix byte: four 48-byte parts start at 0, 48, 96 and 144. Hence {0x7F,
    // 0x00}, which isn't the infinity mark, is simply too short. Each part plus p stays below
    // 2^384, so it fits its place and only the range check can refuse it.
    const std::vector<Case> cases = {
        {"empty", {}, PointStatus::short_input},
        {"two bytes not infinity", {0x7F, 0x00}, PointStatus::short_input},
        {"cut short", std::vector<uint8_t>(gen.begin(), gen.end() - 1), PointStatus::short_input},
        {"off the twist", off, PointStatus::not_on_curve},
        {"x real part + p", test::plus_p(gen, 0), PointStatus::not_canonical},
        {"x imaginary part + p", test::plus_p(gen, kFpBytes), PointStatus::not_canonical},
        {"y real part + p", test::plus_p(gen, 2 * kFpBytes), PointStatus::not_canonical},
        {"y imaginary part + p", test::plus_p(gen, 3 * kFpBytes), PointStatus::not_canonical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        G2 out = g2_generator();
        EXPECT_EQ(g2_from_bytes(out, c.bytes.data(), c.bytes.size()), c.expect);
        // A refused input must leave the output as it was.
        EXPECT_EQ(g2_eq(out, g2_generator()), 1u);
    }
}

}  // namespace
}  // namespace kor::kit
