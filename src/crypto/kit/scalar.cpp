#include "crypto/kit/scalar.h"

#include <array>
#include <cstddef>

#include "crypto/kit/curve.h"

namespace kor::kit {

namespace {

// ---- compile-time helpers -----------------------------------------------------------------

// ⌊2^e / d⌋ as L limbs, by bit-serial long division (compile time only).
template <size_t L, size_t D>
constexpr std::array<uint64_t, L> reciprocal(const std::array<uint64_t, D> &d, int e) {
    std::array<uint64_t, L> q{};
    std::array<uint64_t, D + 1> r{};  // remainder, below 2d
    for (int bit = e; bit >= 0; --bit) {
        for (size_t j = D; j > 0; --j) r[j] = (r[j] << 1) | (r[j - 1] >> 63);
        r[0] = (r[0] << 1) | (bit == e ? 1 : 0);
        std::array<uint64_t, D + 1> diff{};
        uint64_t borrow = 0;
        for (size_t j = 0; j <= D; ++j) diff[j] = limb_subb(r[j], j < D ? d[j] : 0, borrow);
        if (borrow == 0) {
            r = diff;
            if (bit / 64 < static_cast<int>(L)) q[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
    return q;
}

// u² = (2^64 + c)² as three limbs, c = u − 2^64.
constexpr std::array<uint64_t, 3> u_squared() {
    uint64_t c = curve::kU[0];
    limb_wide c2 = static_cast<limb_wide>(c) * c;
    limb_wide mid = (static_cast<limb_wide>(c) << 1) + static_cast<uint64_t>(c2 >> 64);
    return {static_cast<uint64_t>(c2), static_cast<uint64_t>(mid),
            static_cast<uint64_t>(mid >> 64) + 1};
}

constexpr std::array<uint64_t, 5> kR5 = {curve::kR[0], curve::kR[1], curve::kR[2], curve::kR[3],
                                         curve::kR[4]};
constexpr std::array<uint64_t, 3> kU2 = u_squared();
constexpr std::array<uint64_t, 2> kU1 = curve::kU;

// Reciprocals for the quotient estimates below (each below 2^256).
constexpr auto kMuR = reciprocal<4>(kR5, 512);   // ⌊2^512 / r⌋
constexpr auto kMuU2 = reciprocal<4>(kU2, 384);  // ⌊2^384 / u²⌋
constexpr auto kMuU = reciprocal<4>(kU1, 320);   // ⌊2^320 / u⌋

// ---- constant-time limb arithmetic ---------------------------------------------------------

// out = a·b, schoolbook.
template <size_t A, size_t B>
void mul_limbs(uint64_t (&out)[A + B], const uint64_t *a, const std::array<uint64_t, B> &b) {
    for (auto &w : out) w = 0;
    for (size_t i = 0; i < A; ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < B; ++j) out[i + j] = limb_mac(out[i + j], a[i], b[j], carry);
        out[i + B] = carry;
    }
}

// v := v − d when v ≥ d (N limbs, d zero-extended).
template <size_t N, size_t D>
void subtract_if_not_below(uint64_t (&v)[N], const std::array<uint64_t, D> &d) {
    uint64_t diff[N];
    uint64_t borrow = 0;
    for (size_t j = 0; j < N; ++j) diff[j] = limb_subb(v[j], j < D ? d[j] : 0, borrow);
    uint64_t keep = limb_mask(borrow);
    for (size_t j = 0; j < N; ++j) v[j] = (v[j] & keep) | (diff[j] & ~keep);
}

// k = q·d + rem for a public divisor d of D limbs and k < 2^(64·K). The quotient estimate
// q' = ⌊⌊k / 2^s1⌋·μ / 2^s2⌋, with μ = ⌊2^(s1 + s2) / d⌋ and shifts in whole limbs, is at most
// two below q (the error terms are k/2^(s1+s2) < 1 and 2^s1/d ≤ 1), so three conditional
// subtractions of d finish the remainder. Constant time.
template <size_t K, size_t D, size_t S1, size_t S2, size_t Q>
void divmod_barrett(uint64_t (&q)[Q], uint64_t (&rem)[K], const uint64_t (&k)[K],
                    const std::array<uint64_t, D> &d, const std::array<uint64_t, 4> &mu) {
    constexpr size_t kHigh = K - S1;  // limbs of ⌊k / 2^(64·S1)⌋
    uint64_t t[kHigh + 4];
    mul_limbs<kHigh, 4>(t, k + S1, mu);
    for (size_t j = 0; j < Q; ++j) q[j] = S2 + j < kHigh + 4 ? t[S2 + j] : 0;
    // rem = k − q'·d, exact in K limbs because the true value is below 3d
    uint64_t qd[Q + D];
    mul_limbs<Q, D>(qd, q, d);
    uint64_t borrow = 0;
    for (size_t j = 0; j < K; ++j) rem[j] = limb_subb(k[j], j < Q + D ? qd[j] : 0, borrow);
    for (int step = 0; step < 3; ++step) {
        uint64_t diff[K];
        uint64_t b = 0;
        for (size_t j = 0; j < K; ++j) diff[j] = limb_subb(rem[j], j < D ? d[j] : 0, b);
        uint64_t take = limb_mask(b ^ 1);
        for (size_t j = 0; j < K; ++j) rem[j] = (rem[j] & ~take) | (diff[j] & take);
        // q += take
        uint64_t carry = take & 1;
        for (size_t j = 0; j < Q; ++j) q[j] = limb_addc(q[j], 0, carry);
    }
}

// ⌊k/u⌋ and k mod u for k < r.
void divmod_u(uint64_t (&q)[5], uint64_t rem[2], const uint64_t (&k)[5]) {
    uint64_t quotient[4], remainder[5];
    divmod_barrett<5, 2, 1, 4>(quotient, remainder, k, kU1, kMuU);
    for (int j = 0; j < 4; ++j) q[j] = quotient[j];
    q[4] = 0;
    rem[0] = remainder[0];
    rem[1] = remainder[1];
}

void reduced_limbs(uint64_t (&out)[5], const Scalar &k) {
    Scalar r = scalar_reduce(k);
    for (int j = 0; j < 5; ++j) out[j] = r.limb[j];
}

}  // namespace

Scalar scalar_reduce(const Scalar &k) {
    // q' = ⌊⌊k / 2^192⌋·⌊2^512/r⌋ / 2^320⌋ is at most two below ⌊k/r⌋, since k < 2^384.
    uint64_t q[2], rem[6];
    divmod_barrett<6, 5, 3, 5>(q, rem, k.limb, kR5, kMuR);
    return Scalar{{rem[0], rem[1], rem[2], rem[3], rem[4], rem[5]}};
}

void scalar_split_glv(uint64_t k0[3], uint64_t k1[3], const Scalar &k) {
    uint64_t kr[5];
    reduced_limbs(kr, k);  // k mod r < 2^257
    uint64_t q[3], rem[5];
    divmod_barrett<5, 3, 2, 4>(q, rem, kr, kU2, kMuU2);
    uint64_t carry = 0;
    for (int j = 0; j < 3; ++j) {
        k0[j] = limb_addc(rem[j], q[j], carry);  // k0 = (k mod u²) + q < 2^130
        k1[j] = q[j];
    }
}

void scalar_split_base_u(uint64_t d[4][2], const Scalar &k) {
    uint64_t rest[5];
    reduced_limbs(rest, k);
    for (int i = 0; i < 3; ++i) {
        uint64_t q[5];
        divmod_u(q, d[i], rest);
        for (int j = 0; j < 5; ++j) rest[j] = q[j];
    }
    d[3][0] = rest[0];
    d[3][1] = rest[1];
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
