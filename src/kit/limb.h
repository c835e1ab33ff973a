// The limb primitives that every multi-limb number of the kit is built from: the limb type, carry
// and borrow propagation, multiply-accumulate, and the masks, value barrier, selection and
// comparison that keep secret-dependent choices arithmetic instead of branches.
//
// A limb is 64 bits; numbers are arrays of limbs, least significant first. Every function is
// constexpr, so that the kit's constants are derived at compile time with the same code that
// runs at run time, and every function runs in time independent of its operands' values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace kor::kit {

using limb = uint64_t;
using limb_wide = unsigned __int128;  // a product of two limbs, or a sum with its carry

// x, unchanged, but opaque to the optimiser: a mask that went through it cannot be turned back
// into a branch on the bit it was made from.
constexpr limb limb_barrier(limb x) {
    if (!std::is_constant_evaluated()) asm("" : "+r"(x));
    return x;
}

// All ones when bit is 1, zero when bit is 0 (bit must be 0 or 1).
constexpr limb limb_mask(limb bit) {
    return limb_barrier(0 - bit);
}

// 1 when x is not zero, else 0.
constexpr limb limb_is_nonzero(limb x) {
    return (x | (0 - x)) >> 63;
}

// All ones when x is not zero, else zero.
constexpr limb limb_mask_nonzero(limb x) {
    return limb_mask(limb_is_nonzero(x));
}

// a + b + carry for carry 0 or 1: returns the low limb and leaves the carry out in carry.
constexpr limb limb_addc(limb a, limb b, limb &carry) {
#if defined(__x86_64__)
    if (!std::is_constant_evaluated()) {
        unsigned long long sum;
        carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
        return sum;
    }
#endif
    const limb_wide s = static_cast<limb_wide>(a) + b + carry;
    carry = static_cast<limb>(s >> 64);
    return static_cast<limb>(s);
}

// a − b − borrow for borrow 0 or 1: returns the low limb and leaves the borrow out in borrow.
constexpr limb limb_subb(limb a, limb b, limb &borrow) {
#if defined(__x86_64__)
    if (!std::is_constant_evaluated()) {
        unsigned long long diff;
        borrow = _subborrow_u64(static_cast<unsigned char>(borrow), a, b, &diff);
        return diff;
    }
#endif
    const limb_wide d = static_cast<limb_wide>(a) - b - borrow;
    borrow = static_cast<limb>(d >> 64) & 1;
    return static_cast<limb>(d);
}

// t + a·b + carry: returns the low limb and leaves the high limb in carry (never overflows).
constexpr limb limb_mac(limb t, limb a, limb b, limb &carry) {
    const limb_wide x = static_cast<limb_wide>(a) * b + t + carry;
    carry = static_cast<limb>(x >> 64);
    return static_cast<limb>(x);
}

// ---- arrays of N limbs ----------------------------------------------------------------------

// out = mask ? a : b, for mask all ones or zero. out may be a or b.
template <size_t N>
constexpr void limbs_select(limb *out, limb mask, const limb *a, const limb *b) {
#pragma GCC unroll 12
    for (size_t i = 0; i < N; ++i) out[i] = (a[i] & mask) | (b[i] & ~mask);
}

// Exchanges a and b when mask is all ones; leaves both when it is zero.
template <size_t N>
constexpr void limbs_swap(limb *a, limb *b, limb mask) {
#pragma GCC unroll 12
    for (size_t i = 0; i < N; ++i) {
        const limb t = (a[i] ^ b[i]) & mask;
        a[i] ^= t;
        b[i] ^= t;
    }
}

// 1 when a == b, else 0.
template <size_t N>
constexpr limb limbs_eq(const limb *a, const limb *b) {
    limb acc = 0;
    for (size_t i = 0; i < N; ++i) acc |= a[i] ^ b[i];
    return limb_is_nonzero(acc) ^ 1;
}

// 1 when every limb is zero, else 0.
template <size_t N>
constexpr limb limbs_is_zero(const limb *a) {
    limb acc = 0;
    for (size_t i = 0; i < N; ++i) acc |= a[i];
    return limb_is_nonzero(acc) ^ 1;
}

// −1, 0 or 1 as a < b, a == b, a > b.
template <size_t N>
constexpr int limbs_compare(const limb *a, const limb *b) {
    limb gt = 0;
    limb lt = 0;
    for (size_t i = N; i-- > 0;) {
        const limb undecided = ~(gt | lt);
        gt |= undecided & limb_mask(static_cast<limb>(a[i] > b[i]));
        lt |= undecided & limb_mask(static_cast<limb>(a[i] < b[i]));
    }
    return static_cast<int>(gt & 1) - static_cast<int>(lt & 1);
}

// out = a + b; returns the carry out of the top limb. out may be a or b.
template <size_t N>
constexpr limb limbs_add(limb *out, const limb *a, const limb *b) {
    limb carry = 0;
#pragma GCC unroll 12
    for (size_t i = 0; i < N; ++i) out[i] = limb_addc(a[i], b[i], carry);
    return carry;
}

// out = a − b; returns the borrow out of the top limb, 1 exactly when a < b. out may be a or b.
template <size_t N>
constexpr limb limbs_sub(limb *out, const limb *a, const limb *b) {
    limb borrow = 0;
#pragma GCC unroll 12
    for (size_t i = 0; i < N; ++i) out[i] = limb_subb(a[i], b[i], borrow);
    return borrow;
}

// a += n, carried through every limb; returns the carry out of the top limb.
template <size_t N>
constexpr limb limbs_add_small(limb *a, limb n) {
    limb carry = 0;
    a[0] = limb_addc(a[0], n, carry);
#pragma GCC unroll 12
    for (size_t i = 1; i < N; ++i) a[i] = limb_addc(a[i], 0, carry);
    return carry;
}

// out (A + B limbs) = a·b, schoolbook. out must not overlap a or b.
template <size_t A, size_t B>
constexpr void limbs_mul(limb *out, const limb *a, const limb *b) {
    for (size_t i = 0; i < A + B; ++i) out[i] = 0;
#pragma GCC unroll 12
    for (size_t i = 0; i < A; ++i) {
        limb carry = 0;
#pragma GCC unroll 12
        for (size_t j = 0; j < B; ++j) out[i + j] = limb_mac(out[i + j], a[i], b[j], carry);
        out[i + B] = carry;
    }
}

// out (O limbs) = a·b mod 2^(64·O), the products above O limbs left out. out must not overlap
// a or b.
template <size_t O, size_t A, size_t B>
constexpr void limbs_mul_low(limb *out, const limb *a, const limb *b) {
    for (size_t i = 0; i < O; ++i) out[i] = 0;
    constexpr size_t rows = A < O ? A : O;
#pragma GCC unroll 12
    for (size_t i = 0; i < rows; ++i) {
        const size_t width = O - i < B ? O - i : B;
        limb carry = 0;
#pragma GCC unroll 12
        for (size_t j = 0; j < width; ++j) out[i + j] = limb_mac(out[i + j], a[i], b[j], carry);
        if (i + B < O) out[i + B] = carry;
    }
}

// (hi:lo) >> bits, the low limb, for bits in [0, 64), without a shift by 64.
constexpr limb limb_funnel_right(limb lo, limb hi, unsigned bits) {
    return (lo >> bits) | ((hi << 1) << (63 - bits));
}

// (hi:lo) << bits, the high limb, for bits in [0, 64), without a shift by 64.
constexpr limb limb_funnel_left(limb hi, limb lo, unsigned bits) {
    return (hi << bits) | ((lo >> 1) >> (63 - bits));
}

// out (O limbs) = a (A limbs) >> s: bits past the top are zero. The shift s is public: the
// limbs read depend on it. May run in place.
template <size_t O, size_t A>
constexpr void limbs_shr(limb *out, const limb *a, unsigned s) {
    const size_t words = s / 64;
    const unsigned bits = s % 64;
    for (size_t i = 0; i < O; ++i) {
        const size_t at = i + words;
        out[i] = limb_funnel_right(at < A ? a[at] : 0, at + 1 < A ? a[at + 1] : 0, bits);
    }
}

// a (N limbs) <<= s in place; bits shifted past the top are lost. The shift s is public.
template <size_t N>
constexpr void limbs_shl(limb *a, unsigned s) {
    const size_t words = s / 64;
    const unsigned bits = s % 64;
    for (size_t i = N; i-- > 0;) {
        const limb hi = i >= words ? a[i - words] : 0;
        const limb lo = i >= words + 1 ? a[i - words - 1] : 0;
        a[i] = limb_funnel_left(hi, lo, bits);
    }
}

}  // namespace kor::kit
