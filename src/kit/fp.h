// The base field Fp of BLS383: p is a 383-bit prime, elements are six 64-bit limbs in Montgomery
// form (a·2^384 mod p), always fully reduced into [0, p).
//
// Constant time: every function here runs in time independent of the values of its field
// arguments, except in the arguments that functions ending in _vartime name as public.
//
// The hot primitives are inline and constexpr so that the kit's derived constants (Frobenius
// coefficients, endomorphism constants) are computed at compile time from the curve table. At run
// time on x86-64, addition and subtraction run as the fixed instruction sequences of fp_x86.h, and
// the multiplications on processors with BMI2 and ADX as the kernels of fp_x86.S; elsewhere the
// portable code below runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kit/curve_table.h"
#include "kit/limb.h"

namespace kor::kit {

inline constexpr size_t kFpBytes = 48;

struct Fp {
    uint64_t limb[6];
};

namespace fp_internal {

inline constexpr int N = 6;
inline constexpr std::array<uint64_t, N> P = table::hex_limbs<N>(table::kP);

// −p⁻¹ mod 2^64 by Newton iteration (each step doubles the correct low bits).
constexpr uint64_t neg_inverse_of_p0() {
    uint64_t x = P[0];
    for (int i = 0; i < 6; ++i) x *= 2 - P[0] * x;
    return 0 - x;
}
inline constexpr uint64_t kInv = neg_inverse_of_p0();

// r := r − p when r ≥ p, for r < 2^384 (r holds a value below 2p).
constexpr void reduce_once(uint64_t r[N]) {
    uint64_t d[N];
    uint64_t borrow = 0;
    for (int j = 0; j < N; ++j) d[j] = limb_subb(r[j], P[j], borrow);
    limbs_select<N>(r, limb_mask(borrow), r, d);
}

// 2^k mod p for k ≥ 0, by modular doubling (compile time only).
constexpr std::array<uint64_t, N> pow2_mod_p(int k) {
    uint64_t r[N] = {1, 0, 0, 0, 0, 0};
    for (int i = 0; i < k; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < N; ++j) {
            uint64_t top = r[j] >> 63;
            r[j] = (r[j] << 1) | carry;
            carry = top;
        }
        reduce_once(r);
    }
    return {r[0], r[1], r[2], r[3], r[4], r[5]};
}
inline constexpr std::array<uint64_t, N> kOne = pow2_mod_p(384);  // R mod p
inline constexpr std::array<uint64_t, N> kR2 = pow2_mod_p(768);   // R² mod p

// Montgomery multiplication a·b·2^-384 mod p for a, b < p (CIOS). The top limb of p is below
// 2^62, so the running sum never needs a seventh limb.
constexpr Fp mont_mul(const Fp &a, const Fp &b) {
    uint64_t t[N] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < N; ++i) {
        uint64_t ca = 0;
        t[0] = limb_mac(t[0], a.limb[0], b.limb[i], ca);
        uint64_t m = t[0] * kInv;
        uint64_t cm = 0;
        limb_mac(t[0], m, P[0], cm);
        for (int j = 1; j < N; ++j) {
            t[j] = limb_mac(t[j], a.limb[j], b.limb[i], ca);
            t[j - 1] = limb_mac(t[j], m, P[j], cm);
        }
        t[N - 1] = ca + cm;
    }
    reduce_once(t);
    Fp r{};
    for (int j = 0; j < N; ++j) r.limb[j] = t[j];
    return r;
}

}  // namespace fp_internal

}  // namespace kor::kit

#include "kit/fp_x86.h"

namespace kor::kit {

// ---- constants -------------------------------------------------------------------------------

constexpr Fp fp_zero() {
    return Fp{{0, 0, 0, 0, 0, 0}};
}

constexpr Fp fp_one() {
    const auto &o = fp_internal::kOne;
    return Fp{{o[0], o[1], o[2], o[3], o[4], o[5]}};
}

// The field element with the given canonical limbs (value < p), converted to Montgomery form.
constexpr Fp fp_from_limbs(const std::array<uint64_t, 6> &v) {
    const auto &r2 = fp_internal::kR2;
    return fp_internal::mont_mul(Fp{{v[0], v[1], v[2], v[3], v[4], v[5]}},
                                 Fp{{r2[0], r2[1], r2[2], r2[3], r2[4], r2[5]}});
}

constexpr Fp fp_from_u64(uint64_t v) {
    return fp_from_limbs({v, 0, 0, 0, 0, 0});
}

// The canonical integer limbs (value in [0, p)) of a field element.
constexpr std::array<uint64_t, 6> fp_to_limbs(const Fp &a) {
    Fp r = fp_internal::mont_mul(a, Fp{{1, 0, 0, 0, 0, 0}});
    return {r.limb[0], r.limb[1], r.limb[2], r.limb[3], r.limb[4], r.limb[5]};
}

// ---- arithmetic ------------------------------------------------------------------------------

namespace fp_internal {

// The portable sum and difference; fp_add and fp_sub use them at compile time and on processors
// without the x86-64 kernels, and the tests compare them with those kernels.
constexpr Fp add_portable(const Fp &a, const Fp &b) {
    Fp r{};
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) r.limb[j] = limb_addc(a.limb[j], b.limb[j], carry);
    reduce_once(r.limb);  // a + b < 2p < 2^384: no carry out
    return r;
}

constexpr Fp sub_portable(const Fp &a, const Fp &b) {
    Fp r{};
    uint64_t borrow = 0;
    for (int j = 0; j < N; ++j) r.limb[j] = limb_subb(a.limb[j], b.limb[j], borrow);
    uint64_t fix = limb_mask(borrow);
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) r.limb[j] = limb_addc(r.limb[j], P[j] & fix, carry);
    return r;
}

}  // namespace fp_internal

constexpr Fp fp_add(const Fp &a, const Fp &b) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated()) {
        Fp r;
        fp_x86::add_mod(r.limb, a.limb, b.limb);
        return r;
    }
#endif
    return fp_internal::add_portable(a, b);
}

constexpr Fp fp_sub(const Fp &a, const Fp &b) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated()) {
        Fp r;
        fp_x86::sub_mod(r.limb, a.limb, b.limb);
        return r;
    }
#endif
    return fp_internal::sub_portable(a, b);
}

constexpr Fp fp_dbl(const Fp &a) {
    return fp_add(a, a);
}

// a/2: (a + p)/2 when a is odd, a/2 when even (a + p < 2^384, so no bit is lost).
constexpr Fp fp_half(const Fp &a) {
    using namespace fp_internal;
    uint64_t odd = limb_mask(a.limb[0] & 1);
    uint64_t t[N];
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) t[j] = limb_addc(a.limb[j], P[j] & odd, carry);
    Fp r{};
    for (int j = 0; j < N - 1; ++j) r.limb[j] = (t[j] >> 1) | (t[j + 1] << 63);
    r.limb[N - 1] = t[N - 1] >> 1;
    return r;
}

namespace fp_internal {

// p >> 330 plus one (53 bits), and 2^64 divided by it: the quotient estimate of fp_mul_small.
inline constexpr uint64_t kPTopPlus1 = (P[5] >> 10) + 1;
inline constexpr uint64_t kPTopReciprocal =
    static_cast<uint64_t>((static_cast<limb_wide>(1) << 64) / kPTopPlus1);

// r := r − p when r ≥ p, for a seven-limb r.
constexpr void reduce_once_7(uint64_t r[N + 1]) {
    uint64_t d[N + 1];
    uint64_t borrow = 0;
    for (int j = 0; j < N; ++j) d[j] = limb_subb(r[j], P[j], borrow);
    d[N] = limb_subb(r[N], 0, borrow);
    limbs_select<N + 1>(r, limb_mask(borrow), r, d);
}

}  // namespace fp_internal

// k·a (fp_mul_small) for a small public constant k < 256 (the curves' 3b = 45, for one): the
// product t, then t − q·p for the estimate q = ((t >> 330)·⌊2^64 / ((p >> 330) + 1)⌋) >> 64, which
// is at most t/p and less than two below it, then two conditional subtractions (one more than
// needed). Much cheaper than repeated doubling and adding, and the same instructions whatever a is.
namespace fp_internal {
constexpr Fp mul_small_portable(const Fp &a, uint64_t k) {
    uint64_t t[N + 1];
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) t[j] = limb_mac(0, a.limb[j], k, carry);
    t[N] = carry;                                      // t < 2^391
    const uint64_t top = (t[5] >> 10) | (t[6] << 54);  // t >> 330, below 2^61
    const uint64_t q = static_cast<uint64_t>((static_cast<limb_wide>(top) * kPTopReciprocal) >> 64);
    uint64_t mul_carry = 0, borrow = 0;
    for (int j = 0; j < N; ++j) {
        const uint64_t qp = limb_mac(0, q, P[j], mul_carry);
        t[j] = limb_subb(t[j], qp, borrow);
    }
    t[N] = limb_subb(t[N], mul_carry, borrow);  // now t < 3p
    reduce_once_7(t);
    reduce_once_7(t);
    return Fp{{t[0], t[1], t[2], t[3], t[4], t[5]}};
}
}  // namespace fp_internal

// k·a for a small public constant k < 256, as above; on x86-64 the same steps as one fixed
// instruction sequence (kor_fp_x86_mul_small).
constexpr Fp fp_mul_small(const Fp &a, uint64_t k) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated() && fp_x86::kHaveMulx) return kor_fp_x86_mul_small(a.limb, k);
#endif
    return fp_internal::mul_small_portable(a, k);
}

constexpr uint64_t fp_is_zero(const Fp &a) {
    return limbs_is_zero<6>(a.limb);
}

constexpr Fp fp_neg(const Fp &a) {
    using namespace fp_internal;
    uint64_t nonzero = limb_mask(fp_is_zero(a) ^ 1);
    Fp r{};
    uint64_t borrow = 0;
    for (int j = 0; j < N; ++j) r.limb[j] = limb_subb(P[j], a.limb[j], borrow) & nonzero;
    return r;
}

namespace fp_internal {
// The portable multiplication for run time (fp.cpp), kept out of line so that fp_mul stays small.
Fp mont_mul_runtime(const Fp &a, const Fp &b);
// The same product on 32-bit halves of the limbs, the run-time multiplication of WebAssembly
// (which has no 64×64→128-bit product); built everywhere, so that the tests compare it.
Fp mont_mul_halves(const Fp &a, const Fp &b);
}  // namespace fp_internal

[[gnu::always_inline]] constexpr Fp fp_mul(const Fp &a, const Fp &b) {
    if (std::is_constant_evaluated()) return fp_internal::mont_mul(a, b);
#ifdef KOR_KIT_X86_64
    if (fp_x86::kHaveMulx) return kor_fp_x86_mont_mul(a.limb, b.limb);
#endif
    return fp_internal::mont_mul_runtime(a, b);
}

// a², by the squaring kernel where there is one (21 limb products instead of 36, then the same
// reduction), otherwise as a·a.
[[gnu::always_inline]] constexpr Fp fp_sqr(const Fp &a) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated() && fp_x86::kHaveMulx) return kor_fp_x86_mont_sqr(a.limb);
#endif
    return fp_mul(a, a);
}

// a·b + c·d, reduced once where the wide kernels run: a·b + c·d < 2p² < p·2^384, the bound under
// which their reduction returns the canonical value.
constexpr Fp fp_mul_add(const Fp &a, const Fp &b, const Fp &c, const Fp &d) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated() && fp_x86::kHaveMulx)
        return kor_fp_x86_mul_add(a.limb, b.limb, c.limb, d.limb);
#endif
    return fp_add(fp_mul(a, b), fp_mul(c, d));
}

// a·b − c·d, reduced once where the wide kernels run: the difference lies in (−p², p²) and is
// lifted by p·2^384 (p added to the upper six limbs, the carry out cancelling the borrow) when
// negative, which brings it below p·2^384 without changing it modulo p.
constexpr Fp fp_mul_sub(const Fp &a, const Fp &b, const Fp &c, const Fp &d) {
#ifdef KOR_KIT_X86_64
    if (!std::is_constant_evaluated() && fp_x86::kHaveMulx)
        return kor_fp_x86_mul_sub(a.limb, b.limb, c.limb, d.limb);
#endif
    return fp_sub(fp_mul(a, b), fp_mul(c, d));
}

// 1 when a == b, else 0.
constexpr uint64_t fp_eq(const Fp &a, const Fp &b) {
    return limbs_eq<6>(a.limb, b.limb);
}

// bit ? b : a, for bit 0 or 1.
constexpr Fp fp_select(const Fp &a, const Fp &b, uint64_t bit) {
    Fp r{};
    limbs_select<6>(r.limb, limb_mask(bit), b.limb, a.limb);
    return r;
}

// dst := src when bit is 1; unchanged when bit is 0.
constexpr void fp_cmov(Fp &dst, const Fp &src, uint64_t bit) {
    dst = fp_select(dst, src, bit);
}

// Parity (lowest bit) of the canonical integer value.
constexpr uint64_t fp_is_odd(const Fp &a) {
    return fp_to_limbs(a)[0] & 1;
}

// a^e for an exponent e given as little-endian limbs, by square-and-multiply: the time depends
// on e (public), never on a.
template <size_t L>
constexpr Fp fp_pow_vartime(const Fp &a, const std::array<uint64_t, L> &e) {
    Fp r = fp_one();
    bool started = false;
    for (size_t i = L; i-- > 0;) {
        for (int b = 63; b >= 0; --b) {
            if (started) r = fp_sqr(r);
            if ((e[i] >> b) & 1) {
                r = started ? fp_mul(r, a) : a;
                started = true;
            }
        }
    }
    return r;
}

// p − 2, (p + 1)/4 and (p − 1)/2 as limbs.
namespace fp_internal {
constexpr std::array<uint64_t, N> p_minus(uint64_t k) {
    std::array<uint64_t, N> r{};
    uint64_t borrow = 0;
    for (int j = 0; j < N; ++j) r[j] = limb_subb(P[j], j == 0 ? k : 0, borrow);
    return r;
}
constexpr std::array<uint64_t, N> shr(std::array<uint64_t, N> v, int s) {
    for (int j = 0; j < N; ++j) v[j] = (v[j] >> s) | (j + 1 < N ? v[j + 1] << (64 - s) : 0);
    return v;
}
constexpr std::array<uint64_t, N> p_plus_1_over_4() {
    // p ≡ 3 mod 4, so (p + 1)/4 = (p − 3)/4 + 1 = ((p − 3) >> 2) + 1.
    auto v = shr(p_minus(3), 2);
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) v[j] = limb_addc(v[j], j == 0 ? 1 : 0, carry);
    return v;
}
inline constexpr auto kPMinus2 = p_minus(2);
inline constexpr auto kSqrtExp = p_plus_1_over_4();
inline constexpr auto kLegendreExp = shr(p_minus(1), 1);
}  // namespace fp_internal

namespace fp_internal {
// The run-time inverse (fp.cpp): the kit's one inverse (safegcd.h), a constant-time binary gcd.
Fp inv_runtime(const Fp &a);
}  // namespace fp_internal

// Multiplicative inverse; the inverse of 0 is 0. Constant expressions (the kit's derived
// constants) take a^(p−2) by the plain square-and-multiply of fp_pow_vartime over the fixed
// exponent; run time takes the constant-time gcd of safegcd.h, several times faster.
constexpr Fp fp_inv(const Fp &a) {
    if (std::is_constant_evaluated()) return fp_pow_vartime(a, fp_internal::kPMinus2);
    return fp_internal::inv_runtime(a);
}

// ---- out-of-line functions (fp.cpp) ------------------------------------------------------------

// Inverse for public values (faster, time depends on a); the inverse of 0 is 0.
Fp fp_inv_vartime(const Fp &a);

// r := a^((p+1)/4), the square root this kit always takes. Returns 1 when r² == a (a is a square,
// including 0), else 0; r is then meaningless.
uint64_t fp_sqrt(Fp &r, const Fp &a);

// 1 when a is a non-zero square, else 0 (Legendre symbol equal to 1).
uint64_t fp_is_square(const Fp &a);

// The same answer for public values, by the binary Jacobi-symbol algorithm (several times faster).
uint64_t fp_is_square_vartime(const Fp &a);

// Reads 48 big-endian bytes. Values of p and above are refused (returns false).
bool fp_from_bytes(Fp &r, const uint8_t in[kFpBytes]);

// Reads 48 big-endian bytes and reduces the integer modulo p. Never fails.
Fp fp_from_bytes_reduce(const uint8_t in[kFpBytes]);

// Writes the canonical value as 48 big-endian bytes.
void fp_to_bytes(uint8_t out[kFpBytes], const Fp &a);

}  // namespace kor::kit
