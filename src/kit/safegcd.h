// The one modular inverse of the kit, for every odd modulus below 2^384: the base field's
// (fp_inv), the group order's and any other a script gives (big384_modinv). A constant-time
// binary gcd with a fixed number of steps (safegcd.cpp); the modulus comes as a record built
// once, at compile time for the kit's own moduli.
//
// Constant time: the instructions run depend on nothing, neither the value inverted nor the
// modulus (which is public anyway).
#pragma once

#include <cstdint>

#include "kit/limb.h"

namespace kor::kit {

// A signed number of seven 62-bit limbs, least significant first: limbs 0 to 5 hold 62 bits
// each and limb 6 carries the sign and the bits above 372, so the value is Σ limb[i]·2^(62·i).
inline constexpr int safegcd_limbs = 7;
inline constexpr int64_t safegcd_mask62 = (int64_t{1} << 62) - 1;

struct safegcd_signed62 {
    int64_t limb[safegcd_limbs];
};

// The signed form of a six-limb unsigned value.
constexpr safegcd_signed62 safegcd_signed62_of(const uint64_t x[6]) {
    safegcd_signed62 out{};
    for (int i = 0; i < safegcd_limbs; ++i) {
        const unsigned bit = 62u * static_cast<unsigned>(i);
        const unsigned word = bit / 64, shift = bit % 64;
        uint64_t v = word < 6 ? x[word] >> shift : 0;
        if (shift > 2 && word + 1 < 6) v |= x[word + 1] << (64 - shift);
        out.limb[i] = static_cast<int64_t>(v) & safegcd_mask62;
    }
    return out;
}

// An odd modulus m below 2^384 in the form the inverse works on, with m⁻¹ mod 2^62.
struct safegcd_modulus {
    safegcd_signed62 value;
    uint64_t inv62;
};

// The record of an odd modulus m (six limbs), m⁻¹ mod 2^62 by Newton iteration (each step
// doubles the correct low bits).
constexpr safegcd_modulus safegcd_modulus_of(const uint64_t m[6]) {
    uint64_t inv = m[0];
    for (int i = 0; i < 6; ++i) inv *= 2 - m[0] * inv;
    return safegcd_modulus{safegcd_signed62_of(m), inv & static_cast<uint64_t>(safegcd_mask62)};
}

// out = x⁻¹ mod m in [0, m), for x < m. Returns 1 when gcd(x, m) = 1; otherwise 0, and out is
// meaningless (x = 0 gives 0 with out = 0).
uint64_t safegcd_invert(uint64_t out[6], const uint64_t x[6], const safegcd_modulus &m);

}  // namespace kor::kit
