// Fp4 = Fp2[v]/(v² − ξ) with ξ = 1 + i. An element is c0 + c1·v. All functions run in constant
// time.
#pragma once

#include "kit/fp2.h"

namespace kor::kit {

struct Fp4 {
    Fp2 c0, c1;
};

constexpr Fp4 fp4_zero() {
    return Fp4{fp2_zero(), fp2_zero()};
}
constexpr Fp4 fp4_one() {
    return Fp4{fp2_one(), fp2_zero()};
}

constexpr Fp4 fp4_add(const Fp4 &a, const Fp4 &b) {
    return Fp4{fp2_add(a.c0, b.c0), fp2_add(a.c1, b.c1)};
}
constexpr Fp4 fp4_sub(const Fp4 &a, const Fp4 &b) {
    return Fp4{fp2_sub(a.c0, b.c0), fp2_sub(a.c1, b.c1)};
}
constexpr Fp4 fp4_dbl(const Fp4 &a) {
    return Fp4{fp2_dbl(a.c0), fp2_dbl(a.c1)};
}
constexpr Fp4 fp4_neg(const Fp4 &a) {
    return Fp4{fp2_neg(a.c0), fp2_neg(a.c1)};
}
// c0 − c1·v: the conjugate over Fp2 (v ↦ −v).
constexpr Fp4 fp4_conj(const Fp4 &a) {
    return Fp4{a.c0, fp2_neg(a.c1)};
}

// Karatsuba: three Fp2 multiplications.
constexpr Fp4 fp4_mul(const Fp4 &a, const Fp4 &b) {
    Fp2 t0 = fp2_mul(a.c0, b.c0);
    Fp2 t1 = fp2_mul(a.c1, b.c1);
    Fp2 s = fp2_mul(fp2_add(a.c0, a.c1), fp2_add(b.c0, b.c1));
    return Fp4{fp2_add(t0, fp2_mul_xi(t1)), fp2_sub(fp2_sub(s, t0), t1)};
}

// (c0 + c1·v)² = c0² + ξ·c1² + 2·c0·c1·v with three Fp2 squarings.
constexpr Fp4 fp4_sqr(const Fp4 &a) {
    Fp2 t0 = fp2_sqr(a.c0);
    Fp2 t1 = fp2_sqr(a.c1);
    Fp2 s = fp2_sqr(fp2_add(a.c0, a.c1));
    return Fp4{fp2_add(t0, fp2_mul_xi(t1)), fp2_sub(fp2_sub(s, t0), t1)};
}

// Product with an element c of Fp2 (embedded as c + 0·v).
constexpr Fp4 fp4_mul_fp2(const Fp4 &a, const Fp2 &c) {
    return Fp4{fp2_mul(a.c0, c), fp2_mul(a.c1, c)};
}

// Multiplication by v: (c0 + c1·v)·v = ξ·c1 + c0·v.
constexpr Fp4 fp4_mul_v(const Fp4 &a) {
    return Fp4{fp2_mul_xi(a.c1), a.c0};
}

constexpr uint64_t fp4_is_zero(const Fp4 &a) {
    return fp2_is_zero(a.c0) & fp2_is_zero(a.c1);
}
constexpr uint64_t fp4_eq(const Fp4 &a, const Fp4 &b) {
    return fp2_eq(a.c0, b.c0) & fp2_eq(a.c1, b.c1);
}
constexpr Fp4 fp4_select(const Fp4 &a, const Fp4 &b, uint64_t bit) {
    return Fp4{fp2_select(a.c0, b.c0, bit), fp2_select(a.c1, b.c1, bit)};
}

// Inverse through the norm c0² − ξ·c1² in Fp2; the inverse of 0 is 0.
inline Fp4 fp4_inv(const Fp4 &a) {
    Fp2 n = fp2_sub(fp2_sqr(a.c0), fp2_mul_xi(fp2_sqr(a.c1)));
    Fp2 ni = fp2_inv(n);
    return Fp4{fp2_mul(a.c0, ni), fp2_neg(fp2_mul(a.c1, ni))};
}

}  // namespace kor::kit
