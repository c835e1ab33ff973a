// G1 points converted to affine form together: one field inversion for a whole array instead of
// one per point (Montgomery's simultaneous inversion), for writing many public points as bytes.
//
// Variable time: for public points only (the inversion and the skipping of the point at infinity
// depend on the values).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/fp.h"
#include "kit/g1.h"

namespace kor::kit {

// Replaces points[0..n) by the same points with Z = 1 (the point at infinity becomes (0, 1, 0),
// as g1_affine gives it), for one inversion and about seven multiplications per point instead of
// one inversion per point. scratch holds room for n field elements; it is overwritten. n = 0 does
// nothing.
void g1_batch_affine_vartime(G1 *points, size_t n, Fp *scratch);

// Writes the compressed form of a point already in affine form (Z = 1, or the point at infinity),
// exactly the bytes g1_to_bytes writes for it, without another inversion. Returns the length.
size_t g1_affine_to_bytes(uint8_t out[kG1CompressedBytes], const G1 &affine);

}  // namespace kor::kit
