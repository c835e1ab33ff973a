// Scalars for the pairing groups: unsigned 384-bit integers, six 64-bit limbs, least significant
// limb first (the same layout as the kit's 384-bit integers), and their reduction and splitting
// for the endomorphism-accelerated multiplications.
//
// Constant time: every function runs in time independent of the scalar's value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

struct Scalar {
    uint64_t limb[6];
};

inline constexpr Scalar scalar_from_u64(uint64_t v) {
    return Scalar{{v, 0, 0, 0, 0, 0}};
}

// k mod r.
Scalar scalar_reduce(const Scalar &k);

// The split used by G1 multiplication: k mod r = k0 + k1·λ (mod r) with λ = u² − 1, the
// eigenvalue of the endomorphism φ on G1. With q = ⌊k/u²⌋: k0 = (k mod u²) + q and k1 = q, so
// k0 < 2^131 and k1 < 2^130 (three limbs each).
void scalar_split_glv(uint64_t k0[3], uint64_t k1[3], const Scalar &k);

// The split used by G2 multiplication and GT powers: k mod r = Σ d_i·u^i (i = 0..3), the base-u
// digits, each below u < 2^65 (two limbs each). ψ acts on G2, and the p-power Frobenius on GT,
// as multiplication by p ≡ u (mod r).
void scalar_split_base_u(uint64_t d[4][2], const Scalar &k);

// Reads a big-endian integer of at most 48 bytes (shorter inputs are left-padded with zeros).
// Returns false when len > 48.
bool scalar_from_bytes(Scalar &k, const uint8_t *in, size_t len);

// Writes the 48-byte big-endian form.
void scalar_to_bytes(uint8_t out[48], const Scalar &k);

}  // namespace kor::kit
