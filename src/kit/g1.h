// G1: points of E(Fp): y² = x³ + 15, and its subgroup of prime order r.
//
// A G1 value is a point in Jacobian coordinates (x = X/Z², y = Y/Z³); Z = 0 is the point at
// infinity. Any representative may be passed in; functions never require affine input.
//
// Constant time: every function except those whose name ends in _vartime, the byte decoders'
// refusals (which reveal only that the input was refused), the byte writers' choice of the
// infinity form.
// Nothing allocates, throws or aborts; failures are reported through the return value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/fp.h"
#include "kit/scalar.h"

namespace kor::kit {

struct G1 {
    Fp x, y, z;
};

inline constexpr size_t kG1CompressedBytes = 49;
inline constexpr size_t kG1UncompressedBytes = 97;
inline constexpr size_t kInfinityBytes = 2;  // 0x7F 0x7F, for both groups

// Outcome of decoding or validating a point's bytes.
enum class PointStatus {
    ok,
    short_input,    // fewer bytes than the form announced by the first byte needs
    too_long,       // more bytes than the longest form
    bad_prefix,     // a first byte that names no form
    not_on_curve,   // the coordinates do not satisfy the curve equation
    not_canonical,  // a coordinate written as a value of p or more, not as the field element
    small_order,    // validation only: the cofactor multiple is the point at infinity
};

G1 g1_infinity();
// The generator of the curve table (affine, y even).
G1 g1_generator();

uint64_t g1_is_infinity(const G1 &p);
// 1 when p and q are the same point, whatever their representatives.
uint64_t g1_eq(const G1 &p, const G1 &q);
// 1 when p satisfies the curve equation (the point at infinity does).
uint64_t g1_on_curve(const G1 &p);

// Group law, complete: every combination of inputs (equal, opposite, infinity) gives the sum.
G1 g1_add(const G1 &p, const G1 &q);
G1 g1_sub(const G1 &p, const G1 &q);
G1 g1_dbl(const G1 &p);
G1 g1_neg(const G1 &p);

// The same point with Z = 1; the point at infinity becomes (0, 1, 0).
G1 g1_affine(const G1 &p);

// [k]p for p in the subgroup of order r (the result is [k mod r]p), using the endomorphism
// φ(x, y) = (β·x, y) = [u² − 1]p. For a point outside that subgroup the result is not [k]p: use
// g1_mul_any there. Constant time in k and p.
G1 g1_mul(const G1 &p, const big384 &k);

// [k]p for any point of the curve and the full 384-bit k, without the endomorphism (slower).
// Constant time in k and p.
G1 g1_mul_any(const G1 &p, const big384 &k);

// [k]p for public p and k, under the same conditions as g1_mul. It may take time that depends
// on p and k; today it is the same computation as g1_mul, whose complete formulas already cost
// no more than a variable-time method would.
G1 g1_mul_vartime(const G1 &p, const big384 &k);

// 1 when p lies in the subgroup of order r (the point at infinity does), by checking
// [u²]p = p + φ(p) instead of multiplying by r. Variable time: p is public.
uint64_t g1_in_subgroup_vartime(const G1 &p);

// The point with affine x and even y. Returns false when x³ + 15 is not a non-zero square (there
// is no such point); out is then the point at infinity.
bool g1_from_x(G1 &out, const Fp &x);

// The hash-to-point map for a 64-byte input h: x = the first 48 bytes of h (big-endian, reduced
// modulo p); then, for x, x + 1, x + 2, …, the first point (x, even y) whose multiple by the
// cofactor h1 is not infinity; the result is that multiple. The last 16 bytes of h are not
// used. Returns false only if no such point is found among 4096 consecutive x, which does not
// happen in practice. Variable time: the input is public.
bool g1_map_vartime(G1 &out, const uint8_t h[64]);

// Writes the 49-byte compressed form (0x02 when the affine y is even, 0x03 when odd, then x), or
// the two bytes 0x7F 0x7F for the point at infinity. Returns the number of bytes written.
size_t g1_to_bytes(uint8_t out[kG1CompressedBytes], const G1 &p);

// Writes the 97-byte uncompressed form (0x04, x, y); for the point at infinity writes 0x7F 0x7F
// and returns 2.
size_t g1_to_bytes_uncompressed(uint8_t out[kG1UncompressedBytes], const G1 &p);

// Reads a point: exactly two bytes 0x7F 0x7F is the point at infinity; otherwise the first byte
// names the form (0x02/0x03 compressed, 0x04 uncompressed), coordinates are 48-byte big-endian
// integers reduced modulo p, the point must satisfy the curve equation, and bytes past the form
// (up to 97 in all) are ignored. Never reads past in[len − 1]. On failure out is unchanged.
// No subgroup check is made.
PointStatus g1_from_bytes(G1 &out, const uint8_t *in, size_t len);

// Public-key validation: decodes as g1_from_bytes (the two-byte infinity form is refused as
// bad_prefix) and refuses a point whose multiple by the cofactor h1 is infinity (small_order).
// Like the decoder it makes no full subgroup check; see g1_in_subgroup_vartime.
PointStatus g1_validate_bytes(const uint8_t *in, size_t len);

}  // namespace kor::kit
