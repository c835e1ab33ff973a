// Fp12 = Fp4[w]/(w³ − v), so that w⁶ = ξ = 1 + i. An element is c0 + c1·w + c2·w², the home of
// the pairing's target group GT.
//
// Constant time: all functions, except fp12_from_bytes's refusal of a short input.
//
// Byte form (576 bytes): the twelve base-field coefficients, 48 bytes each, big-endian, in the
// order c0.c0.c0, c0.c0.c1, c0.c1.c0, c0.c1.c1, c1.c0.c0, …, c2.c1.c1 (Fp12 part, then Fp4
// part, then Fp2 part).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/big384.h"
#include "kit/fp4.h"

namespace kor::kit {

inline constexpr size_t kFp12Bytes = 12 * kFpBytes;

struct Fp12 {
    Fp4 c0, c1, c2;
};

Fp12 fp12_one();
Fp12 fp12_add(const Fp12 &a, const Fp12 &b);
Fp12 fp12_sub(const Fp12 &a, const Fp12 &b);
Fp12 fp12_mul(const Fp12 &a, const Fp12 &b);
Fp12 fp12_sqr(const Fp12 &a);
// Inverse in Fp12; the inverse of 0 is 0.
Fp12 fp12_inv(const Fp12 &a);
uint64_t fp12_eq(const Fp12 &a, const Fp12 &b);
uint64_t fp12_is_one(const Fp12 &a);
Fp12 fp12_select(const Fp12 &a, const Fp12 &b, uint64_t bit);

// a^k for any a in Fp12 and the whole 384-bit k, by fixed 4-bit windows whose table entry is
// read by scanning every entry: constant time in k and a. For elements of GT, gt_pow
// (pairing.h) is several times faster.
Fp12 fp12_pow(const Fp12 &a, const big384 &k);

// The conjugate a^(p⁶) (w ↦ −w). On the cyclotomic subgroup, which holds GT, it is the inverse.
Fp12 fp12_conj(const Fp12 &a);

// The Frobenius maps a ↦ a^p, a ↦ a^(p²) and a ↦ a^(p³).
Fp12 fp12_frobenius(const Fp12 &a);
Fp12 fp12_frobenius2(const Fp12 &a);
Fp12 fp12_frobenius3(const Fp12 &a);

// Squaring that is valid only on the cyclotomic subgroup (elements with a^(p⁴ − p² + 1) = 1
// after the easy part of the final exponentiation, so every element of GT); cheaper than
// fp12_sqr.
Fp12 fp12_cyclotomic_sqr(const Fp12 &a);

// The w and w² parts of an element a0 + a1·w + a2·w² of the cyclotomic subgroup, which
// determine a0: its compressed form, whose squaring costs two thirds of fp12_cyclotomic_sqr.
struct Fp12Compressed {
    Fp4 c1, c2;
};

// The compressed form of a² for a in the cyclotomic subgroup, given in compressed form.
Fp12Compressed fp12_compressed_sqr(const Fp12Compressed &a);

// Rebuilds n elements of the cyclotomic subgroup from their compressed forms, with one
// inversion for all of them: a0 = (a1² − ā2)/a2 (ā the Fp4 conjugate), and a0 = 1 when a2 = 0,
// which on that subgroup happens only for the element 1.
void fp12_decompress(Fp12 *out, const Fp12Compressed *in, size_t n);

// Product with a sparse element l0 + l1·v + l2·w² (l0, l1, l2 in Fp2), the shape of a Miller
// loop's line value.
Fp12 fp12_mul_line(const Fp12 &a, const Fp2 &l0, const Fp2 &l1, const Fp2 &l2);

// Writes the 576-byte form.
void fp12_to_bytes(uint8_t out[kFp12Bytes], const Fp12 &a);

// Reads the 576-byte form, each coefficient reduced modulo p. Returns false (and leaves r
// unchanged) when len < 576; bytes past 576 are not read.
bool fp12_from_bytes(Fp12 &r, const uint8_t *in, size_t len);

}  // namespace kor::kit
