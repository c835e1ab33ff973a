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
// Defining the macro a second time, as happens when a Clang address-sanitizer build is also
// unoptimised, is legal because both definitions have the same replacement text. Changing the
// value in one place alone would turn that build into a macro redefinition diagnostic.
#define KOR_KIT_NO_ASM 1
#endif

#if defined(__x86_64__) && !defined(KOR_KIT_NO_ASM)
// Everything from here to the end of the header exists only under this macro, so code that names
// fp_x86 has to sit under the same condition. On another architecture, or with the opt-out above,
// the header declares nothing at all.
#define KOR_KIT_X86_64 1

#include <cpuid.h>

#include <array>
#include <cstdint>

// Included by fp.h once fp_internal::P and fp_internal::kInv are defined.
namespace kor::kit::fp_x86 {

// Copies of the modulus and of −p⁻¹ mod 2^64 with internal linkage (constexpr at namespace
// scope), so that the statements below reach them relative to the instruction pointer even in
// position-independent code, without spending a register on their address.
constexpr std::array<uint64_t, 6> kModulus = fp_internal::P;
// Multiplying the lowest accumulator limb by this word gives the m of a reduction row, the one
// multiple of p that clears that limb. In a toy version with 4-bit words and p = 11, the inverse
// of 11 mod 16 is 3, so the constant is 16 − 3 = 13. A low limb of 5 gives m = 5·13 mod 16 = 1,
// and 5 + 1·11 = 16 leaves a zero low word and a carry.
constexpr uint64_t kMontgomeryInv = fp_internal::kInv;

// Asks the processor whether mulx, adcx and adox exist. The answer covers mont_mul, sqr_wide,
// mul_wide, redc and mont_sqr, which would raise an illegal-instruction fault without them;
// add_mod and sub_mod do not depend on it. No check of operating-system support is needed, unlike
// for vector extensions, because these instructions touch only general registers and flags.
inline bool cpu_has_bmi2_adx() {
    // The cpuid instruction writes all four registers, so all four need a destination, although
    // only ebx is examined.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The highest basic leaf must be checked first: a processor asked for a leaf above its maximum
    // can answer with the data of another leaf, whose bits would then be misread as feature flags.
    // The call returns 0 when cpuid itself is unavailable, which also ends here with false.
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    // Leaf 7 is indexed by a subleaf in ecx, so the variant that sets ecx is required; with the
    // plain form the answer would depend on whatever that register held.
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    // Bit 8 is BMI2, which brings mulx, and bit 19 is ADX, which brings adcx and adox. Both are
    // needed because the kernels mix them: ebx = 0x80100 passes, while 0x100 alone, a processor
    // with mulx but without the two carry chains, gives false.
    return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}

// Read once during static initialisation; until then (zero-initialised) the portable code runs,
// which gives the same results.
inline const bool kHaveMulx = cpu_has_bmi2_adx();

// a·b·2^-384 mod p for a, b < p, returned by value: the caller passes the address of the
// variable it initialises, so the result is not copied again (a sixteen-byte copy of limbs just
// written eight bytes at a time would wait for the stores to reach the cache). Never inlined,
// so that the statement always sees the same context: a and b in two registers, every other
// register free. The CIOS loop of fp_internal::mont_mul, unrolled: each row adds a·b[i] (adox
// carries the low halves, adcx the high halves), then m·p with m = t0·(−p⁻¹ mod 2^64), and
// drops the zero low limb by renaming the seven accumulators.
[[gnu::noinline]] inline Fp mont_mul(const uint64_t a[6], const uint64_t b[6]) {
    // t0 to t6 are the accumulator, lo and hi receive one limb product, and zero supplies a 0 for
    // adding bare carries. sa is touched only in the final subtraction. rdx is missing from this
    // list because mulx takes one factor from it implicitly, which is why the statement clobbers
    // it. Each output is marked early-clobber: they are written while a and b are still being
    // read, so none may share a register with either address.
    uint64_t t0, t1, t2, t3, t4, t5, t6, lo, hi, zero, sa;
    // mulx and mov leave the flags alone, so CF (adcx) and OF (adox) carry two independent chains
    // through a row. The xorl that opens each half row clears both flags. It must follow imulq,
    // which overwrites them, and the new top limb is zeroed by movq instead, because an xor there
    // would lose the pending carries. If the accumulator is below 2p, a row leaves at most (2p +
    // (2^64 − 1)·2p)/2^64 = 2p, so seven limbs suffice and one subtraction at the end is enough.
    asm("movq %[b0], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[t0], %[t1]\n\t"
        "mulxq %[a1], %[lo], %[t2]\n\t"
        "adcxq %[lo], %[t1]\n\t"
        "mulxq %[a2], %[lo], %[t3]\n\t"
        "adcxq %[lo], %[t2]\n\t"
        "mulxq %[a3], %[lo], %[t4]\n\t"
        "adcxq %[lo], %[t3]\n\t"
        "mulxq %[a4], %[lo], %[t5]\n\t"
        "adcxq %[lo], %[t4]\n\t"
        "mulxq %[a5], %[lo], %[t6]\n\t"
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
        "movq %[b1], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq %[a5], %[lo], %[hi]\n\t"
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
        "movq %[b2], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq %[a5], %[lo], %[hi]\n\t"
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
        "movq %[b3], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t3]\n\t"
        "adcxq %[hi], %[t4]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq %[a5], %[lo], %[hi]\n\t"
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
        "movq %[b4], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t4]\n\t"
        "adcxq %[hi], %[t5]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq %[a5], %[lo], %[hi]\n\t"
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
        "movq %[b5], %%rdx\n\t"
        "xorl %k[zero], %k[zero]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t5]\n\t"
        "adcxq %[hi], %[t6]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t6]\n\t"
        "adcxq %[hi], %[t0]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t0]\n\t"
        "adcxq %[hi], %[t1]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t1]\n\t"
        "adcxq %[hi], %[t2]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[t2]\n\t"
        "adcxq %[hi], %[t3]\n\t"
        "mulxq %[a5], %[lo], %[hi]\n\t"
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
        "movq %[t6], %[sa]\n\t"
        "subq 0+%[p], %[sa]\n\t"
        "movq %[t0], %[t5]\n\t"
        "sbbq 8+%[p], %[t5]\n\t"
        "movq %[t1], %[lo]\n\t"
        "sbbq 16+%[p], %[lo]\n\t"
        "movq %[t2], %[hi]\n\t"
        "sbbq 24+%[p], %[hi]\n\t"
        "movq %[t3], %[zero]\n\t"
        "sbbq 32+%[p], %[zero]\n\t"
        "movq %[t4], %%rdx\n\t"
        "sbbq 40+%[p], %%rdx\n\t"
        "cmovncq %[sa], %[t6]\n\t"
        "cmovncq %[t5], %[t0]\n\t"
        "cmovncq %[lo], %[t1]\n\t"
        "cmovncq %[hi], %[t2]\n\t"
        "cmovncq %[zero], %[t3]\n\t"
        "cmovncq %%rdx, %[t4]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
          [t5] "=&r"(t5), [t6] "=&r"(t6), [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero),
          [sa] "=&r"(sa)
        : [a0] "m"(a[0]), [a1] "m"(a[1]), [a2] "m"(a[2]), [a3] "m"(a[3]), [a4] "m"(a[4]),
          [a5] "m"(a[5]), [b0] "m"(b[0]), [b1] "m"(b[1]), [b2] "m"(b[2]), [b3] "m"(b[3]),
          [b4] "m"(b[4]), [b5] "m"(b[5]), [p] "m"(kModulus), [inv] "m"(kMontgomeryInv)
        : "rdx", "cc");
    (void)t5;
    // Each row clears its lowest limb and reuses that register as the top limb of the next row.
    // After the row of b[5] the cleared register is t5, so the result starts at t6 and continues
    // with t0 to t4. By then the conditional moves have replaced the limbs by the difference
    // wherever subtracting p did not borrow. Adding or removing a row would shift this order.
    return Fp{{t6, t0, t1, t2, t3, t4}};
}

// Modular addition and subtraction. The operands are read through two pointer registers, which
// then serve as scratch, so a statement needs twelve registers whatever the surrounding code
// (fourteen are always available); the arrays are named as memory inputs so that the compiler
// knows exactly what is read.
using Limbs = uint64_t[6];

// out = a + b mod p for a, b < p: the sum (below 2p < 2^384, so no carry out), then minus p
// unless that borrows.
inline void add_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    // r0 to r5 hold the raw sum and s2 to s5 the upper four limbs of sum − p. The lower two limbs
    // of that difference go into the pointer registers, whose addresses are no longer needed by
    // then.
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, s5;
    // The statement overwrites these copies, so they are read-write operands, while a and b
    // themselves keep naming the arrays for the memory inputs.
    const uint64_t *pa = a, *pb = b;
    // The order matters: pa and pb may be overwritten only after the last load through them, that
    // of limb 5. The movq instructions between the sbbq steps preserve the borrow, and the
    // conditional moves at the end all test the same final borrow. With p = 13, 9 + 7 = 16 gives
    // 16 − 13 = 3 without a borrow, so 3 is taken; 2 + 3 = 5 borrows, so 5 stays. A sum of exactly
    // p gives difference 0 without a borrow, hence 0 and not p.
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
    // The stores come after the statement has read both operands in full, so out may be the same
    // array as a or b, and a value can be updated in place. This would no longer hold if limbs
    // were stored as they are computed.
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

// out = a − b mod p for a, b < p: the difference, then plus p when it borrowed.
inline void sub_mod(uint64_t out[6], const uint64_t a[6], const uint64_t b[6]) {
    // m starts as the borrow mask and ends as the top limb of the amount added back, which saves a
    // register. s2 to s4 hold the masked limbs 2 to 4 of p.
    uint64_t r0, r1, r2, r3, r4, r5, s2, s3, s4, m;
    // As in add_mod, these are copies to be consumed: once limb 5 has been subtracted they are
    // reloaded with limbs 0 and 1 of p under the mask.
    const uint64_t *pa = a, *pb = b;
    // sbbq of m with itself turns the borrow into all ones or zero, and it has to come straight
    // after the last subtraction because the andq steps reset the carry flag. m is masked last,
    // since the other limbs still need it. The addition runs in either case, with p or with 0. In
    // 4-bit words with p = 13, 3 − 5 wraps to 14 and borrows; 14 + 13 = 27 wraps to 11, which is
    // −2 mod 13. The discarded final carry cancels the borrow.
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
    // Both operands have been read by now, so out may alias either of them, as in add_mod. The
    // limbs are already canonical: without a borrow a − b lies in [0, p), and with one a − b + p
    // does. Equal operands give 0.
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
}

// ---- wide products and their reduction -------------------------------------------------------
//
// A product is first written in full as twelve limbs, then reduced once. Reducing a sum of
// products once (the Fp2 multiplication) saves reductions, and a square needs only 21 of the 36
// limb products. Memory operands are reached relative to the stack or the instruction pointer,
// so each statement needs at most twelve general registers.

using Wide = uint64_t[12];

// A zero word in memory, the source operand of adcx and adox when only a carry is added.
constexpr uint64_t kZeroWord = 0;

// t = a² for a < 2^383 (every element of Fp). First the cross products a_i·a_j (i < j) in
// ten limbs, row by row (no partial sum can exceed its limbs, since the top limb of a is below
// 2^63), then twice that plus the squares a_i², the doubling on the adcx chain and the squares
// on the adox chain.
inline void sqr_wide(uint64_t t[12], const uint64_t a[6]) {
    // c1 to c10 stand for limbs 1 to 10 of the result. The cross products have no limb 0, because
    // the smallest index sum i + j is 1, and limb 11 receives only the high half of the last
    // square plus carries, which is kept in hi.
    uint64_t c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, lo, hi;
    // A product a_i·a_j lands in limbs i + j and i + j + 1, so a[1]·a[3] goes to c4 and c5. In the
    // second phase both carry chains stay alive from one xorl to the last store, so nothing that
    // changes CF or OF may be inserted there. In decimal, 23² has cross product 2·3 = 6, doubled
    // to 12 tens, plus the squares 9 and 400: 120 + 409 = 529. Results are stored while later
    // limbs of a are still to be loaded, so t must not overlap a.
    asm("movq %[a0], %%rdx\n\t"
        "mulxq %[a1], %[c1], %[c2]\n\t"
        "mulxq %[a2], %[lo], %[c3]\n\t"
        "addq %[lo], %[c2]\n\t"
        "mulxq %[a3], %[lo], %[c4]\n\t"
        "adcq %[lo], %[c3]\n\t"
        "mulxq %[a4], %[lo], %[c5]\n\t"
        "adcq %[lo], %[c4]\n\t"
        "mulxq %[a5], %[lo], %[c6]\n\t"
        "adcq %[lo], %[c5]\n\t"
        "adcq $0, %[c6]\n\t"
        "movq %[a1], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c3]\n\t"
        "adcxq %[hi], %[c4]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c4]\n\t"
        "adcxq %[hi], %[c5]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c5]\n\t"
        "adcxq %[hi], %[c6]\n\t"
        "mulxq %[a5], %[lo], %[c7]\n\t"
        "adoxq %[lo], %[c6]\n\t"
        "adcxq %[z], %[c7]\n\t"
        "adoxq %[z], %[c7]\n\t"
        "movq %[a2], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c5]\n\t"
        "adcxq %[hi], %[c6]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c6]\n\t"
        "adcxq %[hi], %[c7]\n\t"
        "mulxq %[a5], %[lo], %[c8]\n\t"
        "adoxq %[lo], %[c7]\n\t"
        "adcxq %[z], %[c8]\n\t"
        "adoxq %[z], %[c8]\n\t"
        "movq %[a3], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[c7]\n\t"
        "adcxq %[hi], %[c8]\n\t"
        "mulxq %[a5], %[lo], %[c9]\n\t"
        "adoxq %[lo], %[c8]\n\t"
        "adcxq %[z], %[c9]\n\t"
        "adoxq %[z], %[c9]\n\t"
        "movq %[a4], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a5], %[lo], %[c10]\n\t"
        "adoxq %[lo], %[c9]\n\t"
        "adcxq %[z], %[c10]\n\t"
        "adoxq %[z], %[c10]\n\t"
        "movq %[a0], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "movq %[lo], 0+%[t]\n\t"
        "adcxq %[c1], %[c1]\n\t"
        "adoxq %[hi], %[c1]\n\t"
        "movq %[c1], 8+%[t]\n\t"
        "movq %[a1], %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[c2], %[c2]\n\t"
        "adoxq %[lo], %[c2]\n\t"
        "movq %[c2], 16+%[t]\n\t"
        "adcxq %[c3], %[c3]\n\t"
        "adoxq %[hi], %[c3]\n\t"
        "movq %[c3], 24+%[t]\n\t"
        "movq %[a2], %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[c4], %[c4]\n\t"
        "adoxq %[lo], %[c4]\n\t"
        "movq %[c4], 32+%[t]\n\t"
        "adcxq %[c5], %[c5]\n\t"
        "adoxq %[hi], %[c5]\n\t"
        "movq %[c5], 40+%[t]\n\t"
        "movq %[a3], %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[c6], %[c6]\n\t"
        "adoxq %[lo], %[c6]\n\t"
        "movq %[c6], 48+%[t]\n\t"
        "adcxq %[c7], %[c7]\n\t"
        "adoxq %[hi], %[c7]\n\t"
        "movq %[c7], 56+%[t]\n\t"
        "movq %[a4], %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[c8], %[c8]\n\t"
        "adoxq %[lo], %[c8]\n\t"
        "movq %[c8], 64+%[t]\n\t"
        "adcxq %[c9], %[c9]\n\t"
        "adoxq %[hi], %[c9]\n\t"
        "movq %[c9], 72+%[t]\n\t"
        "movq %[a5], %%rdx\n\t"
        "mulxq %%rdx, %[lo], %[hi]\n\t"
        "adcxq %[c10], %[c10]\n\t"
        "adoxq %[lo], %[c10]\n\t"
        "movq %[c10], 80+%[t]\n\t"
        "adcxq %[z], %[hi]\n\t"
        "adoxq %[z], %[hi]\n\t"
        "movq %[hi], 88+%[t]\n\t"
        : [c1] "=&r"(c1), [c2] "=&r"(c2), [c3] "=&r"(c3), [c4] "=&r"(c4), [c5] "=&r"(c5),
          [c6] "=&r"(c6), [c7] "=&r"(c7), [c8] "=&r"(c8), [c9] "=&r"(c9), [c10] "=&r"(c10),
          [lo] "=&r"(lo), [hi] "=&r"(hi), [t] "=m"(*reinterpret_cast<Wide *>(t))
        : [a0] "m"(a[0]), [a1] "m"(a[1]), [a2] "m"(a[2]), [a3] "m"(a[3]), [a4] "m"(a[4]),
          [a5] "m"(a[5]), [z] "m"(kZeroWord)
        : "rdx", "cc");
}

// t = a·b for any six-limb a and b (sums of two field elements included), row by row: each
// row adds a·b_i into a window of seven limbs and writes out the lowest, which is final.
inline void mul_wide(uint64_t t[12], const uint64_t a[6], const uint64_t b[6]) {
    // The window is renamed instead of shifted: the register whose limb has just been written to t
    // becomes the top limb of the next row. w0 has no part in the first row, whose lowest limb
    // goes from lo directly to t[0]; it first appears as the top limb of the row of b[1].
    uint64_t w0, w1, w2, w3, w4, w5, w6, lo, hi;
    // The first row has no accumulator to add to, so one ordinary carry chain is enough; the later
    // rows need two. Six limbs plus a·b_i are at most (2^384 − 1) + (2^384 − 1)·(2^64 − 1) <
    // 2^448, so the top limb absorbs both last carries whatever the operands are. In decimal,
    // 47·68 starts with 47·8 = 376, writes 6 and keeps 37; then 37 + 47·6 = 319 gives 3196. t is
    // written from the first row on while a is read in every row, so t must overlap neither input.
    asm("movq %[b0], %%rdx\n\t"
        "mulxq %[a0], %[lo], %[w1]\n\t"
        "movq %[lo], 0+%[t]\n\t"
        "mulxq %[a1], %[lo], %[w2]\n\t"
        "addq %[lo], %[w1]\n\t"
        "mulxq %[a2], %[lo], %[w3]\n\t"
        "adcq %[lo], %[w2]\n\t"
        "mulxq %[a3], %[lo], %[w4]\n\t"
        "adcq %[lo], %[w3]\n\t"
        "mulxq %[a4], %[lo], %[w5]\n\t"
        "adcq %[lo], %[w4]\n\t"
        "mulxq %[a5], %[lo], %[w6]\n\t"
        "adcq %[lo], %[w5]\n\t"
        "adcq $0, %[w6]\n\t"
        "movq %[b1], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq %[a5], %[lo], %[w0]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[z], %[w0]\n\t"
        "adoxq %[z], %[w0]\n\t"
        "movq %[w1], 8+%[t]\n\t"
        "movq %[b2], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq %[a5], %[lo], %[w1]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[z], %[w1]\n\t"
        "adoxq %[z], %[w1]\n\t"
        "movq %[w2], 16+%[t]\n\t"
        "movq %[b3], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq %[a5], %[lo], %[w2]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[z], %[w2]\n\t"
        "adoxq %[z], %[w2]\n\t"
        "movq %[w3], 24+%[t]\n\t"
        "movq %[b4], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq %[a5], %[lo], %[w3]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[z], %[w3]\n\t"
        "adoxq %[z], %[w3]\n\t"
        "movq %[w4], 32+%[t]\n\t"
        "movq %[b5], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq %[a0], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq %[a1], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq %[a2], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq %[a3], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq %[a4], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq %[a5], %[lo], %[w4]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[z], %[w4]\n\t"
        "adoxq %[z], %[w4]\n\t"
        "movq %[w5], 40+%[t]\n\t"
        "movq %[w6], 48+%[t]\n\t"
        "movq %[w0], 56+%[t]\n\t"
        "movq %[w1], 64+%[t]\n\t"
        "movq %[w2], 72+%[t]\n\t"
        "movq %[w3], 80+%[t]\n\t"
        "movq %[w4], 88+%[t]\n\t"
        : [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "=&r"(w4),
          [w5] "=&r"(w5), [w6] "=&r"(w6), [lo] "=&r"(lo), [hi] "=&r"(hi),
          [t] "=m"(*reinterpret_cast<Wide *>(t))
        : [a0] "m"(a[0]), [a1] "m"(a[1]), [a2] "m"(a[2]), [a3] "m"(a[3]), [a4] "m"(a[4]),
          [a5] "m"(a[5]), [b0] "m"(b[0]), [b1] "m"(b[1]), [b2] "m"(b[2]), [b3] "m"(b[3]),
          [b4] "m"(b[4]), [b5] "m"(b[5]), [z] "m"(kZeroWord)
        : "rdx", "cc");
}

// out = t·2^-384 mod p for t < p·2^384. Six Montgomery rows clear the low half: they add
// m·p with m < 2^384 and leave (t_low + m·p)/2^384 in six limbs; adding the high half gives
// (t + m·p)/2^384 < (p·2^384 + 2^384·p)/2^384 = 2p < 2^384, so one conditional subtraction of
// p makes it canonical.
inline void redc(uint64_t out[6], const uint64_t t[12]) {
    // w0 to w5 start as the low half of t, and w6 is first written as the top limb of the first
    // row. After six rows w5 is a cleared limb and therefore free, so the trial difference with p
    // is held in w5, lo, hi, rdx, s1 and s2, in that order.
    uint64_t w0, w1, w2, w3, w4, w5, w6, lo, hi, s1, s2;
    // Only the low half enters the rows, so their carries stay inside the seven-limb window, and
    // the high half is added once in a single chain. A toy case in base 10 with p = 7 uses the
    // constant 7, since 7·7 = 49 ≡ −1. For t = 52, m = 2·7 mod 10 = 4 and 2 + 4·7 = 30 leaves 3;
    // adding the high digit 5 gives 8, and 8 − 7 = 1. Indeed 1·10 ≡ 52 mod 7. The sum of two
    // products of reduced elements is a valid input, because 2p² < p·2^384.
    asm("movq 0+%[t], %[w0]\n\t"
        "movq 8+%[t], %[w1]\n\t"
        "movq 16+%[t], %[w2]\n\t"
        "movq 24+%[t], %[w3]\n\t"
        "movq 32+%[t], %[w4]\n\t"
        "movq 40+%[t], %[w5]\n\t"
        "movq %[w0], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq 40+%[p], %[lo], %[w6]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[z], %[w6]\n\t"
        "adoxq %[z], %[w6]\n\t"
        "movq %[w1], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq 40+%[p], %[lo], %[w0]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[z], %[w0]\n\t"
        "adoxq %[z], %[w0]\n\t"
        "movq %[w2], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq 40+%[p], %[lo], %[w1]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[z], %[w1]\n\t"
        "adoxq %[z], %[w1]\n\t"
        "movq %[w3], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[hi], %[w4]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq 40+%[p], %[lo], %[w2]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[z], %[w2]\n\t"
        "adoxq %[z], %[w2]\n\t"
        "movq %[w4], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w4]\n\t"
        "adcxq %[hi], %[w5]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq 40+%[p], %[lo], %[w3]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[z], %[w3]\n\t"
        "adoxq %[z], %[w3]\n\t"
        "movq %[w5], %%rdx\n\t"
        "imulq %[inv], %%rdx\n\t"
        "xorl %k[lo], %k[lo]\n\t"
        "mulxq 0+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w5]\n\t"
        "adcxq %[hi], %[w6]\n\t"
        "mulxq 8+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w6]\n\t"
        "adcxq %[hi], %[w0]\n\t"
        "mulxq 16+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w0]\n\t"
        "adcxq %[hi], %[w1]\n\t"
        "mulxq 24+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w1]\n\t"
        "adcxq %[hi], %[w2]\n\t"
        "mulxq 32+%[p], %[lo], %[hi]\n\t"
        "adoxq %[lo], %[w2]\n\t"
        "adcxq %[hi], %[w3]\n\t"
        "mulxq 40+%[p], %[lo], %[w4]\n\t"
        "adoxq %[lo], %[w3]\n\t"
        "adcxq %[z], %[w4]\n\t"
        "adoxq %[z], %[w4]\n\t"
        "addq 48+%[t], %[w6]\n\t"
        "adcq 56+%[t], %[w0]\n\t"
        "adcq 64+%[t], %[w1]\n\t"
        "adcq 72+%[t], %[w2]\n\t"
        "adcq 80+%[t], %[w3]\n\t"
        "adcq 88+%[t], %[w4]\n\t"
        "movq %[w6], %[w5]\n\t"
        "subq 0+%[p], %[w5]\n\t"
        "movq %[w0], %[lo]\n\t"
        "sbbq 8+%[p], %[lo]\n\t"
        "movq %[w1], %[hi]\n\t"
        "sbbq 16+%[p], %[hi]\n\t"
        "movq %[w2], %%rdx\n\t"
        "sbbq 24+%[p], %%rdx\n\t"
        "movq %[w3], %[s1]\n\t"
        "sbbq 32+%[p], %[s1]\n\t"
        "movq %[w4], %[s2]\n\t"
        "sbbq 40+%[p], %[s2]\n\t"
        "cmovncq %[w5], %[w6]\n\t"
        "cmovncq %[lo], %[w0]\n\t"
        "cmovncq %[hi], %[w1]\n\t"
        "cmovncq %%rdx, %[w2]\n\t"
        "cmovncq %[s1], %[w3]\n\t"
        "cmovncq %[s2], %[w4]\n\t"
        : [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "=&r"(w4),
          [w5] "=&r"(w5), [w6] "=&r"(w6), [lo] "=&r"(lo), [hi] "=&r"(hi), [s1] "=&r"(s1),
          [s2] "=&r"(s2)
        : [t] "m"(*reinterpret_cast<const Wide *>(t)), [p] "m"(kModulus), [inv] "m"(kMontgomeryInv),
          [z] "m"(kZeroWord)
        : "rdx", "cc");
    (void)lo;
    (void)hi;
    (void)s1;
    (void)s2;
    // The window has rotated six times, so limb 0 of the result is in w6 and limbs 1 to 5 are in
    // w0 to w4. t has been read completely before these stores, so out may lie inside the same
    // buffer as t.
    out[0] = w6;
    out[1] = w0;
    out[2] = w1;
    out[3] = w2;
    out[4] = w3;
    out[5] = w4;
}

// a²·2^-384 mod p for a < p, returned by value and never inlined, like mont_mul.
[[gnu::noinline]] inline Fp mont_sqr(const uint64_t a[6]) {
    // Scratch space for the full square. It needs no initialisation because sqr_wide writes all
    // twelve limbs, and being a separate local array it meets the rule that the output of sqr_wide
    // must not overlap its input.
    uint64_t t[12];
    // Squaring first and reducing afterwards takes 21 limb products here and 36 in redc, 57 in
    // all, against the 72 that mont_mul spends on multiplying and reducing row by row.
    sqr_wide(t, a);
    Fp r;
    // a < p gives a² < p² < p·2^384, which is the input bound of redc, so the result is fully
    // reduced. For a = x·2^384 mod p the value is x²·2^384 mod p, so a square of a Montgomery form
    // is again in Montgomery form and can be passed straight to another mont_sqr or mont_mul.
    redc(r.limb, t);
    return r;
}

}  // namespace kor::kit::fp_x86

#endif  // __x86_64__
