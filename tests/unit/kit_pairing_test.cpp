// The pairing: independent known answers, bilinearity, non-degeneracy, the multi-pairing, the
// final exponentiation's hard part against the plain exponent, and GT powers.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/curve.h"
#include "kit/pairing.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::Mpz;
using test::SeededRng;

// Checks pairing(q, p), which takes its G2 point first, against fixed answers, against the laws a
// pairing must obey and against slow GMP arithmetic. Scalars pass between big384 and Mpz through
// two converters, so products and reductions mod r are done outside the code under test.
// Comparisons such as fp12_eq answer 1u or 0u, not bool. Each randomised test seeds its own
// generator with kSeed plus a different offset, so changing one does not shift the data of
// another.
constexpr uint64_t kSeed = 0x70616972ULL;

// Independent known answers for BLS383 (shared/vectors/bls383.json), computed from the curve table
// alone by a slow model: e(G1, G2), and e(hash_G1("abc"), hash_G2("abc")) with the hashes being
// the maps applied to SHA-512("abc").
const char kPairingG2G1[] =
    "1490a17b82087a9338a88a69b713b4384028dde6418bd7029e9fdd304c072de86b8d1e4f8c0fab45fc5150e4b997a9"
    "4f00fbd908421590050b7daa17e9fd7ffef4d05aa85eb97259ca93dd6ca83186a3bd44bc9970febfd90180f0e04c93"
    "02022becaa20ffa6db3cbaf8d93c7076fcf25ff80ba9ec2d7384b60a62ca091b262c360f90413e366cf5be096a4cc7"
    "f875d401cb89e30366f9b1eb1615de104061628e9bc817a1a839e062de29344ed66df218655355b60defb54cd3d99b"
    "3c2459790687ec8c963727913b56c085f33558f24e77ab892a679b084317bf04948fa56f934c41bd472ead8c8a16a7"
    "7e4b37f43a0a82da6ac09add3b0b49a12288993ea0566b4b515e42ca663f57cc58e17445a89624279f6f6d04025eff"
    "d599ae0e649d2218bd404533e2a47e752c93e293b1558ce1799a6c0184bd11df7127fa63d127428d0e743eedfe3e53"
    "63702033fc41a8358ced16accb2e461d42187e298a68836b882ef3aebae30c3788dd5bc3fdd4276ef7d6c7bfd2168c"
    "f21c80f9157dd4ed327b23adf6c26097e30066995a33c6d8eddc43434dc5a9c6fc758563faa8ad7eeec5b199e3757e"
    "f43d56ea08ebe5d9ed171ec4dc8ac7e1450cdf3d51bfb21713010c6789d16fb5dfbb0dfc73dccecf0975b1f13e2e79"
    "16e9fe70d740661ed8a34d3112a9b68763c41197db6cc71bd80f7239bdb3b66bd32778e666cd42bf29f9b4788b4113"
    "59a48805e75092243223243d491fb6b68b28c048da271d182746fc156cacaef26c87b4924a15e1d1fa3c58cb890a32"
    "e23c080af8abe20f131b6f7c";

const char kPairingHashAbc[] =
    "0a2702d390df3006c599ac8da65ddfcf775c0c3a5f5564746d8eddeee3f7d92af2e07bbffb1411f9515a1b7d83bda7"
    "300d0f733e5c76548555ab18261fed8ffa8cf37429e5e2e10a72f8d54fd06ab4d91b7a3e87404e8aa646cb4d1825c5"
    "03843c6f9fcc652fce5d5ad4e9df951be8f800f93305e0f4bf7b92f03f4db53f63709b037d47aa3f3e6a949a38512d"
    "7e10ca3702b07ee7d6e759dbf6dcfe7e8261e6c970988d0bd453f9176568c1dcf149bf56501b67c8d7bc3761327c19"
    "fa40947a0fb38a80e19e7a2d4060232337a32bda3aa6f99a13fe1ae80a87bb7d10d338faf965c33cd65f161b95f170"
    "d4e44c993a32e0d962a3684b0ad6e5485fd9c009b5fbcb292b1cacac29d623058ce1700bb40fc78f872c4ef5e2a661"
    "acf67a2e455b3754048066dbd13c6166c264dcba3e74abb58bdd16bce2a50d9a13c94bd728a41203c4465b6eb0dc43"
    "6cef1200e6ec6f3ba572c9fe2923c79310410db8934a71c3d55428ec1363cd9cc7984e35b4340b168a513e19faf00d"
    "f9b3c5858ef4cb93263842423a47f716d36df9a00869350cb269b16bedbdcd1b4655605fb850c6635878ada519a73a"
    "4904af1ac6953ffc36234a1a379c8189ac3abe0f63191acd3f52a9f69b09331cecae88d7edc31050a09988c0b6b9b1"
    "b97c2c977638db2c93dd32c8ddd06762063214cac4f8762276923883ba792b6dfbc0ba87d13141fc0af3b976ba550d"
    "bb9fc26e5d289fd0156d093a2954861562c2bf63e19e6217fb0d620e69c6b34f4e7d1440c1169c3b2b15d97b54b417"
    "9e16338dfa5e5374d1338c25";
// SHA-512("abc"), the FIPS 180-2 example digest.
const char kSha512Abc[] =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feeb"
    "bd454d4423643ce80e2a9ac94fa54ca49f";

Fp12 pairing_of_generators() {
    return pairing(g2_generator(), g1_generator());
}

// Comparing this hex with a stored answer pins down the byte layout of fp12_to_bytes as well as
// the value.
std::string gt_hex(const Fp12 &f) {
    uint8_t bytes[kFp12Bytes];
    fp12_to_bytes(bytes, f);
    return test::to_hex(bytes, kFp12Bytes);
}

// Fills all six limbs and does not reduce mod r, so the multiplications and gt_pow are also given
// scalars that may exceed the group order.
big384 random_scalar(SeededRng &rng) {
    big384 k;
    for (auto &l : k.limb) l = rng.next();
    return k;
}

Mpz mpz_of_scalar(const big384 &k) {
    std::array<uint64_t, 6> l{k.limb[0], k.limb[1], k.limb[2], k.limb[3], k.limb[4], k.limb[5]};
    return test::mpz_of_limbs(l);
}

// Takes six limbs, so m must be below 2^384. The one caller reduces it mod r first.
big384 scalar_of_mpz(const Mpz &m) {
    auto l = test::limbs_of_mpz<6>(m);
    return big384{{l[0], l[1], l[2], l[3], l[4], l[5]}};
}

// Raises a to e with nothing but fp12_sqr and fp12_mul, so it holds for any element of Fp12. It is
// the reference for both gt_pow and the final exponentiation.
Fp12 fp12_pow_mpz(const Fp12 &a, const Mpz &e) {
    return test::pow_mpz(a, e, fp12_one, fp12_sqr, fp12_mul);
}

TEST(KitPairing, KnownAnswerForTheGenerators) {
    EXPECT_EQ(gt_hex(pairing_of_generators()), kPairingG2G1);
}

TEST(KitPairing, KnownAnswerForHashedPoints) {
    // One 64-byte digest feeds both maps. They take a bare pointer without a length, so the buffer
    // must be as long as they expect.
    std::vector<uint8_t> h = test::from_hex(kSha512Abc);
    G1 p;
    G2 q;
    ASSERT_TRUE(g1_map_vartime(p, h.data()));
    ASSERT_TRUE(g2_map_vartime(q, h.data()));
    EXPECT_EQ(gt_hex(pairing(q, p)), kPairingHashAbc);
}

TEST(KitPairing, RoundTripOfTheTargetGroupBytes) {
    Fp12 f = pairing_of_generators();
    uint8_t bytes[kFp12Bytes];
    fp12_to_bytes(bytes, f);
    Fp12 back;
    ASSERT_TRUE(fp12_from_bytes(back, bytes, kFp12Bytes));
    EXPECT_EQ(fp12_eq(back, f), 1u);
}

TEST(KitPairing, FinalExponentiationIsThePlainPower) {
    // the hard part's decomposition gives exactly f^((p¹² − 1)/r)
    Mpz p = test::prime_p(), r(table::kR), e;
    mpz_pow_ui(e.get(), p.get(), 12);
    mpz_sub_ui(e.get(), e.get(), 1);
    // mpz_divexact is correct only when the division leaves no remainder, so that is established
    // first.
    ASSERT_TRUE(mpz_divisible_p(e.get(), r.get()));
    mpz_divexact(e.get(), e.get(), r.get());
    // A raw Miller loop value is not yet in GT, so the whole exponentiation has work to do on it.
    Fp12 f = pairing_miller_loop(g2_generator(), g1_generator());
    // Equality is a stricter test than bilinearity: a final exponentiation that gave a fixed
    // multiple of this exponent would still be bilinear, but would fail here.
    EXPECT_EQ(fp12_eq(pairing_final_exp(f), fp12_pow_mpz(f, e)), 1u);
}

TEST(KitPairing, BilinearAndNonDegenerate) {
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    Fp12 base = pairing_of_generators();
    // Without this, a map sending everything to 1 would satisfy all the bilinear equations below.
    EXPECT_EQ(fp12_is_one(base), 0u);
    EXPECT_EQ(gt_is_member_vartime(base), 1u);
    // e^r = 1
    EXPECT_EQ(fp12_is_one(gt_pow(base, big384{{curve::kR[0], curve::kR[1], curve::kR[2],
                                               curve::kR[3], curve::kR[4], curve::kR[5]}})),
              1u);
    for (int n = 0; n < 3; ++n) {
        big384 a = random_scalar(rng), b = random_scalar(rng);
        // One side puts both scalars into the points, the other into the exponent. With a = 2 and
        // b = 3 both would be base^6.
        Fp12 lhs = pairing(g2_mul(g2_generator(), b), g1_mul(g1_generator(), a));
        Mpz ab, r(table::kR);
        mpz_mul(ab.get(), mpz_of_scalar(a).get(), mpz_of_scalar(b).get());
        // The product of two 384-bit scalars can reach 768 bits and would not fit a big384.
        // Reducing it mod r changes nothing, because base^r = 1 was checked above.
        mpz_mod(ab.get(), ab.get(), r.get());
        EXPECT_EQ(fp12_eq(lhs, gt_pow(base, scalar_of_mpz(ab))), 1u);
        // linear in each argument: e(P1 + P2, Q) = e(P1, Q)·e(P2, Q)
        G1 p1 = g1_mul(g1_generator(), a), p2 = g1_mul(g1_generator(), b);
        G2 q = g2_mul(g2_generator(), a);
        EXPECT_EQ(fp12_eq(pairing(q, g1_add(p1, p2)), fp12_mul(pairing(q, p1), pairing(q, p2))),
                  1u);
    }
}

TEST(KitPairing, InfinityPairsToOne) {
    EXPECT_EQ(fp12_is_one(pairing(g2_infinity(), g1_generator())), 1u);
    EXPECT_EQ(fp12_is_one(pairing(g2_generator(), g1_infinity())), 1u);
    // With a count of zero there are no points to read, so null pointers are accepted and the
    // empty product is 1.
    EXPECT_EQ(fp12_is_one(pairing_product(nullptr, nullptr, 0)), 1u);
}

TEST(KitPairing, ProductOfPairingsSharesOneFinalExponentiation) {
    SeededRng rng(kSeed + 1);
    SCOPED_TRACE(rng.trace());
    // more pairs than one batch holds, one of them with a point at infinity
    constexpr size_t kPairs = 9;
    G2 q[kPairs];
    G1 p[kPairs];
    Fp12 expect = fp12_one();
    for (size_t k = 0; k < kPairs; ++k) {
        q[k] = g2_mul(g2_generator(), random_scalar(rng));
        // Pair 4 has the point at infinity and contributes a factor of 1; the pairs around it must
        // still count.
        p[k] = k == 4 ? g1_infinity() : g1_mul(g1_generator(), random_scalar(rng));
        // The reference runs a full pairing for each pair. Sharing one final exponentiation gives
        // the same value because a power of a product is the product of the powers.
        expect = fp12_mul(expect, pairing(q[k], p[k]));
    }
    EXPECT_EQ(fp12_eq(pairing_product(q, p, kPairs), expect), 1u);
    // e(P, Q)·e(−P, Q) = 1, the shape of a signature check
    G1 pp[2] = {p[0], g1_neg(p[0])};
    G2 qq[2] = {q[0], q[0]};
    EXPECT_EQ(fp12_is_one(pairing_product(qq, pp, 2)), 1u);
    // one pair is the pairing itself
    EXPECT_EQ(fp12_eq(pairing_product(q + 1, p + 1, 1), pairing(q[1], p[1])), 1u);
}

TEST(KitPairing, ProductWitnessesBilinearity) {
    SeededRng rng(kSeed + 4);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 3; ++n) {
        big384 a = random_scalar(rng), b = random_scalar(rng);
        G1 p = g1_mul(g1_generator(), b);
        G2 q = g2_mul(g2_generator(), b);
        // e(aP, Q)·e(−P, aQ) = 1
        G1 ps[2] = {g1_mul(p, a), g1_neg(p)};
        // The first pair gives e(P, Q)^a and the second e(P, Q)^(−a), so they cancel whatever a
        // is.
        G2 qs[2] = {q, g2_mul(q, a)};
        EXPECT_EQ(fp12_is_one(pairing_product(qs, ps, 2)), 1u);
        // and not 1 when the multiples differ: e(aP, Q)·e(−P, bQ) = e(P, Q)^(a − b)
        qs[1] = g2_mul(q, b);
        EXPECT_EQ(fp12_is_one(pairing_product(qs, ps, 2)), 0u);
    }
}

TEST(KitPairing, ProjectiveInputsGiveTheSameValue) {
    // inputs need not be affine
    G1 p = g1_dbl(g1_generator());
    G2 q = g2_dbl(g2_generator());
    // A doubled point normally has a Z other than 1, so the left side works on projective
    // coordinates and the right side on the same points scaled to affine.
    EXPECT_EQ(fp12_eq(pairing(q, p), pairing(g2_affine(q), g1_affine(p))), 1u);
}

TEST(KitPairing, GtPowMatchesPlainPower) {
    SeededRng rng(kSeed + 2);
    SCOPED_TRACE(rng.trace());
    Fp12 g = pairing_of_generators();
    Mpz r(table::kR);
    for (int n = 0; n < 4; ++n) {
        big384 k = random_scalar(rng);
        // Exponents 0 and 1 are the edge cases and must give 1 and g itself. They replace a scalar
        // already drawn, so the random rounds after them see the same sequence either way.
        if (n == 0) k = big384{{0}};
        if (n == 1) k = big384{{1}};
        Mpz e = mpz_of_scalar(k);
        // Only the reference gets the reduced exponent. gt_pow is handed k as drawn, so it has to
        // cope with scalars above r.
        mpz_mod(e.get(), e.get(), r.get());
        EXPECT_EQ(fp12_eq(gt_pow(g, k), fp12_pow_mpz(g, e)), 1u);
    }
}

TEST(KitPairing, GtMembership) {
    SeededRng rng(kSeed + 3);
    SCOPED_TRACE(rng.trace());
    EXPECT_EQ(gt_is_member_vartime(fp12_one()), 1u);
    // a cyclotomic element outside GT, and a random element of Fp12
    Fp12 a{Fp4{Fp2{test::random_fp(rng), fp_one()}, fp2_one()}, fp4_one(), fp4_zero()};
    EXPECT_EQ(gt_is_member_vartime(a), 0u);
    // Conjugation is the power p^6, so this gives a^(p^6 − 1), and the next line raises that to
    // p^2 + 1. These are the easy steps of the final exponentiation: they reach the cyclotomic
    // subgroup but, without the hard part, not GT.
    Fp12 t = fp12_mul(fp12_conj(a), fp12_inv(a));
    t = fp12_mul(fp12_frobenius2(t), t);
    // t would pass a check for the cyclotomic subgroup alone, so refusing it shows that the order
    // r is tested too.
    EXPECT_EQ(gt_is_member_vartime(t), 0u);
    Mpz r(table::kR);
    // Confirms by plain power that t^r is not 1, so the refusal above was the right answer for
    // this element.
    EXPECT_EQ(fp12_is_one(fp12_pow_mpz(t, r)), 0u);
}

}  // namespace
}  // namespace kor::kit
