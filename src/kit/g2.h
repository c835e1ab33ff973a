// G2: points of the twist E'(Fp2): y² = x³ + 15·(1 + i), and its subgroup of prime order r.
//
// A G2 value is a point in Jacobian coordinates over Fp2 (x = X/Z², y = Y/Z³); Z = 0 is the point
// at infinity.
//
// Constant time: every function except those whose name ends in _vartime, the byte decoder's
// refusals and the byte writer's choice of the infinity form. Nothing allocates, throws or
// aborts.
//
// Byte form (192 bytes, affine, no prefix): real part of x, imaginary part of x, real part of y,
// imaginary part of y, each 48 bytes big-endian. The point at infinity is the two bytes 0x7F 0x7F.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/fp2.h"
#include "kit/g1.h"
#include "kit/scalar.h"

namespace kor::kit {

struct G2 {
    Fp2 x, y, z;
};

inline constexpr size_t kG2Bytes = 192;

G2 g2_infinity();
// The generator of the curve table (affine).
G2 g2_generator();

uint64_t g2_is_infinity(const G2 &p);
uint64_t g2_eq(const G2 &p, const G2 &q);
// 1 when p satisfies the twist's equation (the point at infinity does).
uint64_t g2_on_curve(const G2 &p);

// Group law, complete: every combination of inputs gives the sum.
G2 g2_add(const G2 &p, const G2 &q);
G2 g2_sub(const G2 &p, const G2 &q);
G2 g2_dbl(const G2 &p);
G2 g2_neg(const G2 &p);

// The same point with Z = 1; the point at infinity becomes (0, 1, 0).
G2 g2_affine(const G2 &p);

// ψ(x, y) = (x̄·F⁻², ȳ·F⁻³): untwist, p-power Frobenius, twist back. On G2 it is [p] = [u mod r].
G2 g2_psi(const G2 &p);

// [k]p for p in the subgroup of order r (the result is [k mod r]p), using the base-u digits of k
// and ψ = [u]. For a point outside that subgroup the result is not [k]p: use g2_mul_any there.
// Constant time in k and p.
G2 g2_mul(const G2 &p, const big384 &k);

// [k]p for any point of the twist and the full 384-bit k, without the endomorphism (slower).
// Constant time in k and p.
G2 g2_mul_any(const G2 &p, const big384 &k);

// [k]p for public p and k, under the same conditions as g2_mul. It may take time that depends
// on p and k; today it is the same computation as g2_mul.
G2 g2_mul_vartime(const G2 &p, const big384 &k);

// 1 when p lies in the subgroup of order r, by checking ψ(p) = [u]p. Variable time: p is public.
uint64_t g2_in_subgroup_vartime(const G2 &p);

// The hash-to-point map for a 64-byte input h: x = the first 48 bytes of h (big-endian, reduced
// modulo p); X = 1 + x·i for x, x + 1, … until X³ + 15(1 + i) is a square s; Y = fp2_sqrt(s);
// the result is [u² − u − 1]Q + ψ([u − 1]Q) + ψ²([2]Q) for Q = (X, Y), in affine form. The last
// 16 bytes of h are not used. Returns false only if no square is found among 4096 consecutive x,
// which does not happen in practice. Variable time: the input is public.
bool g2_map_vartime(G2 &out, const uint8_t h[64]);

// Writes the 192-byte form, or the two bytes 0x7F 0x7F for the point at infinity. Returns the
// number of bytes written.
size_t g2_to_bytes(uint8_t out[kG2Bytes], const G2 &p);

// Reads a point: exactly two bytes 0x7F 0x7F is the point at infinity; otherwise at least 192
// bytes (bytes past 192 are ignored), four coordinates reduced modulo p, and the point must lie on
// the twist. No subgroup check is made. Never reads past in[len − 1]; on failure out is unchanged.
PointStatus g2_from_bytes(G2 &out, const uint8_t *in, size_t len);

}  // namespace kor::kit
