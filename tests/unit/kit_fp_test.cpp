// The base field and the scalars against GMP: the curve table's relations, the Montgomery
// constants, every field operation on random and edge-case inputs, and the scalar reduction and
// splits used by the group multiplications.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "kit/fp.h"
#include "kit/scalar.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::Mpz;
using test::mpz_of_fp;
using test::SeededRng;

constexpr uint64_t kSeed = 0x6b69745f6670ULL;

Mpz mpz_mod_p(const Mpz &a) {
    Mpz r;
    mpz_mod(r.get(), a.get(), test::prime_p().get());
    return r;
}

// Edge values of the field: 0, 1, 2, p−1, p−2, (p−1)/2, (p+1)/2, 2^383 − p·… and values with long
// runs of set or clear limbs, each reduced modulo p.
std::vector<Mpz> edge_values() {
    Mpz p = test::prime_p();
    std::vector<Mpz> out;
    auto add = [&](const Mpz &v) { out.push_back(mpz_mod_p(v)); };
    for (long k : {0L, 1L, 2L, 3L}) {
        Mpz v;
        mpz_set_si(v.get(), k);
        add(v);
        mpz_sub_ui(v.get(), p.get(), static_cast<unsigned long>(k + 1));
        add(v);
    }
    Mpz half;
    mpz_fdiv_q_2exp(half.get(), p.get(), 1);
    add(half);
    mpz_add_ui(half.get(), half.get(), 1);
    add(half);
    Mpz pow;
    for (unsigned bits : {63u, 64u, 128u, 320u, 382u, 383u, 384u}) {
        mpz_ui_pow_ui(pow.get(), 2, bits);
        add(pow);
        mpz_sub_ui(pow.get(), pow.get(), 1);
        add(pow);
    }
    return out;
}

std::vector<Fp> sample_inputs(SeededRng &rng, int random_count) {
    std::vector<Fp> out;
    for (const Mpz &m : edge_values()) out.push_back(test::fp_of_mpz(m));
    for (int i = 0; i < random_count; ++i) out.push_back(test::random_fp(rng));
    return out;
}

TEST(KitFp, CurveTableRelations) {
    Mpz p(table::kP), r(table::kR), u(table::kU), h(table::kH1);
    EXPECT_EQ(mpz_sizeinbase(p.get(), 2), 383u);
    EXPECT_EQ(mpz_sizeinbase(r.get(), 2), 257u);
    EXPECT_EQ(mpz_sizeinbase(u.get(), 2), 65u);
    EXPECT_NE(mpz_probab_prime_p(p.get(), 40), 0);
    EXPECT_NE(mpz_probab_prime_p(r.get(), 40), 0);
    EXPECT_EQ(mpz_fdiv_ui(p.get(), 4), 3u);  // square roots are one power: (p + 1)/4

    Mpz um1, um1sq, u2, u4, t, expect;
    mpz_sub_ui(um1.get(), u.get(), 1);
    mpz_mul(um1sq.get(), um1.get(), um1.get());
    mpz_mul(u2.get(), u.get(), u.get());
    mpz_mul(u4.get(), u2.get(), u2.get());
    // r = u⁴ − u² + 1
    mpz_sub(t.get(), u4.get(), u2.get());
    mpz_add_ui(t.get(), t.get(), 1);
    EXPECT_EQ(t, r);
    // p = (u − 1)²·r/3 + u
    mpz_mul(expect.get(), um1sq.get(), r.get());
    EXPECT_EQ(mpz_fdiv_ui(expect.get(), 3), 0u);
    mpz_divexact_ui(expect.get(), expect.get(), 3);
    mpz_add(expect.get(), expect.get(), u.get());
    EXPECT_EQ(expect, p);
    // h = (u − 1)²/3, and the curve order p + 1 − (u + 1) is h·r
    mpz_divexact_ui(t.get(), um1sq.get(), 3);
    EXPECT_EQ(t, h);
    Mpz order, hr;
    mpz_sub(order.get(), p.get(), u.get());
    mpz_mul(hr.get(), h.get(), r.get());
    EXPECT_EQ(order, hr);
}

TEST(KitFp, MontgomeryConstants) {
    Mpz p = test::prime_p();
    // kInv·p ≡ −1 (mod 2^64)
    EXPECT_EQ(fp_internal::kInv * fp_internal::P[0], ~uint64_t{0});
    Mpz one, r2;
    mpz_ui_pow_ui(one.get(), 2, 384);
    mpz_mod(one.get(), one.get(), p.get());
    mpz_mul(r2.get(), one.get(), one.get());
    mpz_mod(r2.get(), r2.get(), p.get());
    EXPECT_EQ(test::mpz_of_limbs(fp_internal::kOne), one);
    EXPECT_EQ(test::mpz_of_limbs(fp_internal::kR2), r2);
    // 1 in Montgomery form reads back as the integer 1
    Mpz expect_one;
    mpz_set_ui(expect_one.get(), 1);
    EXPECT_EQ(mpz_of_fp(fp_one()), expect_one);
}

struct BinaryCase {
    const char *name;
    std::function<Fp(const Fp &, const Fp &)> kit;
    std::function<void(mpz_ptr, mpz_srcptr, mpz_srcptr)> gmp;
};

TEST(KitFp, BinaryOperationsMatchGmp) {
    const std::vector<BinaryCase> cases = {
        {"add", fp_add, mpz_add},
        {"sub", fp_sub, mpz_sub},
        {"mul", fp_mul, mpz_mul},
    };
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    auto inputs = sample_inputs(rng, 60);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Fp &a : inputs) {
            for (const Fp &b : inputs) {
                Mpz expect;
                c.gmp(expect.get(), mpz_of_fp(a).get(), mpz_of_fp(b).get());
                ASSERT_EQ(mpz_of_fp(c.kit(a, b)), mpz_mod_p(expect))
                    << mpz_of_fp(a).hex() << " " << mpz_of_fp(b).hex();
            }
        }
    }
}

TEST(KitFp, SumsOfProductsMatchGmp) {
    // a·b + c·d and a·b − c·d reduced once: edge values (the largest products, differences of
    // both signs, zero) and random ones
    SeededRng rng(kSeed + 8);
    SCOPED_TRACE(rng.trace());
    auto inputs = sample_inputs(rng, 4);
    for (const Fp &a : inputs)
        for (const Fp &b : inputs)
            for (const Fp &c : inputs)
                for (const Fp &d : inputs) {
                    Mpz ab, cd, sum, diff;
                    mpz_mul(ab.get(), mpz_of_fp(a).get(), mpz_of_fp(b).get());
                    mpz_mul(cd.get(), mpz_of_fp(c).get(), mpz_of_fp(d).get());
                    mpz_add(sum.get(), ab.get(), cd.get());
                    mpz_sub(diff.get(), ab.get(), cd.get());
                    ASSERT_EQ(mpz_of_fp(fp_mul_add(a, b, c, d)), mpz_mod_p(sum));
                    ASSERT_EQ(mpz_of_fp(fp_mul_sub(a, b, c, d)), mpz_mod_p(diff));
                }
}

TEST(KitFp, UnaryOperationsMatchGmp) {
    SeededRng rng(kSeed + 1);
    SCOPED_TRACE(rng.trace());
    Mpz p = test::prime_p();
    for (const Fp &a : sample_inputs(rng, 100)) {
        Mpz ma = mpz_of_fp(a);
        SCOPED_TRACE(ma.hex());
        Mpz sq, neg, dbl;
        mpz_mul(sq.get(), ma.get(), ma.get());
        EXPECT_EQ(mpz_of_fp(fp_sqr(a)), mpz_mod_p(sq));
        mpz_neg(neg.get(), ma.get());
        EXPECT_EQ(mpz_of_fp(fp_neg(a)), mpz_mod_p(neg));
        mpz_mul_2exp(dbl.get(), ma.get(), 1);
        EXPECT_EQ(mpz_of_fp(fp_dbl(a)), mpz_mod_p(dbl));
        EXPECT_EQ(fp_is_zero(a), mpz_sgn(ma.get()) == 0 ? 1u : 0u);
        EXPECT_EQ(fp_is_odd(a), mpz_odd_p(ma.get()) ? 1u : 0u);

        Mpz inv;
        if (mpz_sgn(ma.get()) == 0) {
            mpz_set_ui(inv.get(), 0);
        } else {
            mpz_invert(inv.get(), ma.get(), p.get());
        }
        EXPECT_EQ(mpz_of_fp(fp_inv(a)), inv);
        EXPECT_EQ(mpz_of_fp(fp_inv_vartime(a)), inv);
        EXPECT_EQ(mpz_of_fp(fp_pow_vartime(a, fp_internal::kPMinus2)), inv);

        int legendre = mpz_legendre(ma.get(), p.get());
        EXPECT_EQ(fp_is_square(a), legendre == 1 ? 1u : 0u);
        EXPECT_EQ(fp_is_square_vartime(a), legendre == 1 ? 1u : 0u);
        Fp root;
        uint64_t ok = fp_sqrt(root, a);
        EXPECT_EQ(ok, legendre >= 0 ? 1u : 0u);
        if (ok) {
            // the root this kit takes is the power (p + 1)/4
            Mpz e, expect_root;
            mpz_add_ui(e.get(), p.get(), 1);
            mpz_fdiv_q_2exp(e.get(), e.get(), 2);
            mpz_powm(expect_root.get(), ma.get(), e.get(), p.get());
            EXPECT_EQ(mpz_of_fp(root), expect_root);
        }
    }
}

// The constant-time inverse runs its gcd on the stored (Montgomery) integer, so its hardest
// inputs are stored integers with extreme bit patterns: every power of two, small values, values
// next to p and next to p/2, and runs of set bits. Checked as a·a⁻¹ = 1 and against GMP.
TEST(KitFp, InverseOfExtremeStoredIntegers) {
    Mpz p = test::prime_p();
    std::vector<Mpz> stored;
    for (unsigned long k = 0; k < 383; ++k) {
        Mpz v;
        mpz_setbit(v.get(), k);
        stored.push_back(v);
        Mpz ones;
        mpz_setbit(ones.get(), k + 1);
        mpz_sub_ui(ones.get(), ones.get(), 1);  // 2^(k+1) − 1
        stored.push_back(mpz_mod_p(ones));
    }
    for (unsigned long k = 1; k < 4; ++k) {
        Mpz v;
        mpz_sub_ui(v.get(), p.get(), k);
        stored.push_back(v);
        mpz_fdiv_q_2exp(v.get(), p.get(), 1);
        mpz_add_ui(v.get(), v.get(), k - 1);
        stored.push_back(v);
    }
    Mpz r_inv;  // R⁻¹ mod p: the stored integer x is the element x·R⁻¹
    Mpz r;
    mpz_setbit(r.get(), 384);
    mpz_invert(r_inv.get(), r.get(), p.get());
    for (const Mpz &x : stored) {
        SCOPED_TRACE(x.hex());
        auto limbs = test::limbs_of_mpz<6>(x);
        Fp a{{limbs[0], limbs[1], limbs[2], limbs[3], limbs[4], limbs[5]}};
        Fp inv = fp_inv(a);
        EXPECT_EQ(fp_eq(fp_mul(a, inv), fp_one()), 1u);
        Mpz value, expect;
        mpz_mul(value.get(), x.get(), r_inv.get());
        mpz_mod(value.get(), value.get(), p.get());
        mpz_invert(expect.get(), value.get(), p.get());
        EXPECT_EQ(mpz_of_fp(inv), expect);
    }
}

TEST(KitFp, SmallConstantMultiplesMatchGmp) {
    SeededRng rng(kSeed + 7);
    SCOPED_TRACE(rng.trace());
    for (const Fp &a : sample_inputs(rng, 60)) {
        Mpz ma = mpz_of_fp(a);
        SCOPED_TRACE(ma.hex());
        for (uint64_t k : {0u, 1u, 2u, 3u, 15u, 45u, 128u, 255u}) {
            Mpz product;
            mpz_mul_ui(product.get(), ma.get(), k);
            EXPECT_EQ(mpz_of_fp(fp_mul_small(a, k)), mpz_mod_p(product)) << k;
        }
    }
    static_assert(fp_eq(fp_mul_small(fp_from_u64(7), 45), fp_from_u64(315)) == 1);
}

TEST(KitFp, PortableCodeMatchesTheProcessorKernels) {
    // the run-time kernels and the portable code (used at compile time and on other processors)
    // must agree everywhere
    SeededRng rng(kSeed + 5);
    SCOPED_TRACE(rng.trace());
    auto inputs = sample_inputs(rng, 40);
    for (const Fp &a : inputs) {
        for (const Fp &b : inputs) {
            ASSERT_EQ(fp_eq(fp_internal::mont_mul_runtime(a, b), fp_mul(a, b)), 1u);
            ASSERT_EQ(fp_eq(fp_internal::mont_mul(a, b), fp_mul(a, b)), 1u);
            ASSERT_EQ(fp_eq(fp_internal::mont_mul_halves(a, b), fp_mul(a, b)), 1u);
            ASSERT_EQ(fp_eq(fp_internal::add_portable(a, b), fp_add(a, b)), 1u);
            ASSERT_EQ(fp_eq(fp_internal::sub_portable(a, b), fp_sub(a, b)), 1u);
        }
        for (uint64_t k : {0u, 1u, 45u, 255u})
            ASSERT_EQ(fp_eq(fp_internal::mul_small_portable(a, k), fp_mul_small(a, k)), 1u);
    }
}

#ifdef KOR_KIT_X86_64
Mpz mpz_of_wide(const uint64_t (&t)[12]) {
    std::array<uint64_t, 12> limbs;
    std::copy(std::begin(t), std::end(t), limbs.begin());
    return test::mpz_of_limbs(limbs);
}

// The stored (Montgomery) integer of a field element, as the kernels see it.
Mpz mpz_of_stored(const Fp &a) {
    std::array<uint64_t, 6> limbs;
    std::copy(std::begin(a.limb), std::end(a.limb), limbs.begin());
    return test::mpz_of_limbs(limbs);
}

TEST(KitFp, WideKernelsMatchGmp) {
    // the full product and square of the stored integers, and the reduction t·2^-384 mod p of
    // products up to the largest input it accepts (sums of two elements multiplied, then the
    // bound p·2^384 − 1 itself)
    if (!fp_x86::kHaveMulx) GTEST_SKIP() << "the kernels need BMI2 and ADX";
    SeededRng rng(kSeed + 6);
    SCOPED_TRACE(rng.trace());
    Mpz p = test::prime_p();
    Mpz r_inv, two384;
    mpz_ui_pow_ui(two384.get(), 2, 384);
    ASSERT_NE(mpz_invert(r_inv.get(), two384.get(), p.get()), 0);
    auto reduced = [&](const Mpz &t) {
        Mpz e;
        mpz_mul(e.get(), t.get(), r_inv.get());
        return mpz_mod_p(e);
    };
    Mpz bound;
    mpz_mul(bound.get(), p.get(), two384.get());
    auto inputs = sample_inputs(rng, 30);
    for (const Fp &a : inputs) {
        Mpz ma = mpz_of_stored(a);
        uint64_t sq[12];
        kor_fp_x86_sqr_wide(sq, a.limb);
        Mpz expect_sq;
        mpz_mul(expect_sq.get(), ma.get(), ma.get());
        ASSERT_EQ(mpz_of_wide(sq), expect_sq) << ma.hex();
        for (const Fp &b : inputs) {
            uint64_t sum_a[6], sum_b[6], t[12];
            limbs_add<6>(sum_a, a.limb, b.limb);  // below 2p, as in the Fp2 product
            limbs_add<6>(sum_b, b.limb, b.limb);
            kor_fp_x86_mul_wide(t, sum_a, sum_b);
            std::array<uint64_t, 6> la, lb;
            std::copy(std::begin(sum_a), std::end(sum_a), la.begin());
            std::copy(std::begin(sum_b), std::end(sum_b), lb.begin());
            Mpz expect;
            mpz_mul(expect.get(), test::mpz_of_limbs(la).get(), test::mpz_of_limbs(lb).get());
            ASSERT_EQ(mpz_of_wide(t), expect);
            if (mpz_cmp(expect.get(), bound.get()) >= 0) continue;  // beyond redc's bound
            Fp out;
            kor_fp_x86_redc(out.limb, t);
            ASSERT_EQ(mpz_of_stored(out), reduced(expect));
        }
    }
    Mpz top;  // p·2^384 − 1, the largest input
    mpz_sub_ui(top.get(), bound.get(), 1);
    auto limbs = test::limbs_of_mpz<12>(top);
    uint64_t t[12];
    std::copy(limbs.begin(), limbs.end(), t);
    Fp out;
    kor_fp_x86_redc(out.limb, t);
    EXPECT_EQ(mpz_of_stored(out), reduced(top));
}

TEST(KitFp, WideKernelsAtTheirInputBounds) {
    // the wide product takes any six limbs and the square any value below 2^383, beyond the
    // field: the largest operands, p itself and limbs that carry through every column
    if (!fp_x86::kHaveMulx) GTEST_SKIP() << "the kernels need BMI2 and ADX";
    auto power_minus = [](unsigned bits, unsigned long k) {
        Mpz v;
        mpz_ui_pow_ui(v.get(), 2, bits);
        mpz_sub_ui(v.get(), v.get(), k);
        return v;
    };
    const Mpz p = test::prime_p();
    Mpz p_plus_1;
    mpz_add_ui(p_plus_1.get(), p.get(), 1);
    Mpz one_per_limb;  // 2^320 + 2^256 + … + 1
    for (int j = 0; j < 6; ++j) mpz_setbit(one_per_limb.get(), 64 * j);
    const std::vector<Mpz> squarable = {power_minus(383, 1), power_minus(383, 2), p, p_plus_1,
                                        power_minus(382, 0), one_per_limb};
    std::vector<Mpz> any = squarable;
    any.push_back(power_minus(384, 1));
    any.push_back(power_minus(383, 0));
    for (const Mpz &a : any) {
        const auto la = test::limbs_of_mpz<6>(a);
        for (const Mpz &b : any) {
            const auto lb = test::limbs_of_mpz<6>(b);
            uint64_t t[12];
            kor_fp_x86_mul_wide(t, la.data(), lb.data());
            Mpz expect;
            mpz_mul(expect.get(), a.get(), b.get());
            ASSERT_EQ(mpz_of_wide(t), expect) << a.hex() << " · " << b.hex();
        }
    }
    for (const Mpz &a : squarable) {
        const auto la = test::limbs_of_mpz<6>(a);
        uint64_t t[12];
        kor_fp_x86_sqr_wide(t, la.data());
        Mpz expect;
        mpz_mul(expect.get(), a.get(), a.get());
        ASSERT_EQ(mpz_of_wide(t), expect) << a.hex();
    }
}
#endif

TEST(KitFp, SelectAndEquality) {
    SeededRng rng(kSeed + 2);
    SCOPED_TRACE(rng.trace());
    Fp a = test::random_fp(rng), b = test::random_fp(rng);
    EXPECT_EQ(fp_eq(fp_select(a, b, 0), a), 1u);
    EXPECT_EQ(fp_eq(fp_select(a, b, 1), b), 1u);
    EXPECT_EQ(fp_eq(a, b), 0u);
    Fp c = a;
    fp_cmov(c, b, 0);
    EXPECT_EQ(fp_eq(c, a), 1u);
    fp_cmov(c, b, 1);
    EXPECT_EQ(fp_eq(c, b), 1u);
}

TEST(KitFp, BytesRoundTripAndCanonicalCheck) {
    SeededRng rng(kSeed + 3);
    SCOPED_TRACE(rng.trace());
    Mpz p = test::prime_p();
    for (int i = 0; i < 100; ++i) {
        uint8_t in[kFpBytes];
        rng.fill(in);
        if (i == 0) std::fill(std::begin(in), std::end(in), 0xFF);  // 2^384 − 1: two reductions
        Mpz m;
        mpz_import(m.get(), kFpBytes, 1, 1, 1, 0, in);
        Fp reduced = fp_from_bytes_reduce(in);
        EXPECT_EQ(mpz_of_fp(reduced), mpz_mod_p(m));
        Fp strict;
        bool canonical = mpz_cmp(m.get(), p.get()) < 0;
        EXPECT_EQ(fp_from_bytes(strict, in), canonical);
        uint8_t out[kFpBytes];
        fp_to_bytes(out, reduced);
        Fp back;
        ASSERT_TRUE(fp_from_bytes(back, out));
        EXPECT_EQ(fp_eq(back, reduced), 1u);
        if (canonical) {
            EXPECT_EQ(std::vector<uint8_t>(in, in + 48), std::vector<uint8_t>(out, out + 48));
        }
    }
    // p itself is not canonical, p − 1 is
    uint8_t pbytes[kFpBytes];
    size_t count = 0;
    mpz_export(pbytes, &count, 1, 1, 1, 0, p.get());
    ASSERT_EQ(count, kFpBytes);
    Fp r;
    EXPECT_FALSE(fp_from_bytes(r, pbytes));
    pbytes[kFpBytes - 1] -= 1;
    EXPECT_TRUE(fp_from_bytes(r, pbytes));
}

Mpz mpz_of_words(const uint64_t *w, size_t n) {
    Mpz m;
    mpz_import(m.get(), n, -1, sizeof(uint64_t), 0, 0, w);
    return m;
}

// Scalars with every limb pattern that stresses the reductions: zero, small, r − 1, r, multiples
// of r plus small values, and the largest 384-bit value, plus random ones.
std::vector<big384> sample_scalars(SeededRng &rng) {
    Mpz r(table::kR);
    std::vector<Mpz> values;
    for (long k : {0L, 1L, 2L}) {
        Mpz m;
        mpz_set_si(m.get(), k);
        values.push_back(m);
    }
    Mpz t;
    mpz_sub_ui(t.get(), r.get(), 1);
    values.push_back(t);
    values.push_back(r);
    mpz_mul_ui(t.get(), r.get(), 12345);
    mpz_add_ui(t.get(), t.get(), 7);
    values.push_back(t);
    mpz_ui_pow_ui(t.get(), 2, 384);
    mpz_sub_ui(t.get(), t.get(), 1);
    values.push_back(t);
    // at, just below and just above multiples of u and u² below r, where the quotient
    // estimates are tightest
    Mpz u(table::kU), u2;
    mpz_mul(u2.get(), u.get(), u.get());
    for (int n = 0; n < 8; ++n) {
        const Mpz &base = n % 2 ? u : u2;
        Mpz limit, q;
        mpz_fdiv_q(limit.get(), r.get(), base.get());
        for (int w = 0; w < 3; ++w) {
            mpz_mul_2exp(q.get(), q.get(), 64);
            mpz_add_ui(q.get(), q.get(), rng.next());
        }
        mpz_mod(q.get(), q.get(), limit.get());
        mpz_mul(t.get(), q.get(), base.get());
        values.push_back(t);
        Mpz below, above;
        if (mpz_sgn(t.get()) > 0) {
            mpz_sub_ui(below.get(), t.get(), 1);
            values.push_back(below);
        }
        mpz_add(above.get(), t.get(), base.get());
        mpz_sub_ui(above.get(), above.get(), 1);
        values.push_back(above);
    }
    std::vector<big384> out;
    for (const Mpz &m : values) {
        auto l = test::limbs_of_mpz<6>(m);
        out.push_back(big384{{l[0], l[1], l[2], l[3], l[4], l[5]}});
    }
    for (int n = 0; n < 50; ++n) {
        big384 k;
        for (auto &w : k.limb) w = rng.next();
        if (n % 3 == 1) k.limb[5] = k.limb[4] = 0;  // below 2^256
        out.push_back(k);
    }
    return out;
}

TEST(KitScalar, ReductionAndSplitsMatchGmp) {
    SeededRng rng(kSeed + 4);
    SCOPED_TRACE(rng.trace());
    Mpz r(table::kR), u(table::kU), u2, lambda;
    mpz_mul(u2.get(), u.get(), u.get());
    mpz_sub_ui(lambda.get(), u2.get(), 1);
    for (const big384 &k : sample_scalars(rng)) {
        Mpz mk = mpz_of_words(k.limb, 6), kr;
        SCOPED_TRACE(mk.hex());
        mpz_mod(kr.get(), mk.get(), r.get());
        big384 red = scalar_reduce(k);
        EXPECT_EQ(mpz_of_words(red.limb, 6), kr);

        // k ≡ k0 + k1·λ (mod r), both halves short
        uint64_t k0[3], k1[3];
        scalar_split_glv(k0, k1, k);
        Mpz m0 = mpz_of_words(k0, 3), m1 = mpz_of_words(k1, 3), sum;
        EXPECT_LE(mpz_sizeinbase(m0.get(), 2), 130u);
        EXPECT_LE(mpz_sizeinbase(m1.get(), 2), 129u);
        mpz_mul(sum.get(), m1.get(), lambda.get());
        mpz_add(sum.get(), sum.get(), m0.get());
        mpz_mod(sum.get(), sum.get(), r.get());
        EXPECT_EQ(sum, kr);

        // k mod r = Σ d_i·u^i with every digit below u
        uint64_t d[4][2];
        scalar_split_base_u(d, k);
        Mpz acc, power;
        mpz_set_ui(power.get(), 1);
        for (int i = 0; i < 4; ++i) {
            Mpz digit = mpz_of_words(d[i], 2), term;
            EXPECT_LT(mpz_cmp(digit.get(), u.get()), 0);
            mpz_mul(term.get(), digit.get(), power.get());
            mpz_add(acc.get(), acc.get(), term.get());
            mpz_mul(power.get(), power.get(), u.get());
        }
        EXPECT_EQ(acc, kr);
    }
}

// Scalars enter and leave as big-endian bytes through the 384-bit integers' conversions.
TEST(KitScalar, Bytes) {
    uint8_t big[48];
    for (int i = 0; i < 48; ++i) big[i] = static_cast<uint8_t>(i + 1);
    big384 k;
    ASSERT_EQ(big384_from_bytes(k, big, 48), big384_status::ok);
    EXPECT_EQ(k.limb[0], 0x292a2b2c2d2e2f30ULL);
    EXPECT_EQ(k.limb[5], 0x0102030405060708ULL);
    uint8_t back[48];
    ASSERT_EQ(big384_to_bytes(k, back, 48), big384_status::ok);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 48), std::vector<uint8_t>(big, big + 48));
    // short inputs are left-padded, long ones refused
    const uint8_t two[2] = {0x01, 0x02};
    ASSERT_EQ(big384_from_bytes(k, two, 2), big384_status::ok);
    EXPECT_EQ(k.limb[0], 0x0102u);
    EXPECT_EQ(k.limb[1] | k.limb[2] | k.limb[3] | k.limb[4] | k.limb[5], 0u);
    ASSERT_EQ(big384_from_bytes(k, nullptr, 0), big384_status::ok);
    EXPECT_EQ(k.limb[0], 0u);
    uint8_t too_long[49] = {};
    EXPECT_NE(big384_from_bytes(k, too_long, 49), big384_status::ok);
    EXPECT_NE(big384_from_bytes(k, nullptr, 3), big384_status::ok);
}

}  // namespace
}  // namespace kor::kit
