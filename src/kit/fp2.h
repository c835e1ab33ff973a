// Fp2 = Fp[i]/(i² + 1), the field of the G2 twist's coordinates. An element is c0 + c1·i.
//
// Constant time unless the name ends in _vartime (same rules as fp.h). The inline functions are
// constexpr so that derived constants can be computed at compile time.
#pragma once

#include "kit/fp.h"

namespace kor::kit {

struct Fp2 {
    Fp c0, c1;
};

#ifdef KOR_KIT_X86_64_KERNELS
extern "C" {
// a·b for a, b with coefficients below p: the Karatsuba product of fp2_mul in one kernel
// (fp_x86.S).
Fp2 kor_fp_x86_mul_fp2(const Fp2 *a, const Fp2 *b);
}
#endif

constexpr Fp2 fp2_zero() {
    return Fp2{fp_zero(), fp_zero()};
}
constexpr Fp2 fp2_one() {
    return Fp2{fp_one(), fp_zero()};
}
constexpr Fp2 fp2_from_fp(const Fp &a) {
    return Fp2{a, fp_zero()};
}

constexpr Fp2 fp2_add(const Fp2 &a, const Fp2 &b) {
    return Fp2{fp_add(a.c0, b.c0), fp_add(a.c1, b.c1)};
}
constexpr Fp2 fp2_sub(const Fp2 &a, const Fp2 &b) {
    return Fp2{fp_sub(a.c0, b.c0), fp_sub(a.c1, b.c1)};
}
constexpr Fp2 fp2_dbl(const Fp2 &a) {
    return Fp2{fp_dbl(a.c0), fp_dbl(a.c1)};
}
constexpr Fp2 fp2_half(const Fp2 &a) {
    return Fp2{fp_half(a.c0), fp_half(a.c1)};
}
constexpr Fp2 fp2_neg(const Fp2 &a) {
    return Fp2{fp_neg(a.c0), fp_neg(a.c1)};
}
// The conjugate c0 − c1·i, which is also the Frobenius map x ↦ x^p.
constexpr Fp2 fp2_conj(const Fp2 &a) {
    return Fp2{a.c0, fp_neg(a.c1)};
}

namespace fp2_internal {

// Karatsuba over reduced products: three base-field multiplications. Constant expressions and
// processors without the wide kernels take it; the tests compare it with fp2_mul.
constexpr Fp2 mul_reduced(const Fp2 &a, const Fp2 &b) {
    Fp t0 = fp_mul(a.c0, b.c0);
    Fp t1 = fp_mul(a.c1, b.c1);
    Fp s = fp_mul(fp_add(a.c0, a.c1), fp_add(b.c0, b.c1));
    return Fp2{fp_sub(t0, t1), fp_sub(fp_sub(s, t0), t1)};
}

}  // namespace fp2_internal

// a·b: Karatsuba. Where the wide kernels run, with one reduction per coefficient instead of one
// per product (kor_fp_x86_mul_fp2, one fixed instruction sequence). With a_k, b_k < p and
// p < 2^383:
// - the sums a0 + a1 and b0 + b1 are below 2p < 2^384, six limbs without reduction;
// - the imaginary part (a0 + a1)(b0 + b1) − a0·b0 − a1·b1 = a0·b1 + a1·b0 lies in [0, 2p²),
//   and 2p² < p·2^384;
// - the real part a0·b0 − a1·b1 lies in (−p², p²); when it is negative, p·2^384 (p added to
//   the upper six limbs, the carry out cancelling the borrow) brings it into (p·2^384 − p²,
//   p·2^384), which changes nothing modulo p.
// Both are below p·2^384, the bound under which the kernels' reduction returns the canonical
// value, so the result is the same as mul_reduced's.
constexpr Fp2 fp2_mul(const Fp2 &a, const Fp2 &b) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated() && fp_x86::kHaveMulx) return kor_fp_x86_mul_fp2(&a, &b);
#endif
    Fp t0 = fp_mul(a.c0, b.c0);
    Fp t1 = fp_mul(a.c1, b.c1);
    Fp s = fp_mul(fp_add(a.c0, a.c1), fp_add(b.c0, b.c1));
    return Fp2{fp_sub(t0, t1), fp_sub(fp_sub(s, t0), t1)};
}

// (c0 + c1·i)² = (c0 + c1)(c0 − c1) + 2·c0·c1·i.
constexpr Fp2 fp2_sqr(const Fp2 &a) {
    Fp re = fp_mul(fp_add(a.c0, a.c1), fp_sub(a.c0, a.c1));
    Fp im = fp_mul(a.c0, a.c1);
    return Fp2{re, fp_dbl(im)};
}

constexpr Fp2 fp2_mul_fp(const Fp2 &a, const Fp &b) {
    return Fp2{fp_mul(a.c0, b), fp_mul(a.c1, b)};
}

// Multiplication by ξ = 1 + i, the non-residue that defines Fp4 and the twist.
constexpr Fp2 fp2_mul_xi(const Fp2 &a) {
    return Fp2{fp_sub(a.c0, a.c1), fp_add(a.c0, a.c1)};
}

// The norm c0² + c1² in Fp.
constexpr Fp fp2_norm(const Fp2 &a) {
    return fp_add(fp_sqr(a.c0), fp_sqr(a.c1));
}

constexpr uint64_t fp2_is_zero(const Fp2 &a) {
    return fp_is_zero(a.c0) & fp_is_zero(a.c1);
}
constexpr uint64_t fp2_eq(const Fp2 &a, const Fp2 &b) {
    return fp_eq(a.c0, b.c0) & fp_eq(a.c1, b.c1);
}
constexpr Fp2 fp2_select(const Fp2 &a, const Fp2 &b, uint64_t bit) {
    return Fp2{fp_select(a.c0, b.c0, bit), fp_select(a.c1, b.c1, bit)};
}
constexpr void fp2_cmov(Fp2 &dst, const Fp2 &src, uint64_t bit) {
    fp_cmov(dst.c0, src.c0, bit);
    fp_cmov(dst.c1, src.c1, bit);
}

// Inverse through the norm: (a0 − a1·i) / (a0² + a1²); the inverse of 0 is 0.
constexpr Fp2 fp2_inv(const Fp2 &a) {
    Fp n = fp_inv(fp2_norm(a));
    return Fp2{fp_mul(a.c0, n), fp_neg(fp_mul(a.c1, n))};
}

// 1 when a is a non-zero square in Fp2 (its norm is a non-zero square in Fp), else 0.
uint64_t fp2_is_square(const Fp2 &a);

// The square root of s = a + b·i that the G2 hash map takes: n = √(a² + b²);
// t = (a + n)/2, or (a − n)/2 when that is not a square; r = √t + (b / (2√t))·i, every root in Fp
// being the power (p + 1)/4. Returns 1 when r² == s, else 0 (r is then meaningless).
uint64_t fp2_sqrt(Fp2 &r, const Fp2 &s);

// The same root for public s, with the faster variable-time square test and inverse.
uint64_t fp2_sqrt_vartime(Fp2 &r, const Fp2 &s);

}  // namespace kor::kit
