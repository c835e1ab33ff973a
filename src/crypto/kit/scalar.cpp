#include "crypto/kit/scalar.h"

#include "crypto/kit/curve.h"

namespace kor::kit {

namespace {

using fp_internal::addc;
using fp_internal::mask_of;
using fp_internal::subb;

// r·2^s as seven limbs (r has 257 bits, so s ≤ 127 keeps it below 2^384 + 2^127).
void shifted_r(uint64_t out[7], int s) {
    const auto &r = curve::kR;
    int words = s / 64, bits = s % 64;
    for (int j = 0; j < 7; ++j) out[j] = 0;
    for (int j = 0; j < 6; ++j) {
        if (j + words >= 7) break;
        out[j + words] |= bits ? r[j] << bits : r[j];
        if (bits && j + words + 1 < 7) out[j + words + 1] |= r[j] >> (64 - bits);
    }
}

}  // namespace

Scalar scalar_reduce(const Scalar &k) {
    // Shift-and-subtract: 2^384 < r·2^128, so the quotient has at most 128 bits.
    uint64_t v[7] = {k.limb[0], k.limb[1], k.limb[2], k.limb[3], k.limb[4], k.limb[5], 0};
    for (int s = 127; s >= 0; --s) {
        uint64_t m[7], d[7];
        shifted_r(m, s);
        uint64_t borrow = 0;
        for (int j = 0; j < 7; ++j) d[j] = subb(v[j], m[j], borrow);
        uint64_t keep = mask_of(borrow);
        for (int j = 0; j < 7; ++j) v[j] = (v[j] & keep) | (d[j] & ~keep);
    }
    return Scalar{{v[0], v[1], v[2], v[3], v[4], v[5]}};
}

namespace {

// u² = (2^64 + c)² as three limbs, c = u − 2^64.
constexpr std::array<uint64_t, 3> u_squared() {
    using fp_internal::u128;
    uint64_t c = curve::kU[0];
    u128 c2 = static_cast<u128>(c) * c;
    u128 mid = (static_cast<u128>(c) << 1) + static_cast<uint64_t>(c2 >> 64);
    return {static_cast<uint64_t>(c2), static_cast<uint64_t>(mid),
            static_cast<uint64_t>(mid >> 64) + 1};
}
constexpr auto kU2 = u_squared();

// k = q·d + rem for k < 2^bits and a public divisor d of D limbs with a zero top bit, by
// bit-serial long division (the remainder stays below 2d, so D limbs hold it).
template <int D>
void divmod_public(Scalar &q, uint64_t (&rem)[D], const Scalar &k, const uint64_t (&d)[D],
                   int bits) {
    uint64_t r[D] = {};
    Scalar out{};
    for (int bit = bits - 1; bit >= 0; --bit) {
        uint64_t in = (k.limb[bit / 64] >> (bit % 64)) & 1;
        for (int j = D - 1; j > 0; --j) r[j] = (r[j] << 1) | (r[j - 1] >> 63);
        r[0] = (r[0] << 1) | in;
        uint64_t diff[D];
        uint64_t borrow = 0;
        for (int j = 0; j < D; ++j) diff[j] = subb(r[j], d[j], borrow);
        uint64_t take = mask_of(borrow ^ 1);
        for (int j = 0; j < D; ++j) r[j] = (r[j] & ~take) | (diff[j] & take);
        out.limb[bit / 64] |= (take & 1) << (bit % 64);
    }
    q = out;
    for (int j = 0; j < D; ++j) rem[j] = r[j];
}

}  // namespace

void scalar_split_glv(uint64_t k0[3], uint64_t k1[3], const Scalar &k) {
    const uint64_t u2[3] = {kU2[0], kU2[1], kU2[2]};
    Scalar q;
    uint64_t rem[3];
    divmod_public(q, rem, scalar_reduce(k), u2, 257);  // k mod r < 2^257
    uint64_t carry = 0;
    for (int j = 0; j < 3; ++j) {
        k0[j] = addc(rem[j], q.limb[j], carry);
        k1[j] = q.limb[j];
    }
}

void scalar_split_base_u(uint64_t d[4][2], const Scalar &k) {
    const uint64_t u[2] = {curve::kU[0], curve::kU[1]};
    Scalar rest = scalar_reduce(k);
    int bits = 257;  // k mod r < 2^257, and each division by u > 2^64 removes 64 bits
    for (int i = 0; i < 3; ++i, bits -= 64) {
        uint64_t rem[2];
        divmod_public(rest, rem, rest, u, bits);
        d[i][0] = rem[0];
        d[i][1] = rem[1];
    }
    d[3][0] = rest.limb[0];
    d[3][1] = rest.limb[1];
}

bool scalar_from_bytes(Scalar &k, const uint8_t *in, size_t len) {
    if (len > 48 || (in == nullptr && len != 0)) return false;
    Scalar out{};
    for (size_t i = 0; i < len; ++i) {
        size_t pos = len - 1 - i;  // byte i counted from the least significant end
        out.limb[i / 8] |= static_cast<uint64_t>(in[pos]) << (8 * (i % 8));
    }
    k = out;
    return true;
}

void scalar_to_bytes(uint8_t out[48], const Scalar &k) {
    for (int i = 0; i < 48; ++i) out[47 - i] = static_cast<uint8_t>(k.limb[i / 8] >> (8 * (i % 8)));
}

}  // namespace kor::kit
