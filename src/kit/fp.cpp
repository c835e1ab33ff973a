#include "kit/fp.h"

#include <utility>

#include "kit/safegcd.h"

namespace kor::kit {

#ifdef KOR_KIT_X86_64_KERNELS
const FpX86Constants kor_fp_x86_constants = {
    {fp_internal::P[0], fp_internal::P[1], fp_internal::P[2], fp_internal::P[3], fp_internal::P[4],
     fp_internal::P[5]},
    fp_internal::kInv,
    fp_internal::kPTopReciprocal,
    0,
};
#endif

namespace {

using fp_internal::N;

// a^e for a fixed public exponent, with a fixed 4-bit window: the sequence of operations depends
// only on e, never on a.
Fp pow_fixed_window(const Fp &a, const std::array<uint64_t, 6> &e) {
    Fp table[16];
    table[0] = fp_one();
    table[1] = a;
    for (int k = 2; k < 16; ++k) table[k] = fp_mul(table[k - 1], a);
    Fp r = fp_one();
    bool started = false;
    for (int i = 95; i >= 0; --i) {  // 96 nibbles, most significant first
        unsigned nibble = static_cast<unsigned>(e[i / 16] >> (4 * (i % 16))) & 15;
        if (started) {
            for (int s = 0; s < 4; ++s) r = fp_sqr(r);
        }
        if (nibble != 0) {
            r = started ? fp_mul(r, table[nibble]) : table[nibble];
            started = true;
        }
    }
    return r;
}

bool ge_p(const uint64_t v[N]) {
    return limbs_compare<N>(v, fp_internal::P.data()) >= 0;
}

void read_be(uint64_t v[N], const uint8_t in[kFpBytes]) {
    for (int j = 0; j < N; ++j) {
        uint64_t w = 0;
        for (int k = 0; k < 8; ++k) w = (w << 8) | in[(N - 1 - j) * 8 + k];
        v[j] = w;
    }
}

// R³ mod p: turns the plain inverse of a Montgomery value back into Montgomery form.
constexpr auto kR3 = fp_internal::pow2_mod_p(1152);

// Plain-integer operations for the binary extended Euclid of fp_inv_vartime. Its values are
// public, so the comparison stops at the first limb that decides it.
bool is_zero(const uint64_t v[N]) {
    uint64_t acc = 0;
    for (int j = 0; j < N; ++j) acc |= v[j];
    return acc == 0;
}

bool is_one(const uint64_t v[N]) {
    uint64_t acc = v[0] ^ 1;
    for (int j = 1; j < N; ++j) acc |= v[j];
    return acc == 0;
}

bool less(const uint64_t a[N], const uint64_t b[N]) {
    for (int j = N - 1; j >= 0; --j) {
        if (a[j] != b[j]) return a[j] < b[j];
    }
    return false;
}

void sub_in_place(uint64_t a[N], const uint64_t b[N]) {
    limbs_sub<N>(a, a, b);
}

void shr1(uint64_t a[N]) {
    for (int j = 0; j < N - 1; ++j) a[j] = (a[j] >> 1) | (a[j + 1] << 63);
    a[N - 1] >>= 1;
}

// x/2 mod p for x < p.
void half_mod_p(uint64_t x[N]) {
    if (x[0] & 1) {
        uint64_t carry = 0;
        for (int j = 0; j < N; ++j) x[j] = limb_addc(x[j], fp_internal::P[j], carry);
        // x + p < 2^384, so no carry is lost
    }
    shr1(x);
}

// x − y mod p for x, y < p.
void sub_mod_p(uint64_t x[N], const uint64_t y[N]) {
    bool under = less(x, y);
    sub_in_place(x, y);
    if (under) {
        uint64_t carry = 0;
        for (int j = 0; j < N; ++j) x[j] = limb_addc(x[j], fp_internal::P[j], carry);
    }
}

}  // namespace

namespace {

// WebAssembly multiplies 64-bit integers but has no 64×64→128-bit product, which the
// compiler would make a library call: the multiplication runs on 32-bit halves of the limbs
// instead, whose products are single 64-bit instructions. Same Montgomery radix 2^384, so the
// same value as mont_mul, in constant time too.
constexpr int kHalves = 2 * N;

constexpr std::array<uint64_t, kHalves> halves(const std::array<uint64_t, N> &v) {
    std::array<uint64_t, kHalves> h{};
    for (int j = 0; j < N; ++j) {
        h[2 * j] = v[j] & 0xffffffffu;
        h[2 * j + 1] = v[j] >> 32;
    }
    return h;
}

// The halves of p, each in a 64-bit word, and −p⁻¹ mod 2^32 (the low half of −p⁻¹ mod 2^64).
constexpr std::array<uint64_t, kHalves> kP32 = halves(fp_internal::P);
constexpr uint64_t kInv32 = fp_internal::kInv & 0xffffffffu;
static_assert(((kInv32 * kP32[0]) & 0xffffffffu) == 0xffffffffu, "kInv32 is −p⁻¹ mod 2^32");

}  // namespace

// Product scanning with the reduction woven in (FIPS): column k of the sum a·b + m·p gathers
// every product of its column, their low and high halves in two accumulators, so that no
// product waits for the carry of the one before; m_k is chosen to clear the low word of
// column k < 12, and columns 12 to 23 are the result. Every product is below 2^64 and a
// column gathers at most 24, so both accumulators stay below 2^38.
Fp fp_internal::mont_mul_halves(const Fp &a, const Fp &b) {
    constexpr uint64_t kLow = 0xffffffffu;
    uint64_t x[kHalves], y[kHalves], m[kHalves], r[kHalves];
    for (int j = 0; j < N; ++j) {
        x[2 * j] = a.limb[j] & kLow;
        x[2 * j + 1] = a.limb[j] >> 32;
        y[2 * j] = b.limb[j] & kLow;
        y[2 * j + 1] = b.limb[j] >> 32;
    }
    uint64_t lo = 0, hi = 0;
    auto gather = [&](uint64_t u, uint64_t v) {
        const uint64_t product = u * v;
        lo += product & kLow;
        hi += product >> 32;
    };
#pragma GCC unroll 12
    for (int k = 0; k < kHalves; ++k) {
#pragma GCC unroll 12
        for (int i = 0; i < k; ++i) gather(m[i], kP32[k - i]);
#pragma GCC unroll 12
        for (int i = 0; i <= k; ++i) gather(x[i], y[k - i]);
        m[k] = ((lo & kLow) * kInv32) & kLow;
        gather(m[k], kP32[0]);
        lo = (lo >> 32) + hi;  // the low word is zero now
        hi = 0;
    }
#pragma GCC unroll 12
    for (int k = kHalves; k < 2 * kHalves - 1; ++k) {
#pragma GCC unroll 12
        for (int i = k - kHalves + 1; i < kHalves; ++i) {
            gather(m[i], kP32[k - i]);
            gather(x[i], y[k - i]);
        }
        r[k - kHalves] = lo & kLow;
        lo = (lo >> 32) + hi;
        hi = 0;
    }
    // a, b < p < 2^383: the result is below 2p < 2^384, so nothing is left above its top word.
    r[kHalves - 1] = lo & kLow;
    uint64_t out[N];
    for (int j = 0; j < N; ++j) out[j] = r[2 * j] | (r[2 * j + 1] << 32);
    fp_internal::reduce_once(out);
    return Fp{{out[0], out[1], out[2], out[3], out[4], out[5]}};
}

#if defined(__wasm__)
Fp fp_internal::mont_mul_runtime(const Fp &a, const Fp &b) {
    return mont_mul_halves(a, b);
}
#else
Fp fp_internal::mont_mul_runtime(const Fp &a, const Fp &b) {
    return mont_mul(a, b);
}
#endif

Fp fp_inv_vartime(const Fp &a) {
    // Binary extended Euclid on the stored integer x = a·R: finds y = x⁻¹ mod p, then
    // y·R³·R⁻¹ = a⁻¹·R is the Montgomery form of the inverse.
    uint64_t u[N], v[N], x1[N] = {1, 0, 0, 0, 0, 0}, x2[N] = {0, 0, 0, 0, 0, 0};
    for (int j = 0; j < N; ++j) {
        u[j] = a.limb[j];
        v[j] = fp_internal::P[j];
    }
    if (is_zero(u)) return fp_zero();
    while (!is_one(u) && !is_one(v)) {
        while ((u[0] & 1) == 0) {
            shr1(u);
            half_mod_p(x1);
        }
        while ((v[0] & 1) == 0) {
            shr1(v);
            half_mod_p(x2);
        }
        if (!less(u, v)) {
            sub_in_place(u, v);
            sub_mod_p(x1, x2);
        } else {
            sub_in_place(v, u);
            sub_mod_p(x2, x1);
        }
    }
    const uint64_t *y = is_one(u) ? x1 : x2;
    Fp plain{{y[0], y[1], y[2], y[3], y[4], y[5]}};
    return fp_mul(plain, Fp{{kR3[0], kR3[1], kR3[2], kR3[3], kR3[4], kR3[5]}});
}

uint64_t fp_sqrt(Fp &r, const Fp &a) {
    r = pow_fixed_window(a, fp_internal::kSqrtExp);
    return fp_eq(fp_sqr(r), a);
}

uint64_t fp_is_square(const Fp &a) {
    return fp_eq(pow_fixed_window(a, fp_internal::kLegendreExp), fp_one());
}

uint64_t fp_is_square_vartime(const Fp &a) {
    // The stored integer is a·2^384, and 2^384 is a square, so its symbol is that of a.
    uint64_t x[N], n[N];
    for (int j = 0; j < N; ++j) {
        x[j] = a.limb[j];
        n[j] = fp_internal::P[j];
    }
    if (is_zero(x)) return 0;
    int sign = 1;
    // Invariant: n is odd, and the answer is sign·(x/n).
    while (!is_zero(x)) {
        while ((x[0] & 1) == 0) {
            shr1(x);
            uint64_t n8 = n[0] & 7;
            if (n8 == 3 || n8 == 5) sign = -sign;  // (2/n) = −1 for n ≡ 3, 5 (mod 8)
        }
        if (less(x, n)) {
            for (int j = 0; j < N; ++j) std::swap(x[j], n[j]);
            if ((x[0] & 3) == 3 && (n[0] & 3) == 3) sign = -sign;  // quadratic reciprocity
        }
        sub_in_place(x, n);
    }
    return (is_one(n) && sign == 1) ? 1 : 0;
}

bool fp_from_bytes(Fp &r, const uint8_t in[kFpBytes]) {
    uint64_t v[N];
    read_be(v, in);
    if (ge_p(v)) return false;
    r = fp_from_limbs({v[0], v[1], v[2], v[3], v[4], v[5]});
    return true;
}

Fp fp_from_bytes_reduce(const uint8_t in[kFpBytes]) {
    uint64_t v[N];
    read_be(v, in);
    // 2^384 < 3p, so two conditional subtractions bring any 48-byte value below p.
    fp_internal::reduce_once(v);
    fp_internal::reduce_once(v);
    return fp_from_limbs({v[0], v[1], v[2], v[3], v[4], v[5]});
}

void fp_to_bytes(uint8_t out[kFpBytes], const Fp &a) {
    auto v = fp_to_limbs(a);
    for (int j = 0; j < N; ++j) {
        for (int k = 0; k < 8; ++k) {
            out[(N - 1 - j) * 8 + k] = static_cast<uint8_t>(v[j] >> (56 - 8 * k));
        }
    }
}

namespace {
constexpr safegcd_modulus kFpModulus = safegcd_modulus_of(fp_internal::P.data());
static_assert(((kFpModulus.inv62 * fp_internal::P[0]) & static_cast<uint64_t>(safegcd_mask62)) ==
              1);
}  // namespace

// The gcd inverts the stored integer x = a·R; x⁻¹·R³·R⁻¹ = a⁻¹·R is the Montgomery form of the
// inverse. The inverse of 0 comes out as 0.
Fp fp_internal::inv_runtime(const Fp &a) {
    uint64_t plain[6];
    safegcd_invert(plain, a.limb, kFpModulus);
    return fp_mul(Fp{{plain[0], plain[1], plain[2], plain[3], plain[4], plain[5]}},
                  Fp{{kR3[0], kR3[1], kR3[2], kR3[3], kR3[4], kR3[5]}});
}

}  // namespace kor::kit
