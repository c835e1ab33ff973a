// Point formulas shared by G1 (over Fp) and G2 (over Fp2) for curves y² = x³ + b (a = 0).
// Internal to the kit: g1.cpp, g2.cpp and pairing.cpp instantiate them with their field's FieldOps;
// fp12.cpp borrows the table scan.
//
// Two coordinate systems:
// - Jacobian (X, Y, Z) for x = X/Z², y = Y/Z³, the stored form of points; Z = 0 is infinity.
// - Homogeneous projective (X : Y : Z) for x = X/Z, y = Y/Z, used inside scalar multiplication
//   with complete formulas (valid for every pair of inputs, the identity (0 : 1 : 0) included,
//   because neither curve has a point of order two), so no input needs a special case.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/fp2.h"

namespace kor::kit::point_ops {

template <typename F>
struct FieldOps;

template <>
struct FieldOps<Fp> {
    static Fp zero() { return fp_zero(); }
    static Fp one() { return fp_one(); }
    static Fp add(const Fp &a, const Fp &b) { return fp_add(a, b); }
    static Fp sub(const Fp &a, const Fp &b) { return fp_sub(a, b); }
    static Fp dbl(const Fp &a) { return fp_dbl(a); }
    static Fp neg(const Fp &a) { return fp_neg(a); }
    static Fp mul(const Fp &a, const Fp &b) { return fp_mul(a, b); }
    static Fp sqr(const Fp &a) { return fp_sqr(a); }
    // a·b + c·d and a·b − c·d
    static Fp mul_add(const Fp &a, const Fp &b, const Fp &c, const Fp &d) {
        return fp_mul_add(a, b, c, d);
    }
    static Fp mul_sub(const Fp &a, const Fp &b, const Fp &c, const Fp &d) {
        return fp_mul_sub(a, b, c, d);
    }
    static Fp inv(const Fp &a) { return fp_inv(a); }
    static uint64_t is_zero(const Fp &a) { return fp_is_zero(a); }
    static uint64_t eq(const Fp &a, const Fp &b) { return fp_eq(a, b); }
    static Fp select(const Fp &a, const Fp &b, uint64_t bit) { return fp_select(a, b, bit); }
    // 3b = 45 for b = 15.
    static Fp mul_b3(const Fp &a) { return fp_mul_small(a, 45); }
};

template <>
struct FieldOps<Fp2> {
    static Fp2 zero() { return fp2_zero(); }
    static Fp2 one() { return fp2_one(); }
    static Fp2 add(const Fp2 &a, const Fp2 &b) { return fp2_add(a, b); }
    static Fp2 sub(const Fp2 &a, const Fp2 &b) { return fp2_sub(a, b); }
    static Fp2 dbl(const Fp2 &a) { return fp2_dbl(a); }
    static Fp2 neg(const Fp2 &a) { return fp2_neg(a); }
    static Fp2 mul(const Fp2 &a, const Fp2 &b) { return fp2_mul(a, b); }
    static Fp2 sqr(const Fp2 &a) { return fp2_sqr(a); }
    static Fp2 mul_add(const Fp2 &a, const Fp2 &b, const Fp2 &c, const Fp2 &d) {
        return fp2_add(fp2_mul(a, b), fp2_mul(c, d));
    }
    static Fp2 mul_sub(const Fp2 &a, const Fp2 &b, const Fp2 &c, const Fp2 &d) {
        return fp2_sub(fp2_mul(a, b), fp2_mul(c, d));
    }
    static Fp2 inv(const Fp2 &a) { return fp2_inv(a); }
    static uint64_t is_zero(const Fp2 &a) { return fp2_is_zero(a); }
    static uint64_t eq(const Fp2 &a, const Fp2 &b) { return fp2_eq(a, b); }
    static Fp2 select(const Fp2 &a, const Fp2 &b, uint64_t bit) { return fp2_select(a, b, bit); }
    // 3b for b = 15(1 + i): 45·(1 + i)·a.
    static Fp2 mul_b3(const Fp2 &a) {
        Fp2 x = fp2_mul_xi(a);
        return Fp2{FieldOps<Fp>::mul_b3(x.c0), FieldOps<Fp>::mul_b3(x.c1)};
    }
};

template <typename F>
struct Jacobian {
    F x, y, z;
};

template <typename F>
struct Projective {
    F x, y, z;
};

// ---- Jacobian -----------------------------------------------------------------------------------

// 2P (dbl-2009-l, 2M + 5S). Infinity doubles to infinity; no input needs a special case because
// there is no point with y = 0.
template <typename F>
Jacobian<F> jac_dbl(const Jacobian<F> &p) {
    using O = FieldOps<F>;
    F a = O::sqr(p.x);
    F b = O::sqr(p.y);
    F c = O::sqr(b);
    F d = O::dbl(O::sub(O::sub(O::sqr(O::add(p.x, b)), a), c));
    F e = O::add(O::dbl(a), a);
    F f = O::sqr(e);
    Jacobian<F> r;
    r.x = O::sub(f, O::dbl(d));
    F c8 = O::dbl(O::dbl(O::dbl(c)));
    r.y = O::sub(O::mul(e, O::sub(d, r.x)), c8);
    r.z = O::dbl(O::mul(p.y, p.z));
    return r;
}

// P + Q for any P, Q (add-2007-bl, with the doubling and infinity cases chosen by masks), in
// constant time.
template <typename F>
Jacobian<F> jac_add(const Jacobian<F> &p, const Jacobian<F> &q) {
    using O = FieldOps<F>;
    F z1z1 = O::sqr(p.z);
    F z2z2 = O::sqr(q.z);
    F u1 = O::mul(p.x, z2z2);
    F u2 = O::mul(q.x, z1z1);
    F s1 = O::mul(O::mul(p.y, q.z), z2z2);
    F s2 = O::mul(O::mul(q.y, p.z), z1z1);
    F h = O::sub(u2, u1);
    F rr = O::dbl(O::sub(s2, s1));
    F i = O::sqr(O::dbl(h));
    F j = O::mul(h, i);
    F v = O::mul(u1, i);
    Jacobian<F> r;
    r.x = O::sub(O::sub(O::sqr(rr), j), O::dbl(v));
    r.y = O::sub(O::mul(rr, O::sub(v, r.x)), O::dbl(O::mul(s1, j)));
    r.z = O::mul(O::sub(O::sub(O::sqr(O::add(p.z, q.z)), z1z1), z2z2), h);
    // h = 0 and rr = 0: the same point (the formula gives Z = 0); double it instead. h = 0 alone
    // means Q = −P, for which Z = 0 is right.
    uint64_t same = O::is_zero(h) & O::is_zero(rr);
    Jacobian<F> d = jac_dbl(p);
    uint64_t p_inf = O::is_zero(p.z), q_inf = O::is_zero(q.z);
    auto pick = [](Jacobian<F> &dst, const Jacobian<F> &src, uint64_t bit) {
        dst.x = O::select(dst.x, src.x, bit);
        dst.y = O::select(dst.y, src.y, bit);
        dst.z = O::select(dst.z, src.z, bit);
    };
    pick(r, d, same);
    pick(r, q, p_inf);
    pick(r, p, q_inf);
    return r;
}

// P + Q for public points (add-2007-bl, with the special cases handled by branches). Variable
// time.
template <typename F>
Jacobian<F> jac_add_vartime(const Jacobian<F> &p, const Jacobian<F> &q) {
    using O = FieldOps<F>;
    if (O::is_zero(p.z)) return q;
    if (O::is_zero(q.z)) return p;
    F z1z1 = O::sqr(p.z);
    F z2z2 = O::sqr(q.z);
    F u1 = O::mul(p.x, z2z2);
    F u2 = O::mul(q.x, z1z1);
    F s1 = O::mul(O::mul(p.y, q.z), z2z2);
    F s2 = O::mul(O::mul(q.y, p.z), z1z1);
    F h = O::sub(u2, u1);
    F rr = O::dbl(O::sub(s2, s1));
    if (O::is_zero(h)) {
        if (O::is_zero(rr)) return jac_dbl(p);
        return Jacobian<F>{O::one(), O::one(), O::zero()};
    }
    F i = O::sqr(O::dbl(h));
    F j = O::mul(h, i);
    F v = O::mul(u1, i);
    Jacobian<F> r;
    r.x = O::sub(O::sub(O::sqr(rr), j), O::dbl(v));
    r.y = O::sub(O::mul(rr, O::sub(v, r.x)), O::dbl(O::mul(s1, j)));
    r.z = O::mul(O::sub(O::sub(O::sqr(O::add(p.z, q.z)), z1z1), z2z2), h);
    return r;
}

// P + Q for public points with Q affine (Z = 1) or infinity (madd-2007-bl when no special case
// applies). Variable time.
template <typename F>
Jacobian<F> jac_add_affine_vartime(const Jacobian<F> &p, const Jacobian<F> &q) {
    using O = FieldOps<F>;
    if (O::is_zero(q.z)) return p;
    if (O::is_zero(p.z)) return q;
    F z1z1 = O::sqr(p.z);
    F u2 = O::mul(q.x, z1z1);
    F s2 = O::mul(O::mul(q.y, p.z), z1z1);
    F h = O::sub(u2, p.x);
    F rr = O::dbl(O::sub(s2, p.y));
    if (O::is_zero(h)) {
        if (O::is_zero(rr)) return jac_dbl(p);
        return Jacobian<F>{O::one(), O::one(), O::zero()};
    }
    F hh = O::sqr(h);
    F i = O::dbl(O::dbl(hh));
    F j = O::mul(h, i);
    F v = O::mul(p.x, i);
    Jacobian<F> r;
    r.x = O::sub(O::sub(O::sqr(rr), j), O::dbl(v));
    r.y = O::sub(O::mul(rr, O::sub(v, r.x)), O::dbl(O::mul(p.y, j)));
    r.z = O::sub(O::sub(O::sqr(O::add(p.z, h)), z1z1), hh);
    return r;
}

// Affine coordinates (x, y) of P ≠ infinity; infinity gives (0, 0) here, callers check it.
template <typename F>
void jac_to_affine(F &x, F &y, const Jacobian<F> &p) {
    using O = FieldOps<F>;
    F zi = O::inv(p.z);
    F zi2 = O::sqr(zi);
    x = O::mul(p.x, zi2);
    y = O::mul(p.y, O::mul(zi2, zi));
}

// 1 when both represent the same point (infinity included), in constant time.
template <typename F>
uint64_t jac_eq(const Jacobian<F> &p, const Jacobian<F> &q) {
    using O = FieldOps<F>;
    F z1z1 = O::sqr(p.z), z2z2 = O::sqr(q.z);
    uint64_t same_x = O::eq(O::mul(p.x, z2z2), O::mul(q.x, z1z1));
    uint64_t same_y = O::eq(O::mul(O::mul(p.y, q.z), z2z2), O::mul(O::mul(q.y, p.z), z1z1));
    uint64_t p_inf = O::is_zero(p.z), q_inf = O::is_zero(q.z);
    return (p_inf & q_inf) | ((p_inf ^ 1) & (q_inf ^ 1) & same_x & same_y);
}

// 1 when the point satisfies Y² = X³ + b·Z⁶ (infinity included).
template <typename F>
uint64_t jac_on_curve(const Jacobian<F> &p, const F &b) {
    using O = FieldOps<F>;
    F z2 = O::sqr(p.z);
    F z6 = O::mul(O::sqr(z2), z2);
    F rhs = O::add(O::mul(O::sqr(p.x), p.x), O::mul(b, z6));
    return O::eq(O::sqr(p.y), rhs) | O::is_zero(p.z);
}

// [k]P for a public multiplier of `bits` bits (little-endian limbs), double-and-add from the top.
// Variable time.
template <typename F>
Jacobian<F> jac_mul_vartime(const Jacobian<F> &p, const uint64_t *k, int bits) {
    using O = FieldOps<F>;
    bool affine = O::eq(p.z, O::one()) != 0;
    Jacobian<F> r{O::one(), O::one(), O::zero()};
    for (int i = bits - 1; i >= 0; --i) {
        r = jac_dbl(r);
        if ((k[i / 64] >> (i % 64)) & 1) {
            r = affine ? jac_add_affine_vartime(r, p) : jac_add_vartime(r, p);
        }
    }
    return r;
}

// ---- homogeneous projective, complete formulas ------------------------------------------------

template <typename F>
Projective<F> proj_identity() {
    return Projective<F>{FieldOps<F>::zero(), FieldOps<F>::one(), FieldOps<F>::zero()};
}

template <typename F>
Projective<F> proj_from_jacobian(const Jacobian<F> &p) {
    // (X/Z², Y/Z³) = (X·Z / Z³, Y / Z³); infinity (Z = 0) becomes (0 : Y : 0).
    using O = FieldOps<F>;
    F z3 = O::mul(O::sqr(p.z), p.z);
    Projective<F> r{O::mul(p.x, p.z), p.y, z3};
    uint64_t inf = O::is_zero(p.z);
    r.y = O::select(r.y, O::one(), inf);
    return r;
}

template <typename F>
Jacobian<F> jacobian_from_proj(const Projective<F> &p) {
    // (X/Z, Y/Z) = (X·Z / Z², Y·Z² / Z³); the identity (0 : Y : 0) becomes Z = 0.
    using O = FieldOps<F>;
    Jacobian<F> r{O::mul(p.x, p.z), O::mul(p.y, O::sqr(p.z)), p.z};
    uint64_t inf = O::is_zero(p.z);
    r.x = O::select(r.x, O::one(), inf);
    r.y = O::select(r.y, O::one(), inf);
    return r;
}

// Complete addition for a = 0 (12M + 2 multiplications by 3b).
template <typename F>
Projective<F> proj_add(const Projective<F> &p, const Projective<F> &q) {
    using O = FieldOps<F>;
    F t0 = O::mul(p.x, q.x);
    F t1 = O::mul(p.y, q.y);
    F t2 = O::mul(p.z, q.z);
    F t3 = O::mul(O::add(p.x, p.y), O::add(q.x, q.y));
    t3 = O::sub(t3, O::add(t0, t1));  // X1Y2 + X2Y1
    F t4 = O::mul(O::add(p.y, p.z), O::add(q.y, q.z));
    t4 = O::sub(t4, O::add(t1, t2));  // Y1Z2 + Y2Z1
    F y3 = O::mul(O::add(p.x, p.z), O::add(q.x, q.z));
    y3 = O::sub(y3, O::add(t0, t2));  // X1Z2 + X2Z1
    t0 = O::add(O::dbl(t0), t0);      // 3X1X2
    t2 = O::mul_b3(t2);
    F z3 = O::add(t1, t2);
    t1 = O::sub(t1, t2);
    y3 = O::mul_b3(y3);
    Projective<F> r;
    r.x = O::mul_sub(t3, t1, t4, y3);
    r.y = O::mul_add(t1, z3, y3, t0);
    r.z = O::mul_add(z3, t4, t0, t3);
    return r;
}

// Complete doubling for a = 0 (6M + 2S + 1 multiplication by 3b).
template <typename F>
Projective<F> proj_dbl(const Projective<F> &p) {
    using O = FieldOps<F>;
    F t0 = O::sqr(p.y);
    F z3 = O::dbl(O::dbl(O::dbl(t0)));
    F t1 = O::mul(p.y, p.z);
    F t2 = O::mul_b3(O::sqr(p.z));
    F y3 = O::add(t0, t2);
    F t0_minus_3t2 = O::sub(t0, O::add(O::dbl(t2), t2));
    y3 = O::mul_add(t2, z3, t0_minus_3t2, y3);
    z3 = O::mul(t1, z3);
    F x3 = O::dbl(O::mul(t0_minus_3t2, O::mul(p.x, p.y)));
    return Projective<F>{x3, y3, z3};
}

// ---- constant-time windowed multi-scalar multiplication ---------------------------------------

// Signed radix-16 digits in [−8, 8) of an unsigned integer of `limbs` limbs: k = Σ d_j·16^j.
// Writes `count` digits (enough for the value plus one carry digit).
template <size_t L>
void signed_radix16(int8_t *digits, int count, const uint64_t (&k)[L]) {
    uint64_t carry = 0;
    for (int j = 0; j < count; ++j) {
        uint64_t nibble = 0;
        if (j / 16 < static_cast<int>(L)) nibble = (k[j / 16] >> (4 * (j % 16))) & 15;
        uint64_t v = nibble + carry;  // 0..16
        carry = (v + 8) >> 4;         // 1 when v ≥ 8
        digits[j] = static_cast<int8_t>(static_cast<int64_t>(v) - static_cast<int64_t>(carry << 4));
    }
}

// table[index] for a secret index below N, read by scanning every entry and masking it, so the
// memory access pattern is fixed. The entries are read in place sixteen bytes at a time (a copy
// of a whole entry becomes a string move with a large start-up cost).
template <typename T, size_t N>
T scan_lookup(const T (&table)[N], uint64_t index) {
    using Pair = uint64_t __attribute__((vector_size(16)));
    static_assert(sizeof(T) % sizeof(Pair) == 0);
    constexpr size_t kPairs = sizeof(T) / sizeof(Pair);
    Pair acc[kPairs] = {};
    const unsigned char *base = reinterpret_cast<const unsigned char *>(table);
    for (uint64_t j = 0; j < N; ++j) {
        uint64_t diff = j ^ index;
        uint64_t hit = limb_mask(limb_is_nonzero(diff) ^ 1);
        const Pair mask = {hit, hit};
        const unsigned char *entry = base + j * sizeof(T);
        for (size_t w = 0; w < kPairs; ++w) {
            Pair word;
            std::memcpy(&word, entry + w * sizeof word, sizeof word);
            acc[w] |= word & mask;
        }
    }
    T r;
    std::memcpy(&r, acc, sizeof r);
    return r;
}

// Sign and magnitude of a signed radix-16 digit, without branches.
inline void digit_parts(uint64_t &negative, uint64_t &magnitude, int8_t digit) {
    uint64_t d = static_cast<uint64_t>(static_cast<int64_t>(digit));
    negative = d >> 63;
    magnitude = (d ^ (0 - negative)) + negative;
}

// Table entry |d|·P (0 ≤ |d| ≤ 8), negated when d < 0.
template <typename F>
Projective<F> table_lookup(const Projective<F> (&table)[9], int8_t digit) {
    uint64_t negative, magnitude;
    digit_parts(negative, magnitude, digit);
    Projective<F> r = scan_lookup(table, magnitude);
    r.y = FieldOps<F>::select(r.y, FieldOps<F>::neg(r.y), negative);
    return r;
}

// The table j·P for j = 0..8 (projective).
template <typename F>
void build_table(Projective<F> (&table)[9], const Jacobian<F> &p) {
    table[0] = proj_identity<F>();
    table[1] = proj_from_jacobian(p);
    table[2] = proj_dbl(table[1]);
    for (int j = 3; j < 9; ++j) table[j] = proj_add(table[j - 1], table[1]);
}

// Σ_i [k_i]·T_i where tables[i][j] = j·T_i and digits[i·count + j] is the j-th signed radix-16
// digit of k_i: four doublings per digit position, one table read per scalar. Constant time.
template <typename F, int Dims>
Jacobian<F> multi_mul(const Projective<F> (&tables)[Dims][9], const int8_t *digits, int count) {
    // the top position needs no doublings
    Projective<F> acc = table_lookup(tables[0], digits[count - 1]);
    for (int i = 1; i < Dims; ++i) {
        acc = proj_add(acc, table_lookup(tables[i], digits[i * count + count - 1]));
    }
    for (int j = count - 2; j >= 0; --j) {
        if constexpr (std::is_same_v<F, Fp2>) {
            // Over Fp2 a squaring costs two thirds of a multiplication, so four Jacobian
            // doublings (2M + 5S each) repay the two conversions around them.
            Jacobian<F> t = jacobian_from_proj(acc);
            for (int s = 0; s < 4; ++s) t = jac_dbl(t);
            acc = proj_from_jacobian(t);
        } else {
            for (int s = 0; s < 4; ++s) acc = proj_dbl(acc);
        }
        for (int i = 0; i < Dims; ++i) {
            acc = proj_add(acc, table_lookup(tables[i], digits[i * count + j]));
        }
    }
    return jacobian_from_proj(acc);
}

}  // namespace kor::kit::point_ops
