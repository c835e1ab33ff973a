// x86-64 kernels of the base field. The multiplications are out of line in fp_x86.S, with the
// System V calling convention, and run on processors with BMI2 and ADX (checked once at
// start-up): the Montgomery product and square, the wide product and square with their
// reduction, the sums of products and the Fp2 product reduced once, and the multiplication by a
// small constant. Modular addition and subtraction, a dozen instructions each where a call would
// cost about as much again, stay inline below with the baseline instruction set. Every
// instruction sequence is fixed: no branch and no memory index depends on the operands; every
// build runs them, sanitizer and unoptimised builds included. The portable versions in fp.h
// compute the same values. Defining KOR_KIT_NO_ASM keeps the field code on the portable
// versions alone (fp_x86.S is still assembled and linked, unused).
#pragma once

#if defined(__x86_64__) && defined(__ELF__)
#define KOR_KIT_X86_64_KERNELS 1

#include <cpuid.h>

#include <array>
#include <cstddef>
#include <cstdint>

// Included by fp.h once Fp, fp_internal::P and fp_internal::kInv are defined; the Fp2 product
// kernel is declared in fp2.h, beside Fp2.
namespace kor::kit {

// What the kernels of fp_x86.S read relative to the instruction pointer: p, −p⁻¹ mod 2^64, the
// reciprocal of fp_mul_small's quotient estimate and a zero word (the source of adcx and adox
// when only a carry is added). Defined in fp.cpp from the curve table; fp_x86.S names the
// offsets.
struct alignas(64) FpX86Constants {
    uint64_t modulus[6];
    uint64_t montgomery_inv;
    uint64_t top_reciprocal;
    uint64_t zero_word;
};
static_assert(offsetof(FpX86Constants, montgomery_inv) == 48 &&
              offsetof(FpX86Constants, top_reciprocal) == 56 &&
              offsetof(FpX86Constants, zero_word) == 64);

extern "C" {
extern const FpX86Constants kor_fp_x86_constants;

// a·b·2^-384 mod p for a, b < p. A result returned by value is written where the caller's
// variable lives, so it is not copied again (a sixteen-byte copy of limbs just written eight
// bytes at a time would wait for the stores to reach the cache).
Fp kor_fp_x86_mont_mul(const uint64_t a[6], const uint64_t b[6]);
// a²·2^-384 mod p for a < p: the wide square (21 limb products instead of 36), reduced once.
Fp kor_fp_x86_mont_sqr(const uint64_t a[6]);
// k·a mod p for a < p and a public k < 256, the steps of fp_internal::mul_small_portable.
Fp kor_fp_x86_mul_small(const uint64_t a[6], uint64_t k);
// a·b + c·d and a·b − c·d mod p for a, b, c, d < p, with one reduction.
Fp kor_fp_x86_mul_add(const uint64_t a[6], const uint64_t b[6], const uint64_t c[6],
                      const uint64_t d[6]);
Fp kor_fp_x86_mul_sub(const uint64_t a[6], const uint64_t b[6], const uint64_t c[6],
                      const uint64_t d[6]);
// t = a² for a < 2^383, and t = a·b for any six-limb a and b (sums of two field elements
// included); t must not overlap the inputs.
void kor_fp_x86_sqr_wide(uint64_t t[12], const uint64_t a[6]);
void kor_fp_x86_mul_wide(uint64_t t[12], const uint64_t a[6], const uint64_t b[6]);
// out = t·2^-384 mod p, canonical, for t < p·2^384.
void kor_fp_x86_redc(uint64_t out[6], const uint64_t t[12]);
}

}  // namespace kor::kit

#if !defined(KOR_KIT_NO_ASM)
#define KOR_KIT_X86_64 1

namespace kor::kit::fp_x86 {

// A copy of the modulus with internal linkage (constexpr at namespace scope), so that the
// statements below reach it relative to the instruction pointer even in position-independent
// code, without spending a register on its address.
constexpr std::array<uint64_t, 6> kModulus = fp_internal::P;

inline bool cpu_has_bmi2_adx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}

// Read once during static initialisation; until then (zero-initialised) the portable code runs,
// which gives the same results.
inline const bool kHaveMulx = cpu_has_bmi2_adx();

// Modular addition and subtraction. The operands are read through two pointer registers, which
// then serve as scratch, so a statement needs twelve registers whatever the surrounding code
// (fourteen are always available); the arrays are named as memory inputs so that the compiler
// knows exactly what is read.
using Limbs = uint64_t[6];

// out = a + b mod p for a, b < p: the sum (below 2p < 2^384, so no carry out), then minus p
// unless that borrows.
inline void add_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, s5;
    const uint64_t *pa = a, *pb = b;
    asm("movq 0(%[pa]), %[r0]\n\t"
        "addq 0(%[pb]), %[r0]\n\t"
        "movq 8(%[pa]), %[r1]\n\t"
        "adcq 8(%[pb]), %[r1]\n\t"
        "movq 16(%[pa]), %[r2]\n\t"
        "adcq 16(%[pb]), %[r2]\n\t"
        "movq 24(%[pa]), %[r3]\n\t"
        "adcq 24(%[pb]), %[r3]\n\t"
        "movq 32(%[pa]), %[r4]\n\t"
        "adcq 32(%[pb]), %[r4]\n\t"
        "movq 40(%[pa]), %[r5]\n\t"
        "adcq 40(%[pb]), %[r5]\n\t"
        "movq %[r0], %[pa]\n\t"
        "subq 0+%[p], %[pa]\n\t"
        "movq %[r1], %[pb]\n\t"
        "sbbq 8+%[p], %[pb]\n\t"
        "movq %[r2], %[s2]\n\t"
        "sbbq 16+%[p], %[s2]\n\t"
        "movq %[r3], %[s3]\n\t"
        "sbbq 24+%[p], %[s3]\n\t"
        "movq %[r4], %[s4]\n\t"
        "sbbq 32+%[p], %[s4]\n\t"
        "movq %[r5], %[s5]\n\t"
        "sbbq 40+%[p], %[s5]\n\t"
        "cmovncq %[pa], %[r0]\n\t"
        "cmovncq %[pb], %[r1]\n\t"
        "cmovncq %[s2], %[r2]\n\t"
        "cmovncq %[s3], %[r3]\n\t"
        "cmovncq %[s4], %[r4]\n\t"
        "cmovncq %[s5], %[r5]\n\t"
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [s2] "=&r"(s2), [s3] "=&r"(s3), [s4] "=&r"(s4), [s5] "=&r"(s5),
          [pa] "+r"(pa), [pb] "+r"(pb)
        : "m"(*reinterpret_cast<const Limbs *>(a)),
          "m"(*reinterpret_cast<const Limbs *>(b)), [p] "m"(kModulus)
        : "cc");
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

// out = a − b mod p for a, b < p: the difference, then plus p when it borrowed.
inline void sub_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, m;
    const uint64_t *pa = a, *pb = b;
    asm("movq 0(%[pa]), %[r0]\n\t"
        "subq 0(%[pb]), %[r0]\n\t"
        "movq 8(%[pa]), %[r1]\n\t"
        "sbbq 8(%[pb]), %[r1]\n\t"
        "movq 16(%[pa]), %[r2]\n\t"
        "sbbq 16(%[pb]), %[r2]\n\t"
        "movq 24(%[pa]), %[r3]\n\t"
        "sbbq 24(%[pb]), %[r3]\n\t"
        "movq 32(%[pa]), %[r4]\n\t"
        "sbbq 32(%[pb]), %[r4]\n\t"
        "movq 40(%[pa]), %[r5]\n\t"
        "sbbq 40(%[pb]), %[r5]\n\t"
        "sbbq %[m], %[m]\n\t"
        "movq 0+%[p], %[pa]\n\t"
        "andq %[m], %[pa]\n\t"
        "movq 8+%[p], %[pb]\n\t"
        "andq %[m], %[pb]\n\t"
        "movq 16+%[p], %[s2]\n\t"
        "andq %[m], %[s2]\n\t"
        "movq 24+%[p], %[s3]\n\t"
        "andq %[m], %[s3]\n\t"
        "movq 32+%[p], %[s4]\n\t"
        "andq %[m], %[s4]\n\t"
        "andq 40+%[p], %[m]\n\t"
        "addq %[pa], %[r0]\n\t"
        "adcq %[pb], %[r1]\n\t"
        "adcq %[s2], %[r2]\n\t"
        "adcq %[s3], %[r3]\n\t"
        "adcq %[s4], %[r4]\n\t"
        "adcq %[m], %[r5]\n\t"
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [s2] "=&r"(s2), [s3] "=&r"(s3), [s4] "=&r"(s4), [m] "=&r"(m),
          [pa] "+r"(pa), [pb] "+r"(pb)
        : "m"(*reinterpret_cast<const Limbs *>(a)),
          "m"(*reinterpret_cast<const Limbs *>(b)), [p] "m"(kModulus)
        : "cc");
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

}  // namespace kor::kit::fp_x86

#endif  // !KOR_KIT_NO_ASM
#endif  // __x86_64__ && __ELF__
