// 384-bit unsigned integer arithmetic: reduction, division, inversion (by the kit's one inverse,
// safegcd.h), Montgomery.
//
// Reduction uses one Barrett constant per modulus, mu = floor(2^768 / m), which serves every
// dividend below 2^768 whatever the modulus size, so single and double values, products and the
// random draws all take the same constant-time path. Only building mu divides, and that is
// variable time because the modulus is public. The hot loops are templates on the number of
// modulus limbs so that their loops have fixed bounds and unroll.
#include "kit/big384.h"

#include <bit>
#include <cstring>

#include "kit/barrett.h"
#include "kit/declassify.h"
#include "kit/limb.h"
#include "kit/safegcd.h"
#include "kit/wipe.h"

namespace kor::kit {
namespace {

constexpr unsigned reduce_width = 768;  // dividends of the Barrett path are below 2^768

constexpr std::size_t limbs_for_bits(unsigned bits) {
    return (bits + 63) / 64;
}

template <std::size_t N>
int compare_vartime_n(const limb *a, const limb *b) {
    for (std::size_t i = N; i-- > 0;) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

// Bit length of one limb by a masked binary search.
unsigned bit_length(limb x) {
    unsigned length = 0;
    for (unsigned step = 32; step > 0; step /= 2) {
        const unsigned shift = step & static_cast<unsigned>(limb_mask_nonzero(x >> step));
        length += shift;
        x >>= shift;
    }
    return length + static_cast<unsigned>(x & 1);
}

template <std::size_t N>
unsigned nbits_n(const limb *a) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const limb nonzero = limb_mask_nonzero(a[i]);
        const unsigned here = static_cast<unsigned>(64 * i) + bit_length(a[i]);
        bits = static_cast<unsigned>((here & nonzero) | (bits & ~nonzero));
    }
    return bits;
}

// out (2N limbs) = a², each cross product computed once and doubled.
template <std::size_t N>
void sqr_n(limb *out, const limb *a) {
    for (std::size_t i = 0; i < 2 * N; ++i) out[i] = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        limb carry = 0;
#pragma GCC unroll 12
        for (std::size_t j = i + 1; j < N; ++j) {
            const limb_wide t = static_cast<limb_wide>(a[i]) * a[j] + out[i + j] + carry;
            out[i + j] = static_cast<limb>(t);
            carry = static_cast<limb>(t >> 64);
        }
        out[i + N] = carry;
    }
    limbs_shl<2 * N>(out, 1);
    limb carry = 0;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < N; ++i) {
        const limb_wide square = static_cast<limb_wide>(a[i]) * a[i];
        out[2 * i] = limb_addc(out[2 * i], static_cast<limb>(square), carry);
        out[2 * i + 1] = limb_addc(out[2 * i + 1], static_cast<limb>(square >> 64), carry);
    }
}

// Runs op<N>() for the limb count N (1..6) of a modulus; the count is public.
template <template <std::size_t> class Op, typename... Args>
auto by_limbs(const big384_modulus &m, Args &&...args) {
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
limb estimate_digit(const limb *un, const limb *vn, std::size_t j) {
    const limb_wide top = (static_cast<limb_wide>(un[j + N]) << 64) | un[j + N - 1];
    limb_wide qhat = top / vn[N - 1];
    limb_wide rhat = top - qhat * vn[N - 1];
    while ((qhat >> 64) != 0 || qhat * vn[N - 2] > ((rhat << 64) | un[j + N - 2])) {
        --qhat;
        rhat += vn[N - 1];
        if ((rhat >> 64) != 0) break;
    }
    return static_cast<limb>(qhat);
}

// un[j .. j+N] -= qhat·vn, adding vn back when qhat was one too large; returns the digit.
template <std::size_t N>
limb subtract_digit(limb *un, const limb *vn, std::size_t j, limb qhat) {
    limb carry = 0;
    limb borrow = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const limb_wide product = static_cast<limb_wide>(qhat) * vn[i] + carry;
        carry = static_cast<limb>(product >> 64);
        un[i + j] = limb_subb(un[i + j], static_cast<limb>(product), borrow);
    }
    un[j + N] = limb_subb(un[j + N], carry, borrow);
    if (borrow == 0) return qhat;
    un[j + N] += limbs_add<N>(un + j, un + j, vn);
    return qhat - 1;
}

// mu = floor(2^768 / m) by schoolbook division with a normalised divisor; mu has 12 limbs, which
// holds it for every m >= 2.
template <std::size_t N>
struct reciprocal_op {
    static void run(const big384_modulus &m, limb *mu) {
        limb quotient[power_limbs] = {};
        if constexpr (N == 1) {
            const limb d = m.value().limb[0];
            limb_wide rem = 1;  // the top limb of 2^768
            for (std::size_t i = dbig384_limbs; i-- > 0;) {
                const limb_wide cur = rem << 64;
                quotient[i] = static_cast<limb>(cur / d);
                rem = cur % d;
            }
        } else {
            limb vn[N];
            std::memcpy(vn, m.value().limb, sizeof(vn));
            const unsigned s = static_cast<unsigned>(std::countl_zero(vn[N - 1]));
            limbs_shl<N>(vn, s);
            limb un[power_limbs + 1] = {};
            un[dbig384_limbs] = 1;
            limbs_shl<power_limbs + 1>(un, s);
            for (std::size_t j = power_limbs - N + 1; j-- > 0;) {
                quotient[j] = subtract_digit<N>(un, vn, j, estimate_digit<N>(un, vn, j));
            }
        }
        std::memcpy(mu, quotient, dbig384_limbs * sizeof(limb));
    }
};

// ---- Barrett reduction ----

// For m >= 2 of k bits, not a power of two, N limbs, and x < 2^768: q = floor(x / m) and
// r = x mod m, with x1 = floor(x / 2^(k-1)) and mu = floor(2^768 / m) < 2^(769-k), both of L
// limbs. The shifts meet the Barrett conditions: x < 2^768 = 2^((k-1) + (769-k)), and
// 2^(k-1) < m since m is not a power of two.
template <std::size_t N>
struct barrett_op {
    static constexpr std::size_t L = dbig384_limbs + 1 - N;

    static void run(const big384_modulus &m, limb *q, limb *r, const limb *x) {
        const unsigned k = m.bits();
        limb quotient[L];
        limb rem[N];
        const wipe_on_exit wipe_quotient(quotient), wipe_rem(rem);
        barrett::divmod<dbig384_limbs, N, L, L, L>(quotient, rem, x, m.value().limb, m.reciprocal(),
                                                   k - 1, reduce_width + 1 - k);
        std::memset(q, 0, dbig384_limbs * sizeof(limb));
        std::memcpy(q, quotient, sizeof(quotient));
        std::memset(r, 0, big384_limbs * sizeof(limb));
        std::memcpy(r, rem, sizeof(rem));
    }
};

// q (12 limbs) = floor(x / m), r (6 limbs) = x mod m for x of 12 limbs. A power of two 2^(k-1)
// (1 included) is a shift and a mask.
void reduce_wide(limb *q, limb *r, const limb *x, const big384_modulus &m) {
    if (!m.is_power_of_two()) {
        by_limbs<barrett_op>(m, q, r, x);
        return;
    }
    const unsigned shift = m.bits() - 1;
    limbs_shr<dbig384_limbs, dbig384_limbs>(q, x, shift);
    limb low[big384_limbs];
    std::memcpy(low, m.value().limb, sizeof(low));
    limbs_sub<big384_limbs>(low, low, big384{{1}}.limb);  // the mask 2^(k-1) - 1
    for (std::size_t i = 0; i < big384_limbs; ++i) r[i] = x[i] & low[i];
}

void reduce_to(big384 &out, const dbig384 &x, const big384_modulus &m) {
    limb q[dbig384_limbs];
    const wipe_on_exit wipe_q(q);
    reduce_wide(q, out.limb, x.limb, m);
}

void reduce_to(big384 &out, const big384 &x, const big384_modulus &m) {
    secret<dbig384> wide;
    big384_widen(wide.value, x);
    reduce_to(out, wide.value, m);
}

// ---- Montgomery ----

// t (13 limbs) = (a + q·m) / 2^384 after six word steps, in t[6 .. 12]; below 2^385.
void montgomery_steps(limb *t, const limb *m, limb mconst) {
    for (std::size_t i = 0; i < big384_limbs; ++i) {
        const limb qi = t[i] * mconst;
        limb carry = 0;
        for (std::size_t j = 0; j < big384_limbs; ++j) {
            const limb_wide sum = static_cast<limb_wide>(qi) * m[j] + t[i + j] + carry;
            t[i + j] = static_cast<limb>(sum);
            carry = static_cast<limb>(sum >> 64);
        }
        for (std::size_t j = i + big384_limbs; j < power_limbs; ++j) {
            limb carry_out = 0;
            t[j] = limb_addc(t[j], carry, carry_out);
            carry = carry_out;
        }
    }
}

// ---- Jacobi ----

// (a / b) for odd b, by the binary algorithm: factors of two flip the sign when b ≡ ±3 (mod 8),
// and the swap of two odd values flips it when both are 3 (mod 4).
int jacobi_vartime(big384 a, big384 b) {
    int sign = 1;
    while (!big384_is_zero(a)) {
        unsigned zeros = 0;
        while (((a.limb[zeros / 64] >> (zeros % 64)) & 1) == 0) ++zeros;
        big384_shr(a, a, zeros);
        const limb b8 = b.limb[0] & 7;
        if ((zeros & 1) != 0 && (b8 == 3 || b8 == 5)) sign = -sign;
        if (big384_compare_vartime(a, b) < 0) {
            const big384 t = a;
            a = b;
            b = t;
            if ((a.limb[0] & 3) == 3 && (b.limb[0] & 3) == 3) sign = -sign;
        }
        big384_sub(a, a, b);
    }
    return big384_compare_vartime(b, big384{{1}}) == 0 ? sign : 0;
}

// Clears out and passes the failure on.
big384_status fail(big384 &out, big384_status status) {
    out = big384{};
    return status;
}

// ---- Byte import and export ----

big384_status read_bytes(limb *limbs, std::size_t n, const std::uint8_t *in, std::size_t len) {
    if (len > n * 8) return big384_status::too_long;
    if (in == nullptr && len != 0) return big384_status::null_argument;
    std::memset(limbs, 0, n * sizeof(limb));
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t bit = 8 * (len - 1 - i);
        limbs[bit / 64] |= static_cast<limb>(in[i]) << (bit % 64);
    }
    return big384_status::ok;
}

big384_status write_bytes(const limb *limbs, std::size_t n, std::uint8_t *out, std::size_t len) {
    if (out == nullptr && len != 0) return big384_status::null_argument;
    limb excess = 0;
    for (std::size_t bit = 8 * len; bit < 64 * n; bit += 8) {
        excess |= (limbs[bit / 64] >> (bit % 64)) & 0xff;
    }
    if (excess != 0) return big384_status::too_long;
    for (std::size_t i = 0; i < len; ++i) {
        const std::size_t bit = 8 * (len - 1 - i);
        out[i] = bit < 64 * n ? static_cast<std::uint8_t>(limbs[bit / 64] >> (bit % 64)) : 0;
    }
    return big384_status::ok;
}

// diff = |a - b| (12 limbs); returns the mask of a < b.
limb absolute_difference(limb *diff, const limb *a, const limb *b) {
    limb forward[dbig384_limbs];
    limb backward[dbig384_limbs];
    const wipe_on_exit wipe_forward(forward), wipe_backward(backward);
    const limb below = limb_mask(limbs_sub<dbig384_limbs>(forward, a, b));
    limbs_sub<dbig384_limbs>(backward, b, a);
    limbs_select<dbig384_limbs>(diff, below, backward, forward);
    return below;
}

}  // namespace

const char *big384_status_text(big384_status status) {
    switch (status) {
        case big384_status::ok:
            return "ok";
        case big384_status::null_argument:
            return "null argument";
        case big384_status::too_long:
            return "value too long";
        case big384_status::bad_length:
            return "wrong byte count";
        case big384_status::zero_modulus:
            return "zero modulus";
        case big384_status::even_modulus:
            return "even modulus";
        case big384_status::not_invertible:
            return "not invertible";
        case big384_status::quotient_overflow:
            return "quotient too large";
        case big384_status::bad_montgomery_constant:
            return "wrong Montgomery constant";
    }
    return "unknown status";
}

// ---- Values, bytes, comparison ----

void big384_set_u64(big384 &out, std::uint64_t value) {
    out = big384{{value}};
}

bool big384_is_zero(const big384 &a) {
    return limbs_is_zero<big384_limbs>(a.limb) != 0;
}
bool big384_is_zero(const dbig384 &a) {
    return limbs_is_zero<dbig384_limbs>(a.limb) != 0;
}

void big384_widen(dbig384 &out, const big384 &a) {
    out = dbig384{};
    std::memcpy(out.limb, a.limb, sizeof(a.limb));
}

big384_status big384_from_bytes(big384 &out, const std::uint8_t *in, std::size_t len) {
    secret<big384> value;
    const big384_status status = read_bytes(value.value.limb, big384_limbs, in, len);
    // Assigned from the holder itself: a conditional expression would make a copy of its own.
    if (status == big384_status::ok)
        out = value.value;
    else
        out = big384{};
    return status;
}

big384_status big384_from_bytes(dbig384 &out, const std::uint8_t *in, std::size_t len) {
    secret<dbig384> value;
    const big384_status status = read_bytes(value.value.limb, dbig384_limbs, in, len);
    // Assigned from the holder itself: a conditional expression would make a copy of its own.
    if (status == big384_status::ok)
        out = value.value;
    else
        out = dbig384{};
    return status;
}

big384_status big384_to_bytes(const big384 &a, std::uint8_t *out, std::size_t len) {
    return write_bytes(a.limb, big384_limbs, out, len);
}

big384_status big384_to_bytes(const dbig384 &a, std::uint8_t *out, std::size_t len) {
    return write_bytes(a.limb, dbig384_limbs, out, len);
}

int big384_compare_vartime(const big384 &a, const big384 &b) {
    return compare_vartime_n<big384_limbs>(a.limb, b.limb);
}
int big384_compare_vartime(const dbig384 &a, const dbig384 &b) {
    return compare_vartime_n<dbig384_limbs>(a.limb, b.limb);
}
int big384_compare(const big384 &a, const big384 &b) {
    return limbs_compare<big384_limbs>(a.limb, b.limb);
}
int big384_compare(const dbig384 &a, const dbig384 &b) {
    return limbs_compare<dbig384_limbs>(a.limb, b.limb);
}

unsigned big384_nbits(const big384 &a) {
    return nbits_n<big384_limbs>(a.limb);
}
unsigned big384_nbits(const dbig384 &a) {
    return nbits_n<dbig384_limbs>(a.limb);
}

// ---- Integer arithmetic ----

std::uint64_t big384_add(big384 &out, const big384 &a, const big384 &b) {
    return limbs_add<big384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t big384_add(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return limbs_add<dbig384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t big384_sub(big384 &out, const big384 &a, const big384 &b) {
    return limbs_sub<big384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t big384_sub(dbig384 &out, const dbig384 &a, const dbig384 &b) {
    return limbs_sub<dbig384_limbs>(out.limb, a.limb, b.limb);
}
std::uint64_t big384_inc(big384 &a, std::uint64_t n) {
    return limbs_add_small<big384_limbs>(a.limb, n);
}

// Through a holder, so that out may be an operand; the holder is wiped.
void big384_mul(dbig384 &out, const big384 &a, const big384 &b) {
    secret<dbig384> product;
    limbs_mul<big384_limbs, big384_limbs>(product.value.limb, a.limb, b.limb);
    out = product.value;
}

void big384_sqr(dbig384 &out, const big384 &a) {
    secret<dbig384> square;
    sqr_n<big384_limbs>(square.value.limb, a.limb);
    out = square.value;
}

void big384_shl(big384 &out, const big384 &a, unsigned n) {
    out = a;
    limbs_shl<big384_limbs>(out.limb, n);
}
void big384_shr(big384 &out, const big384 &a, unsigned n) {
    limbs_shr<big384_limbs, big384_limbs>(out.limb, a.limb, n);
}
void big384_shl(dbig384 &out, const dbig384 &a, unsigned n) {
    out = a;
    limbs_shl<dbig384_limbs>(out.limb, n);
}
void big384_shr(dbig384 &out, const dbig384 &a, unsigned n) {
    limbs_shr<dbig384_limbs, dbig384_limbs>(out.limb, a.limb, n);
}

// ---- Moduli ----

big384_status big384_modulus::create(big384_modulus &out, const big384 &m) {
    big384_modulus made;
    made.value_ = m;  // read before out is written: out may hold m
    out = big384_modulus{};
    if (big384_is_zero(made.value_)) return big384_status::zero_modulus;
    made.bits_ = big384_nbits(made.value_);
    big384 below = made.value_;
    big384_sub(below, below, big384{{1}});
    made.power_of_two_ = big384_nbits(below) < made.bits_;
    if (!made.power_of_two_) by_limbs<reciprocal_op>(made, made.reciprocal_);
    out = made;
    return big384_status::ok;
}

// ---- Reduction and division ----

big384_status big384_mod(big384 &out, const big384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    reduce_to(out, a, m);
    return big384_status::ok;
}

big384_status big384_mod(big384 &out, const dbig384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    reduce_to(out, a, m);
    return big384_status::ok;
}

big384_status big384_div(big384 &q, const big384 &a, const big384_modulus &m) {
    secret<dbig384> wide;
    big384_widen(wide.value, a);
    return big384_div(q, wide.value, m);
}

// Whether the quotient fits is published, as the failure it reports.
big384_status big384_div(big384 &q, const dbig384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(q, big384_status::zero_modulus);
    limb quotient[dbig384_limbs];
    limb rem[big384_limbs];
    const wipe_on_exit wipe_quotient(quotient), wipe_rem(rem);
    reduce_wide(quotient, rem, a.limb, m);
    if (!declassified(limbs_is_zero<dbig384_limbs - big384_limbs>(quotient + big384_limbs))) {
        return fail(q, big384_status::quotient_overflow);
    }
    std::memcpy(q.limb, quotient, sizeof(q.limb));
    return big384_status::ok;
}

// ---- Modular arithmetic ----

big384_status big384_modmul(big384 &out, const big384 &a, const big384 &b,
                            const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    secret<dbig384> product;
    big384_mul(product.value, a, b);
    reduce_to(out, product.value, m);
    return big384_status::ok;
}

big384_status big384_modsqr(big384 &out, const big384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    dbig384 square;
    big384_sqr(square, a);
    reduce_to(out, square, m);
    return big384_status::ok;
}

big384_status big384_modneg(big384 &out, const big384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    secret<big384> reduced;
    reduce_to(reduced.value, a, m);
    big384_sub(out, m.value(), reduced.value);
    return big384_status::ok;
}

big384_status big384_modsub(big384 &out, const big384 &a, const big384 &b,
                            const big384_modulus &m) {
    secret<dbig384> wide_a, wide_b;
    big384_widen(wide_a.value, a);
    big384_widen(wide_b.value, b);
    return big384_modsub(out, wide_a.value, wide_b.value, m);
}

big384_status big384_modsub(big384 &out, const dbig384 &a, const dbig384 &b,
                            const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    secret<dbig384> diff;
    const limb below = absolute_difference(diff.value.limb, a.limb, b.limb);
    secret<big384> reduced, negated;
    reduce_to(reduced.value, diff.value, m);
    big384_sub(negated.value, m.value(), reduced.value);
    limbs_select<big384_limbs>(out.limb, below, negated.value.limb, reduced.value.limb);
    return big384_status::ok;
}

big384_status big384_modinv(big384 &out, const big384 &a, const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    if (!m.is_odd()) {
        if (big384_compare_vartime(m.value(), big384{{2}}) != 0)
            return fail(out, big384_status::even_modulus);
        if ((a.limb[0] & 1) == 0) return fail(out, big384_status::not_invertible);
        big384_set_u64(out, 1);
        return big384_status::ok;
    }
    secret<big384> reduced, inverse;
    reduce_to(reduced.value, a, m);
    const limb invertible = limb_mask(
        safegcd_invert(inverse.value.limb, reduced.value.limb, safegcd_modulus_of(m.value().limb)));
    // zero and not_invertible when gcd(a, m) != 1, chosen without a branch
    const big384 zero{};
    limbs_select<big384_limbs>(out.limb, invertible, inverse.value.limb, zero.limb);
    return static_cast<big384_status>(static_cast<limb>(big384_status::not_invertible) &
                                      ~invertible);
}

big384_status big384_moddiv(big384 &out, const big384 &a, const big384 &b,
                            const big384_modulus &m) {
    big384 inverse;
    const big384_status status = big384_modinv(inverse, b, m);
    // On every failure the inverse is zero and so is the product: whether b was invertible
    // steers no branch. An empty modulus fails both alike.
    (void)big384_modmul(out, a, inverse, m);
    return status;
}

big384_status big384_jacobi_vartime(int &out, const big384 &a, const big384_modulus &m) {
    out = 0;
    if (m.empty()) return big384_status::zero_modulus;
    if (!m.is_odd()) return big384_status::even_modulus;
    big384 reduced;
    reduce_to(reduced, a, m);
    out = jacobi_vartime(reduced, m.value());
    return big384_status::ok;
}

big384_status big384_montgomery_constant(std::uint64_t &out, const big384_modulus &m) {
    out = 0;
    if (m.empty()) return big384_status::zero_modulus;
    if (!m.is_odd()) return big384_status::even_modulus;
    // Each Newton step doubles the number of correct low bits of m^-1: 1, 2, 4, ... 64.
    const limb m0 = m.value().limb[0];
    limb inverse = 1;
    for (int round = 0; round < 6; ++round) inverse *= 2 - m0 * inverse;
    out = 0 - inverse;
    return big384_status::ok;
}

big384_status big384_monty(big384 &out, const dbig384 &a, const big384_modulus &m,
                           std::uint64_t mconst) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    if (!m.is_odd()) return fail(out, big384_status::even_modulus);
    if (m.value().limb[0] * mconst != ~limb{0}) {
        return fail(out, big384_status::bad_montgomery_constant);
    }
    limb t[power_limbs] = {};
    std::memcpy(t, a.limb, sizeof(a.limb));
    montgomery_steps(t, m.value().limb, mconst);
    dbig384 high{};
    std::memcpy(high.limb, t + big384_limbs, (power_limbs - big384_limbs) * sizeof(limb));
    reduce_to(out, high, m);
    return big384_status::ok;
}

std::size_t big384_random_bytes_needed(const big384_modulus &m) {
    return (2 * m.bits() + 7) / 8;
}

big384_status big384_random_reduce(big384 &out, const std::uint8_t *bytes, std::size_t len,
                                   const big384_modulus &m) {
    if (m.empty()) return fail(out, big384_status::zero_modulus);
    if (len != big384_random_bytes_needed(m)) return fail(out, big384_status::bad_length);
    dbig384 draw;
    const big384_status read = big384_from_bytes(draw, bytes, len);
    if (read != big384_status::ok) return fail(out, read);
    const unsigned keep = 2 * m.bits();  // at most 768; the bytes hold fewer than 8 more bits
    if (keep % 64 != 0) draw.limb[keep / 64] &= (limb{1} << (keep % 64)) - 1;
    reduce_to(out, draw, m);
    return big384_status::ok;
}

// ---- The pairing curve's constants ----

namespace {

big384_modulus make_constant_modulus(const big384 &m) {
    big384_modulus made;
    if (big384_modulus::create(made, m) != big384_status::ok) made = big384_modulus{};
    return made;
}

}  // namespace

const big384_modulus &big384_order_modulus() {
    static const big384_modulus order = make_constant_modulus(big384_order);
    return order;
}

const big384_modulus &big384_prime_modulus() {
    static const big384_modulus prime = make_constant_modulus(big384_prime);
    return prime;
}

}  // namespace kor::kit
