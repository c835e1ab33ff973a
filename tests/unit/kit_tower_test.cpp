// The extension tower Fp2 ⊂ Fp4 ⊂ Fp12: defining relations, field identities on random elements,
// the Frobenius maps against plain powers, the cyclotomic and sparse shortcuts against the general
// operations, the derived constants against their definitions, and the 576-byte form.
#include <gmp.h>
#include <gtest/gtest.h>

#include <vector>

#include "kit/curve.h"
#include "kit/fp12.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::Mpz;
using test::SeededRng;

constexpr uint64_t kSeed = 0x746f776572ULL;

Fp2 random_fp2(SeededRng &rng) {
    return Fp2{test::random_fp(rng), test::random_fp(rng)};
}
Fp4 random_fp4(SeededRng &rng) {
    return Fp4{random_fp2(rng), random_fp2(rng)};
}
Fp12 random_fp12(SeededRng &rng) {
    return Fp12{random_fp4(rng), random_fp4(rng), random_fp4(rng)};
}

Fp12 fp12_pow_mpz(const Fp12 &a, const Mpz &e) {
    return test::pow_mpz(a, e, fp12_one, fp12_sqr, fp12_mul);
}

Fp2 fp2_pow_mpz(const Fp2 &a, const Mpz &e) {
    return test::pow_mpz(a, e, fp2_one, fp2_sqr, fp2_mul);
}

Mpz p_power(unsigned k) {
    Mpz r;
    mpz_pow_ui(r.get(), test::prime_p().get(), k);
    return r;
}

// An element of the cyclotomic subgroup: a^((p⁶ − 1)(p² + 1)).
Fp12 cyclotomic_element(SeededRng &rng) {
    Fp12 a = random_fp12(rng);
    Fp12 t = fp12_mul(fp12_conj(a), fp12_inv(a));
    return fp12_mul(fp12_frobenius2(t), t);
}

Fp12 element_w() {
    Fp12 w = Fp12{fp4_zero(), fp4_one(), fp4_zero()};
    return w;
}

TEST(KitTower, DefiningRelations) {
    Fp2 i{fp_zero(), fp_one()};
    EXPECT_EQ(fp2_eq(fp2_sqr(i), fp2_neg(fp2_one())), 1u);
    Fp2 xi{fp_one(), fp_one()};
    EXPECT_EQ(fp2_eq(fp2_mul_xi(fp2_one()), xi), 1u);
    // ξ is not a square in Fp2 (so Fp4 is a field) and not a cube (so Fp12 is one)
    EXPECT_EQ(fp2_is_square(xi), 0u);
    Mpz e;
    mpz_sub_ui(e.get(), p_power(2).get(), 1);
    mpz_divexact_ui(e.get(), e.get(), 3);
    EXPECT_EQ(fp2_eq(fp2_pow_mpz(xi, e), fp2_one()), 0u);
    // v² = ξ in Fp4, w³ = v and w⁶ = ξ in Fp12
    Fp4 v{fp2_zero(), fp2_one()};
    EXPECT_EQ(fp4_eq(fp4_sqr(v), Fp4{xi, fp2_zero()}), 1u);
    Fp12 w = element_w();
    Fp12 w3 = fp12_mul(fp12_sqr(w), w);
    EXPECT_EQ(fp12_eq(w3, Fp12{v, fp4_zero(), fp4_zero()}), 1u);
    EXPECT_EQ(fp12_eq(fp12_sqr(w3), Fp12{Fp4{xi, fp2_zero()}, fp4_zero(), fp4_zero()}), 1u);
}

TEST(KitTower, FieldIdentities) {
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 20; ++n) {
        Fp2 a2 = random_fp2(rng), b2 = random_fp2(rng), c2 = random_fp2(rng);
        EXPECT_EQ(fp2_eq(fp2_mul(fp2_mul(a2, b2), c2), fp2_mul(a2, fp2_mul(b2, c2))), 1u);
        EXPECT_EQ(fp2_eq(fp2_mul(a2, fp2_add(b2, c2)), fp2_add(fp2_mul(a2, b2), fp2_mul(a2, c2))),
                  1u);
        EXPECT_EQ(fp2_eq(fp2_sqr(a2), fp2_mul(a2, a2)), 1u);
        EXPECT_EQ(fp2_eq(fp2_mul(a2, fp2_inv(a2)), fp2_one()), 1u);
        EXPECT_EQ(fp2_eq(fp2_inv(a2), fp2_mul_fp(fp2_conj(a2), fp_inv_vartime(fp2_norm(a2)))), 1u);
        // schoolbook product with i² = −1
        Fp2 school{fp_sub(fp_mul(a2.c0, b2.c0), fp_mul(a2.c1, b2.c1)),
                   fp_add(fp_mul(a2.c0, b2.c1), fp_mul(a2.c1, b2.c0))};
        EXPECT_EQ(fp2_eq(fp2_mul(a2, b2), school), 1u);

        Fp4 a4 = random_fp4(rng), b4 = random_fp4(rng), c4 = random_fp4(rng);
        EXPECT_EQ(fp4_eq(fp4_mul(fp4_mul(a4, b4), c4), fp4_mul(a4, fp4_mul(b4, c4))), 1u);
        EXPECT_EQ(fp4_eq(fp4_sqr(a4), fp4_mul(a4, a4)), 1u);
        EXPECT_EQ(fp4_eq(fp4_mul(a4, fp4_inv(a4)), fp4_one()), 1u);
        EXPECT_EQ(fp4_eq(fp4_mul_v(a4), fp4_mul(a4, Fp4{fp2_zero(), fp2_one()})), 1u);
        EXPECT_EQ(fp4_eq(fp4_mul_fp2(a4, c2), fp4_mul(a4, Fp4{c2, fp2_zero()})), 1u);

        Fp12 a = random_fp12(rng), b = random_fp12(rng), c = random_fp12(rng);
        EXPECT_EQ(fp12_eq(fp12_mul(fp12_mul(a, b), c), fp12_mul(a, fp12_mul(b, c))), 1u);
        EXPECT_EQ(fp12_eq(fp12_mul(a, fp12_add(b, c)), fp12_add(fp12_mul(a, b), fp12_mul(a, c))),
                  1u);
        EXPECT_EQ(fp12_eq(fp12_mul(a, b), fp12_mul(b, a)), 1u);
        EXPECT_EQ(fp12_eq(fp12_sqr(a), fp12_mul(a, a)), 1u);
        EXPECT_EQ(fp12_is_one(fp12_mul(a, fp12_inv(a))), 1u);
        EXPECT_EQ(fp12_eq(fp12_sub(fp12_add(a, b), b), a), 1u);
    }
    // the inverse of zero is zero at every level
    EXPECT_EQ(fp2_is_zero(fp2_inv(fp2_zero())), 1u);
    EXPECT_EQ(fp4_is_zero(fp4_inv(fp4_zero())), 1u);
}

TEST(KitTower, Fp2ProductMatchesGmpOnEdgeValues) {
    // (a0 + a1·i)(b0 + b1·i) = (a0·b0 − a1·b1) + (a0·b1 + a1·b0)·i over every pair of
    // coefficients from 0, 1, 2, p − 2, p − 1, (p ± 1)/2 and random values: real parts of both
    // signs, the largest sums and products included; and against the reduced Karatsuba form.
    SeededRng rng(kSeed + 11);
    SCOPED_TRACE(rng.trace());
    Mpz p = test::prime_p();
    std::vector<Mpz> values;
    for (long k : {0L, 1L, 2L}) {
        Mpz v, w;
        mpz_set_si(v.get(), k);
        values.push_back(v);
        mpz_sub_ui(w.get(), p.get(), static_cast<unsigned long>(k + 1));
        values.push_back(w);
    }
    Mpz half;
    mpz_fdiv_q_2exp(half.get(), p.get(), 1);
    values.push_back(half);
    mpz_add_ui(half.get(), half.get(), 1);
    values.push_back(half);
    for (int n = 0; n < 3; ++n) values.push_back(test::mpz_of_fp(test::random_fp(rng)));
    auto mod_p = [&](Mpz v) {
        mpz_mod(v.get(), v.get(), p.get());
        return v;
    };
    for (const Mpz &a0 : values)
        for (const Mpz &a1 : values)
            for (const Mpz &b0 : values)
                for (const Mpz &b1 : values) {
                    Fp2 a{test::fp_of_mpz(a0), test::fp_of_mpz(a1)};
                    Fp2 b{test::fp_of_mpz(b0), test::fp_of_mpz(b1)};
                    Mpz re, im, t;
                    mpz_mul(re.get(), a0.get(), b0.get());
                    mpz_mul(t.get(), a1.get(), b1.get());
                    mpz_sub(re.get(), re.get(), t.get());
                    mpz_mul(im.get(), a0.get(), b1.get());
                    mpz_mul(t.get(), a1.get(), b0.get());
                    mpz_add(im.get(), im.get(), t.get());
                    Fp2 r = fp2_mul(a, b);
                    ASSERT_EQ(test::mpz_of_fp(r.c0), mod_p(re));
                    ASSERT_EQ(test::mpz_of_fp(r.c1), mod_p(im));
                    ASSERT_EQ(fp2_eq(r, fp2_internal::mul_reduced(a, b)), 1u);
                }
}

TEST(KitTower, SparseLineProductMatchesGeneralProduct) {
    SeededRng rng(kSeed + 1);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 10; ++n) {
        Fp12 a = random_fp12(rng);
        Fp2 l0 = random_fp2(rng), l1 = random_fp2(rng), l2 = random_fp2(rng);
        Fp12 line{Fp4{l0, l1}, fp4_zero(), Fp4{l2, fp2_zero()}};
        EXPECT_EQ(fp12_eq(fp12_mul_line(a, l0, l1, l2), fp12_mul(a, line)), 1u);
    }
}

TEST(KitTower, FrobeniusMapsArePowersOfP) {
    SeededRng rng(kSeed + 2);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 3; ++n) {
        Fp12 a = random_fp12(rng);
        EXPECT_EQ(fp12_eq(fp12_frobenius(a), fp12_pow_mpz(a, p_power(1))), 1u);
        EXPECT_EQ(fp12_eq(fp12_frobenius2(a), fp12_frobenius(fp12_frobenius(a))), 1u);
        EXPECT_EQ(fp12_eq(fp12_frobenius3(a), fp12_frobenius(fp12_frobenius2(a))), 1u);
        EXPECT_EQ(fp12_eq(fp12_conj(a), fp12_frobenius3(fp12_frobenius3(a))), 1u);
        Fp12 f12 = a;
        for (int k = 0; k < 6; ++k) f12 = fp12_frobenius2(f12);
        EXPECT_EQ(fp12_eq(f12, a), 1u);
    }
}

TEST(KitTower, PowerOfAnyElementMatchesSquareAndMultiply) {
    // elements outside GT, where gt_pow does not apply; exponents 0, 1, one window's digits at
    // both ends, and the whole 384 bits set
    SeededRng rng(kSeed + 12);
    SCOPED_TRACE(rng.trace());
    const big384 all_ones{{~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull}};
    const big384 exponents[] = {
        big384{},
        big384{{1}},
        big384{{15}},
        big384{{0, 0, 0, 0, 0, 15ull << 60}},
        all_ones,
        big384{{rng.next(), rng.next(), rng.next(), rng.next(), rng.next(), rng.next()}}};
    for (int n = 0; n < 2; ++n) {
        Fp12 a = random_fp12(rng);
        for (const big384 &k : exponents) {
            std::array<uint64_t, 6> limbs;
            std::copy(std::begin(k.limb), std::end(k.limb), limbs.begin());
            EXPECT_EQ(fp12_eq(fp12_pow(a, k), fp12_pow_mpz(a, test::mpz_of_limbs(limbs))), 1u);
        }
    }
}

TEST(KitTower, CyclotomicSquaringOnCyclotomicElements) {
    SeededRng rng(kSeed + 3);
    SCOPED_TRACE(rng.trace());
    for (int n = 0; n < 10; ++n) {
        Fp12 g = cyclotomic_element(rng);
        // in the subgroup the conjugate is the inverse
        EXPECT_EQ(fp12_is_one(fp12_mul(g, fp12_conj(g))), 1u);
        EXPECT_EQ(fp12_eq(fp12_cyclotomic_sqr(g), fp12_sqr(g)), 1u);
    }
}

// Squarings in compressed form, then all values rebuilt at once: more values than one inversion
// serves (eight), the element 1 among them, which compresses to zeros.
TEST(KitTower, CompressedSquaringAndBatchDecompression) {
    SeededRng rng(kSeed + 5);
    SCOPED_TRACE(rng.trace());
    constexpr size_t kValues = 11;
    Fp12Compressed squared[kValues];
    Fp12 expect[kValues];
    for (size_t k = 0; k < kValues; ++k) {
        Fp12 g = k == 4 ? fp12_one() : cyclotomic_element(rng);
        Fp12Compressed c{g.c1, g.c2};
        for (size_t s = 0; s <= k % 3; ++s) {
            c = fp12_compressed_sqr(c);
            g = fp12_sqr(g);
        }
        squared[k] = c;
        expect[k] = g;
    }
    Fp12 rebuilt[kValues];
    fp12_decompress(rebuilt, squared, kValues);
    for (size_t k = 0; k < kValues; ++k) EXPECT_EQ(fp12_eq(rebuilt[k], expect[k]), 1u) << k;
    EXPECT_EQ(fp12_is_one(rebuilt[4]), 1u);
    // one value alone, and no value at all (nothing is written)
    Fp12 single = fp12_sub(expect[0], expect[0]);
    fp12_decompress(&single, squared + 1, 1);
    EXPECT_EQ(fp12_eq(single, expect[1]), 1u);
    fp12_decompress(&single, squared, 0);
    EXPECT_EQ(fp12_eq(single, expect[1]), 1u);
}

TEST(KitTower, DerivedConstantsMatchTheirDefinitions) {
    Mpz p = test::prime_p();
    // F = ξ^((p − 1)/6)
    Mpz e;
    mpz_sub_ui(e.get(), p.get(), 1);
    mpz_divexact_ui(e.get(), e.get(), 6);
    Fp2 xi{fp_one(), fp_one()};
    EXPECT_EQ(fp2_eq(fp2_pow_mpz(xi, e), curve::kF), 1u);
    // w^p = F·w, so the Frobenius constants are the powers of F
    Fp12 w = element_w();
    Fp12 fw = Fp12{fp4_zero(), Fp4{curve::kF, fp2_zero()}, fp4_zero()};
    EXPECT_EQ(fp12_eq(fp12_frobenius(w), fw), 1u);
    for (int k = 0; k < 6; ++k) {
        Mpz kk;
        mpz_set_ui(kk.get(), static_cast<unsigned long>(k));
        EXPECT_EQ(fp2_eq(curve::kFrob1[k], fp2_pow_mpz(curve::kF, kk)), 1u);
    }
    // γ = F^(p+1) lies in Fp and is a primitive sixth root of unity
    Mpz p1;
    mpz_add_ui(p1.get(), p.get(), 1);
    EXPECT_EQ(fp2_eq(fp2_pow_mpz(curve::kF, p1), fp2_from_fp(curve::kGamma)), 1u);
    EXPECT_EQ(fp_eq(curve::kFrob2[3], fp_neg(fp_one())), 1u);
    EXPECT_EQ(fp_eq(fp_mul(curve::kFrob2[5], curve::kGamma), fp_one()), 1u);
    // β is a non-trivial cube root of unity
    EXPECT_EQ(fp_eq(fp_mul(fp_sqr(curve::kBeta), curve::kBeta), fp_one()), 1u);
    EXPECT_EQ(fp_eq(curve::kBeta, fp_one()), 0u);
    // ψ's constants are F⁻² and F⁻³
    Fp2 f2 = fp2_sqr(curve::kF);
    EXPECT_EQ(fp2_eq(fp2_mul(curve::kPsiX, f2), fp2_one()), 1u);
    EXPECT_EQ(fp2_eq(fp2_mul(curve::kPsiY, fp2_mul(f2, curve::kF)), fp2_one()), 1u);
    // (u − 1)/3 is exact
    Mpz u(table::kU), third;
    mpz_set_ui(third.get(), curve::kUMinus1Over3);
    mpz_mul_ui(third.get(), third.get(), 3);
    mpz_add_ui(third.get(), third.get(), 1);
    EXPECT_EQ(third, u);
    // the twist's b is 15(1 + i)
    EXPECT_EQ(fp2_eq(curve::kB2, Fp2{fp_from_u64(15), fp_from_u64(15)}), 1u);
}

TEST(KitTower, Fp2SquareRootOfTheHashMap) {
    SeededRng rng(kSeed + 4);
    SCOPED_TRACE(rng.trace());
    int squares = 0;
    for (int n = 0; n < 40; ++n) {
        Fp2 s = random_fp2(rng);
        Fp2 root;
        uint64_t ok = fp2_sqrt(root, s);
        EXPECT_EQ(ok, fp2_is_square(s));
        if (ok) {
            ++squares;
            EXPECT_EQ(fp2_eq(fp2_sqr(root), s), 1u);
            // the variable-time path takes the very same root
            Fp2 same;
            ASSERT_EQ(fp2_sqrt_vartime(same, s), 1u);
            EXPECT_EQ(fp2_eq(same, root), 1u);
        }
        // a square of a random element always has a root
        Fp2 sq = fp2_sqr(s);
        ASSERT_EQ(fp2_sqrt(root, sq), 1u);
        EXPECT_EQ(fp2_eq(fp2_sqr(root), sq), 1u);
    }
    EXPECT_GT(squares, 0);
}

TEST(KitTower, BytesRoundTripAndShortInput) {
    SeededRng rng(kSeed + 5);
    SCOPED_TRACE(rng.trace());
    Fp12 a = random_fp12(rng);
    uint8_t bytes[kFp12Bytes + 1];
    fp12_to_bytes(bytes, a);
    Fp12 back;
    ASSERT_TRUE(fp12_from_bytes(back, bytes, kFp12Bytes));
    EXPECT_EQ(fp12_eq(back, a), 1u);
    // coefficient order: the second 48 bytes are c0.c0.c1
    uint8_t second[kFpBytes];
    fp_to_bytes(second, a.c0.c0.c1);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 48, bytes + 96),
              std::vector<uint8_t>(second, second + 48));
    fp_to_bytes(second, a.c1.c0.c0);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 192, bytes + 240),
              std::vector<uint8_t>(second, second + 48));
    Fp12 untouched = fp12_one();
    EXPECT_FALSE(fp12_from_bytes(untouched, bytes, kFp12Bytes - 1));
    EXPECT_EQ(fp12_is_one(untouched), 1u);
    EXPECT_FALSE(fp12_from_bytes(untouched, nullptr, kFp12Bytes));
}

}  // namespace
}  // namespace kor::kit
