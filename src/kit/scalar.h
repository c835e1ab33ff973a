// Scalars for the pairing groups, the kit's 384-bit integers (big384), and their reduction
// modulo the group order r and splitting for the endomorphism-accelerated multiplications.
//
// Every function runs in time independent of the scalar's value.
#pragma once

#include <cstdint>

#include "kit/big384.h"

namespace kor::kit {

// k mod r.
big384 scalar_reduce(const big384 &k);

// The split used by G1 multiplication: k mod r = k0 + k1·λ (mod r) with λ = u² − 1, the
// eigenvalue of the endomorphism φ on G1. With q = ⌊k/u²⌋: k0 = (k mod u²) + q and k1 = q, so
// k0 < 2^131 and k1 < 2^130 (three limbs each).
void scalar_split_glv(uint64_t k0[3], uint64_t k1[3], const big384 &k);

// The split used by G2 multiplication and GT powers: k mod r = Σ d_i·u^i (i = 0..3), the base-u
// digits, each below u < 2^65 (two limbs each). ψ acts on G2, and the p-power Frobenius on GT,
// as multiplication by p ≡ u (mod r).
void scalar_split_base_u(uint64_t d[4][2], const big384 &k);

}  // namespace kor::kit
