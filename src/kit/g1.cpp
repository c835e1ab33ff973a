/*
 * Does arithmetic, hashing and byte coding for points of y² = x³ + 15 over Fp. The public group
 * operations convert to the Jacobian type of point_ops, run its formulas and convert back. g1_mul
 * and g1_mul_any recode the scalar into signed radix-16 digits, build projective tables and give
 * both to multi_mul, with the working arrays under wipe_on_exit. Compressed decoding and the hash
 * map share y_for_x to recover y, while validation and the hash map share clear_cofactor_vartime
 * to detect points whose h1 multiple is infinity.
 */
#include "kit/g1.h"

#include "kit/curve.h"
#include "kit/point_ops.h"
#include "kit/wipe.h"

namespace kor::kit {

namespace {

using Jac = point_ops::Jacobian<Fp>;
using Proj = point_ops::Projective<Fp>;

Jac to_jac(const G1 &p) {
    return Jac{p.x, p.y, p.z};
}
G1 from_jac(const Jac &p) {
    return G1{p.x, p.y, p.z};
}

// φ(x, y) = (β·x, y); in projective and Jacobian coordinates alike it scales X by β.
Proj phi(const Proj &p) {
    return Proj{fp_mul(p.x, curve::kBeta), p.y, p.z};
}
Jac phi(const Jac &p) {
    return Jac{fp_mul(p.x, curve::kBeta), p.y, p.z};
}

// The bit count 65 covers all of u, which is below 2^65 and needs two limbs.
Jac mul_by_u_vartime(const Jac &p) {
    return point_ops::jac_mul_vartime(p, curve::kU.data(), 65);
}

// [h1]P with h1 = ((u − 1)/3)·(u − 1), as [(u − 1)/3]([u]P − P): the factors have few set bits,
// so this needs far fewer additions than the 127-bit h1 itself. Variable time.
Jac clear_cofactor_vartime(const Jac &p) {
    static constexpr uint64_t kThird[1] = {curve::kUMinus1Over3};
    // Adding the negated point gives t = [u − 1]P. With u = 7 as a small model, t = [6]P and the
    // last step multiplies by 6/3 = 2, giving [12]P, which is 6·6/3.
    Jac t = point_ops::jac_add_vartime(mul_by_u_vartime(p), Jac{p.x, fp_neg(p.y), p.z});
    return point_ops::jac_mul_vartime(t, kThird, 63);
}

// y with y² = x³ + 15 and the requested parity, when one exists.
bool y_for_x(Fp &y, const Fp &x, uint64_t odd) {
    Fp rhs = fp_add(fp_mul(fp_sqr(x), x), curve::kB1);
    Fp root;
    // A zero right-hand side would give y = 0, which negation leaves unchanged, so no choice of
    // parity could be honoured; it is refused like a non-square.
    uint64_t ok = fp_sqrt(root, rhs) & (fp_is_zero(rhs) ^ 1);
    // p is odd, so exactly one of a non-zero root and its negative is odd. An even root with odd =
    // 1 gives 0 ^ 1 = 1 and selects the negative. y is written even on failure, so callers must
    // test the result first.
    y = fp_select(root, fp_neg(root), fp_is_odd(root) ^ odd);
    return ok != 0;
}

}  // namespace

// Z = 0 alone marks infinity; X = Y = 1 also satisfies Y² = X³ + 15·Z⁶ there.
G1 g1_infinity() {
    return G1{fp_one(), fp_one(), fp_zero()};
}

G1 g1_generator() {
    return G1{curve::kG1X, curve::kG1Y, fp_one()};
}

uint64_t g1_is_infinity(const G1 &p) {
    return fp_is_zero(p.z);
}

uint64_t g1_eq(const G1 &p, const G1 &q) {
    return point_ops::jac_eq(to_jac(p), to_jac(q));
}

uint64_t g1_on_curve(const G1 &p) {
    return point_ops::jac_on_curve(to_jac(p), curve::kB1);
}

G1 g1_add(const G1 &p, const G1 &q) {
    return from_jac(point_ops::jac_add(to_jac(p), to_jac(q)));
}

G1 g1_neg(const G1 &p) {
    return G1{p.x, fp_neg(p.y), p.z};
}

G1 g1_sub(const G1 &p, const G1 &q) {
    return g1_add(p, g1_neg(q));
}

G1 g1_dbl(const G1 &p) {
    return from_jac(point_ops::jac_dbl(to_jac(p)));
}

G1 g1_affine(const G1 &p) {
    G1 r;
    point_ops::jac_to_affine(r.x, r.y, to_jac(p));
    r.z = fp_one();
    // Infinity has no affine form, so the computed coordinates are replaced through selects. A
    // branch here would let the running time show whether p is infinity.
    uint64_t inf = g1_is_infinity(p);
    r.x = fp_select(r.x, fp_zero(), inf);
    r.y = fp_select(r.y, fp_one(), inf);
    r.z = fp_select(r.z, fp_zero(), inf);
    return r;
}

G1 g1_mul(const G1 &p, const big384 &k) {
    // k0 < 2^130 and k1 < 2^129: the top digit (bits 128 to 131) is at most 3, so the recoding
    // never carries past 33 digits.
    constexpr int kDigits = 33;
    uint64_t k0[3], k1[3];
    const wipe_on_exit wipe_k0(k0), wipe_k1(k1);
    // The split satisfies [k]p = [k0]p + [k1]φ(p) on the subgroup, so two short scalars share one
    // run of about 130 doublings instead of needing a full-length one.
    scalar_split_glv(k0, k1, k);
    int8_t digits[2 * kDigits];
    const wipe_on_exit wipe_digits(digits);
    point_ops::signed_radix16(digits, kDigits, k0);
    point_ops::signed_radix16(digits + kDigits, kDigits, k1);
    Proj tables[2][9];
    const wipe_on_exit wipe_tables(tables);
    point_ops::build_table(tables[0], to_jac(p));
    // φ respects addition, so applying it to each multiple of p gives the same multiple of φ(p)
    // for one field multiplication per entry. Table j must stay paired with digit row j: k0 with
    // p, k1 with φ(p).
    for (int j = 0; j < 9; ++j) tables[1][j] = phi(tables[0][j]);
    return from_jac(point_ops::multi_mul(tables, digits, kDigits));
}

G1 g1_mul_any(const G1 &p, const big384 &k) {
    constexpr int kDigits = 97;  // 384 bits: 96 radix-16 digits and a carry
    int8_t digits[kDigits];
    const wipe_on_exit wipe_digits(digits);
    point_ops::signed_radix16(digits, kDigits, k.limb);
    Proj tables[1][9];
    const wipe_on_exit wipe_tables(tables);
    point_ops::build_table(tables[0], to_jac(p));
    return from_jac(point_ops::multi_mul(tables, digits, kDigits));
}

G1 g1_mul_vartime(const G1 &p, const big384 &k) {
    return g1_mul(p, k);
}

uint64_t g1_in_subgroup_vartime(const G1 &p) {
    Jac a = to_jac(p);
    Jac u2p = mul_by_u_vartime(mul_by_u_vartime(a));
    // In the subgroup φ(p) = [u² − 1]p, so p + φ(p) must equal [u²]p, found by multiplying by u
    // twice.
    return point_ops::jac_eq(u2p, point_ops::jac_add(a, phi(a)));
}

bool g1_from_x(G1 &out, const Fp &x) {
    Fp y;
    if (!y_for_x(y, x, 0)) {
        out = g1_infinity();
        return false;
    }
    out = G1{x, y, fp_one()};
    return true;
}

bool g1_map_vartime(G1 &out, const uint8_t h[64]) {
    Fp x = fp_from_bytes_reduce(h);
    for (int attempt = 0; attempt < 4096; ++attempt) {
        G1 candidate;
        Fp rhs = fp_add(fp_mul(fp_sqr(x), x), curve::kB1);
        bool on_curve = fp_is_square_vartime(rhs) && g1_from_x(candidate, x);
        // x advances before either rejection below, so a retry never tests the same x again;
        // candidate already holds the old value.
        x = fp_add(x, fp_one());
        if (!on_curve) continue;
        Jac cleared = clear_cofactor_vartime(to_jac(candidate));
        // Clearing the cofactor can land on infinity, which is no usable result, so the search
        // moves on to the next x.
        if (fp_is_zero(cleared.z)) continue;
        out = from_jac(cleared);
        return true;
    }
    return false;
}

size_t g1_to_bytes(uint8_t out[kG1CompressedBytes], const G1 &p) {
    if (g1_is_infinity(p)) {
        out[0] = out[1] = 0x7F;
        return kInfinityBytes;
    }
    G1 a = g1_affine(p);
    // Parity belongs to the affine y, so it must be read after g1_affine; the Jacobian Y changes
    // with the representative. An odd y gives 0x02 | 1 = 0x03.
    out[0] = static_cast<uint8_t>(0x02 | fp_is_odd(a.y));
    fp_to_bytes(out + 1, a.x);
    return kG1CompressedBytes;
}

size_t g1_to_bytes_uncompressed(uint8_t out[kG1UncompressedBytes], const G1 &p) {
    if (g1_is_infinity(p)) {
        out[0] = out[1] = 0x7F;
        return kInfinityBytes;
    }
    G1 a = g1_affine(p);
    out[0] = 0x04;
    fp_to_bytes(out + 1, a.x);
    fp_to_bytes(out + 1 + kFpBytes, a.y);
    return kG1UncompressedBytes;
}

namespace {

PointStatus decode_affine(G1 &out, const uint8_t *in, size_t len) {
    if (in == nullptr || len == 0) return PointStatus::short_input;
    // Length is judged before the prefix, so 98 bytes give too_long whatever the first byte is.
    // The checks inside each form then ensure that enough bytes exist before any coordinate is
    // read.
    if (len > kG1UncompressedBytes) return PointStatus::too_long;
    uint8_t prefix = in[0];
    // Each point has one form of each kind: coordinates below p, and no bytes past the form.
    if (prefix == 0x04) {
        if (len < kG1UncompressedBytes) return PointStatus::short_input;
        G1 p{fp_zero(), fp_zero(), fp_one()};
        if (!fp_from_bytes(p.x, in + 1) || !fp_from_bytes(p.y, in + 1 + kFpBytes))
            return PointStatus::not_canonical;
        if (!g1_on_curve(p)) return PointStatus::not_on_curve;
        // out is assigned after the last check, so a refused input leaves it untouched.
        out = p;
        return PointStatus::ok;
    }
    if (prefix == 0x02 || prefix == 0x03) {
        if (len < kG1CompressedBytes) return PointStatus::short_input;
        if (len > kG1CompressedBytes) return PointStatus::too_long;
        Fp x;
        if (!fp_from_bytes(x, in + 1)) return PointStatus::not_canonical;
        Fp y;
        if (!y_for_x(y, x, prefix & 1)) return PointStatus::not_on_curve;
        out = G1{x, y, fp_one()};
        return PointStatus::ok;
    }
    return PointStatus::bad_prefix;
}

}  // namespace

PointStatus g1_from_bytes(G1 &out, const uint8_t *in, size_t len) {
    // The length must be exactly two; 0x7F 0x7F followed by more bytes goes to decode_affine,
    // which never accepts that prefix.
    if (in != nullptr && len == kInfinityBytes && in[0] == 0x7F && in[1] == 0x7F) {
        out = g1_infinity();
        return PointStatus::ok;
    }
    return decode_affine(out, in, len);
}

PointStatus g1_validate_bytes(const uint8_t *in, size_t len) {
    G1 p;
    // Calling decode_affine directly bypasses the infinity form, so 0x7F 0x7F ends as bad_prefix.
    PointStatus status = decode_affine(p, in, len);
    if (status != PointStatus::ok) return status;
    Jac cleared = clear_cofactor_vartime(to_jac(p));
    return fp_is_zero(cleared.z) ? PointStatus::small_order : PointStatus::ok;
}

}  // namespace kor::kit
