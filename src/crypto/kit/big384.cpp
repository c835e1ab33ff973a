// 384-bit unsigned integer arithmetic: limb primitives, Barrett reduction, binary inversion.
//
// Reduction uses one Barrett constant per modulus, mu = floor(2^768 / m), which serves every
// dividend below 2^768 whatever the modulus size, so single and double values, products and the
// random draws all take the same constant-time path. Only building mu divides, and that is
// variable time because the modulus is public.
#include "crypto/kit/big384.h"

#include <bit>
#include <cstring>

namespace kor::kit {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr unsigned reduce_width = 768;  // dividends of the Barrett path are below 2^768
constexpr std::size_t wide_limbs = 7;   // 448 bits: room for a remainder below 3·m

// ---- Constant-time masks ----

// Hides a mask from the optimiser so that selections stay arithmetic instead of branches.
inline u64 value_barrier(u64 x) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(x));
#endif
    return x;
}

// All ones when bit is 1, zero when bit is 0.
inline u64 mask_from_bit(u64 bit) { return value_barrier(0 - bit); }

inline u64 mask_nonzero(u64 x) { return mask_from_bit((x | (0 - x)) >> 63); }

// ---- Limb primitives on little-endian arrays; lengths are public ----

u64 add_limbs(u64 *out, const u64 *a, const u64 *b, std::size_t n) {
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u128 sum = static_cast<u128>(a[i]) + b[i] + carry;
        out[i] = static_cast<u64>(sum);
        carry = static_cast<u64>(sum >> 64);
    }
    return carry;
}

u64 sub_limbs(u64 *out, const u64 *a, const u64 *b, std::size_t n) {
    u64 borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u128 diff = static_cast<u128>(a[i]) - b[i] - borrow;
        out[i] = static_cast<u64>(diff);
        borrow = static_cast<u64>(diff >> 64) & 1;
    }
    return borrow;
}

// a += n, carried through all limbs; returns the carry out of the top.
u64 add_small(u64 *a, std::size_t len, u64 n) {
    u64 carry = n;
    for (std::size_t i = 0; i < len; ++i) {
        const u128 sum = static_cast<u128>(a[i]) + carry;
        a[i] = static_cast<u64>(sum);
        carry = static_cast<u64>(sum >> 64);
    }
    return carry;
}

// out = mask ? a : b, limb by limb.
void select_limbs(u64 *out, u64 mask, const u64 *a, const u64 *b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = (a[i] & mask) | (b[i] & ~mask);
}

void swap_limbs(u64 *a, u64 *b, u64 mask, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const u64 t = (a[i] ^ b[i]) & mask;
        a[i] ^= t;
        b[i] ^= t;
    }
}

u64 or_limbs(const u64 *a, std::size_t n) {
    u64 acc = 0;
    for (std::size_t i = 0; i < n; ++i) acc |= a[i];
    return acc;
}

// -1, 0 or 1 without branching on the values.
int ct_compare_limbs(const u64 *a, const u64 *b, std::size_t n) {
    u64 gt = 0;
    u64 lt = 0;
    for (std::size_t i = n; i-- > 0;) {
        const u64 undecided = ~(gt | lt);
        const u64 a_gt = mask_from_bit(static_cast<u64>(a[i] > b[i]));
        const u64 a_lt = mask_from_bit(static_cast<u64>(a[i] < b[i]));
        gt |= undecided & a_gt;
        lt |= undecided & a_lt;
    }
    return static_cast<int>(gt & 1) - static_cast<int>(lt & 1);
}

int compare_limbs(const u64 *a, const u64 *b, std::size_t n) {
    for (std::size_t i = n; i-- > 0;) {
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

unsigned ct_nbits(const u64 *a, std::size_t n) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u64 nonzero = mask_nonzero(a[i]);
        const unsigned here = static_cast<unsigned>(64 * i) + ct_bit_length(a[i]);
        bits = static_cast<unsigned>((here & nonzero) | (bits & ~nonzero));
    }
    return bits;
}

// out (on limbs) = a (an limbs) >> s. Indexes depend only on s. May run in place.
void shr_limbs(u64 *out, std::size_t on, const u64 *a, std::size_t an, unsigned s) {
    const std::size_t words = s / 64;
    const unsigned bits = s % 64;
    for (std::size_t i = 0; i < on; ++i) {
        const std::size_t at = i + words;
        const u64 lo = at < an ? a[at] : 0;
        const u64 hi = at + 1 < an ? a[at + 1] : 0;
        out[i] = bits == 0 ? lo : (lo >> bits) | (hi << (64 - bits));
    }
}

// a (n limbs) <<= s in place. Indexes depend only on s.
void shl_limbs(u64 *a, std::size_t n, unsigned s) {
    const std::size_t words = s / 64;
    const unsigned bits = s % 64;
    for (std::size_t i = n; i-- > 0;) {
        const u64 hi = i >= words ? a[i - words] : 0;
        const u64 lo = i >= words + 1 ? a[i - words - 1] : 0;
        a[i] = bits == 0 ? hi : (hi << bits) | (lo >> (64 - bits));
    }
}

// out (an + bn limbs) = a·b; out must not overlap a or b.
void mul_limbs(u64 *out, const u64 *a, std::size_t an, const u64 *b, std::size_t bn) {
    std::memset(out, 0, (an + bn) * sizeof(u64));
    for (std::size_t i = 0; i < an; ++i) {
        u64 carry = 0;
        for (std::size_t j = 0; j < bn; ++j) {
            const u128 t = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        out[i + bn] = carry;
    }
}

// out (on limbs) = a·b mod 2^(64·on); out must not overlap a or b.
void mul_low_limbs(u64 *out, std::size_t on, const u64 *a, std::size_t an, const u64 *b,
                   std::size_t bn) {
    std::memset(out, 0, on * sizeof(u64));
    for (std::size_t i = 0; i < an && i < on; ++i) {
        u64 carry = 0;
        for (std::size_t j = 0; j < bn && i + j < on; ++j) {
            const u128 t = static_cast<u128>(a[i]) * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        if (i + bn < on) out[i + bn] = carry;
    }
}

// out = a², using the symmetry of the cross products.
void sqr_limbs(u64 *out, const u64 *a, std::size_t n) {
    std::memset(out, 0, 2 * n * sizeof(u64));
    for (std::size_t i = 0; i < n; ++i) {
        u64 carry = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
            const u128 t = static_cast<u128>(a[i]) * a[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        out[i + n] = carry;
    }
    shl_limbs(out, 2 * n, 1);
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u128 square = static_cast<u128>(a[i]) * a[i];
        const u128 lo = static_cast<u128>(out[2 * i]) + static_cast<u64>(square) + carry;
        out[2 * i] = static_cast<u64>(lo);
        const u128 hi = static_cast<u128>(out[2 * i + 1]) + static_cast<u64>(square >> 64) +
                        static_cast<u64>(lo >> 64);
        out[2 * i + 1] = static_cast<u64>(hi);
        carry = static_cast<u64>(hi >> 64);
    }
}

// ---- Variable-time long division, for public values only ----

// Left-normalises v (vl limbs, top limb non-zero) so its top bit is set; returns the shift.
unsigned normalise_divisor(u64 *vn, const u64 *v, std::size_t vl) {
    const unsigned s = static_cast<unsigned>(std::countl_zero(v[vl - 1]));
    std::memcpy(vn, v, vl * sizeof(u64));
    shl_limbs(vn, vl, s);
    return s;
}

// Quotient digit of the window un[j .. j+vl] by vn, at most one too large afterwards.
u64 estimate_digit(const u64 *un, const u64 *vn, std::size_t vl, std::size_t j) {
    const u128 top = (static_cast<u128>(un[j + vl]) << 64) | un[j + vl - 1];
    u128 qhat = top / vn[vl - 1];
    u128 rhat = top - qhat * vn[vl - 1];
    while ((qhat >> 64) != 0 || qhat * vn[vl - 2] > ((rhat << 64) | un[j + vl - 2])) {
        --qhat;
        rhat += vn[vl - 1];
        if ((rhat >> 64) != 0) break;
    }
    return static_cast<u64>(qhat);
}

// un[j .. j+vl] -= qhat·vn, adding vn back when qhat was one too large; returns the digit.
u64 subtract_digit(u64 *un, const u64 *vn, std::size_t vl, std::size_t j, u64 qhat) {
    u64 carry = 0;
    u64 borrow = 0;
    for (std::size_t i = 0; i < vl; ++i) {
        const u128 product = static_cast<u128>(qhat) * vn[i] + carry;
        carry = static_cast<u64>(product >> 64);
        const u128 diff = static_cast<u128>(un[i + j]) - static_cast<u64>(product) - borrow;
        un[i + j] = static_cast<u64>(diff);
        borrow = static_cast<u64>(diff >> 64) & 1;
    }
    const u128 top = static_cast<u128>(un[j + vl]) - carry - borrow;
    un[j + vl] = static_cast<u64>(top);
    if ((top >> 64) == 0) return qhat;
    un[j + vl] += add_limbs(un + j, un + j, vn, vl);
    return qhat - 1;
}

// q (ul - vl + 1 limbs) = floor(u / v), for 2 <= vl <= ul <= 13 and v's top limb non-zero.
void divide_vartime(u64 *q, const u64 *u, std::size_t ul, const u64 *v, std::size_t vl) {
    u64 vn[big384_limbs];
    u64 un[dbig384_limbs + 2] = {};
    const unsigned s = normalise_divisor(vn, v, vl);
    std::memcpy(un, u, ul * sizeof(u64));
    shl_limbs(un, ul + 1, s);
    for (std::size_t j = ul - vl + 1; j-- > 0;) {
        q[j] = subtract_digit(un, vn, vl, j, estimate_digit(un, vn, vl, j));
    }
}

// q (ul limbs) = floor(u / d) for a one-limb divisor.
void divide_by_limb_vartime(u64 *q, const u64 *u, std::size_t ul, u64 d) {
    u128 rem = 0;
    for (std::size_t i = ul; i-- > 0;) {
        const u128 cur = (rem << 64) | u[i];
        q[i] = static_cast<u64>(cur / d);
        rem = cur % d;
    }
}

// ---- Barrett reduction ----

constexpr std::size_t limbs_for_bits(unsigned bits) { return (bits + 63) / 64; }

// For m >= 2 of k bits and x < 2^768: q = floor(x / m) (12 limbs), r = x mod m (6 limbs).
// With x1 = floor(x / 2^(k-1)) and mu = floor(2^768 / m), the estimate floor(x1·mu / 2^(769-k))
// is at most two below the true quotient, so two masked corrections finish it.
void barrett_divrem(u64 *q, u64 *r, const u64 *x, const big_modulus &m) {
    const unsigned k = m.bits();
    const std::size_t x1_limbs = limbs_for_bits(reduce_width + 1 - k);
    const std::size_t mu_limbs = limbs_for_bits(reduce_width + 2 - k);
    u64 x1[dbig384_limbs];
    shr_limbs(x1, x1_limbs, x, dbig384_limbs, k - 1);
    u64 product[2 * dbig384_limbs];
    mul_limbs(product, x1, x1_limbs, m.reciprocal(), mu_limbs);
    shr_limbs(q, dbig384_limbs, product, x1_limbs + mu_limbs, reduce_width + 1 - k);

    u64 modulus[wide_limbs] = {};
    std::memcpy(modulus, m.value().limb, sizeof(m.value().limb));
    u64 qm[wide_limbs];
    mul_low_limbs(qm, wide_limbs, q, dbig384_limbs, modulus, big384_limbs);
    u64 rem[wide_limbs];
    sub_limbs(rem, x, qm, wide_limbs);
    for (int round = 0; round < 2; ++round) {
        u64 reduced[wide_limbs];
        const u64 keep = mask_from_bit(sub_limbs(reduced, rem, modulus, wide_limbs));
        select_limbs(rem, keep, rem, reduced, wide_limbs);
        add_small(q, dbig384_limbs, ~keep & 1);
    }
    std::memcpy(r, rem, big384_limbs * sizeof(u64));
}

// Reduction of a 12-limb dividend, with the trivial modulus 1 handled apart.
void reduce_wide(u64 *q, u64 *r, const u64 *x, const big_modulus &m) {
    if (m.bits() == 1) {
        std::memcpy(q, x, dbig384_limbs * sizeof(u64));
        std::memset(r, 0, big384_limbs * sizeof(u64));
        return;
    }
    barrett_divrem(q, r, x, m);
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

// u = u/2 mod m for odd m and u < m.
void halve_mod(u64 *u, const u64 *m) {
    u64 addend[big384_limbs];
    const u64 odd = mask_from_bit(u[0] & 1);
    for (std::size_t i = 0; i < big384_limbs; ++i) addend[i] = m[i] & odd;
    const u64 carry = add_limbs(u, u, addend, big384_limbs);
    shr_limbs(u, big384_limbs, u, big384_limbs, 1);
    u[big384_limbs - 1] |= carry << 63;
}

// u = (u - v) mod m when mask is set, for u, v < m.
void sub_mod_masked(u64 *u, const u64 *v, const u64 *m, u64 mask) {
    u64 masked[big384_limbs];
    for (std::size_t i = 0; i < big384_limbs; ++i) masked[i] = v[i] & mask;
    const u64 wrapped = mask_from_bit(sub_limbs(u, u, masked, big384_limbs));
    for (std::size_t i = 0; i < big384_limbs; ++i) masked[i] = m[i] & wrapped;
    add_limbs(u, u, masked, big384_limbs);
}

// Binary extended gcd for odd m. Invariants: a ≡ u·x and b ≡ v·x (mod m), b odd. Each step
// shortens a or b by a bit, so 2·bits(m) steps bring a to zero and leave b = gcd(x, m).
// Returns true when the gcd is 1, with the inverse in v.
bool invert_odd(big384 &out, const big384 &x, const big_modulus &m) {
    big384 a;
    reduce_to(a, x, m);
    big384 b = m.value();
    u64 u[big384_limbs] = {1};
    u64 v[big384_limbs] = {};
    const u64 *mod = m.value().limb;
    for (unsigned step = 0; step < 2 * m.bits(); ++step) {
        const u64 odd = mask_from_bit(a.limb[0] & 1);
        u64 diff[big384_limbs];
        const u64 a_below_b = mask_from_bit(sub_limbs(diff, a.limb, b.limb, big384_limbs));
        swap_limbs(a.limb, b.limb, odd & a_below_b, big384_limbs);
        swap_limbs(u, v, odd & a_below_b, big384_limbs);
        u64 subtrahend[big384_limbs];
        for (std::size_t i = 0; i < big384_limbs; ++i) subtrahend[i] = b.limb[i] & odd;
        sub_limbs(a.limb, a.limb, subtrahend, big384_limbs);
        sub_mod_masked(u, v, mod, odd);
        shr_limbs(a.limb, big384_limbs, a.limb, big384_limbs, 1);
        halve_mod(u, mod);
    }
    big384 one{};
    one.limb[0] = 1;
    const bool coprime = ct_compare_limbs(b.limb, one.limb, big384_limbs) == 0;
    std::memcpy(out.limb, v, sizeof(v));
    return coprime;
}

// ---- Montgomery ----

// t (13 limbs, t[12] the spill) = (a + q·m) / 2^384 after six word steps; result below 2^385.
void montgomery_steps(u64 *t, const u64 *m, u64 mconst) {
    for (std::size_t i = 0; i < big384_limbs; ++i) {
        const u64 qi = t[i] * mconst;
        u64 carry = 0;
        for (std::size_t j = 0; j < big384_limbs; ++j) {
            const u128 sum = static_cast<u128>(qi) * m[j] + t[i + j] + carry;
            t[i + j] = static_cast<u64>(sum);
            carry = static_cast<u64>(sum >> 64);
        }
        add_small(t + i + big384_limbs, dbig384_limbs + 1 - i - big384_limbs, carry);
    }
}

// ---- Jacobi ----

u64 low_bits(const big384 &a, u64 mask) { return a.limb[0] & mask; }

// (a / b) for odd b, by the binary algorithm: factors of two flip the sign when b ≡ ±3 (mod 8),
// and the swap of two odd values flips it when both are 3 (mod 4).
int jacobi_vartime(big384 a, big384 b) {
    int sign = 1;
    while (!is_zero(a)) {
        unsigned twos = 0;
        while (((a.limb[twos / 64] >> (twos % 64)) & 1) == 0) ++twos;
        shr(a, a, twos);
        const u64 b8 = low_bits(b, 7);
        if ((twos & 1) != 0 && (b8 == 3 || b8 == 5)) sign = -sign;
        if (compare(a, b) < 0) {
            const big384 t = a;
            a = b;
            b = t;
            if (low_bits(a, 3) == 3 && low_bits(b, 3) == 3) sign = -sign;
        }
        sub(a, a, b);
    }
    big384 one{};
    one.limb[0] = 1;
    return compare(b, one) == 0 ? sign : 0;
}

// Clears out and passes the failure on.
big_status fail(big384 &out, big_status status) {
    out = big384{};
    return status;
}

}  // namespace

const char *big_status_text(big_status status) {
    switch (status) {
        case big_status::ok: return "ok";
        case big_status::null_argument: return "null argument";
        case big_status::too_long: return "value too long";
        case big_status::bad_length: return "wrong byte count";
        case big_status::zero_modulus: return "zero modulus";
        case big_status::even_modulus: return "even modulus";
        case big_status::not_invertible: return "not invertible";
        case big_status::quotient_overflow: return "quotient too large";
        case big_status::bad_montgomery_constant: return "wrong Montgomery constant";
    }
    return "unknown status";
}

// ---- Values, bytes, comparison ----

void set_u64(big384 &out, std::uint64_t value) {
    out = big384{};
    out.limb[0] = value;
}

bool is_zero(const big384 &a) { return or_limbs(a.limb, big384_limbs) == 0; }
bool is_zero(const dbig384 &a) { return or_limbs(a.limb, dbig384_limbs) == 0; }

void widen(dbig384 &out, const big384 &a) {
    out = dbig384{};
    std::memcpy(out.limb, a.limb, sizeof(a.limb));
}

namespace {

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
    if (len < n * 8) {
        u64 excess = 0;
        for (std::size_t bit = 8 * len; bit < 64 * n; bit += 8) {
            excess |= (limbs[bit / 64] >> (bit % 64)) & 0xff;
        }
        if (excess != 0) return big_status::too_long;
    }
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t bit = 8 * (len - 1 - i);
        out[i] = bit < 64 * n ? static_cast<std::uint8_t>(limbs[bit / 64] >> (bit % 64)) : 0;
    }
    return big_status::ok;
}

}  // namespace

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

int compare(const big384 &a, const big384 &b) { return compare_limbs(a.limb, b.limb, big384_limbs); }
int compare(const dbig384 &a, const dbig384 &b) {
    return compare_limbs(a.limb, b.limb, dbig384_limbs);
}
int ct_compare(const big384 &a, const big384 &b) {
    return ct_compare_limbs(a.limb, b.limb, big384_limbs);
}
int ct_compare(const dbig384 &a, const dbig384 &b) {
    return ct_compare_limbs(a.limb, b.limb, dbig384_limbs);
}

unsigned nbits(const big384 &a) { return ct_nbits(a.limb, big384_limbs); }
unsigned nbits(const dbig384 &a) { return ct_nbits(a.limb, dbig384_limbs); }

// ---- Integer arithmetic ----

std::uint64_t add(big384 &out, const big384 &a, const big384 &b) {
    return add_limbs(out.limb, a.limb, b.limb, big384_limbs);
}
std::uint64_t add(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return add_limbs(out.limb, a.limb, b.limb, dbig384_limbs);
}
std::uint64_t sub(big384 &out, const big384 &a, const big384 &b) {
    return sub_limbs(out.limb, a.limb, b.limb, big384_limbs);
}
std::uint64_t sub(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return sub_limbs(out.limb, a.limb, b.limb, dbig384_limbs);
}
std::uint64_t inc(big384 &a, std::uint64_t n) { return add_small(a.limb, big384_limbs, n); }

void mul(dbig384 &out, const big384 &a, const big384 &b) {
    dbig384 product;
    mul_limbs(product.limb, a.limb, big384_limbs, b.limb, big384_limbs);
    out = product;
}

void sqr(dbig384 &out, const big384 &a) {
    dbig384 square;
    sqr_limbs(square.limb, a.limb, big384_limbs);
    out = square;
}

void shl(big384 &out, const big384 &a, unsigned n) {
    out = a;
    shl_limbs(out.limb, big384_limbs, n);
}
void shr(big384 &out, const big384 &a, unsigned n) {
    shr_limbs(out.limb, big384_limbs, a.limb, big384_limbs, n);
}
void shl(dbig384 &out, const dbig384 &a, unsigned n) {
    out = a;
    shl_limbs(out.limb, dbig384_limbs, n);
}
void shr(dbig384 &out, const dbig384 &a, unsigned n) {
    shr_limbs(out.limb, dbig384_limbs, a.limb, dbig384_limbs, n);
}

// ---- Moduli ----

big_status big_modulus::create(big_modulus &out, const big384 &value) {
    const big384 m = value;  // out may hold value
    out = big_modulus{};
    if (is_zero(m)) return big_status::zero_modulus;
    big_modulus made;
    made.value_ = m;
    made.bits_ = nbits(m);
    if (made.bits_ >= 2) {
        u64 power[dbig384_limbs + 1] = {};
        power[dbig384_limbs] = 1;  // 2^768
        const std::size_t limbs = limbs_for_bits(made.bits_);
        u64 quotient[dbig384_limbs + 1] = {};
        if (limbs == 1) {
            divide_by_limb_vartime(quotient, power, dbig384_limbs + 1, m.limb[0]);
        } else {
            divide_vartime(quotient, power, dbig384_limbs + 1, m.limb, limbs);
        }
        std::memcpy(made.reciprocal_, quotient, sizeof(made.reciprocal_));
    }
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
    if (or_limbs(quotient + big384_limbs, big384_limbs) != 0) {
        q = big384{};
        return big_status::quotient_overflow;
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

namespace {

// Shared tail of modsub: diff = |a - b| (n limbs), below = mask of a < b.
void finish_modsub(big384 &out, const dbig384 &diff, u64 below, const big_modulus &m) {
    big384 reduced;
    reduce_to(reduced, diff, m);
    big384 negated;
    sub(negated, m.value(), reduced);
    select_limbs(out.limb, below, negated.limb, reduced.limb, big384_limbs);
}

// diff = |a - b| over n limbs; returns the mask of a < b.
u64 absolute_difference(u64 *diff, const u64 *a, const u64 *b, std::size_t n) {
    u64 forward[dbig384_limbs];
    u64 backward[dbig384_limbs];
    const u64 below = mask_from_bit(sub_limbs(forward, a, b, n));
    sub_limbs(backward, b, a, n);
    select_limbs(diff, below, backward, forward, n);
    return below;
}

}  // namespace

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
    const u64 below = absolute_difference(diff.limb, a.limb, b.limb, dbig384_limbs);
    finish_modsub(out, diff, below, m);
    return big_status::ok;
}

big_status modinv(big384 &out, const big384 &a, const big_modulus &m) {
    if (m.empty()) return fail(out, big_status::zero_modulus);
    if (!m.is_odd()) {
        if (m.bits() != 2 || m.value().limb[0] != 2) return fail(out, big_status::even_modulus);
        if ((a.limb[0] & 1) == 0) return fail(out, big_status::not_invertible);
        set_u64(out, 1);
        return big_status::ok;
    }
    big384 inverse;
    if (!invert_odd(inverse, a, m)) return fail(out, big_status::not_invertible);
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
    // Newton's iteration doubles the correct low bits of m^-1 each round: 1, 2, 4, ... 64.
    const u64 m0 = m.value().limb[0];
    u64 inverse = 1;
    for (int round = 0; round < 6; ++round) inverse *= 2 - m0 * inverse;
    out = 0 - inverse;
    return big_status::ok;
}

big_status monty(big384 &out, const dbig384 &a, const big_modulus &m, std::uint64_t mconst) {
    out = big384{};
    if (m.empty()) return big_status::zero_modulus;
    if (!m.is_odd()) return big_status::even_modulus;
    if (m.value().limb[0] * mconst != ~u64{0}) return big_status::bad_montgomery_constant;
    u64 t[dbig384_limbs + 1] = {};
    std::memcpy(t, a.limb, sizeof(a.limb));
    montgomery_steps(t, m.value().limb, mconst);
    dbig384 high{};
    std::memcpy(high.limb, t + big384_limbs, (big384_limbs + 1) * sizeof(u64));
    reduce_to(out, high, m);
    return big_status::ok;
}

std::size_t random_bytes_needed(const big_modulus &m) { return (2 * m.bits() + 7) / 8; }

big_status random_reduce(big384 &out, const std::uint8_t *bytes, std::size_t len,
                         const big_modulus &m) {
    out = big384{};
    if (m.empty()) return big_status::zero_modulus;
    if (len != random_bytes_needed(m)) return big_status::bad_length;
    dbig384 draw;
    if (from_bytes(draw, bytes, len) != big_status::ok) return big_status::null_argument;
    const unsigned keep = 2 * m.bits();
    if (keep < 64 * dbig384_limbs) {
        draw.limb[keep / 64] &= (u64{1} << (keep % 64)) - 1;
        for (std::size_t i = keep / 64 + 1; i < dbig384_limbs; ++i) draw.limb[i] = 0;
    }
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
