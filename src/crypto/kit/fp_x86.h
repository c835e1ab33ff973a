// x86-64 kernels of the base field: Montgomery multiplication with mulx/adcx/adox (used when the
// processor has BMI2 and ADX, checked once at start-up), and modular addition and subtraction with
// the baseline instruction set. Every instruction sequence is fixed: no branch and no memory index
// depends on the operands. The portable versions in fp.h compute the same values.
#pragma once

// The kernels need every general register: builds that reserve some (sanitizers, no
// optimisation) take the portable code instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOR_KIT_NO_ASM 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define KOR_KIT_NO_ASM 1
#endif

#if defined(__x86_64__) && !defined(KOR_KIT_NO_ASM)
#define KOR_KIT_X86_64 1

#include <cpuid.h>

#include <array>
#include <cstdint>

// Included by fp.h once fp_internal::P and fp_internal::kInv are defined.
namespace kor::kit::fp_x86 {

inline bool cpu_has_bmi2_adx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}

// Read once during static initialisation; until then (zero-initialised) the portable code runs,
// which gives the same results.
inline const bool kHaveMulx = cpu_has_bmi2_adx();

// out = a·b·2^-384 mod p for a, b < p. The CIOS loop of fp_internal::mont_mul, unrolled: each row
// adds a·b[i] (adox carries the low halves, adcx the high halves), then m·p with
// m = t0·(−p⁻¹ mod 2^64), and drops the zero low limb by renaming the seven accumulators.
[[gnu::noinline]] inline void mont_mul(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    uint64_t t0, t1, t2, t3, t4, t5, t6, lo, hi, zero;
    const uint64_t *pa = a, *pb = b;
    asm("movq 0(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[t0], %[t1]\n\t"
        "mulxq 8(%[a]), %[lo], %[t2]\n\t"
        "adcxq %[lo], %[t1]\n\t"
        "mulxq 16(%[a]), %[lo], %[t3]\n\t"
        "adcxq %[lo], %[t2]\n\t"
        "mulxq 24(%[a]), %[lo], %[t4]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "mulxq 32(%[a]), %[lo], %[t5]\n\t"
        "adcxq %[lo], %[t4]\n\t"
        "mulxq 40(%[a]), %[lo], %[t6]\n\t"
        "adcxq %[lo], %[t5]\n\t"
        "adcxq %[zero], %[t6]\n\t"
        "movq %[t0], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "adoxq %[zero], %[t6]\n\t"
        "movq 8(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 32(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 40(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "movq %[zero], %[t0]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "adoxq %[zero], %[t0]\n\t"
        "movq %[t1], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "adoxq %[zero], %[t0]\n\t"
        "movq 16(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 32(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 40(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "movq %[zero], %[t1]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "adoxq %[zero], %[t1]\n\t"
        "movq %[t2], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "adoxq %[zero], %[t1]\n\t"
        "movq 24(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 32(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 40(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "movq %[zero], %[t2]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "adoxq %[zero], %[t2]\n\t"
        "movq %[t3], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "adoxq %[zero], %[t2]\n\t"
        "movq 32(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 32(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 40(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "movq %[zero], %[t3]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "adoxq %[zero], %[t3]\n\t"
        "movq %[t4], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "adoxq %[zero], %[t3]\n\t"
        "movq 40(%[b]), %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 8(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 24(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 32(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 40(%[a]), %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "movq %[zero], %[t4]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "adoxq %[zero], %[t4]\n\t"
        "movq %[t5], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq 40+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "adoxq %[zero], %[t4]\n\t"
        "movq %[t6], %[a]\n\t"
        "subq 0+%[p], %[a]\n\t"
        "movq %[t0], %[b]\n\t"
        "sbbq 8+%[p], %[b]\n\t"
        "movq %[t1], %[lo]\n\t"
        "sbbq 16+%[p], %[lo]\n\t"
        "movq %[t2], %[hi]\n\t"
        "sbbq 24+%[p], %[hi]\n\t"
        "movq %[t3], %[zero]\n\t"
        "sbbq 32+%[p], %[zero]\n\t"
        "movq %[t4], %%rdx\n\t"
        "sbbq 40+%[p], %%rdx\n\t"
        "cmovncq %[a], %[t6]\n\t"
        "cmovncq %[b], %[t0]\n\t"
        "cmovncq %[lo], %[t1]\n\t"
        "cmovncq %[hi], %[t2]\n\t"
        "cmovncq %[zero], %[t3]\n\t"
        "cmovncq %%rdx, %[t4]\n\t"
        // result limbs: ['%[t6]', '%[t0]', '%[t1]', '%[t2]', '%[t3]', '%[t4]']
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
          [t5] "=&r"(t5), [t6] "=&r"(t6), [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero),
          [a] "+r"(pa), [b] "+r"(pb)
        : [p] "m"(fp_internal::P), [inv] "m"(fp_internal::kInv)
        : "rdx", "cc", "memory");
    (void)t5;
    out[0] = t6;
    out[1] = t0;
    out[2] = t1;
    out[3] = t2;
    out[4] = t3;
    out[5] = t4;
}

// out = a + b mod p for a, b < p.
inline void add_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, s5;
    const uint64_t *pa = a, *pb = b;
    asm("movq 0(%[a]), %[r0]\n\t"
        "addq 0(%[b]), %[r0]\n\t"
        "movq 8(%[a]), %[r1]\n\t"
        "adcq 8(%[b]), %[r1]\n\t"
        "movq 16(%[a]), %[r2]\n\t"
        "adcq 16(%[b]), %[r2]\n\t"
        "movq 24(%[a]), %[r3]\n\t"
        "adcq 24(%[b]), %[r3]\n\t"
        "movq 32(%[a]), %[r4]\n\t"
        "adcq 32(%[b]), %[r4]\n\t"
        "movq 40(%[a]), %[r5]\n\t"
        "adcq 40(%[b]), %[r5]\n\t"
        "movq %[r0], %[a]\n\t"
        "subq 0+%[p], %[a]\n\t"
        "movq %[r1], %[b]\n\t"
        "sbbq 8+%[p], %[b]\n\t"
        "movq %[r2], %[s2]\n\t"
        "sbbq 16+%[p], %[s2]\n\t"
        "movq %[r3], %[s3]\n\t"
        "sbbq 24+%[p], %[s3]\n\t"
        "movq %[r4], %[s4]\n\t"
        "sbbq 32+%[p], %[s4]\n\t"
        "movq %[r5], %[s5]\n\t"
        "sbbq 40+%[p], %[s5]\n\t"
        "cmovncq %[a], %[r0]\n\t"
        "cmovncq %[b], %[r1]\n\t"
        "cmovncq %[s2], %[r2]\n\t"
        "cmovncq %[s3], %[r3]\n\t"
        "cmovncq %[s4], %[r4]\n\t"
        "cmovncq %[s5], %[r5]\n\t"
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [s2] "=&r"(s2), [s3] "=&r"(s3), [s4] "=&r"(s4), [s5] "=&r"(s5),
          [a] "+r"(pa), [b] "+r"(pb)
        : [p] "m"(fp_internal::P)
        : "cc", "memory");
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

// out = a − b mod p for a, b < p.
inline void sub_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, m;
    const uint64_t *pa = a, *pb = b;
    asm("movq 0(%[a]), %[r0]\n\t"
        "subq 0(%[b]), %[r0]\n\t"
        "movq 8(%[a]), %[r1]\n\t"
        "sbbq 8(%[b]), %[r1]\n\t"
        "movq 16(%[a]), %[r2]\n\t"
        "sbbq 16(%[b]), %[r2]\n\t"
        "movq 24(%[a]), %[r3]\n\t"
        "sbbq 24(%[b]), %[r3]\n\t"
        "movq 32(%[a]), %[r4]\n\t"
        "sbbq 32(%[b]), %[r4]\n\t"
        "movq 40(%[a]), %[r5]\n\t"
        "sbbq 40(%[b]), %[r5]\n\t"
        "sbbq %[m], %[m]\n\t"
        "movq 0+%[p], %[a]\n\t"
        "andq %[m], %[a]\n\t"
        "movq 8+%[p], %[b]\n\t"
        "andq %[m], %[b]\n\t"
        "movq 16+%[p], %[s2]\n\t"
        "andq %[m], %[s2]\n\t"
        "movq 24+%[p], %[s3]\n\t"
        "andq %[m], %[s3]\n\t"
        "movq 32+%[p], %[s4]\n\t"
        "andq %[m], %[s4]\n\t"
        "andq 40+%[p], %[m]\n\t"
        "addq %[a], %[r0]\n\t"
        "adcq %[b], %[r1]\n\t"
        "adcq %[s2], %[r2]\n\t"
        "adcq %[s3], %[r3]\n\t"
        "adcq %[s4], %[r4]\n\t"
        "adcq %[m], %[r5]\n\t"
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [s2] "=&r"(s2), [s3] "=&r"(s3), [s4] "=&r"(s4), [m] "=&r"(m),
          [a] "+r"(pa), [b] "+r"(pb)
        : [p] "m"(fp_internal::P)
        : "cc", "memory");
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

}  // namespace kor::kit::fp_x86

#endif  // __x86_64__
