// The optimal ate pairing e: G1 × G2 → GT of BLS383 and the target group's exponentiation.
//
// e(P, Q) = f_{u,Q}(P)^((p¹² − 1)/r): the Miller loop over the 65-bit curve parameter u, with Q
// on the twist and its lines mapped into Fp12 by (x, y) ↦ (x/w², y/w³), then the final
// exponentiation. The result is bilinear, e([a]P, [b]Q) = e(P, Q)^(ab), and e(G1, G2) ≠ 1.
//
// Constant time: the pairing functions run in time independent of the points' values, except that
// a pair with a point at infinity is skipped (its factor is 1) and that inputs already in affine
// form (Z = 1) skip the normalisation; gt_pow is constant time in its exponent and base.
// Nothing allocates, throws or aborts. Inputs need not be affine.
#pragma once

#include <cstddef>

#include "kit/fp12.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/scalar.h"

namespace kor::kit {

// The Miller loop f_{u,Q}(P) alone (up to factors that the final exponentiation removes).
// 1 when p or q is the point at infinity.
Fp12 pairing_miller_loop(const G2 &q, const G1 &p);

// The product of the Miller loops of n pairs (q[k], p[k]), sharing the squarings; pairs with a
// point at infinity contribute 1. n = 0 gives 1.
Fp12 pairing_miller_loop_product(const G2 *q, const G1 *p, size_t n);

// f^((p¹² − 1)/r), split into the easy part (p⁶ − 1)(p² + 1) and the hard part
// (p⁴ − p² + 1)/r = h·(u + p)·(u² + p² − 1) + 1 with h = (u − 1)²/3. The result lies in GT.
Fp12 pairing_final_exp(const Fp12 &f);

// e(p, q) = pairing_final_exp(pairing_miller_loop(q, p)).
Fp12 pairing(const G2 &q, const G1 &p);

// Π e(p[k], q[k]) with one final exponentiation.
Fp12 pairing_product(const G2 *q, const G1 *p, size_t n);

// f^k for f in GT (the result is f^(k mod r)), using f^p = f^u on GT and the base-u digits of k.
// Valid only for elements of GT (pairing results and their products and powers); for other
// elements of Fp12 the result is not f^k. Constant time in k and f.
Fp12 gt_pow(const Fp12 &f, const big384 &k);

// 1 when f lies in GT: f^(p⁴ − p² + 1) = 1 and f^r = 1, checked as f^p = f^u on the cyclotomic
// subgroup. Variable time: f is public.
uint64_t gt_is_member_vartime(const Fp12 &f);

}  // namespace kor::kit
