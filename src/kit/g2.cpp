/*
 * Does arithmetic, hashing and byte coding for points of the twist over Fp2. Group operations pass
 * through the Jacobian type of point_ops and back. The endomorphism ψ, which acts as [u] on the
 * subgroup, carries most of the special work: it turns one table into four in g2_mul, gives the
 * subgroup test, and lets g2_map_vartime clear the cofactor with two multiplications by u.
 */
#include "kit/g2.h"

#include "kit/curve.h"
#include "kit/point_ops.h"
#include "kit/wipe.h"

namespace kor::kit {

namespace {

using Jac = point_ops::Jacobian<Fp2>;
using Proj = point_ops::Projective<Fp2>;

Jac to_jac(const G2 &p) {
    return Jac{p.x, p.y, p.z};
}
G2 from_jac(const Jac &p) {
    return G2{p.x, p.y, p.z};
}

// ψ and ψ² act on the coordinates alike in Jacobian and projective form.
template <typename P>
P psi(const P &p) {
    // Conjugation is the p-power Frobenius on Fp2. Z must be conjugated as well, because x̄ =
    // X̄/Z̄² holds for any representative, not just for Z = 1.
    return P{fp2_mul(fp2_conj(p.x), curve::kPsiX), fp2_mul(fp2_conj(p.y), curve::kPsiY),
             fp2_conj(p.z)};
}

template <typename P>
P psi2(const P &p) {
    // Applying ψ twice cancels the conjugations and leaves constant factors in Fp, so two cheaper
    // products suffice and Z stays as it is.
    return P{fp2_mul_fp(p.x, curve::kPsi2X), fp2_mul_fp(p.y, curve::kPsi2Y), p.z};
}

Jac mul_by_u_vartime(const Jac &p) {
    return point_ops::jac_mul_vartime(p, curve::kU.data(), 65);
}

Jac jac_neg(const Jac &p) {
    return Jac{p.x, fp2_neg(p.y), p.z};
}

}  // namespace

G2 g2_infinity() {
    return G2{fp2_one(), fp2_one(), fp2_zero()};
}

G2 g2_generator() {
    return G2{curve::kG2X, curve::kG2Y, fp2_one()};
}

uint64_t g2_is_infinity(const G2 &p) {
    return fp2_is_zero(p.z);
}

uint64_t g2_eq(const G2 &p, const G2 &q) {
    return point_ops::jac_eq(to_jac(p), to_jac(q));
}

uint64_t g2_on_curve(const G2 &p) {
    return point_ops::jac_on_curve(to_jac(p), curve::kB2);
}

G2 g2_add(const G2 &p, const G2 &q) {
    return from_jac(point_ops::jac_add(to_jac(p), to_jac(q)));
}

G2 g2_neg(const G2 &p) {
    return G2{p.x, fp2_neg(p.y), p.z};
}

G2 g2_sub(const G2 &p, const G2 &q) {
    return g2_add(p, g2_neg(q));
}

G2 g2_dbl(const G2 &p) {
    return from_jac(point_ops::jac_dbl(to_jac(p)));
}

G2 g2_affine(const G2 &p) {
    G2 r;
    point_ops::jac_to_affine(r.x, r.y, to_jac(p));
    r.z = fp2_one();
    // As Z = 0 cannot be inverted, infinity is patched in by selects, which keeps the timing
    // independent of the point.
    uint64_t inf = g2_is_infinity(p);
    r.x = fp2_select(r.x, fp2_zero(), inf);
    r.y = fp2_select(r.y, fp2_one(), inf);
    r.z = fp2_select(r.z, fp2_zero(), inf);
    return r;
}

G2 g2_psi(const G2 &p) {
    return from_jac(psi(to_jac(p)));
}

G2 g2_mul(const G2 &p, const big384 &k) {
    // digits below u < 2^65: the top digit (bits 64 to 67) is at most 1, so the recoding never
    // carries past 17 digits.
    constexpr int kDigits = 17;
    uint64_t d[4][2];
    const wipe_on_exit wipe_d(d);
    // k becomes d0 + d1·u + d2·u² + d3·u³. Since ψ = [u] on the subgroup, [k]p is the sum of
    // [d_i]ψ^i(p), and row i of digits must match table i.
    scalar_split_base_u(d, k);
    int8_t digits[4 * kDigits];
    const wipe_on_exit wipe_digits(digits);
    for (int i = 0; i < 4; ++i) point_ops::signed_radix16(digits + i * kDigits, kDigits, d[i]);
    Proj tables[4][9];
    const wipe_on_exit wipe_tables(tables);
    point_ops::build_table(tables[0], to_jac(p));
    for (int j = 0; j < 9; ++j) {
        tables[1][j] = psi(tables[0][j]);
        tables[2][j] = psi2(tables[0][j]);
        // ψ³ is formed as ψ of the ψ² entry, so tables[2][j] has to be filled first.
        tables[3][j] = psi(tables[2][j]);
    }
    return from_jac(point_ops::multi_mul(tables, digits, kDigits));
}

G2 g2_mul_any(const G2 &p, const big384 &k) {
    // 384 bits make 96 radix-16 digits, and one more takes the final carry.
    constexpr int kDigits = 97;
    int8_t digits[kDigits];
    const wipe_on_exit wipe_digits(digits);
    point_ops::signed_radix16(digits, kDigits, k.limb);
    Proj tables[1][9];
    const wipe_on_exit wipe_tables(tables);
    point_ops::build_table(tables[0], to_jac(p));
    return from_jac(point_ops::multi_mul(tables, digits, kDigits));
}

G2 g2_mul_vartime(const G2 &p, const big384 &k) {
    return g2_mul(p, k);
}

uint64_t g2_in_subgroup_vartime(const G2 &p) {
    Jac a = to_jac(p);
    // Needs a single 65-bit multiplication instead of one by the full order r.
    return point_ops::jac_eq(psi(a), mul_by_u_vartime(a));
}

bool g2_map_vartime(G2 &out, const uint8_t h[64]) {
    Fp x = fp_from_bytes_reduce(h);
    for (int attempt = 0; attempt < 4096; ++attempt) {
        Fp2 X{fp_one(), x};
        // X already holds the current x, so advancing here makes each rejection below continue
        // with the next value.
        x = fp_add(x, fp_one());
        Fp2 s = fp2_add(fp2_mul(fp2_sqr(X), X), curve::kB2);
        // An element of Fp2 is a square exactly when its norm is a square in Fp, so this test
        // rejects non-squares before the root is attempted.
        if (!fp_is_square_vartime(fp2_norm(s))) continue;
        Fp2 Y;
        if (!fp2_sqrt_vartime(Y, s)) continue;
        Jac q{X, Y, fp2_one()};
        Jac uq = mul_by_u_vartime(q);
        Jac u2q = mul_by_u_vartime(uq);
        // t1 = [u² − u − 1]Q, t2 = ψ([u − 1]Q) and t3 = ψ²([2]Q). Each step is additive, so the
        // other root −Y would negate the result; the output therefore depends on which root
        // fp2_sqrt_vartime returns.
        Jac t1 = point_ops::jac_add(point_ops::jac_add(u2q, jac_neg(uq)), jac_neg(q));
        Jac t2 = psi(point_ops::jac_add(uq, jac_neg(q)));
        Jac t3 = psi2(point_ops::jac_dbl(q));
        out = g2_affine(from_jac(point_ops::jac_add(point_ops::jac_add(t1, t2), t3)));
        return true;
    }
    return false;
}

size_t g2_to_bytes(uint8_t out[kG2Bytes], const G2 &p) {
    if (g2_is_infinity(p)) {
        out[0] = out[1] = 0x7F;
        return kInfinityBytes;
    }
    // Division by powers of Z comes first, so equal points give equal bytes whatever their
    // representatives. The four coordinates start at offsets 0, 48, 96 and 144.
    G2 a = g2_affine(p);
    fp_to_bytes(out, a.x.c0);
    fp_to_bytes(out + kFpBytes, a.x.c1);
    fp_to_bytes(out + 2 * kFpBytes, a.y.c0);
    fp_to_bytes(out + 3 * kFpBytes, a.y.c1);
    return kG2Bytes;
}

PointStatus g2_from_bytes(G2 &out, const uint8_t *in, size_t len) {
    if (in == nullptr) return PointStatus::short_input;
    // This test must precede the length check below, which would refuse two bytes as short_input.
    if (len == kInfinityBytes && in[0] == 0x7F && in[1] == 0x7F) {
        out = g2_infinity();
        return PointStatus::ok;
    }
    if (len < kG2Bytes) return PointStatus::short_input;
    if (len > kG2Bytes) return PointStatus::too_long;
    // Each coordinate in its one form, below p.
    Fp c[4];
    for (size_t i = 0; i < 4; ++i)
        if (!fp_from_bytes(c[i], in + i * kFpBytes)) return PointStatus::not_canonical;
    G2 p{Fp2{c[0], c[1]}, Fp2{c[2], c[3]}, fp2_one()};
    if (!g2_on_curve(p)) return PointStatus::not_on_curve;
    // The point is built in p and copied once it passes the curve check, so out keeps its old
    // value on failure.
    out = p;
    return PointStatus::ok;
}

}  // namespace kor::kit
