// Barrett division by a public divisor: the one reduction behind the 384-bit integers (any
// modulus a script gives) and the scalars of the pairing groups (r, u and u²).
//
// For x < 2^(64·X) and a divisor d with its reciprocal μ = ⌊2^(s1 + s2) / d⌋, the estimate
//     q' = ⌊⌊x / 2^s1⌋ · μ / 2^s2⌋
// is below the quotient q = ⌊x / d⌋ by less than 1 + x / 2^(s1 + s2) + 2^s1 / d (the first term
// from the outer floor, the others from the two truncations). The caller picks s1 and s2 with
// x < 2^(s1 + s2) and 2^s1 < d, so q' is at most two below q: x − q'·d is below 3d, and two
// masked subtractions of d finish the remainder and the quotient. Internal to the kit.
#pragma once

#include <cstddef>

#include "kit/limb.h"
#include "kit/wipe.h"

namespace kor::kit::barrett {

// q (Q limbs) = ⌊x / d⌋ and r (D limbs) = x mod d for x of X limbs and d of D limbs, with μ of M
// limbs. H is the number of limbs that ⌊x / 2^s1⌋ needs and Q the number the quotient needs.
// The time depends only on the sizes and the shifts, never on x. r must not overlap x.
template <size_t X, size_t D, size_t H, size_t M, size_t Q>
[[gnu::always_inline]] inline void divmod(limb *q, limb *r, const limb *x, const limb *d,
                                          const limb *mu, unsigned s1, unsigned s2) {
    limb high[H];
    limbs_shr<H, X>(high, x, s1);
    limb product[H + M];
    limbs_mul<H, M>(product, high, mu);
    limbs_shr<Q, H + M>(q, product, s2);

    // x − q'·d is below 3d < 2^(64·(D + 1)), so D + 1 limbs hold it exactly.
    limb divisor[D + 1] = {};
    for (size_t i = 0; i < D; ++i) divisor[i] = d[i];
    limb qd[D + 1];
    limbs_mul_low<D + 1, Q, D>(qd, q, d);
    limb rem[D + 1];
    limb low[D + 1] = {};
    for (size_t i = 0; i < (X < D + 1 ? X : D + 1); ++i) low[i] = x[i];
    limbs_sub<D + 1>(rem, low, qd);
    for (int round = 0; round < 2; ++round) {
        limb reduced[D + 1];
        const limb keep = limb_mask(limbs_sub<D + 1>(reduced, rem, divisor));
        limbs_select<D + 1>(rem, keep, rem, reduced);
        limbs_add_small<Q>(q, ~keep & 1);
        wipe_zero(reduced, sizeof reduced);
    }
    for (size_t i = 0; i < D; ++i) r[i] = rem[i];
    // The temporaries hold parts of x, which may be secret.
    wipe_zero(high, sizeof high);
    wipe_zero(product, sizeof product);
    wipe_zero(qd, sizeof qd);
    wipe_zero(rem, sizeof rem);
    wipe_zero(low, sizeof low);
}

}  // namespace kor::kit::barrett
