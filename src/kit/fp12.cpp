#include "kit/fp12.h"

#include "kit/curve.h"
#include "kit/point_ops.h"

namespace kor::kit {

Fp12 fp12_one() {
    return Fp12{fp4_one(), fp4_zero(), fp4_zero()};
}

Fp12 fp12_add(const Fp12 &a, const Fp12 &b) {
    return Fp12{fp4_add(a.c0, b.c0), fp4_add(a.c1, b.c1), fp4_add(a.c2, b.c2)};
}

Fp12 fp12_sub(const Fp12 &a, const Fp12 &b) {
    return Fp12{fp4_sub(a.c0, b.c0), fp4_sub(a.c1, b.c1), fp4_sub(a.c2, b.c2)};
}

// Karatsuba over the cubic extension: six Fp4 multiplications.
Fp12 fp12_mul(const Fp12 &a, const Fp12 &b) {
    Fp4 t0 = fp4_mul(a.c0, b.c0);
    Fp4 t1 = fp4_mul(a.c1, b.c1);
    Fp4 t2 = fp4_mul(a.c2, b.c2);
    Fp4 m12 = fp4_mul(fp4_add(a.c1, a.c2), fp4_add(b.c1, b.c2));
    Fp4 m01 = fp4_mul(fp4_add(a.c0, a.c1), fp4_add(b.c0, b.c1));
    Fp4 m02 = fp4_mul(fp4_add(a.c0, a.c2), fp4_add(b.c0, b.c2));
    Fp12 r;
    r.c0 = fp4_add(t0, fp4_mul_v(fp4_sub(fp4_sub(m12, t1), t2)));
    r.c1 = fp4_add(fp4_sub(fp4_sub(m01, t0), t1), fp4_mul_v(t2));
    r.c2 = fp4_add(fp4_sub(fp4_sub(m02, t0), t2), t1);
    return r;
}

// Chung–Hasan squaring: (a0 + a1·w + a2·w²)² =
// (a0² + 2a1a2·v) + (2a0a1 + a2²·v)·w + (a1² + 2a0a2)·w², with
// a1² + 2a0a2 = (a0 − a1 + a2)² + 2a0a1 + 2a1a2 − a0² − a2².
Fp12 fp12_sqr(const Fp12 &a) {
    Fp4 s0 = fp4_sqr(a.c0);
    Fp4 s1 = fp4_dbl(fp4_mul(a.c1, a.c2));
    Fp4 s2 = fp4_sqr(fp4_add(fp4_sub(a.c0, a.c1), a.c2));
    Fp4 s3 = fp4_dbl(fp4_mul(a.c0, a.c1));
    Fp4 s4 = fp4_sqr(a.c2);
    Fp12 r;
    r.c0 = fp4_add(s0, fp4_mul_v(s1));
    r.c1 = fp4_add(s3, fp4_mul_v(s4));
    r.c2 = fp4_sub(fp4_sub(fp4_add(fp4_add(s2, s3), s1), s0), s4);
    return r;
}

// For a = a0 + a1·w + a2·w² with w³ = v: a·(A + B·w + C·w²) = N with A = a0² − v·a1a2,
// B = v·a2² − a0a1, C = a1² − a0a2 and N = a0·A + v·(a2·B + a1·C) in Fp4.
Fp12 fp12_inv(const Fp12 &a) {
    Fp4 A = fp4_sub(fp4_sqr(a.c0), fp4_mul_v(fp4_mul(a.c1, a.c2)));
    Fp4 B = fp4_sub(fp4_mul_v(fp4_sqr(a.c2)), fp4_mul(a.c0, a.c1));
    Fp4 C = fp4_sub(fp4_sqr(a.c1), fp4_mul(a.c0, a.c2));
    Fp4 n = fp4_add(fp4_mul(a.c0, A), fp4_mul_v(fp4_add(fp4_mul(a.c2, B), fp4_mul(a.c1, C))));
    Fp4 ni = fp4_inv(n);
    return Fp12{fp4_mul(A, ni), fp4_mul(B, ni), fp4_mul(C, ni)};
}

uint64_t fp12_eq(const Fp12 &a, const Fp12 &b) {
    return fp4_eq(a.c0, b.c0) & fp4_eq(a.c1, b.c1) & fp4_eq(a.c2, b.c2);
}

uint64_t fp12_is_one(const Fp12 &a) {
    return fp12_eq(a, fp12_one());
}

Fp12 fp12_select(const Fp12 &a, const Fp12 &b, uint64_t bit) {
    return Fp12{fp4_select(a.c0, b.c0, bit), fp4_select(a.c1, b.c1, bit),
                fp4_select(a.c2, b.c2, bit)};
}

// w ↦ −w sends v = w³ to −v: a0 + a1·w + a2·w² ↦ ā0 − ā1·w + ā2·w² with ā the Fp4 conjugate.
Fp12 fp12_pow(const Fp12 &a, const big384 &k) {
    constexpr int kWindowBits = 4;
    constexpr int kWindows = 6 * 64 / kWindowBits;
    Fp12 table[1 << kWindowBits];
    table[0] = fp12_one();
    for (int i = 1; i < (1 << kWindowBits); i++) table[i] = fp12_mul(table[i - 1], a);
    Fp12 r = fp12_one();
    for (int window = kWindows - 1; window >= 0; window--) {
        for (int s = 0; s < kWindowBits; s++) r = fp12_sqr(r);
        const int bit = window * kWindowBits;
        const uint64_t digit = (k.limb[bit / 64] >> (bit % 64)) & ((1 << kWindowBits) - 1);
        r = fp12_mul(r, point_ops::scan_lookup(table, digit));
    }
    return r;
}

Fp12 fp12_conj(const Fp12 &a) {
    return Fp12{fp4_conj(a.c0), fp4_neg(fp4_conj(a.c1)), fp4_conj(a.c2)};
}

// Over Fp2 the element is Σ d_k·w^k with d0 = c0.c0, d1 = c1.c0, d2 = c2.c0, d3 = c0.c1,
// d4 = c1.c1, d5 = c2.c1; its p-th power is Σ d̄_k·F^k·w^k.
Fp12 fp12_frobenius(const Fp12 &a) {
    const auto &f = curve::kFrob1;
    Fp12 r;
    r.c0.c0 = fp2_conj(a.c0.c0);
    r.c1.c0 = fp2_mul(fp2_conj(a.c1.c0), f[1]);
    r.c2.c0 = fp2_mul(fp2_conj(a.c2.c0), f[2]);
    r.c0.c1 = fp2_mul(fp2_conj(a.c0.c1), f[3]);
    r.c1.c1 = fp2_mul(fp2_conj(a.c1.c1), f[4]);
    r.c2.c1 = fp2_mul(fp2_conj(a.c2.c1), f[5]);
    return r;
}

// The p²-th power is Σ d_k·γ^k·w^k with γ = F·F̄ in Fp.
Fp12 fp12_frobenius2(const Fp12 &a) {
    const auto &g = curve::kFrob2;
    Fp12 r;
    r.c0.c0 = a.c0.c0;
    r.c1.c0 = fp2_mul_fp(a.c1.c0, g[1]);
    r.c2.c0 = fp2_mul_fp(a.c2.c0, g[2]);
    r.c0.c1 = fp2_mul_fp(a.c0.c1, g[3]);
    r.c1.c1 = fp2_mul_fp(a.c1.c1, g[4]);
    r.c2.c1 = fp2_mul_fp(a.c2.c1, g[5]);
    return r;
}

Fp12 fp12_frobenius3(const Fp12 &a) {
    return fp12_frobenius(fp12_frobenius2(a));
}

namespace {

// 3·sq − 2·x̄ = 3·(sq − x̄) + x̄, written per Fp2 part: (3(s0 − x0) + x0, 3(s1 + x1) − x1).
Fp4 three_sq_minus_two_conj(const Fp4 &x, const Fp4 &sq) {
    Fp2 t0 = fp2_sub(sq.c0, x.c0);
    Fp2 t1 = fp2_add(sq.c1, x.c1);
    return Fp4{fp2_add(fp2_add(fp2_dbl(t0), t0), x.c0), fp2_sub(fp2_add(fp2_dbl(t1), t1), x.c1)};
}

// 3·sq + 2·x̄ per Fp2 part: (3(s0 + x0) − x0, 3(s1 − x1) + x1).
Fp4 three_sq_plus_two_conj(const Fp4 &x, const Fp4 &sq) {
    Fp2 t0 = fp2_add(sq.c0, x.c0);
    Fp2 t1 = fp2_sub(sq.c1, x.c1);
    return Fp4{fp2_sub(fp2_add(fp2_dbl(t0), t0), x.c0), fp2_add(fp2_add(fp2_dbl(t1), t1), x.c1)};
}

}  // namespace

// Granger–Scott: for a = a0 + a1·w + a2·w² in the cyclotomic subgroup,
// a² = (3a0² − 2ā0) + (3v·a2² + 2ā1)·w + (3a1² − 2ā2)·w², with ā the Fp4 conjugate.
Fp12 fp12_cyclotomic_sqr(const Fp12 &a) {
    Fp4 s0 = fp4_sqr(a.c0);
    Fp4 s1 = fp4_sqr(a.c1);
    Fp4 s2v = fp4_mul_v(fp4_sqr(a.c2));
    Fp12 r;
    r.c0 = three_sq_minus_two_conj(a.c0, s0);
    r.c1 = three_sq_plus_two_conj(a.c1, s2v);
    r.c2 = three_sq_minus_two_conj(a.c2, s1);
    return r;
}

// The w and w² parts of the Granger–Scott square need only a1 and a2.
Fp12Compressed fp12_compressed_sqr(const Fp12Compressed &a) {
    Fp4 s1 = fp4_sqr(a.c1);
    Fp4 s2v = fp4_mul_v(fp4_sqr(a.c2));
    return Fp12Compressed{three_sq_plus_two_conj(a.c1, s2v), three_sq_minus_two_conj(a.c2, s1)};
}

// Equating the w² coefficient of the true square, a1² + 2·a0·a2, with that of the Granger–Scott
// square, 3a1² − 2ā2, gives a0·a2 = a1² − ā2. When a2 = 0 this forces a1 = 0, so the element
// lies in Fp4; Fp4 meets the cyclotomic subgroup only in 1 (the orders p⁴ − 1 and p⁴ − p² + 1
// are coprime, their gcd dividing 3 while p⁴ − p² + 1 ≡ 1 mod 3). The inverses of the a2 go
// through their norms down to Fp, which share one inversion (zero norms replaced by 1).
void fp12_decompress(Fp12 *out, const Fp12Compressed *in, size_t n) {
    constexpr size_t kChunk = 8;
    for (size_t first = 0; first < n; first += kChunk) {
        const size_t count = n - first < kChunk ? n - first : kChunk;
        const Fp12Compressed *a = in + first;
        Fp2 norm4[kChunk];  // a2·ā2 in Fp2
        Fp norm[kChunk];    // its norm in Fp
        uint64_t zero[kChunk];
        Fp prefix[kChunk];
        for (size_t k = 0; k < count; ++k) {
            const Fp4 &c = a[k].c2;
            norm4[k] = fp2_sub(fp2_sqr(c.c0), fp2_mul_xi(fp2_sqr(c.c1)));
            norm[k] = fp2_norm(norm4[k]);
            zero[k] = fp_is_zero(norm[k]);
            norm[k] = fp_select(norm[k], fp_one(), zero[k]);
            prefix[k] = k == 0 ? norm[k] : fp_mul(prefix[k - 1], norm[k]);
        }
        Fp inv = fp_inv(prefix[count - 1]);
        for (size_t k = count; k-- > 0;) {
            const Fp inv_k = k == 0 ? inv : fp_mul(inv, prefix[k - 1]);
            inv = fp_mul(inv, norm[k]);
            const Fp12Compressed &x = a[k];
            // a2⁻¹ = ā2 · conj(N) / n with N = a2·ā2 and n = N·conj(N)
            const Fp2 n_inv = fp2_mul_fp(fp2_conj(norm4[k]), inv_k);
            const Fp4 num = fp4_sub(fp4_sqr(x.c1), fp4_conj(x.c2));
            const Fp4 a0 = fp4_mul_fp2(fp4_mul(num, fp4_conj(x.c2)), n_inv);
            out[first + k] = Fp12{fp4_select(a0, fp4_one(), zero[k]), x.c1, x.c2};
        }
    }
}

// a·(L0 + l2·w²) with L0 = l0 + l1·v:
// c0 = a0·L0 + v·a1·l2, c1 = a1·L0 + v·a2·l2, c2 = (a0 + a2)(L0 + l2) − a0·L0 − a2·l2.
Fp12 fp12_mul_line(const Fp12 &a, const Fp2 &l0, const Fp2 &l1, const Fp2 &l2) {
    Fp4 L0{l0, l1};
    Fp4 x0 = fp4_mul(a.c0, L0);
    Fp4 x1 = fp4_mul(a.c1, L0);
    Fp4 y1 = fp4_mul_fp2(a.c1, l2);
    Fp4 y2 = fp4_mul_fp2(a.c2, l2);
    Fp4 s = fp4_mul(fp4_add(a.c0, a.c2), Fp4{fp2_add(l0, l2), l1});
    Fp12 r;
    r.c0 = fp4_add(x0, fp4_mul_v(y1));
    r.c1 = fp4_add(x1, fp4_mul_v(y2));
    r.c2 = fp4_sub(fp4_sub(s, x0), y2);
    return r;
}

namespace {

// The k-th base-field coefficient in byte-form order (k = 0..11).
template <typename F12>
auto &coefficient(F12 &a, int k) {
    auto &part = k < 4 ? a.c0 : (k < 8 ? a.c1 : a.c2);
    auto &half = (k & 2) ? part.c1 : part.c0;
    return (k & 1) ? half.c1 : half.c0;
}

}  // namespace

void fp12_to_bytes(uint8_t out[kFp12Bytes], const Fp12 &a) {
    for (int k = 0; k < 12; ++k) fp_to_bytes(out + k * kFpBytes, coefficient(a, k));
}

bool fp12_from_bytes(Fp12 &r, const uint8_t *in, size_t len) {
    if (in == nullptr || len < kFp12Bytes) return false;
    Fp12 v;
    for (int k = 0; k < 12; ++k) coefficient(v, k) = fp_from_bytes_reduce(in + k * kFpBytes);
    r = v;
    return true;
}

}  // namespace kor::kit
