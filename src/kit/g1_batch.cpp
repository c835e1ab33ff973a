#include "kit/g1_batch.h"

namespace kor::kit {

// scratch[i] is the product of the Z of every finite point among points[0..i]; one inversion of
// the last product then yields, walking back, the inverse of each Z in turn.
void g1_batch_affine_vartime(G1 *points, size_t n, Fp *scratch) {
    if (n == 0) return;
    Fp running = fp_one();
    for (size_t i = 0; i < n; ++i) {
        if (!g1_is_infinity(points[i])) running = fp_mul(running, points[i].z);
        scratch[i] = running;
    }
    Fp inverse = fp_inv_vartime(running);
    for (size_t i = n; i-- > 0;) {
        G1 &p = points[i];
        if (g1_is_infinity(p)) {
            p = G1{fp_zero(), fp_one(), fp_zero()};
            continue;
        }
        const Fp z_inverse = i > 0 ? fp_mul(inverse, scratch[i - 1]) : inverse;
        inverse = fp_mul(inverse, p.z);
        const Fp z_inverse2 = fp_sqr(z_inverse);
        p.x = fp_mul(p.x, z_inverse2);
        p.y = fp_mul(p.y, fp_mul(z_inverse2, z_inverse));
        p.z = fp_one();
    }
}

size_t g1_affine_to_bytes(uint8_t out[kG1CompressedBytes], const G1 &affine) {
    if (g1_is_infinity(affine)) {
        out[0] = out[1] = 0x7F;
        return kInfinityBytes;
    }
    out[0] = static_cast<uint8_t>(0x02 | fp_is_odd(affine.y));
    fp_to_bytes(out + 1, affine.x);
    return kG1CompressedBytes;
}

}  // namespace kor::kit
