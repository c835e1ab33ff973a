#include "kit/pairing.h"

#include "kit/curve.h"
#include "kit/point_ops.h"
#include "kit/wipe.h"

namespace kor::kit {

namespace {

// A line value l0 + l1·v + l2·w² of Fp12.
struct Line {
    Fp2 l0, l1, l2;
};

// The twist point T of the Miller loop in homogeneous projective coordinates.
struct TwistPoint {
    Fp2 x, y, z;
};

// The affine inputs of one pair: Q on the twist, and P as (−x_P, y_P).
struct PairInput {
    Fp2 qx, qy;
    Fp neg_px, py;
};

// Doubles T and returns the tangent line at T evaluated at P. With B = Y², E = 3b'Z² and
// H = 2YZ, the line (scaled by an Fp2 factor, which the final exponentiation removes) is
// (B − E) + H·y_P·v − 3X²·x_P·w², and 2T = (XY/2·(B − 9b'Z²), ((B + 9b'Z²)/2)² − 3E², B·H).
Line double_step(TwistPoint &t, const PairInput &in) {
    Fp2 b = fp2_sqr(t.y);
    Fp2 c = fp2_sqr(t.z);
    Fp2 e = point_ops::FieldOps<Fp2>::mul_b3(c);
    Fp2 f = fp2_add(fp2_dbl(e), e);
    Fp2 h = fp2_sub(fp2_sqr(fp2_add(t.y, t.z)), fp2_add(b, c));
    Fp2 x2 = fp2_sqr(t.x);
    Line l{fp2_sub(b, e), fp2_mul_fp(h, in.py), fp2_mul_fp(fp2_add(fp2_dbl(x2), x2), in.neg_px)};
    Fp2 a = fp2_half(fp2_mul(t.x, t.y));
    Fp2 g = fp2_half(fp2_add(b, f));
    Fp2 e2 = fp2_sqr(e);
    t.x = fp2_mul(a, fp2_sub(b, f));
    t.y = fp2_sub(fp2_sqr(g), fp2_add(fp2_dbl(e2), e2));
    t.z = fp2_mul(b, h);
    return l;
}

// Adds Q to T and returns the line through them evaluated at P. With θ = Y − y_Q·Z and
// λ = X − x_Q·Z the line is (θ·x_Q − λ·y_Q) + λ·y_P·v − θ·x_P·w².
Line add_step(TwistPoint &t, const PairInput &in) {
    Fp2 theta = fp2_sub(t.y, fp2_mul(in.qy, t.z));
    Fp2 lambda = fp2_sub(t.x, fp2_mul(in.qx, t.z));
    Line l{fp2_sub(fp2_mul(theta, in.qx), fp2_mul(lambda, in.qy)), fp2_mul_fp(lambda, in.py),
           fp2_mul_fp(theta, in.neg_px)};
    Fp2 c = fp2_sqr(theta);
    Fp2 d = fp2_sqr(lambda);
    Fp2 e = fp2_mul(lambda, d);
    Fp2 f = fp2_mul(t.z, c);
    Fp2 g = fp2_mul(t.x, d);
    Fp2 h = fp2_sub(fp2_add(e, f), fp2_dbl(g));
    t.x = fp2_mul(lambda, h);
    t.y = fp2_sub(fp2_mul(theta, fp2_sub(g, h)), fp2_mul(e, t.y));
    t.z = fp2_mul(t.z, e);
    return l;
}

Fp12 mul_line(const Fp12 &f, const Line &l) {
    return fp12_mul_line(f, l.l0, l.l1, l.l2);
}

PairInput prepare(const G2 &q, const G1 &p) {
    G2 qa = fp2_eq(q.z, fp2_one()) ? q : g2_affine(q);
    G1 pa = fp_eq(p.z, fp_one()) ? p : g1_affine(p);
    return PairInput{qa.x, qa.y, fp_neg(pa.x), pa.y};
}

bool u_bit(int i) {
    return (curve::kU[i / 64] >> (i % 64)) & 1;
}

// The shared Miller loop over up to kBatch prepared pairs.
constexpr size_t kBatch = 8;

Fp12 miller_batch(const PairInput *in, size_t n) {
    TwistPoint t[kBatch];
    for (size_t k = 0; k < n; ++k) t[k] = TwistPoint{in[k].qx, in[k].qy, fp2_one()};
    // bit 64 of u is the leading one; at bit 63 f is still 1, so its first line is f itself
    Line first = double_step(t[0], in[0]);
    Fp12 f{Fp4{first.l0, first.l1}, fp4_zero(), Fp4{first.l2, fp2_zero()}};
    for (size_t k = 1; k < n; ++k) f = mul_line(f, double_step(t[k], in[k]));
    for (int i = 63; i >= 0; --i) {
        if (i != 63) {
            f = fp12_sqr(f);
            for (size_t k = 0; k < n; ++k) f = mul_line(f, double_step(t[k], in[k]));
        }
        if (u_bit(i)) {
            for (size_t k = 0; k < n; ++k) f = mul_line(f, add_step(t[k], in[k]));
        }
    }
    return f;
}

// The set bits of u.
constexpr int u_weight() {
    int n = 0;
    for (int i = 0; i < 65; ++i) n += static_cast<int>((curve::kU[i / 64] >> (i % 64)) & 1);
    return n;
}
constexpr int kUWeight = u_weight();

// f^u for f in the cyclotomic subgroup: the squarings in compressed form, keeping f^(2^i) for
// every set bit i of u, rebuilt together with one inversion and multiplied.
Fp12 pow_u(const Fp12 &f) {
    Fp12Compressed x{f.c1, f.c2};
    Fp12Compressed kept[kUWeight];
    size_t n = 0;
    for (int i = 1; i < 65; ++i) {
        x = fp12_compressed_sqr(x);
        if (u_bit(i)) kept[n++] = x;
    }
    Fp12 powers[kUWeight];
    fp12_decompress(powers, kept, n);
    Fp12 r = u_bit(0) ? f : powers[0];
    for (size_t k = u_bit(0) ? 0 : 1; k < n; ++k) r = fp12_mul(r, powers[k]);
    return r;
}

// f^e for f in the cyclotomic subgroup and a public 64-bit exponent, with sliding windows of up
// to three bits over the odd powers f, f³, f⁵, f⁷: fewer multiplications than bit by bit for
// exponents with many set bits.
Fp12 cyclotomic_pow_sliding(const Fp12 &f, uint64_t e) {
    Fp12 odd[4];
    Fp12 f2 = fp12_cyclotomic_sqr(f);
    odd[0] = f;
    for (int k = 1; k < 4; ++k) odd[k] = fp12_mul(odd[k - 1], f2);
    Fp12 r = fp12_one();
    bool started = false;
    for (int i = 63; i >= 0;) {
        if (((e >> i) & 1) == 0) {
            if (started) r = fp12_cyclotomic_sqr(r);
            --i;
            continue;
        }
        int low = i - 2 < 0 ? 0 : i - 2;  // the window e[i..low], ending in a set bit
        while (((e >> low) & 1) == 0) ++low;
        uint64_t window = (e >> low) & ((uint64_t{1} << (i - low + 1)) - 1);
        if (started) {
            for (int s = i; s >= low; --s) r = fp12_cyclotomic_sqr(r);
            r = fp12_mul(r, odd[window >> 1]);
        } else {
            r = odd[window >> 1];
            started = true;
        }
        i = low - 1;
    }
    return r;
}

}  // namespace

Fp12 pairing_miller_loop(const G2 &q, const G1 &p) {
    return pairing_miller_loop_product(&q, &p, 1);
}

Fp12 pairing_miller_loop_product(const G2 *q, const G1 *p, size_t n) {
    Fp12 f = fp12_one();
    PairInput batch[kBatch];
    size_t used = 0;
    for (size_t k = 0; k < n; ++k) {
        if (g2_is_infinity(q[k]) || g1_is_infinity(p[k])) continue;
        batch[used++] = prepare(q[k], p[k]);
        if (used == kBatch) {
            f = fp12_mul(f, miller_batch(batch, used));
            used = 0;
        }
    }
    if (used != 0) f = fp12_mul(f, miller_batch(batch, used));
    return f;
}

Fp12 pairing_final_exp(const Fp12 &f) {
    // easy part: f^((p⁶ − 1)(p² + 1)), which lands in the cyclotomic subgroup
    Fp12 t = fp12_mul(fp12_conj(f), fp12_inv(f));
    t = fp12_mul(fp12_frobenius2(t), t);
    // hard part: t^(h·(u + p)·(u² + p² − 1) + 1), h = ((u − 1)/3)·(u − 1)
    Fp12 a = cyclotomic_pow_sliding(t, curve::kUMinus1Over3);
    a = fp12_mul(pow_u(a), fp12_conj(a));                    // a^(u − 1)
    Fp12 b = fp12_mul(pow_u(a), fp12_frobenius(a));          // a^(u + p)
    Fp12 c = fp12_mul(pow_u(pow_u(b)), fp12_frobenius2(b));  // b^(u² + p²)
    c = fp12_mul(c, fp12_conj(b));                           // b^(u² + p² − 1)
    return fp12_mul(c, t);
}

Fp12 pairing(const G2 &q, const G1 &p) {
    return pairing_final_exp(pairing_miller_loop(q, p));
}

Fp12 pairing_product(const G2 *q, const G1 *p, size_t n) {
    return pairing_final_exp(pairing_miller_loop_product(q, p, n));
}

Fp12 gt_pow(const Fp12 &f, const big384 &k) {
    constexpr int kDigits = 17;  // base-u digits: as for G2
    uint64_t d[4][2];
    const wipe_on_exit wipe_d(d);
    scalar_split_base_u(d, k);
    int8_t digits[4][kDigits];
    const wipe_on_exit wipe_digits(digits);
    for (int i = 0; i < 4; ++i) point_ops::signed_radix16(digits[i], kDigits, d[i]);
    // tables[i][j] = (f^(p^i))^j for j = 0..8
    Fp12 tables[4][9];
    const wipe_on_exit wipe_tables(tables);
    tables[0][0] = fp12_one();
    tables[0][1] = f;
    tables[0][2] = fp12_cyclotomic_sqr(f);
    for (int j = 3; j < 9; ++j) tables[0][j] = fp12_mul(tables[0][j - 1], f);
    for (int i = 1; i < 4; ++i) {
        for (int j = 0; j < 9; ++j) tables[i][j] = fp12_frobenius(tables[i - 1][j]);
    }
    auto lookup = [&tables](int i, int8_t digit) {
        uint64_t negative, magnitude;
        point_ops::digit_parts(negative, magnitude, digit);
        Fp12 x = point_ops::scan_lookup(tables[i], magnitude);
        return fp12_select(x, fp12_conj(x), negative);  // the inverse on GT
    };
    Fp12 acc = lookup(0, digits[0][kDigits - 1]);
    for (int i = 1; i < 4; ++i) acc = fp12_mul(acc, lookup(i, digits[i][kDigits - 1]));
    for (int j = kDigits - 2; j >= 0; --j) {
        for (int s = 0; s < 4; ++s) acc = fp12_cyclotomic_sqr(acc);
        for (int i = 0; i < 4; ++i) acc = fp12_mul(acc, lookup(i, digits[i][j]));
    }
    return acc;
}

uint64_t gt_is_member_vartime(const Fp12 &f) {
    Fp12 f2 = fp12_frobenius2(f);
    bool cyclotomic = fp12_eq(fp12_mul(fp12_frobenius2(f2), f), f2) != 0;
    if (!cyclotomic) return 0;
    return fp12_eq(fp12_frobenius(f), pow_u(f));
}

}  // namespace kor::kit
