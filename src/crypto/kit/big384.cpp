// 384-bit unsigned integer arithmetic: limb primitives, Barrett reduction, binary inversion.
//
// Reduction uses one Barrett constant per modulus, mu = floor(2^768 / m), which serves every
// dividend below 2^768 whatever the modulus size, so single and double values, products and the
// random draws all take the same constant-time path. Only building mu divides, and that is
// variable time because the modulus is public. The hot loops are templates on the number of
// modulus limbs so that their loops have fixed bounds and unroll.
#include "crypto/kit/big384.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace kor::kit {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr unsigned reduce_width = 768;  // dividends of the Barrett path are below 2^768

constexpr std::size_t limbs_for_bits(unsigned bits) {
    return (bits + 63) / 64;
}

// ---- Constant-time masks ----

// Hides a mask from the optimiser so that selections stay arithmetic instead of branches.
inline u64 value_barrier(u64 x) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(x));
#endif
    return x;
}

// All ones when bit is 1, zero when bit is 0.
inline u64 mask_from_bit(u64 bit) {
    return value_barrier(0 - bit);
}

inline u64 mask_nonzero(u64 x) {
    return mask_from_bit((x | (0 - x)) >> 63);
}

// ---- One-limb carries ----

// out = a + b + carry for carry 0 or 1; returns the carry out.
inline u64 add_carry(u64 &out, u64 a, u64 b, u64 carry) {
#if defined(__x86_64__)
    unsigned long long sum;
    const u64 carry_out = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
    out = sum;
    return carry_out;
#else
    const u128 sum = static_cast<u128>(a) + b + carry;
    out = static_cast<u64>(sum);
    return static_cast<u64>(sum >> 64);
#endif
}

// out = a - b - borrow for borrow 0 or 1; returns the borrow out.
inline u64 sub_borrow(u64 &out, u64 a, u64 b, u64 borrow) {
#if defined(__x86_64__)
    unsigned long long diff;
    const u64 borrow_out = _subborrow_u64(static_cast<unsigned char>(borrow), a, b, &diff);
    out = diff;
    return borrow_out;
#else
    const u128 diff = static_cast<u128>(a) - b - borrow;
    out = static_cast<u64>(diff);
    return static_cast<u64>(diff >> 64) & 1;
#endif
}

// ---- Fixed-size limb primitives on little-endian arrays ----

template <std::size_t N>
inline u64 add_n(u64 *out, const u64 *a, const u64 *b) {
    u64 carry = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        carry = add_carry(out[i], a[i], b[i], carry);
    }
    return carry;
}

template <std::size_t N>
inline u64 sub_n(u64 *out, const u64 *a, const u64 *b) {
    u64 borrow = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        borrow = sub_borrow(out[i], a[i], b[i], borrow);
    }
    return borrow;
}

// a += n, carried through all limbs; returns the carry out of the top.
template <std::size_t N>
inline u64 add_small_n(u64 *a, u64 n) {
    u64 carry = add_carry(a[0], a[0], n, 0);
#pragma GCC unroll 12
    for (std::size_t i = 1; i < N; ++i) carry = add_carry(a[i], a[i], 0, carry);
    return carry;
}

// out = a & mask, limb by limb.
template <std::size_t N>
inline void and_n(u64 *out, const u64 *a, u64 mask) {
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) out[i] = a[i] & mask;
}

// out = mask ? a : b, limb by limb.
template <std::size_t N>
inline void select_n(u64 *out, u64 mask, const u64 *a, const u64 *b) {
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) out[i] = (a[i] & mask) | (b[i] & ~mask);
}

template <std::size_t N>
inline void swap_n(u64 *a, u64 *b, u64 mask) {
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        const u64 t = (a[i] ^ b[i]) & mask;
        a[i] ^= t;
        b[i] ^= t;
    }
}

template <std::size_t N>
inline u64 or_n(const u64 *a) {
    u64 acc = 0;
    for (std::size_t i = 0; i < N; ++i) acc |= a[i];
    return acc;
}

// -1, 0 or 1 without branching on the values.
template <std::size_t N>
int ct_compare_n(const u64 *a, const u64 *b) {
    u64 gt = 0;
    u64 lt = 0;
    for (std::size_t i = N; i-- > 0;) {
        const u64 undecided = ~(gt | lt);
        gt |= undecided & mask_from_bit(static_cast<u64>(a[i] > b[i]));
        lt |= undecided & mask_from_bit(static_cast<u64>(a[i] < b[i]));
    }
    return static_cast<int>(gt & 1) - static_cast<int>(lt & 1);
}

template <std::size_t N>
int compare_n(const u64 *a, const u64 *b) {
    for (std::size_t i = N; i-- > 0;) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

// Bit length of one limb by a masked binary search.
unsigned ct_bit_length(u64 x) {
    unsigned length = 0;
    for (unsigned step = 32; step > 0; step /= 2) {
        const unsigned shift = step & static_cast<unsigned>(mask_nonzero(x >> step));
        length += shift;
        x >>= shift;
    }
    return length + static_cast<unsigned>(x & 1);
}

template <std::size_t N>
unsigned ct_nbits_n(const u64 *a) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const u64 nonzero = mask_nonzero(a[i]);
        const unsigned here = static_cast<unsigned>(64 * i) + ct_bit_length(a[i]);
        bits = static_cast<unsigned>((here & nonzero) | (bits & ~nonzero));
    }
    return bits;
}

// (hi:lo) >> bits, the low limb, for bits in [0, 64) without a shift by 64.
inline u64 funnel_right(u64 lo, u64 hi, unsigned bits) {
    return (lo >> bits) | ((hi << 1) << (63 - bits));
}

// (hi:lo) << bits, the high limb, for bits in [0, 64) without a shift by 64.
inline u64 funnel_left(u64 hi, u64 lo, unsigned bits) {
    return (hi << bits) | ((lo >> 1) >> (63 - bits));
}

// out (O limbs) = a (A limbs) >> s. Indexes depend only on s. May run in place.
template <std::size_t O, std::size_t A>
void shr_window(u64 *out, const u64 *a, unsigned s) {
    const std::size_t words = s / 64;
    const unsigned bits = s % 64;
    for (std::size_t i = 0; i < O; ++i) {
        const std::size_t at = i + words;
        out[i] = funnel_right(at < A ? a[at] : 0, at + 1 < A ? a[at + 1] : 0, bits);
    }
}

// a (N limbs) <<= s in place. Indexes depend only on s.
template <std::size_t N>
void shl_n(u64 *a, unsigned s) {
    const std::size_t words = s / 64;
    const unsigned bits = s % 64;
    for (std::size_t i = N; i-- > 0;) {
        const u64 hi = i >= words ? a[i - words] : 0;
        const u64 lo = i >= words + 1 ? a[i - words - 1] : 0;
        a[i] = funnel_left(hi, lo, bits);
    }
}

// a (N limbs) >>= 1, with top_bit shifted in at the top.
template <std::size_t N>
inline void shr1_n(u64 *a, u64 top_bit) {
#pragma GCC unroll 12
    for (std::size_t i = 0; i + 1 < N; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << 63);
    a[N - 1] = (a[N - 1] >> 1) | (top_bit << 63);
}

// out (A + B limbs) = a·b; out must not overlap a or b.
template <std::size_t A, std::size_t B>
inline void mul_n(u64 *out, const u64 *a, const u64 *b) {
    for (std::size_t i = 0; i < A + B; ++i) out[i] = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < A; ++i) {
        u64 carry = 0;
#pragma GCC unroll 12
        for (std::size_t j = 0; j < B; ++j) {
            const u128 t = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        out[i + B] = carry;
    }
}

// out (O limbs) = a·b mod 2^(64·O); out must not overlap a or b.
template <std::size_t O, std::size_t A, std::size_t B>
inline void mul_low_n(u64 *out, const u64 *a, const u64 *b) {
    for (std::size_t i = 0; i < O; ++i) out[i] = 0;
    constexpr std::size_t rows = A < O ? A : O;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t width = O - i < B ? O - i : B;
        u64 carry = 0;
#pragma GCC unroll 12
        for (std::size_t j = 0; j < width; ++j) {
            const u128 t = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        if (i + B < O) out[i + B] = carry;
    }
}

// out (2N limbs) = a², each cross product computed once and doubled.
template <std::size_t N>
void sqr_n(u64 *out, const u64 *a) {
    for (std::size_t i = 0; i < 2 * N; ++i) out[i] = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        u64 carry = 0;
#pragma GCC unroll 12
        for (std::size_t j = i + 1; j < N; ++j) {
            const u128 t = static_cast<u128>(a[i]) * a[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        out[i + N] = carry;
    }
    shl_n<2 * N>(out, 1);
    u64 carry = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        const u128 square = static_cast<u128>(a[i]) * a[i];
        carry = add_carry(out[2 * i], out[2 * i], static_cast<u64>(square), carry);
        carry = add_carry(out[2 * i + 1], out[2 * i + 1], static_cast<u64>(square >> 64), carry);
    }
}

// Runs op<N>() for the limb count N (1..6) of a modulus; the count is public.
template <template <std::size_t> class Op, typename... Args>
auto by_limbs(const big_modulus &m, Args &&...args) {
    switch (limbs_for_bits(m.bits())) {
        case 1:
            return Op<1>::run(m, args...);
        case 2:
            return Op<2>::run(m, args...);
        case 3:
            return Op<3>::run(m, args...);
        case 4:
            return Op<4>::run(m, args...);
        case 5:
            return Op<5>::run(m, args...);
        default:
            return Op<6>::run(m, args...);
    }
}

// ---- Variable-time long division, for building the reciprocal of a public modulus ----

constexpr std::size_t power_limbs = dbig384_limbs + 1;  // 2^768 needs 13 limbs

// Quotient digit of the window un[j .. j+N] by vn, at most one too large afterwards.
template <std::size_t N>
u64 estimate_digit(const u64 *un, const u64 *vn, std::size_t j) {
    const u128 top = (static_cast<u128>(un[j + N]) << 64) | un[j + N - 1];
    u128 qhat = top / vn[N - 1];
    u128 rhat = top - qhat * vn[N - 1];
    while ((qhat >> 64) != 0 || qhat * vn[N - 2] > ((rhat << 64) | un[j + N - 2])) {
        --qhat;
        rhat += vn[N - 1];
        if ((rhat >> 64) != 0) break;
    }
    return static_cast<u64>(qhat);
}

// un[j .. j+N] -= qhat·vn, adding vn back when qhat was one too large; returns the digit.
template <std::size_t N>
u64 subtract_digit(u64 *un, const u64 *vn, std::size_t j, u64 qhat) {
    u64 carry = 0;
    u64 borrow = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const u128 product = static_cast<u128>(qhat) * vn[i] + carry;
        carry = static_cast<u64>(product >> 64);
        borrow = sub_borrow(un[i + j], un[i + j], static_cast<u64>(product), borrow);
    }
    if ((sub_borrow(un[j + N], un[j + N], carry, borrow)) == 0) return qhat;
    un[j + N] += add_n<N>(un + j, un + j, vn);
    return qhat - 1;
}

// mu = floor(2^768 / m) by schoolbook division with a normalised divisor; mu has 12 limbs, which
// holds it for every m >= 2.
template <std::size_t N>
struct reciprocal_op {
    static void run(const big_modulus &m, u64 *mu) {
        u64 quotient[power_limbs] = {};
        if constexpr (N == 1) {
            const u64 d = m.value().limb[0];
            u128 rem = 1;  // the top limb of 2^768
            for (std::size_t i = dbig384_limbs; i-- > 0;) {
                const u128 cur = rem << 64;
                quotient[i] = static_cast<u64>(cur / d);
                rem = cur % d;
            }
        } else {
            u64 vn[N];
            std::memcpy(vn, m.value().limb, sizeof(vn));
            const unsigned s = static_cast<unsigned>(std::countl_zero(vn[N - 1]));
            shl_n<N>(vn, s);
            u64 un[power_limbs + 1] = {};
            un[dbig384_limbs] = 1;
            shl_n<power_limbs + 1>(un, s);
            for (std::size_t j = power_limbs - N + 1; j-- > 0;) {
                quotient[j] = subtract_digit<N>(un, vn, j, estimate_digit<N>(un, vn, j));
            }
        }
        std::memcpy(mu, quotient, dbig384_limbs * sizeof(u64));
    }
};

// ---- Barrett reduction ----

// For m >= 2 of k bits, not a power of two, N limbs, and x < 2^768: q = floor(x / m) and
// r = x mod m. With x1 = floor(x / 2^(k-1)) and mu = floor(2^768 / m) < 2^(769-k), both of L
// limbs, the estimate floor(x1·mu / 2^(769-k)) is at most two below the quotient, so the
// remainder x - q·m is below 3m and two masked subtractions finish both.
template <std::size_t N>
struct barrett_op {
    static constexpr std::size_t L = dbig384_limbs + 1 - N;

    static void run(const big_modulus &m, u64 *q, u64 *r, const u64 *x) {
        const unsigned k = m.bits();
        u64 x1[L];
        shr_window<L, dbig384_limbs>(x1, x, k - 1);
        u64 product[2 * L];
        mul_n<L, L>(product, x1, m.reciprocal());
        u64 quotient[L];
        shr_window<L, 2 * L>(quotient, product, reduce_width + 1 - k);

        u64 modulus[N + 1] = {};
        std::memcpy(modulus, m.value().limb, N * sizeof(u64));
        u64 qm[N + 1];
        mul_low_n<N + 1, L, N>(qm, quotient, modulus);
        u64 rem[N + 1];
        sub_n<N + 1>(rem, x, qm);
        for (int round = 0; round < 2; ++round) {
            u64 reduced[N + 1];
            const u64 keep = mask_from_bit(sub_n<N + 1>(reduced, rem, modulus));
            select_n<N + 1>(rem, keep, rem, reduced);
            add_small_n<L>(quotient, ~keep & 1);
        }
        std::memset(q, 0, dbig384_limbs * sizeof(u64));
        std::memcpy(q, quotient, sizeof(quotient));
        std::memset(r, 0, big384_limbs * sizeof(u64));
        std::memcpy(r, rem, N * sizeof(u64));
    }
};

// q (12 limbs) = floor(x / m), r (6 limbs) = x mod m for x of 12 limbs. A power of two 2^(k-1)
// (1 included) is a shift and a mask.
void reduce_wide(u64 *q, u64 *r, const u64 *x, const big_modulus &m) {
    if (!m.is_power_of_two()) {
        by_limbs<barrett_op>(m, q, r, x);
        return;
    }
    const unsigned shift = m.bits() - 1;
    shr_window<dbig384_limbs, dbig384_limbs>(q, x, shift);
    u64 low[big384_limbs];
    std::memcpy(low, m.value().limb, sizeof(low));
    sub_n<big384_limbs>(low, low, big384{{1}}.limb);  // the mask 2^(k-1) - 1
    for (std::size_t i = 0; i < big384_limbs; ++i) r[i] = x[i] & low[i];
}

void reduce_to(big384 &out, const dbig384 &x, const big_modulus &m) {
    u64 q[dbig384_limbs];
    reduce_wide(q, out.limb, x.limb, m);
}

void reduce_to(big384 &out, const big384 &x, const big_modulus &m) {
    dbig384 wide;
    widen(wide, x);
    reduce_to(out, wide, m);
}

// ---- Inversion ----

// Binary extended gcd for odd m of N limbs. Invariants: a ≡ u·x and b ≡ v·x (mod m), b odd,
// u, v < m. Each step takes one bit off a or b, so 2·bits(m) steps bring a to zero and leave
// b = gcd(x, m); when that is 1, v is the inverse. Each step is a few fused passes over the
// limbs, all masked.
template <std::size_t N>
struct invert_op {
    // The borrow of a - b.
    static u64 borrow_of(const u64 *a, const u64 *b) {
        u64 borrow = 0;
#pragma GCC unroll 12
        for (std::size_t i = 0; i < N; ++i) {
            u64 unused;
            borrow = sub_borrow(unused, a[i], b[i], borrow);
        }
        return borrow;
    }

    // Exchanges x and y when swap is set, then x -= y & take; returns the borrow.
    static u64 swap_subtract(u64 *x, u64 *y, u64 swap, u64 take) {
        u64 borrow = 0;
#pragma GCC unroll 12
        for (std::size_t i = 0; i < N; ++i) {
            const u64 t = (x[i] ^ y[i]) & swap;
            const u64 larger = x[i] ^ t;
            y[i] ^= t;
            borrow = sub_borrow(x[i], larger, y[i] & take, borrow);
        }
        return borrow;
    }

    // u += m & mask.
    static void add_masked(u64 *u, const u64 *m, u64 mask) {
        u64 carry = 0;
#pragma GCC unroll 12
        for (std::size_t i = 0; i < N; ++i) {
            carry = add_carry(u[i], u[i], m[i] & mask, carry);
        }
    }

    // u = u / 2 mod m: m is added first when u is odd, the carry going into the top bit.
    static void halve_mod(u64 *u, const u64 *m) {
        const u64 odd = mask_from_bit(u[0] & 1);
        u64 carry = 0;
        u64 previous = 0;
#pragma GCC unroll 12
        for (std::size_t i = 0; i < N; ++i) {
            u64 sum;
            carry = add_carry(sum, u[i], m[i] & odd, carry);
            if (i > 0) u[i - 1] = (previous >> 1) | (sum << 63);
            previous = sum;
        }
        u[N - 1] = (previous >> 1) | (carry << 63);
    }

    static bool run(const big_modulus &m, big384 &out, const big384 &x) {
        big384 reduced;
        reduce_to(reduced, x, m);
        const u64 *mod = m.value().limb;
        u64 a[N];
        u64 b[N];
        u64 u[N] = {1};
        u64 v[N] = {};
        std::memcpy(a, reduced.limb, sizeof(a));
        std::memcpy(b, mod, sizeof(b));
        for (unsigned step = 0; step < 2 * m.bits(); ++step) {
            const u64 odd = mask_from_bit(a[0] & 1);
            const u64 swap = odd & mask_from_bit(borrow_of(a, b));
            swap_subtract(a, b, swap, odd);
            shr1_n<N>(a, 0);
            add_masked(u, mod, mask_from_bit(swap_subtract(u, v, swap, odd)));
            halve_mod(u, mod);
        }
        u64 one[N] = {1};
        const bool coprime = ct_compare_n<N>(b, one) == 0;
        out = big384{};
        std::memcpy(out.limb, v, sizeof(v));
        return coprime;
    }
};

// ---- Montgomery ----

// t (13 limbs) = (a + q·m) / 2^384 after six word steps, in t[6 .. 12]; below 2^385.
void montgomery_steps(u64 *t, const u64 *m, u64 mconst) {
    for (std::size_t i = 0; i < big384_limbs; ++i) {
        const u64 qi = t[i] * mconst;
        u64 carry = 0;
        for (std::size_t j = 0; j < big384_limbs; ++j) {
            const u128 sum = static_cast<u128>(qi) * m[j] + t[i + j] + carry;
            t[i + j] = static_cast<u64>(sum);
            carry = static_cast<u64>(sum >> 64);
        }
        for (std::size_t j = i + big384_limbs; j < power_limbs; ++j) {
            carry = add_carry(t[j], t[j], carry, 0);
        }
    }
}

// ---- Jacobi ----

// (a / b) for odd b, by the binary algorithm: factors of two flip the sign when b ≡ ±3 (mod 8),
// and the swap of two odd values flips it when both are 3 (mod 4).
int jacobi_vartime(big384 a, big384 b) {
    int sign = 1;
    while (!is_zero(a)) {
        unsigned zeros = 0;
        while (((a.limb[zeros / 64] >> (zeros % 64)) & 1) == 0) ++zeros;
        shr(a, a, zeros);
        const u64 b8 = b.limb[0] & 7;
        if ((zeros & 1) != 0 && (b8 == 3 || b8 == 5)) sign = -sign;
        if (compare(a, b) < 0) {
            const big384 t = a;
            a = b;
            b = t;
            if ((a.limb[0] & 3) == 3 && (b.limb[0] & 3) == 3) sign = -sign;
        }
        sub(a, a, b);
    }
    return compare(b, big384{{1}}) == 0 ? sign : 0;
}

// Clears out and passes the failure on.
big_status fail(big384 &out, big_status status) {
    out = big384{};
    return status;
}

// ---- Byte import and export ----

big_status read_bytes(u64 *limbs, std::size_t n, const std::uint8_t *in, std::size_t len) {
    if (len > n * 8) return big_status::too_long;
    if (in == nullptr && len != 0) return big_status::null_argument;
    std::memset(limbs, 0, n * sizeof(u64));
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t bit = 8 * (len - 1 - i);
        limbs[bit / 64] |= static_cast<u64>(in[i]) << (bit % 64);
    }
    return big_status::ok;
}

big_status write_bytes(const u64 *limbs, std::size_t n, std::uint8_t *out, std::size_t len) {
    if (out == nullptr && len != 0) return big_status::null_argument;
    u64 excess = 0;
    for (std::size_t bit = 8 * len; bit < 64 * n; bit += 8) {
        excess |= (limbs[bit / 64] >> (bit % 64)) & 0xff;
    }
    if (excess != 0) return big_status::too_long;
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t bit = 8 * (len - 1 - i);
        out[i] = bit < 64 * n ? static_cast<std::uint8_t>(limbs[bit / 64] >> (bit % 64)) : 0;
    }
    return big_status::ok;
}

// diff = |a - b| (12 limbs); returns the mask of a < b.
u64 absolute_difference(u64 *diff, const u64 *a, const u64 *b) {
    u64 forward[dbig384_limbs];
    u64 backward[dbig384_limbs];
    const u64 below = mask_from_bit(sub_n<dbig384_limbs>(forward, a, b));
    sub_n<dbig384_limbs>(backward, b, a);
    select_n<dbig384_limbs>(diff, below, backward, forward);
    return below;
}

}  // namespace

const char *big_status_text(big_status status) {
    switch (status) {
        case big_status::ok:
            return "ok";
        case big_status::null_argument:
            return "null argument";
        case big_status::too_long:
            return "value too long";
        case big_status::bad_length:
            return "wrong byte count";
        case big_status::zero_modulus:
            return "zero modulus";
        case big_status::even_modulus:
            return "even modulus";
        case big_status::not_invertible:
            return "not invertible";
        case big_status::quotient_overflow:
            return "quotient too large";
        case big_status::bad_montgomery_constant:
            return "wrong Montgomery constant";
    }
    return "unknown status";
}

// ---- Values, bytes, comparison ----

void set_u64(big384 &out, std::uint64_t value) {
    out = big384{{value}};
}

bool is_zero(const big384 &a) {
    return or_n<big384_limbs>(a.limb) == 0;
}
bool is_zero(const dbig384 &a) {
    return or_n<dbig384_limbs>(a.limb) == 0;
}

void widen(dbig384 &out, const big384 &a) {
    out = dbig384{};
    std::memcpy(out.limb, a.limb, sizeof(a.limb));
}

big_status from_bytes(big384 &out, const std::uint8_t *in, std::size_t len) {
    big384 value{};
    const big_status status = read_bytes(value.limb, big384_limbs, in, len);
    out = status == big_status::ok ? value : big384{};
    return status;
}

big_status from_bytes(dbig384 &out, const std::uint8_t *in, std::size_t len) {
    dbig384 value{};
    const big_status status = read_bytes(value.limb, dbig384_limbs, in, len);
    out = status == big_status::ok ? value : dbig384{};
    return status;
}

big_status to_bytes(const big384 &a, std::uint8_t *out, std::size_t len) {
    return write_bytes(a.limb, big384_limbs, out, len);
}

big_status to_bytes(const dbig384 &a, std::uint8_t *out, std::size_t len) {
    return write_bytes(a.limb, dbig384_limbs, out, len);
}

int compare(const big384 &a, const big384 &b) {
    return compare_n<big384_limbs>(a.limb, b.limb);
}
int compare(const dbig384 &a, const dbig384 &b) {
    return compare_n<dbig384_limbs>(a.limb, b.limb);
}
int ct_compare(const big384 &a, const big384 &b) {
    return ct_compare_n<big384_limbs>(a.limb, b.limb);
}
int ct_compare(const dbig384 &a, const dbig384 &b) {
    return ct_compare_n<dbig384_limbs>(a.limb, b.limb);
}

unsigned nbits(const big384 &a) {
    return ct_nbits_n<big384_limbs>(a.limb);
}
unsigned nbits(const dbig384 &a) {
    return ct_nbits_n<dbig384_limbs>(a.limb);
}

// ---- Integer arithmetic ----

std::uint64_t add(big384 &out, const big384 &a, const big384 &b) {
    return add_n<big384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t add(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return add_n<dbig384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t sub(big384 &out, const big384 &a, const big384 &b) {
    return sub_n<big384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t sub(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return sub_n<dbig384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t inc(big384 &a, std::uint64_t n) {
    return add_small_n<big384_limbs>(a.limb, n);
}

void mul(dbig384 &out, const big384 &a, const big384 &b) {
    dbig384 product;
    mul_n<big384_limbs, big384_limbs>(product.limb, a.limb, b.limb);
    out = product;
}

void sqr(dbig384 &out, const big384 &a) {
    dbig384 square;
    sqr_n<big384_limbs>(square.limb, a.limb);
    out = square;
}

void shl(big384 &out, const big384 &a, unsigned n) {
    out = a;
    shl_n<big384_limbs>(out.limb, n);
}
void shr(big384 &out, const big384 &a, unsigned n) {
    shr_window<big384_limbs, big384_limbs>(out.limb, a.limb, n);
}
void shl(dbig384 &out, const dbig384 &a, unsigned n) {
    out = a;
    shl_n<dbig384_limbs>(out.limb, n);
}
void shr(dbig384 &out, const dbig384 &a, unsigned n) {
    shr_window<dbig384_limbs, dbig384_limbs>(out.limb, a.limb, n);
}

// ---- Moduli ----

big_status big_modulus::create(big_modulus &out, const big384 &m) {
    big_modulus made;
    made.value_ = m;  // read before out is written: out may hold m
    out = big_modulus{};
    if (is_zero(made.value_)) return big_status::zero_modulus;
    made.bits_ = nbits(made.value_);
    big384 below = made.value_;
    sub(below, below, big384{{1}});
    made.power_of_two_ = nbits(below) < made.bits_;
    if (!made.power_of_two_) by_limbs<reciprocal_op>(made, made.reciprocal_);
    out = made;
    return big_status::ok;
}

// ---- Reduction and division ----

big_status mod(big384 &out, const big384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    reduce_to(out, a, m);
    return big_status::ok;
}

big_status mod(big384 &out, const dbig384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    reduce_to(out, a, m);
    return big_status::ok;
}

big_status div(big384 &q, const big384 &a, const big_modulus &m) {
    dbig384 wide;
    widen(wide, a);
    return div(q, wide, m);
}

big_status div(big384 &q, const dbig384 &a, const big_modulus &m) {
    if (m.empty()) return fail(q, big_status::zero_modulus);
    u64 quotient[dbig384_limbs];
    u64 rem[big384_limbs];
    reduce_wide(quotient, rem, a.limb, m);
    if (or_n<dbig384_limbs - big384_limbs>(quotient + big384_limbs) != 0) {
        return fail(q, big_status::quotient_overflow);
    }
    std::memcpy(q.limb, quotient, sizeof(q.limb));
    return big_status::ok;
}

// ---- Modular arithmetic ----

big_status modmul(big384 &out, const big384 &a, const big384 &b, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    dbig384 product;
    mul(product, a, b);
    reduce_to(out, product, m);
    return big_status::ok;
}

big_status modsqr(big384 &out, const big384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    dbig384 square;
    sqr(square, a);
    reduce_to(out, square, m);
    return big_status::ok;
}

big_status modneg(big384 &out, const big384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    big384 reduced;
    reduce_to(reduced, a, m);
    sub(out, m.value(), reduced);
    return big_status::ok;
}

big_status modsub(big384 &out, const big384 &a, const big384 &b, const big_modulus &m) {
    dbig384 wide_a;
    dbig384 wide_b;
    widen(wide_a, a);
    widen(wide_b, b);
    return modsub(out, wide_a, wide_b, m);
}

big_status modsub(big384 &out, const dbig384 &a, const dbig384 &b, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    dbig384 diff;
    const u64 below = absolute_difference(diff.limb, a.limb, b.limb);
    big384 reduced;
    reduce_to(reduced, diff, m);
    big384 negated;
    sub(negated, m.value(), reduced);
    select_n<big384_limbs>(out.limb, below, negated.limb, reduced.limb);
    return big_status::ok;
}

big_status modinv(big384 &out, const big384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    if (!m.is_odd()) {
        if (compare(m.value(), big384{{2}}) != 0) return fail(out, big_status::even_modulus);
        if ((a.limb[0] & 1) == 0) return fail(out, big_status::not_invertible);
        set_u64(out, 1);
        return big_status::ok;
    }
    big384 inverse;
    if (!by_limbs<invert_op>(m, inverse, a)) return fail(out, big_status::not_invertible);
    out = inverse;
    return big_status::ok;
}

big_status moddiv(big384 &out, const big384 &a, const big384 &b, const big_modulus &m) {
    big384 inverse;
    const big_status status = modinv(inverse, b, m);
    if (status != big_status::ok) return fail(out, status);
    return modmul(out, a, inverse, m);
}

big_status jacobi(int &out, const big384 &a, const big_modulus &m) {
    out = 0;
    if (m.empty()) return big_status::zero_modulus;
    if (!m.is_odd()) return big_status::even_modulus;
    big384 reduced;
    reduce_to(reduced, a, m);
    out = jacobi_vartime(reduced, m.value());
    return big_status::ok;
}

big_status montgomery_constant(std::uint64_t &out, const big_modulus &m) {
    out = 0;
    if (m.empty()) return big_status::zero_modulus;
    if (!m.is_odd()) return big_status::even_modulus;
    // Each Newton step doubles the number of correct low bits of m^-1: 1, 2, 4, ... 64.
    const u64 m0 = m.value().limb[0];
    u64 inverse = 1;
    for (int round = 0; round < 6; ++round) inverse *= 2 - m0 * inverse;
    out = 0 - inverse;
    return big_status::ok;
}

big_status monty(big384 &out, const dbig384 &a, const big_modulus &m, std::uint64_t mconst) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    if (!m.is_odd()) return fail(out, big_status::even_modulus);
    if (m.value().limb[0] * mconst != ~u64{0}) {
        return fail(out, big_status::bad_montgomery_constant);
    }
    u64 t[power_limbs] = {};
    std::memcpy(t, a.limb, sizeof(a.limb));
    montgomery_steps(t, m.value().limb, mconst);
    dbig384 high{};
    std::memcpy(high.limb, t + big384_limbs, (power_limbs - big384_limbs) * sizeof(u64));
    reduce_to(out, high, m);
    return big_status::ok;
}

std::size_t random_bytes_needed(const big_modulus &m) {
    return (2 * m.bits() + 7) / 8;
}

big_status random_reduce(big384 &out, const std::uint8_t *bytes, std::size_t len,
                         const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    if (len != random_bytes_needed(m)) return fail(out, big_status::bad_length);
    dbig384 draw;
    const big_status read = from_bytes(draw, bytes, len);
    if (read != big_status::ok) return fail(out, read);
    const unsigned keep = 2 * m.bits();  // at most 768; the bytes hold fewer than 8 more bits
    if (keep % 64 != 0) draw.limb[keep / 64] &= (u64{1} << (keep % 64)) - 1;
    reduce_to(out, draw, m);
    return big_status::ok;
}

// ---- The pairing curve's constants ----

namespace {

big_modulus make_constant_modulus(const big384 &m) {
    big_modulus made;
    if (big_modulus::create(made, m) != big_status::ok) made = big_modulus{};
    return made;
}

}  // namespace

const big_modulus &bls383_order_modulus() {
    static const big_modulus order = make_constant_modulus(bls383_order);
    return order;
}

const big_modulus &bls383_prime_modulus() {
    static const big_modulus prime = make_constant_modulus(bls383_prime);
    return prime;
}

}  // namespace kor::kit
