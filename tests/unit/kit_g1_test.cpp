// G1: the generator and its order, the group law on every kind of input, scalar multiplication
// against a plain double-and-add, the endomorphism and the subgroup test against [r]P, the hash
// map, and every byte form with its refusals.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/curve.h"
#include "kit/g1.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::from_hex;
using test::Mpz;
using test::plus_p;
using test::SeededRng;
using test::with_p;

// Each test seeds its own stream with a different offset of the seed, so its draws don't depend on
// which tests ran before. random_curve_point supplies points of mixed order, rescaled gives them
// another Z, and reference_mul supplies the products that the faster code must match. g1_mul and
// g1_mul_vartime are checked only on subgroup points; where a point may lie outside, g1_mul_any
// takes their place. Points are compared with g1_eq or by their bytes, since equal points may have
// different coordinates.
constexpr uint64_t kSeed = 0x67315f74657374ULL;

// Independent known answers for BLS383 (shared/vectors/bls383.json).
const char kGeneratorBytes[] =
    "0241fcba55b979ece4e3835f4052ddb050f31d9f76b081f42c2f87bad84af1e3445c55dbf083f4770478c477390873"
    "4573";
const char kGeneratorTimes2Bytes[] =
    "023c15f41e0d1824dfe4865ae02c83723ea77cb34d065d20cbc87249d093cd5bc259c1ae712f9baf093f970c0b0616"
    "bbe4";
const char kHashAbcBytes[] =
    "034fe4285c0e60a17a537a70199a5a468ea394fe85dcf7b21b302f207f1b69a7c867e46f706706c705773539bdcfc2"
    "cbb7";
// SHA-512("abc"), the FIPS 180-2 example digest.
const char kSha512Abc[] =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feeb"
    "bd454d4423643ce80e2a9ac94fa54ca49f";

std::string hex_of(const G1 &p) {
    // The array fits the compressed form, but infinity fills only two bytes of it, so the returned
    // length decides how much is printed.
    uint8_t out[kG1CompressedBytes];
    size_t n = g1_to_bytes(out, p);
    return test::to_hex(out, n);
}

big384 scalar_of_mpz(const Mpz &m) {
    // Six limbs hold up to 2^384 − 1, the largest scalar used below. Limb 0 is the least
    // significant: 5 is {{5}} and 2^64 is {{0, 1}}.
    auto l = test::limbs_of_mpz<6>(m);
    return big384{{l[0], l[1], l[2], l[3], l[4], l[5]}};
}

big384 order_r() {
    return scalar_of_mpz(Mpz(table::kR));
}

// A point of E(Fp), almost surely outside the subgroup of order r.
G1 random_curve_point(SeededRng &rng) {
    // About half of all x have a point, so two draws are enough on average. The y found is the
    // even root, so a test that needs an odd y has to negate the point.
    for (;;) {
        G1 p;
        if (g1_from_x(p, test::random_fp(rng))) return p;
    }
}

// The same point with a random Z, to exercise non-affine inputs.
G1 rescaled(const G1 &p, SeededRng &rng) {
    Fp z = test::random_fp(rng);
    // Jacobian coordinates stand for (X/Z², Y/Z³), so scaling X by z², Y by z³ and Z by z leaves
    // the point as it was. Infinity stays infinity, since its Z remains 0.
    Fp z2 = fp_sqr(z);
    return G1{fp_mul(p.x, z2), fp_mul(p.y, fp_mul(z2, z)), fp_mul(p.z, z)};
}

// Plain double-and-add over the bits of m, the reference for the windowed multiplications.
G1 reference_mul(const G1 &p, const Mpz &m) {
    G1 r = g1_infinity();
    // For m = 0 mpz_sizeinbase returns 1, so the loop runs once on a clear bit and r stays at
    // infinity. For m = 5, binary 101, r goes through P, 2P, then 4P + P.
    for (size_t bit = mpz_sizeinbase(m.get(), 2); bit-- > 0;) {
        r = g1_dbl(r);
        if (mpz_tstbit(m.get(), bit)) r = g1_add(r, p);
    }
    return r;
}

TEST(KitG1, GeneratorKnownAnswerAndOrder) {
    G1 g = g1_generator();
    EXPECT_EQ(g1_on_curve(g), 1u);
    EXPECT_EQ(hex_of(g), kGeneratorBytes);
    EXPECT_EQ(hex_of(g1_dbl(g)), kGeneratorTimes2Bytes);
    // [r]g = infinity shows only that the order divides r. As r is prime, the order is r itself
    // once g is known not to be infinity, which the last check of this test settles.
    EXPECT_EQ(g1_is_infinity(g1_mul_any(g, order_r())), 1u);
    EXPECT_EQ(g1_is_infinity(reference_mul(g, Mpz(table::kR))), 1u);
    EXPECT_EQ(g1_is_infinity(g), 0u);
}

TEST(KitG1, GroupLawOnEveryKindOfInput) {
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    G1 inf = g1_infinity();
    for (int n = 0; n < 10; ++n) {
        G1 p = rescaled(random_curve_point(rng), rng), q = random_curve_point(rng);
        G1 s = random_curve_point(rng);
        EXPECT_EQ(g1_on_curve(g1_add(p, q)), 1u);
        EXPECT_EQ(g1_eq(g1_add(p, q), g1_add(q, p)), 1u);
        EXPECT_EQ(g1_eq(g1_add(g1_add(p, q), s), g1_add(p, g1_add(q, s))), 1u);
        EXPECT_EQ(g1_eq(g1_add(p, p), g1_dbl(p)), 1u);
        // Both operands are the same point with different coordinates. An addition that compared
        // raw X and Y would miss the doubling case and apply the general formula, which breaks
        // down for equal points.
        EXPECT_EQ(g1_eq(g1_add(p, rescaled(p, rng)), g1_dbl(p)), 1u);
        EXPECT_EQ(g1_is_infinity(g1_add(p, g1_neg(p))), 1u);
        EXPECT_EQ(g1_eq(g1_add(p, inf), p), 1u);
        EXPECT_EQ(g1_eq(g1_add(inf, p), p), 1u);
        EXPECT_EQ(g1_eq(g1_sub(g1_add(p, q), q), p), 1u);
        EXPECT_EQ(g1_eq(g1_affine(p), p), 1u);
        // A g1_eq that answered 1 for everything would pass all the equalities above; this line
        // rules that out.
        EXPECT_EQ(g1_eq(p, q), 0u);
    }
    EXPECT_EQ(g1_is_infinity(g1_add(inf, inf)), 1u);
    EXPECT_EQ(g1_is_infinity(g1_dbl(inf)), 1u);
    // the affine form of infinity reads as (0, 1)
    G1 a = g1_affine(inf);
    // The comparisons return 0 or 1, so & joins them into a single value to check against 1.
    EXPECT_EQ(fp_is_zero(a.x) & fp_eq(a.y, fp_one()) & fp_is_zero(a.z), 1u);
}

TEST(KitG1, ScalarMultiplicationMatchesDoubleAndAdd) {
    SeededRng rng(kSeed + 1);
    SCOPED_TRACE(rng.trace());
    Mpz r(table::kR), u(table::kU);
    std::vector<Mpz> scalars;
    // 15, 16 and 17 lie around the edge of a 4-bit digit: 0xF is one digit, while 0x10 and 0x11
    // need a second one, with a zero and a nonzero low digit.
    for (long k : {0L, 1L, 2L, 15L, 16L, 17L}) {
        Mpz m;
        mpz_set_si(m.get(), k);
        scalars.push_back(m);
    }
    Mpz t;
    // r − 1, r and r + 1 must give −g, infinity and g. push_back stores a copy, so t can be
    // overwritten for the next scalar.
    mpz_sub_ui(t.get(), r.get(), 1);
    scalars.push_back(t);
    scalars.push_back(r);
    mpz_add_ui(t.get(), r.get(), 1);
    scalars.push_back(t);
    // Written in base λ, u² = λ + 1 has the digits (1, 1) and λ has (0, 1), low digit first. The
    // subtraction below works on the u² still held in t, so the two steps can't be swapped.
    mpz_mul(t.get(), u.get(), u.get());
    scalars.push_back(t);  // u²
    mpz_sub_ui(t.get(), t.get(), 1);
    scalars.push_back(t);  // λ
    // All 384 bits set, far above r: scalars need not be reduced before the call.
    mpz_ui_pow_ui(t.get(), 2, 384);
    mpz_sub_ui(t.get(), t.get(), 1);
    scalars.push_back(t);  // the largest 384-bit value
    for (int n = 0; n < 4; ++n) {
        big384 k{{rng.next(), rng.next(), rng.next(), rng.next(), rng.next(), rng.next()}};
        scalars.push_back(test::mpz_of_limbs(std::array<uint64_t, 6>{
            k.limb[0], k.limb[1], k.limb[2], k.limb[3], k.limb[4], k.limb[5]}));
    }
    // The last scalar pushed is a random one, so this must come after the loop above. A multiple
    // of the generator stays in the subgroup, as g1_mul and g1_mul_vartime need, and the rescaling
    // gives it a Z other than one.
    G1 g = rescaled(g1_mul(g1_generator(), scalar_of_mpz(scalars.back())), rng);
    G1 outside = random_curve_point(rng);
    for (const Mpz &m : scalars) {
        SCOPED_TRACE(m.hex());
        big384 k = scalar_of_mpz(m);
        G1 expect = reference_mul(g, m);
        EXPECT_EQ(g1_eq(g1_mul(g, k), expect), 1u);
        EXPECT_EQ(g1_eq(g1_mul_vartime(g, k), expect), 1u);
        EXPECT_EQ(g1_eq(g1_mul_any(g, k), expect), 1u);
        // off the subgroup only the plain multiplication is [k]P
        EXPECT_EQ(g1_eq(g1_mul_any(outside, k), reference_mul(outside, m)), 1u);
    }
    EXPECT_EQ(g1_is_infinity(g1_mul(g1_infinity(), big384{{5}})), 1u);
}

TEST(KitG1, EndomorphismActsAsLambda) {
    // φ(x, y) = (β·x, y) = [u² − 1]P on the subgroup
    Mpz u(table::kU), lambda;
    mpz_mul(lambda.get(), u.get(), u.get());
    mpz_sub_ui(lambda.get(), lambda.get(), 1);
    G1 g = g1_generator();
    // Only X changes: x = X/Z², so multiplying X by β with Z kept multiplies x by β. The test also
    // ties β to λ: the other cube root β² would give [λ²]P, and λ² is −u² modulo r.
    G1 phi{fp_mul(g.x, curve::kBeta), g.y, g.z};
    EXPECT_EQ(g1_eq(phi, reference_mul(g, lambda)), 1u);
}

TEST(KitG1, SubgroupTestAgreesWithOrderR) {
    SeededRng rng(kSeed + 2);
    SCOPED_TRACE(rng.trace());
    big384 r = order_r();
    // The curve has h·r points, so [h]P is killed by r and lies in the subgroup, while [r]P has an
    // order dividing h and lies outside unless it is infinity.
    big384 h{{curve::kH1[0], curve::kH1[1], 0, 0, 0, 0}};
    std::vector<G1> points = {g1_infinity(), g1_generator()};
    // points of order 3: x = 0 (15 is a square modulo p)
    G1 order3;
    ASSERT_TRUE(g1_from_x(order3, fp_zero()));
    points.push_back(order3);
    // The sum has order 3r: multiplying by r removes the generator's part and leaves a point of
    // order 3, so a correct subgroup test must still say no.
    points.push_back(g1_add(order3, g1_generator()));
    for (int n = 0; n < 8; ++n) {
        G1 p = random_curve_point(rng);
        points.push_back(p);                                // mixed orders
        points.push_back(g1_mul_any(p, r));                 // cofactor part only
        points.push_back(rescaled(g1_mul_any(p, h), rng));  // in the subgroup
    }
    for (const G1 &p : points) {
        // The slow definition serves as the reference. It counts infinity as a member, so the fast
        // test must do so too. g1_mul can't be used here, as it gives [k]P only on the subgroup.
        uint64_t in_subgroup = g1_is_infinity(g1_mul_any(p, r));
        EXPECT_EQ(g1_in_subgroup_vartime(p), in_subgroup) << hex_of(p);
    }
}

TEST(KitG1, PointFromX) {
    SeededRng rng(kSeed + 3);
    SCOPED_TRACE(rng.trace());
    int off_curve = 0;
    for (int n = 0; n < 20; ++n) {
        Fp x = test::random_fp(rng);
        G1 p;
        if (g1_from_x(p, x)) {
            EXPECT_EQ(g1_on_curve(p), 1u);
            EXPECT_EQ(fp_is_odd(p.y), 0u);
            EXPECT_EQ(fp_eq(p.x, x), 1u);
        } else {
            // A failed call must still write p, setting it to infinity. With about half of all x
            // failing, 20 draws without one failure have a chance near one in a million.
            ++off_curve;
            EXPECT_EQ(g1_is_infinity(p), 1u);
        }
    }
    EXPECT_GT(off_curve, 0);
}

TEST(KitG1, HashMapKnownAnswerAndSubgroup) {
    std::vector<uint8_t> h = from_hex(kSha512Abc);
    ASSERT_EQ(h.size(), 64u);
    G1 p;
    ASSERT_TRUE(g1_map_vartime(p, h.data()));
    EXPECT_EQ(hex_of(p), kHashAbcBytes);
    EXPECT_EQ(g1_in_subgroup_vartime(p), 1u);
    EXPECT_EQ(g1_is_infinity(g1_mul_any(p, order_r())), 1u);
    // the last 16 bytes are not used
    for (size_t i = 48; i < 64; ++i) h[i] ^= 0xA5;
    G1 same;
    ASSERT_TRUE(g1_map_vartime(same, h.data()));
    EXPECT_EQ(g1_eq(same, p), 1u);
    // The byte flipped here is among the 48 that are used, so the point must change. The tail
    // stays altered from the step before, which has been shown not to matter.
    h[0] ^= 1;
    G1 other;
    ASSERT_TRUE(g1_map_vartime(other, h.data()));
    EXPECT_EQ(g1_eq(other, p), 0u);
    EXPECT_EQ(g1_in_subgroup_vartime(other), 1u);
}

TEST(KitG1, ByteFormsRoundTrip) {
    SeededRng rng(kSeed + 4);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 10; ++n) {
        G1 p = rescaled(random_curve_point(rng), rng);
        // g1_from_x yields an even y, and since p is odd, p − y is then odd. Without the negation
        // the prefix 0x03 would never be written.
        if (n % 2) p = g1_neg(p);  // both parities of y
        uint8_t c[kG1CompressedBytes], u[kG1UncompressedBytes];
        ASSERT_EQ(g1_to_bytes(c, p), kG1CompressedBytes);
        ASSERT_EQ(g1_to_bytes_uncompressed(u, p), kG1UncompressedBytes);
        // The parity is that of the affine y; the Y of a rescaled point is y·Z³ and its parity
        // says nothing about the prefix.
        EXPECT_EQ(c[0], 0x02 | fp_is_odd(g1_affine(p).y));
        G1 from_c, from_u;
        ASSERT_EQ(g1_from_bytes(from_c, c, sizeof c), PointStatus::ok);
        ASSERT_EQ(g1_from_bytes(from_u, u, sizeof u), PointStatus::ok);
        EXPECT_EQ(g1_eq(from_c, p), 1u);
        EXPECT_EQ(g1_eq(from_u, p), 1u);
        // one form per point: bytes past the compressed form are refused
        uint8_t padded[kG1UncompressedBytes] = {};
        std::copy(c, c + sizeof c, padded);
        G1 from_padded;
        // The buffer is exactly as long as an uncompressed point, yet the prefix 0x02 or 0x03
        // calls for 49 bytes. The length is judged by the prefix, not merely against the two valid
        // sizes.
        EXPECT_EQ(g1_from_bytes(from_padded, padded, sizeof padded), PointStatus::too_long);
        EXPECT_EQ(g1_from_bytes(from_padded, padded, sizeof c + 1), PointStatus::too_long);
    }
    uint8_t inf[kG1CompressedBytes];
    ASSERT_EQ(g1_to_bytes(inf, g1_infinity()), kInfinityBytes);
    EXPECT_EQ(inf[0], 0x7F);
    EXPECT_EQ(inf[1], 0x7F);
    // Starting from a point other than infinity shows that the call itself wrote the result.
    G1 back = g1_generator();
    ASSERT_EQ(g1_from_bytes(back, inf, kInfinityBytes), PointStatus::ok);
    EXPECT_EQ(g1_is_infinity(back), 1u);
}

TEST(KitG1, RefusedBytes) {
    std::vector<uint8_t> gen = from_hex(kGeneratorBytes);
    uint8_t u[kG1UncompressedBytes];
    g1_to_bytes_uncompressed(u, g1_generator());
    std::vector<uint8_t> unc(u, u + sizeof u);
    std::vector<uint8_t> bad_y = unc;
    // Byte 96 is the last one of y, after the prefix and 48 bytes of x. The altered y is no longer
    // a root for the same x.
    bad_y[96] ^= 1;
    std::vector<uint8_t> no_y = gen;  // an x with no point: search from the generator's x
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        PointStatus expect;
    };
    // find an x with no point on the curve
    for (;;) {
        // Only the last two bytes of x move, so x stays below p and the refusal is not_on_curve,
        // not not_canonical. About half of all x have no point, so the search is short.
        no_y[48] ^= 0x01;
        no_y[47] += 1;
        G1 tmp;
        Fp x = fp_from_bytes_reduce(no_y.data() + 1);
        if (!g1_from_x(tmp, x)) break;
    }
    // p has 383 bits, so a coordinate plus p stays below 2^384 and fits its 48 bytes. In the x = p
    // case x would reduce to 0, where the generator's y doesn't fit either; not_canonical shows
    // that the range is checked before the curve equation.
    const std::vector<Case> cases = {
        {"empty", {}, PointStatus::short_input},
        {"one byte", {0x02}, PointStatus::short_input},
        {"compressed cut short", std::vector<uint8_t>(gen.begin(), gen.end() - 1),
         PointStatus::short_input},
        {"uncompressed cut short", std::vector<uint8_t>(unc.begin(), unc.end() - 1),
         PointStatus::short_input},
        {"too long", std::vector<uint8_t>(98, 0x02), PointStatus::too_long},
        {"unknown prefix", std::vector<uint8_t>(49, 0x05), PointStatus::bad_prefix},
        {"infinity with a third byte", {0x7F, 0x7F, 0x00}, PointStatus::bad_prefix},
        {"two bytes not infinity", {0x7F, 0x7E}, PointStatus::bad_prefix},
        {"x with no point", no_y, PointStatus::not_on_curve},
        {"y off the curve", bad_y, PointStatus::not_on_curve},
        {"compressed x + p", plus_p(gen, 1), PointStatus::not_canonical},
        {"uncompressed x + p", plus_p(unc, 1), PointStatus::not_canonical},
        {"uncompressed y + p", plus_p(unc, 1 + kFpBytes), PointStatus::not_canonical},
        {"uncompressed x = p", with_p(unc, 1), PointStatus::not_canonical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        G1 out = g1_generator();
        EXPECT_EQ(g1_from_bytes(out, c.bytes.data(), c.bytes.size()), c.expect);
        EXPECT_EQ(g1_eq(out, g1_generator()), 1u);  // left unchanged
    }
    G1 out;
    // 49 would be a valid compressed length, so the null pointer alone causes the refusal: it is
    // treated as missing input.
    EXPECT_EQ(g1_from_bytes(out, nullptr, 49), PointStatus::short_input);
}

TEST(KitG1, PublicKeyValidation) {
    std::vector<uint8_t> gen = from_hex(kGeneratorBytes);
    EXPECT_EQ(g1_validate_bytes(gen.data(), gen.size()), PointStatus::ok);
    const uint8_t inf[2] = {0x7F, 0x7F};
    // g1_from_bytes accepts these two bytes as infinity; a public key may not be infinity, so
    // validation refuses them.
    EXPECT_EQ(g1_validate_bytes(inf, 2), PointStatus::bad_prefix);
    G1 order3;
    ASSERT_TRUE(g1_from_x(order3, fp_zero()));
    uint8_t b[kG1CompressedBytes];
    g1_to_bytes(b, order3);
    EXPECT_EQ(g1_validate_bytes(b, sizeof b), PointStatus::small_order);
    // a point of order 3r passes this validation: it is no subgroup test
    g1_to_bytes(b, g1_add(order3, g1_generator()));
    EXPECT_EQ(g1_validate_bytes(b, sizeof b), PointStatus::ok);
    // the cofactor of the table is (p + 2^((bits(p) + 4)/2)) div r
    Mpz p = test::prime_p(), r(table::kR), h(table::kH1), t;
    // The exponent is 193. The curve order h·r differs from p + 1 by at most 2√p, which is below
    // 2^193, so p + 2^193 exceeds h·r by less than 2^194. That is less than r, and the floor
    // division gives exactly h.
    mpz_ui_pow_ui(t.get(), 2, (383 + 4) / 2);
    mpz_add(t.get(), t.get(), p.get());
    mpz_fdiv_q(t.get(), t.get(), r.get());
    EXPECT_EQ(t, h);
}

}  // namespace
}  // namespace kor::kit
