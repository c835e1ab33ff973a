// The constant-time modular inverse of the kit, for every odd modulus below 2^384 (the field
// prime, the group order, a modulus a script gives), by a fixed number of divsteps (the
// constant-time binary gcd of Bernstein and Yang).
//
// With δ = 1, f = m and g = x, a divstep is
//   δ > 0 and g odd: (δ, f, g) ← (1 − δ, g, (g − f)/2)
//   g odd:           (δ, f, g) ← (1 + δ, f, (g + f)/2)
//   g even:          (δ, f, g) ← (1 + δ, f, g/2)
// and for inputs below 2^384, ⌊(49·384 + 57)/17⌋ = 1110 divsteps bring g to 0 and f to
// ±gcd(x, m) whatever x and m are. The steps run in batches of 62 on the low 64 bits of f and
// g, which decide them; each batch yields a matrix T with 2^62·(f', g') = T·(f, g), applied to
// the full f and g and, modulo m, to the coefficients d and e that keep f ≡ d·x and g ≡ e·x. At
// the end x⁻¹ = ±d when f = ±1.
//
// Every step and every batch runs the same instructions whatever the values: choices are masks,
// and the number of batches is fixed.
#include "kit/safegcd.h"

#include <cstdint>

namespace kor::kit {

namespace {

using Signed62 = safegcd_signed62;
constexpr int kLimbs = safegcd_limbs;
constexpr int64_t kMask62 = safegcd_mask62;
constexpr int kBatches = 18;  // 18 · 62 = 1116 ≥ 1110 divsteps
constexpr int kStepsPerBatch = 62;

// The transition matrix of one batch: 2^62·f' = u·f + v·g and 2^62·g' = q·f + r·g, with
// |u| + |v| ≤ 2^62 and |q| + |r| ≤ 2^62.
struct Matrix {
    int64_t u, v, q, r;
};

// The low 64 bits of a signed number, which is all a batch of divsteps looks at.
uint64_t low64(const Signed62 &a) {
    return static_cast<uint64_t>(a.limb[0]) | (static_cast<uint64_t>(a.limb[1]) << 62);
}

// 62 divsteps on the low bits f and g (f odd), from δ; returns the matrix and updates δ.
Matrix divsteps(int64_t &delta, uint64_t f, uint64_t g) {
    int64_t u = 1, v = 0, q = 0, r = 1;
    for (int i = 0; i < kStepsPerBatch; ++i) {
        const uint64_t g_odd = limb_mask(g & 1);
        const uint64_t positive = limb_barrier(static_cast<uint64_t>((0 - delta) >> 63));
        const uint64_t swap = positive & g_odd;
        // on swap: (δ, f, g, u, v, q, r) ← (−δ, g, −f, q, r, −u, −v)
        const uint64_t x = (f ^ g) & swap;
        f ^= x;
        g ^= x;
        g = (g ^ swap) - swap;
        const int64_t s = static_cast<int64_t>(swap);
        const int64_t xu = (u ^ q) & s, xv = (v ^ r) & s;
        u ^= xu;
        q ^= xu;
        v ^= xv;
        r ^= xv;
        q = (q ^ s) - s;
        r = (r ^ s) - s;
        delta = (delta ^ s) - s;
        // g odd (after a swap it always is): g ← g + f
        const int64_t o = static_cast<int64_t>(g_odd);
        g += f & g_odd;
        q += u & o;
        r += v & o;
        // g ← g/2, which the matrix records by doubling the row of f instead
        g >>= 1;
        u *= 2;
        v *= 2;
        delta += 1;
    }
    return Matrix{u, v, q, r};
}

// (a·x + b·y) / 2^62 for a product known to be a multiple of 2^62.
Signed62 combine_shift(const Signed62 &x, const Signed62 &y, int64_t a, int64_t b) {
    Signed62 out{};
    __int128 c = static_cast<__int128>(a) * x.limb[0] + static_cast<__int128>(b) * y.limb[0];
    c >>= 62;
    for (int i = 1; i < kLimbs; ++i) {
        c += static_cast<__int128>(a) * x.limb[i] + static_cast<__int128>(b) * y.limb[i];
        out.limb[i - 1] = static_cast<int64_t>(c) & kMask62;
        c >>= 62;
    }
    out.limb[kLimbs - 1] = static_cast<int64_t>(c);
    return out;
}

// (a·x + b·y + k·m) / 2^62, with k in [0, 2^62) chosen so that the sum is a multiple of 2^62:
// the same value as (a·x + b·y)·2^−62 modulo m. Each application grows the magnitude bound by
// at most m, since |a| + |b| ≤ 2^62.
Signed62 combine_shift_mod(const Signed62 &x, const Signed62 &y, int64_t a, int64_t b,
                           const safegcd_modulus &mod) {
    const uint64_t low = static_cast<uint64_t>(a) * static_cast<uint64_t>(x.limb[0]) +
                         static_cast<uint64_t>(b) * static_cast<uint64_t>(y.limb[0]);
    const int64_t m = static_cast<int64_t>((0 - low * mod.inv62) & static_cast<uint64_t>(kMask62));
    Signed62 out{};
    __int128 c = static_cast<__int128>(a) * x.limb[0] + static_cast<__int128>(b) * y.limb[0] +
                 static_cast<__int128>(m) * mod.value.limb[0];
    c >>= 62;
    for (int i = 1; i < kLimbs; ++i) {
        c += static_cast<__int128>(a) * x.limb[i] + static_cast<__int128>(b) * y.limb[i] +
             static_cast<__int128>(m) * mod.value.limb[i];
        out.limb[i - 1] = static_cast<int64_t>(c) & kMask62;
        c >>= 62;
    }
    out.limb[kLimbs - 1] = static_cast<int64_t>(c);
    return out;
}

// x·sign for sign ±1 given as a mask (all ones for −1).
Signed62 negate_if(const Signed62 &x, int64_t negative) {
    Signed62 out{};
    __int128 c = 0;
    for (int i = 0; i < kLimbs; ++i) {
        c += (x.limb[i] ^ negative) - negative;
        out.limb[i] = i + 1 < kLimbs ? static_cast<int64_t>(c) & kMask62 : static_cast<int64_t>(c);
        c >>= 62;
    }
    return out;
}

// x + k·m for a small k (|k| < 2^62).
Signed62 add_multiple(const Signed62 &x, int64_t k, const safegcd_modulus &mod) {
    Signed62 out{};
    __int128 c = 0;
    for (int i = 0; i < kLimbs; ++i) {
        c += static_cast<__int128>(x.limb[i]) + static_cast<__int128>(k) * mod.value.limb[i];
        out.limb[i] = i + 1 < kLimbs ? static_cast<int64_t>(c) & kMask62 : static_cast<int64_t>(c);
        c >>= 62;
    }
    return out;
}

// x − k·m when that stays non-negative, for non-negative x.
Signed62 subtract_if_fits(const Signed62 &x, int64_t k, const safegcd_modulus &mod) {
    const Signed62 t = add_multiple(x, -k, mod);
    const int64_t keep_x = t.limb[kLimbs - 1] >> 63;  // all ones when t < 0
    Signed62 out{};
    for (int i = 0; i < kLimbs; ++i) out.limb[i] = (x.limb[i] & keep_x) | (t.limb[i] & ~keep_x);
    return out;
}

// The canonical value in [0, m) of d for |d| < 32·m, as six 64-bit limbs.
void canonical(uint64_t out[6], const Signed62 &d, const safegcd_modulus &mod) {
    Signed62 x = add_multiple(d, 32, mod);  // now in [0, 64m)
    for (int64_t k = 32; k >= 1; k /= 2) x = subtract_if_fits(x, k, mod);
    for (int w = 0; w < 6; ++w) {
        const unsigned bit = 64u * static_cast<unsigned>(w);
        const unsigned i = bit / 62, shift = bit % 62;  // shift ≤ 10: two limbs give 64 bits
        uint64_t v = static_cast<uint64_t>(x.limb[i]) >> shift;
        if (i + 1 < kLimbs) v |= static_cast<uint64_t>(x.limb[i + 1]) << (62 - shift);
        out[w] = v;
    }
}

}  // namespace

uint64_t safegcd_invert(uint64_t out[6], const uint64_t x[6], const safegcd_modulus &mod) {
    Signed62 f = mod.value;
    Signed62 g = safegcd_signed62_of(x);
    Signed62 d{}, e{};
    e.limb[0] = 1;
    int64_t delta = 1;
    for (int batch = 0; batch < kBatches; ++batch) {
        const Matrix t = divsteps(delta, low64(f), low64(g));
        const Signed62 f2 = combine_shift(f, g, t.u, t.v);
        g = combine_shift(f, g, t.q, t.r);
        f = f2;
        const Signed62 d2 = combine_shift_mod(d, e, t.u, t.v, mod);
        e = combine_shift_mod(d, e, t.q, t.r, mod);
        d = d2;
    }
    // f = ±gcd(x, m): x is invertible when |f| = 1, and then x⁻¹ = ±d
    const int64_t negative = f.limb[kLimbs - 1] >> 63;
    d = negate_if(d, negative);
    f = negate_if(f, negative);
    uint64_t differs = static_cast<uint64_t>(f.limb[0] ^ 1);
    for (int i = 1; i < kLimbs; ++i) differs |= static_cast<uint64_t>(f.limb[i]);
    canonical(out, d, mod);
    return limb_is_nonzero(differs) ^ 1;
}

}  // namespace kor::kit
