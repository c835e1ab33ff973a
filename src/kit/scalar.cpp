#include "kit/scalar.h"

#include <array>
#include <cstddef>

#include "kit/barrett.h"
#include "kit/curve.h"
#include "kit/wipe.h"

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

// ⌊k/u⌋ (5 limbs, the top one zero) and k mod u for k < r: the estimate from ⌊k / 2^64⌋ and
// ⌊2^320 / u⌋, since k < 2^320 and 2^64 < u.
void divmod_u(limb (&q)[5], limb rem[2], const limb (&k)[5]) {
    limb quotient[4];
    barrett::divmod<5, 2, 4, 4, 4>(quotient, rem, k, kU1.data(), kMuU.data(), 64, 256);
    for (int j = 0; j < 4; ++j) q[j] = quotient[j];
    q[4] = 0;
    wipe_zero(quotient, sizeof quotient);
}

void reduced_limbs(limb (&out)[5], const big384 &k) {
    const secret<big384> r(scalar_reduce(k));
    for (int j = 0; j < 5; ++j) out[j] = r.value.limb[j];
}

}  // namespace

big384 scalar_reduce(const big384 &k) {
    // The estimate from ⌊k / 2^192⌋ and ⌊2^512 / r⌋, since k < 2^384 < 2^512 and 2^192 < r.
    big384 out{};
    limb q[2];
    barrett::divmod<6, 5, 3, 4, 2>(q, out.limb, k.limb, kR5.data(), kMuR.data(), 192, 320);
    wipe_zero(q, sizeof q);
    return out;
}

void scalar_split_glv(uint64_t k0[3], uint64_t k1[3], const big384 &k) {
    uint64_t kr[5];
    limb q[3], rem[3];
    const wipe_on_exit wipe_kr(kr), wipe_q(q), wipe_rem(rem);
    reduced_limbs(kr, k);  // k mod r < 2^257
    // The estimate from ⌊k / 2^128⌋ and ⌊2^384 / u²⌋, since k < 2^257 < 2^384 and 2^128 < u².
    barrett::divmod<5, 3, 3, 4, 3>(q, rem, kr, kU2.data(), kMuU2.data(), 128, 256);
    uint64_t carry = 0;
    for (int j = 0; j < 3; ++j) {
        k0[j] = limb_addc(rem[j], q[j], carry);  // k0 = (k mod u²) + q < 2^130
        k1[j] = q[j];
    }
}

void scalar_split_base_u(uint64_t d[4][2], const big384 &k) {
    uint64_t rest[5], q[5];
    const wipe_on_exit wipe_rest(rest), wipe_q(q);
    reduced_limbs(rest, k);
    for (int i = 0; i < 3; ++i) {
        divmod_u(q, d[i], rest);
        for (int j = 0; j < 5; ++j) rest[j] = q[j];
    }
    d[3][0] = rest[0];
    d[3][1] = rest[1];
}

}  // namespace kor::kit
