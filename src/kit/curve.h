// Constants of BLS383 in the kit's internal form: those of the curve table, and those derived
// from it at compile time (Frobenius coefficients, endomorphism constants). The kit's tests check
// every derived constant against its defining property.
#pragma once

#include <array>
#include <cstdint>

#include "kit/curve_table.h"
#include "kit/fp2.h"

namespace kor::kit::curve {

// ---- integers ----------------------------------------------------------------------------------

// Group order r, little-endian limbs (257 bits, so five limbs are used).
inline constexpr std::array<uint64_t, 6> kR = table::hex_limbs<6>(table::kR);
// Curve parameter u (65 bits): limb 0 and limb 1 (= 1).
inline constexpr std::array<uint64_t, 2> kU = table::hex_limbs<2>(table::kU);
// G1 cofactor h = (u − 1)²/3.
inline constexpr std::array<uint64_t, 2> kH1 = table::hex_limbs<2>(table::kH1);

// (u − 1)/3 (63 bits; u ≡ 1 mod 3), a factor of the G1 cofactor and of the final exponentiation.
constexpr uint64_t u_minus_1_over_3() {
    limb_wide u = (static_cast<limb_wide>(kU[1]) << 64) | kU[0];
    return static_cast<uint64_t>((u - 1) / 3);
}
inline constexpr uint64_t kUMinus1Over3 = u_minus_1_over_3();

// ---- field constants ---------------------------------------------------------------------------

constexpr Fp fp_of(const std::array<uint64_t, 6> &limbs) {
    return fp_from_limbs(limbs);
}

// b = 15 of G1 (y² = x³ + b) and b·ξ = 15(1 + i) of the twist.
inline constexpr Fp kB1 = fp_from_u64(table::kB);
inline constexpr Fp2 kB2 = fp2_mul_xi(fp2_from_fp(kB1));

// F = (1 + i)^((p − 1)/6), from the table. w^p = F·w in Fp12, since w⁶ = 1 + i.
inline constexpr Fp2 kF{fp_of(table::hex_limbs<6>(table::kFa)),
                        fp_of(table::hex_limbs<6>(table::kFb))};

constexpr std::array<Fp2, 6> powers_of_f() {
    std::array<Fp2, 6> out{};
    out[0] = fp2_one();
    for (int k = 1; k < 6; ++k) out[k] = fp2_mul(out[k - 1], kF);
    return out;
}
// F^k for k = 0..5: the Frobenius map multiplies the w^k coefficient by F^k after conjugating it.
inline constexpr std::array<Fp2, 6> kFrob1 = powers_of_f();

// γ = F^(p+1) = F·F̄, the norm of F: w^(p²) = γ·w. It lies in Fp and is a primitive sixth root
// of unity.
inline constexpr Fp kGamma = fp2_norm(kF);

constexpr std::array<Fp, 6> powers_of_gamma() {
    std::array<Fp, 6> out{};
    out[0] = fp_one();
    for (int k = 1; k < 6; ++k) out[k] = fp_mul(out[k - 1], kGamma);
    return out;
}
// γ^k for k = 0..5: the p²-power Frobenius multiplies the w^k coefficient by γ^k.
inline constexpr std::array<Fp, 6> kFrob2 = powers_of_gamma();

// ψ(x, y) = (x̄·F⁻², ȳ·F⁻³), the untwist–Frobenius–twist endomorphism of the twist; on G2 it is
// multiplication by p, which is u modulo r.
inline constexpr Fp2 kFInv = fp2_inv(kF);
inline constexpr Fp2 kPsiX = fp2_mul(kFInv, kFInv);
inline constexpr Fp2 kPsiY = fp2_mul(kPsiX, kFInv);
// ψ²(x, y) = (x·N(F⁻²), y·N(F⁻³)): applying ψ twice multiplies by a constant and its conjugate.
inline constexpr Fp kPsi2X = fp2_norm(kPsiX);
inline constexpr Fp kPsi2Y = fp2_norm(kPsiY);

// β = γ⁴, a primitive cube root of unity in Fp. φ(x, y) = (β·x, y) acts on G1 as multiplication
// by λ = u² − 1 (the other cube root, γ², would give −u²).
inline constexpr Fp kBeta = kFrob2[4];

// ---- generators --------------------------------------------------------------------------------

inline constexpr Fp kG1X = fp_of(table::hex_limbs<6>(table::kG1X));
inline constexpr Fp kG1Y = fp_of(table::hex_limbs<6>(table::kG1Y));
inline constexpr Fp2 kG2X{fp_of(table::hex_limbs<6>(table::kG2Xa)),
                          fp_of(table::hex_limbs<6>(table::kG2Xb))};
inline constexpr Fp2 kG2Y{fp_of(table::hex_limbs<6>(table::kG2Ya)),
                          fp_of(table::hex_limbs<6>(table::kG2Yb))};

}  // namespace kor::kit::curve
