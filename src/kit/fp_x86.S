// x86-64 kernels of the base field, out of line with the System V calling convention, so that
// every build runs the same instructions whatever its compiler, optimisation or sanitizers:
// Montgomery multiplication and squaring, the wide product and square with their reduction, the
// sums of products and the Fp2 product reduced once, and the multiplication by a small constant,
// all with mulx/adcx/adox (BMI2 and ADX, which fp_x86.h checks once at start-up before calling
// them). Every instruction sequence is fixed: no branch and no memory index depends on the
// operands. The portable versions in fp.h and fp2.h compute the same values, and the tests
// compare them.
//
// Each function that returns an Fp or an Fp2 writes it where the caller's result lives (the
// address in rdi) and returns that address; every input is read before the result is written.
// The constants (p, −p⁻¹ mod 2^64, the reciprocal of mul_small's estimate, a zero word) come
// from kor_fp_x86_constants, defined in fp.cpp from the curve table.

#if defined(__x86_64__) && defined(__ELF__)

#define MODULUS kor_fp_x86_constants
#define MONTGOMERY_INV kor_fp_x86_constants+48
#define TOP_RECIPROCAL kor_fp_x86_constants+56
#define ZERO_WORD kor_fp_x86_constants+64

	.hidden kor_fp_x86_constants

.macro KERNEL name
	.text
	.globl  \name
	.hidden \name
	.type   \name, @function
	.p2align 4
\name:
.endm

.macro END name
	.size   \name, . - \name
.endm

// ---- bodies shared by several kernels -----------------------------------------------------
//
// Each clobbers rax, rdx, r8–r11 and the callee-saved registers it names, which the kernel
// expanding it saves. Every operand is given as an offset and a base register (for example
// 96, %rsp). The kernels keep their wide intermediate values on the stack and name them
// through rsp, in stores and loads alike: the processor pairs such stores with the loads that
// read them back sooner than when the same memory is reached through another register, which
// made the Fp2 product about a tenth slower.

// A row of MUL_WIDE after the first: w0..w5 += a·b_i (b_i at off+bo(br)), the carries into w6,
// which it sets, then w0, final, written to off+to(tr); clobbers rdx, r12 and r13.
.macro MUL_WIDE_ROW off, to, tr, ao, ar, bo, br, w0, w1, w2, w3, w4, w5, w6
	movq    \off+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, \w0
	adcxq   %r13, \w1
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, \w1
	adcxq   %r13, \w2
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, \w2
	adcxq   %r13, \w3
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, \w3
	adcxq   %r13, \w4
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, \w4
	adcxq   %r13, \w5
	mulxq   40+\ao(\ar), %r12, \w6
	adoxq   %r12, \w5
	adcxq   ZERO_WORD(%rip), \w6
	adoxq   ZERO_WORD(%rip), \w6
	movq    \w0, \off+\to(\tr)
.endm

// t = a·b (t at to(tr), a at ao(ar), b at bo(br); also clobbers rbx, rbp, r12, r13), row by
// row: each row adds a·b_i into a window of seven limbs and writes out the lowest, which is
// final.
.macro MUL_WIDE to, tr, ao, ar, bo, br
	movq    0+\bo(\br), %rdx
	mulxq   0+\ao(\ar), %r12, %r8
	movq    %r12, 0+\to(\tr)
	mulxq   8+\ao(\ar), %r12, %r9
	addq    %r12, %r8
	mulxq   16+\ao(\ar), %r12, %r10
	adcq    %r12, %r9
	mulxq   24+\ao(\ar), %r12, %r11
	adcq    %r12, %r10
	mulxq   32+\ao(\ar), %r12, %rbx
	adcq    %r12, %r11
	mulxq   40+\ao(\ar), %r12, %rbp
	adcq    %r12, %rbx
	adcq    $0, %rbp
	MUL_WIDE_ROW 8, \to, \tr, \ao, \ar, \bo, \br, %r8, %r9, %r10, %r11, %rbx, %rbp, %rax
	MUL_WIDE_ROW 16, \to, \tr, \ao, \ar, \bo, \br, %r9, %r10, %r11, %rbx, %rbp, %rax, %r8
	MUL_WIDE_ROW 24, \to, \tr, \ao, \ar, \bo, \br, %r10, %r11, %rbx, %rbp, %rax, %r8, %r9
	MUL_WIDE_ROW 32, \to, \tr, \ao, \ar, \bo, \br, %r11, %rbx, %rbp, %rax, %r8, %r9, %r10
	MUL_WIDE_ROW 40, \to, \tr, \ao, \ar, \bo, \br, %rbx, %rbp, %rax, %r8, %r9, %r10, %r11
	movq    %rbp, 48+\to(\tr)
	movq    %rax, 56+\to(\tr)
	movq    %r8, 64+\to(\tr)
	movq    %r9, 72+\to(\tr)
	movq    %r10, 80+\to(\tr)
	movq    %r11, 88+\to(\tr)
.endm

// t = a² for a < 2^383 (t at to(tr), a at ao(ar); clobbers rcx, rbx, rbp, r12–r15). First the cross
// products a_i·a_j (i < j) in ten limbs, row by row (no partial sum can exceed its limbs, since
// the top limb of a is below 2^63), then twice that plus the squares a_i², the doubling on the
// adcx chain and the squares on the adox chain.
.macro SQR_WIDE to, tr, ao, ar
	movq    0+\ao(\ar), %rdx
	mulxq   8+\ao(\ar), %rax, %rcx
	mulxq   16+\ao(\ar), %r14, %r8
	addq    %r14, %rcx
	mulxq   24+\ao(\ar), %r14, %r9
	adcq    %r14, %r8
	mulxq   32+\ao(\ar), %r14, %r10
	adcq    %r14, %r9
	mulxq   40+\ao(\ar), %r14, %r11
	adcq    %r14, %r10
	adcq    $0, %r11
	movq    8+\ao(\ar), %rdx
	xorl    %r14d, %r14d
	mulxq   16+\ao(\ar), %r14, %r15
	adoxq   %r14, %r8
	adcxq   %r15, %r9
	mulxq   24+\ao(\ar), %r14, %r15
	adoxq   %r14, %r9
	adcxq   %r15, %r10
	mulxq   32+\ao(\ar), %r14, %r15
	adoxq   %r14, %r10
	adcxq   %r15, %r11
	mulxq   40+\ao(\ar), %r14, %rbx
	adoxq   %r14, %r11
	adcxq   ZERO_WORD(%rip), %rbx
	adoxq   ZERO_WORD(%rip), %rbx
	movq    16+\ao(\ar), %rdx
	xorl    %r14d, %r14d
	mulxq   24+\ao(\ar), %r14, %r15
	adoxq   %r14, %r10
	adcxq   %r15, %r11
	mulxq   32+\ao(\ar), %r14, %r15
	adoxq   %r14, %r11
	adcxq   %r15, %rbx
	mulxq   40+\ao(\ar), %r14, %rbp
	adoxq   %r14, %rbx
	adcxq   ZERO_WORD(%rip), %rbp
	adoxq   ZERO_WORD(%rip), %rbp
	movq    24+\ao(\ar), %rdx
	xorl    %r14d, %r14d
	mulxq   32+\ao(\ar), %r14, %r15
	adoxq   %r14, %rbx
	adcxq   %r15, %rbp
	mulxq   40+\ao(\ar), %r14, %r12
	adoxq   %r14, %rbp
	adcxq   ZERO_WORD(%rip), %r12
	adoxq   ZERO_WORD(%rip), %r12
	movq    32+\ao(\ar), %rdx
	xorl    %r14d, %r14d
	mulxq   40+\ao(\ar), %r14, %r13
	adoxq   %r14, %r12
	adcxq   ZERO_WORD(%rip), %r13
	adoxq   ZERO_WORD(%rip), %r13
	movq    0+\ao(\ar), %rdx
	xorl    %r14d, %r14d
	mulxq   %rdx, %r14, %r15
	movq    %r14, 0+\to(\tr)
	adcxq   %rax, %rax
	adoxq   %r15, %rax
	movq    %rax, 8+\to(\tr)
	movq    8+\ao(\ar), %rdx
	mulxq   %rdx, %r14, %r15
	adcxq   %rcx, %rcx
	adoxq   %r14, %rcx
	movq    %rcx, 16+\to(\tr)
	adcxq   %r8, %r8
	adoxq   %r15, %r8
	movq    %r8, 24+\to(\tr)
	movq    16+\ao(\ar), %rdx
	mulxq   %rdx, %r14, %r15
	adcxq   %r9, %r9
	adoxq   %r14, %r9
	movq    %r9, 32+\to(\tr)
	adcxq   %r10, %r10
	adoxq   %r15, %r10
	movq    %r10, 40+\to(\tr)
	movq    24+\ao(\ar), %rdx
	mulxq   %rdx, %r14, %r15
	adcxq   %r11, %r11
	adoxq   %r14, %r11
	movq    %r11, 48+\to(\tr)
	adcxq   %rbx, %rbx
	adoxq   %r15, %rbx
	movq    %rbx, 56+\to(\tr)
	movq    32+\ao(\ar), %rdx
	mulxq   %rdx, %r14, %r15
	adcxq   %rbp, %rbp
	adoxq   %r14, %rbp
	movq    %rbp, 64+\to(\tr)
	adcxq   %r12, %r12
	adoxq   %r15, %r12
	movq    %r12, 72+\to(\tr)
	movq    40+\ao(\ar), %rdx
	mulxq   %rdx, %r14, %r15
	adcxq   %r13, %r13
	adoxq   %r14, %r13
	movq    %r13, 80+\to(\tr)
	adcxq   ZERO_WORD(%rip), %r15
	adoxq   ZERO_WORD(%rip), %r15
	movq    %r15, 88+\to(\tr)
.endm

// One Montgomery row of REDC: w0..w5 += m·p with m = w0·(−p⁻¹ mod 2^64), which clears w0, the
// carries into w6, which it sets; clobbers rdx, rbp and r12.
.macro REDC_ROW w0, w1, w2, w3, w4, w5, w6
	movq    \w0, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, \w0
	adcxq   %r12, \w1
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, \w1
	adcxq   %r12, \w2
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, \w2
	adcxq   %r12, \w3
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, \w3
	adcxq   %r12, \w4
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, \w4
	adcxq   %r12, \w5
	mulxq   MODULUS+40(%rip), %rbp, \w6
	adoxq   %rbp, \w5
	adcxq   ZERO_WORD(%rip), \w6
	adoxq   ZERO_WORD(%rip), \w6
.endm

// v = v − p when v ≥ p, v in six registers and the differences in six others (s), then v stored
// at rdi.
.macro SUB_P_IF_NOT_BELOW_STORE v0, v1, v2, v3, v4, v5, s0, s1, s2, s3, s4, s5
	movq    \v0, \s0
	subq    MODULUS(%rip), \s0
	movq    \v1, \s1
	sbbq    MODULUS+8(%rip), \s1
	movq    \v2, \s2
	sbbq    MODULUS+16(%rip), \s2
	movq    \v3, \s3
	sbbq    MODULUS+24(%rip), \s3
	movq    \v4, \s4
	sbbq    MODULUS+32(%rip), \s4
	movq    \v5, \s5
	sbbq    MODULUS+40(%rip), \s5
	cmovncq \s0, \v0
	cmovncq \s1, \v1
	cmovncq \s2, \v2
	cmovncq \s3, \v3
	cmovncq \s4, \v4
	cmovncq \s5, \v5
	movq    \v0, 0(%rdi)
	movq    \v1, 8(%rdi)
	movq    \v2, 16(%rdi)
	movq    \v3, 24(%rdi)
	movq    \v4, 32(%rdi)
	movq    \v5, 40(%rdi)
.endm

// out = t·2^-384 mod p for t < p·2^384 (rdi = out, t at to(tr); clobbers rcx, rbx, rbp,
// r12–r14).
// Six Montgomery rows clear the low half: they add m·p with m < 2^384 and leave
// (t_low + m·p)/2^384 in six limbs; adding the high half gives (t + m·p)/2^384 <
// (p·2^384 + 2^384·p)/2^384 = 2p < 2^384, so one conditional subtraction of p makes it
// canonical.
.macro REDC to, tr
	movq    0+\to(\tr), %rax
	movq    8+\to(\tr), %rcx
	movq    16+\to(\tr), %r8
	movq    24+\to(\tr), %r9
	movq    32+\to(\tr), %r10
	movq    40+\to(\tr), %r11
	REDC_ROW %rax, %rcx, %r8, %r9, %r10, %r11, %rbx
	REDC_ROW %rcx, %r8, %r9, %r10, %r11, %rbx, %rax
	REDC_ROW %r8, %r9, %r10, %r11, %rbx, %rax, %rcx
	REDC_ROW %r9, %r10, %r11, %rbx, %rax, %rcx, %r8
	REDC_ROW %r10, %r11, %rbx, %rax, %rcx, %r8, %r9
	REDC_ROW %r11, %rbx, %rax, %rcx, %r8, %r9, %r10
	addq    48+\to(\tr), %rbx
	adcq    56+\to(\tr), %rax
	adcq    64+\to(\tr), %rcx
	adcq    72+\to(\tr), %r8
	adcq    80+\to(\tr), %r9
	adcq    88+\to(\tr), %r10
	SUB_P_IF_NOT_BELOW_STORE %rbx, %rax, %rcx, %r8, %r9, %r10, %r11, %rbp, %r12, %rdx, %r13, %r14
.endm

// One row of the CIOS loop after the first: w0..w5 += a·b[boff / 8] (a at rsi, b at rcx), the
// seventh limb w6 taking the carries (it starts from zero); clobbers rdx and r12–r14, leaving r14
// zero.
.macro MONT_ROW_PRODUCT boff, w0, w1, w2, w3, w4, w5, w6
	movq    \boff(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, \w0
	adcxq   %r13, \w1
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, \w1
	adcxq   %r13, \w2
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, \w2
	adcxq   %r13, \w3
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, \w3
	adcxq   %r13, \w4
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, \w4
	adcxq   %r13, \w5
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, \w5
	movq    %r14, \w6
	adcxq   %r13, \w6
	adoxq   %r14, \w6
.endm

// The reduction of a row: w0..w6 += m·p with m = w0·(−p⁻¹ mod 2^64), which clears w0 (r14
// must be zero); clobbers rdx, r12 and r13. The next row takes w1..w6 and w0 as its window.
.macro MONT_ROW_REDUCE w0, w1, w2, w3, w4, w5, w6
	movq    \w0, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, \w0
	adcxq   %r13, \w1
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, \w1
	adcxq   %r13, \w2
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, \w2
	adcxq   %r13, \w3
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, \w3
	adcxq   %r13, \w4
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, \w4
	adcxq   %r13, \w5
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, \w5
	adcxq   %r13, \w6
	adoxq   %r14, \w6
.endm

// t = t − p when t ≥ p, t in the seven limbs rax, rcx, r8–r11, rbx; each difference limb goes
// through rbp to the stack (0 to 48(rsp)), where cmovnc takes it back.
.macro SUB_P_IF_NOT_BELOW_7
	movq    %rax, %rbp
	subq    MODULUS(%rip), %rbp
	movq    %rbp, 0(%rsp)
	movq    %rcx, %rbp
	sbbq    MODULUS+8(%rip), %rbp
	movq    %rbp, 8(%rsp)
	movq    %r8, %rbp
	sbbq    MODULUS+16(%rip), %rbp
	movq    %rbp, 16(%rsp)
	movq    %r9, %rbp
	sbbq    MODULUS+24(%rip), %rbp
	movq    %rbp, 24(%rsp)
	movq    %r10, %rbp
	sbbq    MODULUS+32(%rip), %rbp
	movq    %rbp, 32(%rsp)
	movq    %r11, %rbp
	sbbq    MODULUS+40(%rip), %rbp
	movq    %rbp, 40(%rsp)
	movq    %rbx, %rbp
	sbbq    $0, %rbp
	movq    %rbp, 48(%rsp)
	cmovncq 0(%rsp), %rax
	cmovncq 8(%rsp), %rcx
	cmovncq 16(%rsp), %r8
	cmovncq 24(%rsp), %r9
	cmovncq 32(%rsp), %r10
	cmovncq 40(%rsp), %r11
	cmovncq 48(%rsp), %rbx
.endm

// ---- multiplication ------------------------------------------------------------------------

// Fp kor_fp_x86_mont_mul(const uint64_t a[6], const uint64_t b[6]): a·b·2^-384 mod p for
// a, b < p. The CIOS loop of fp_internal::mont_mul, unrolled: each row adds a·b[i] (adox
// carries the low halves, adcx the high halves), then m·p with m = t0·(−p⁻¹ mod 2^64), and drops
// the zero low limb by renaming the seven accumulators; a final conditional subtraction of p.
KERNEL kor_fp_x86_mont_mul
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	movq    %rdx, %rcx
	movq    0(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %rax, %rbx
	mulxq   8(%rsi), %r12, %rbp
	adcxq   %r12, %rbx
	mulxq   16(%rsi), %r12, %r8
	adcxq   %r12, %rbp
	mulxq   24(%rsi), %r12, %r9
	adcxq   %r12, %r8
	mulxq   32(%rsi), %r12, %r10
	adcxq   %r12, %r9
	mulxq   40(%rsi), %r12, %r11
	adcxq   %r12, %r10
	adcxq   %r14, %r11
	MONT_ROW_REDUCE %rax, %rbx, %rbp, %r8, %r9, %r10, %r11
	MONT_ROW_PRODUCT 8, %rbx, %rbp, %r8, %r9, %r10, %r11, %rax
	MONT_ROW_REDUCE %rbx, %rbp, %r8, %r9, %r10, %r11, %rax
	MONT_ROW_PRODUCT 16, %rbp, %r8, %r9, %r10, %r11, %rax, %rbx
	MONT_ROW_REDUCE %rbp, %r8, %r9, %r10, %r11, %rax, %rbx
	MONT_ROW_PRODUCT 24, %r8, %r9, %r10, %r11, %rax, %rbx, %rbp
	MONT_ROW_REDUCE %r8, %r9, %r10, %r11, %rax, %rbx, %rbp
	MONT_ROW_PRODUCT 32, %r9, %r10, %r11, %rax, %rbx, %rbp, %r8
	MONT_ROW_REDUCE %r9, %r10, %r11, %rax, %rbx, %rbp, %r8
	MONT_ROW_PRODUCT 40, %r10, %r11, %rax, %rbx, %rbp, %r8, %r9
	MONT_ROW_REDUCE %r10, %r11, %rax, %rbx, %rbp, %r8, %r9
	SUB_P_IF_NOT_BELOW_STORE %r11, %rax, %rbx, %rbp, %r8, %r9, %r15, %r10, %r12, %r13, %r14, %rdx
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	movq    %rdi, %rax
	ret
END kor_fp_x86_mont_mul

// Fp kor_fp_x86_mont_sqr(const uint64_t a[6]): a²·2^-384 mod p for a < p, the wide square
// (21 limb products instead of 36) reduced once.
KERNEL kor_fp_x86_mont_sqr
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	subq    $104, %rsp
	movq    %rdi, 96(%rsp)
	SQR_WIDE 0, %rsp, 0, %rsi
	movq    96(%rsp), %rdi
	REDC    0, %rsp
	movq    96(%rsp), %rax
	addq    $104, %rsp
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_mont_sqr

// void kor_fp_x86_mul_wide(uint64_t t[12], const uint64_t a[6], const uint64_t b[6]): t = a·b
// for any six-limb a and b (sums of two field elements included); t must not overlap a or b.
KERNEL kor_fp_x86_mul_wide
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	movq    %rdx, %rcx
	MUL_WIDE 0, %rdi, 0, %rsi, 0, %rcx
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_mul_wide

// void kor_fp_x86_sqr_wide(uint64_t t[12], const uint64_t a[6]): t = a² for a < 2^383.
KERNEL kor_fp_x86_sqr_wide
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	SQR_WIDE 0, %rdi, 0, %rsi
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_sqr_wide

// void kor_fp_x86_redc(uint64_t out[6], const uint64_t t[12]): out = t·2^-384 mod p, canonical,
// for t < p·2^384.
KERNEL kor_fp_x86_redc
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	REDC    0, %rsi
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_redc

// The twelve limbs of a wide value in rax, rbx, rcx, rdx, rsi, rdi, rbp, r8–r12, lowest first:
// loaded from o(rsp), combined with the wide value at o(rsp) by first (addq or subq) on the low
// limb and rest (adcq or sbbq) on the others, stored to o(rsp).
.macro WIDE_LOAD o
	movq    \o+0(%rsp), %rax
	movq    \o+8(%rsp), %rbx
	movq    \o+16(%rsp), %rcx
	movq    \o+24(%rsp), %rdx
	movq    \o+32(%rsp), %rsi
	movq    \o+40(%rsp), %rdi
	movq    \o+48(%rsp), %rbp
	movq    \o+56(%rsp), %r8
	movq    \o+64(%rsp), %r9
	movq    \o+72(%rsp), %r10
	movq    \o+80(%rsp), %r11
	movq    \o+88(%rsp), %r12
.endm

.macro WIDE_ARITH first, rest, o
	\first   \o(%rsp), %rax
	\rest    \o+8(%rsp), %rbx
	\rest    \o+16(%rsp), %rcx
	\rest    \o+24(%rsp), %rdx
	\rest    \o+32(%rsp), %rsi
	\rest    \o+40(%rsp), %rdi
	\rest    \o+48(%rsp), %rbp
	\rest    \o+56(%rsp), %r8
	\rest    \o+64(%rsp), %r9
	\rest    \o+72(%rsp), %r10
	\rest    \o+80(%rsp), %r11
	\rest    \o+88(%rsp), %r12
.endm

.macro WIDE_STORE o
	movq    %rax, \o+0(%rsp)
	movq    %rbx, \o+8(%rsp)
	movq    %rcx, \o+16(%rsp)
	movq    %rdx, \o+24(%rsp)
	movq    %rsi, \o+32(%rsp)
	movq    %rdi, \o+40(%rsp)
	movq    %rbp, \o+48(%rsp)
	movq    %r8, \o+56(%rsp)
	movq    %r9, \o+64(%rsp)
	movq    %r10, \o+72(%rsp)
	movq    %r11, \o+80(%rsp)
	movq    %r12, \o+88(%rsp)
.endm

// The wide difference just computed (its borrow in the carry flag) stored to o(rsp), lifted by
// p·2^384 when it is negative: p masked by the borrow is added to the upper six limbs, the carry
// out cancelling the borrow. Clobbers r13.
.macro WIDE_STORE_LIFTED o
	sbbq    %r13, %r13
	movq    %rax, \o+0(%rsp)
	movq    %rbx, \o+8(%rsp)
	movq    %rcx, \o+16(%rsp)
	movq    %rdx, \o+24(%rsp)
	movq    %rsi, \o+32(%rsp)
	movq    %rdi, \o+40(%rsp)
	movq    MODULUS+0(%rip), %rax
	andq    %r13, %rax
	movq    MODULUS+8(%rip), %rbx
	andq    %r13, %rbx
	movq    MODULUS+16(%rip), %rcx
	andq    %r13, %rcx
	movq    MODULUS+24(%rip), %rdx
	andq    %r13, %rdx
	movq    MODULUS+32(%rip), %rsi
	andq    %r13, %rsi
	movq    MODULUS+40(%rip), %rdi
	andq    %r13, %rdi
	addq    %rax, %rbp
	adcq    %rbx, %r8
	adcq    %rcx, %r9
	adcq    %rdx, %r10
	adcq    %rsi, %r11
	adcq    %rdi, %r12
	movq    %rbp, \o+48(%rsp)
	movq    %r8, \o+56(%rsp)
	movq    %r9, \o+64(%rsp)
	movq    %r10, \o+72(%rsp)
	movq    %r11, \o+80(%rsp)
	movq    %r12, \o+88(%rsp)
.endm

// The sum of the two six-limb halves of the Fp2 at rsi, without reduction (below 2p < 2^384),
// stored to to(rsp); clobbers rax, rcx, r8–r11.
.macro SUM_OF_HALVES to
	movq    0(%rsi), %rax
	addq    48(%rsi), %rax
	movq    8(%rsi), %rcx
	adcq    56(%rsi), %rcx
	movq    16(%rsi), %r8
	adcq    64(%rsi), %r8
	movq    24(%rsi), %r9
	adcq    72(%rsi), %r9
	movq    32(%rsi), %r10
	adcq    80(%rsi), %r10
	movq    40(%rsi), %r11
	adcq    88(%rsi), %r11
	movq    %rax, \to+0(%rsp)
	movq    %rcx, \to+8(%rsp)
	movq    %r8, \to+16(%rsp)
	movq    %r9, \to+24(%rsp)
	movq    %r10, \to+32(%rsp)
	movq    %r11, \to+40(%rsp)
.endm

// ---- sums of products, reduced once ---------------------------------------------------------

// Fp kor_fp_x86_mul_add(a, b, c, d) and Fp kor_fp_x86_mul_sub(a, b, c, d) (each a const
// uint64_t[6]): a·b + c·d and a·b − c·d mod p with one reduction. a·b + c·d < 2p² < p·2^384,
// and a·b − c·d lies in (−p², p²), lifted by p·2^384 (p added to the upper six limbs, the carry
// out cancelling the borrow) when negative; both are then below p·2^384, where REDC returns the
// canonical value. The sum or difference of the two products runs in the registers, with the
// second product read from the stack.
KERNEL kor_fp_x86_mul_add
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	subq    $216, %rsp
	movq    %rdi, 192(%rsp)
	movq    %rcx, 200(%rsp)
	movq    %r8, 208(%rsp)
	movq    %rdx, %rcx
	MUL_WIDE 0, %rsp, 0, %rsi, 0, %rcx
	movq    200(%rsp), %rsi
	movq    208(%rsp), %rcx
	MUL_WIDE 96, %rsp, 0, %rsi, 0, %rcx
	WIDE_LOAD 0
	WIDE_ARITH addq, adcq, 96
	WIDE_STORE 0
	movq    192(%rsp), %rdi
	REDC    0, %rsp
	movq    192(%rsp), %rax
	addq    $216, %rsp
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_mul_add

KERNEL kor_fp_x86_mul_sub
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	subq    $216, %rsp
	movq    %rdi, 192(%rsp)
	movq    %rcx, 200(%rsp)
	movq    %r8, 208(%rsp)
	movq    %rdx, %rcx
	MUL_WIDE 0, %rsp, 0, %rsi, 0, %rcx
	movq    200(%rsp), %rsi
	movq    208(%rsp), %rcx
	MUL_WIDE 96, %rsp, 0, %rsi, 0, %rcx
	WIDE_LOAD 0
	WIDE_ARITH subq, sbbq, 96
	WIDE_STORE_LIFTED 0
	movq    192(%rsp), %rdi
	REDC    0, %rsp
	movq    192(%rsp), %rax
	addq    $216, %rsp
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_mul_sub

// Fp2 kor_fp_x86_mul_fp2(const Fp2 *a, const Fp2 *b): Karatsuba with one reduction per
// coefficient instead of one per product. With a_k, b_k < p and p < 2^383:
// - the sums a0 + a1 and b0 + b1 are below 2p < 2^384, six limbs without reduction;
// - the imaginary part (a0 + a1)(b0 + b1) − a0·b0 − a1·b1 = a0·b1 + a1·b0 lies in [0, 2p²),
//   and 2p² < p·2^384;
// - the real part a0·b0 − a1·b1 lies in (−p², p²); when it is negative, p·2^384 (p added to
//   the upper six limbs, the carry out cancelling the borrow) brings it into (p·2^384 − p²,
//   p·2^384), which changes nothing modulo p.
// Both are below p·2^384, the bound under which REDC returns the canonical value. The stack
// holds a0·b0 at 0, the product of the sums at 96, a1·b1 at 192 and the sums at 288 and 336.
KERNEL kor_fp_x86_mul_fp2
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	pushq   %r14
	pushq   %r15
	subq    $408, %rsp
	movq    %rdi, 384(%rsp)
	movq    %rsi, 392(%rsp)
	movq    %rdx, 400(%rsp)
	movq    %rdx, %rcx
	MUL_WIDE 0, %rsp, 0, %rsi, 0, %rcx
	movq    392(%rsp), %rsi
	addq    $48, %rsi
	movq    400(%rsp), %rcx
	addq    $48, %rcx
	MUL_WIDE 192, %rsp, 0, %rsi, 0, %rcx
	movq    392(%rsp), %rsi
	SUM_OF_HALVES 288
	movq    400(%rsp), %rsi
	SUM_OF_HALVES 336
	MUL_WIDE 96, %rsp, 288, %rsp, 336, %rsp
	WIDE_LOAD 96
	WIDE_ARITH subq, sbbq, 0
	WIDE_ARITH subq, sbbq, 192
	WIDE_STORE 96
	WIDE_LOAD 0
	WIDE_ARITH subq, sbbq, 192
	WIDE_STORE_LIFTED 0
	movq    384(%rsp), %rdi
	REDC    0, %rsp
	movq    384(%rsp), %rdi
	addq    $48, %rdi
	REDC    96, %rsp
	movq    384(%rsp), %rax
	addq    $408, %rsp
	popq    %r15
	popq    %r14
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	ret
END kor_fp_x86_mul_fp2

// ---- the rest ---------------------------------------------------------------------------------

// Fp kor_fp_x86_mul_small(const uint64_t a[6], uint64_t k): k·a mod p for a < p and a public
// k < 256, the steps of fp_internal::mul_small_portable: the seven-limb product t, the estimate
// q = ((t >> 330)·⌊2^64 / ((p >> 330) + 1)⌋) >> 64, t − q·p (below 3p; q·p passes through the
// stack, where the subtraction reads it), then two conditional subtractions of p, each
// difference also written to the stack and taken back by cmovnc.
KERNEL kor_fp_x86_mul_small
	pushq   %rbx
	pushq   %rbp
	pushq   %r12
	pushq   %r13
	subq    $56, %rsp
	mulxq   0(%rsi), %rax, %rcx
	mulxq   8(%rsi), %rbp, %r8
	addq    %rbp, %rcx
	mulxq   16(%rsi), %rbp, %r9
	adcq    %rbp, %r8
	mulxq   24(%rsi), %rbp, %r10
	adcq    %rbp, %r9
	mulxq   32(%rsi), %rbp, %r11
	adcq    %rbp, %r10
	mulxq   40(%rsi), %rbp, %rbx
	adcq    %rbp, %r11
	adcq    $0, %rbx
	movq    %r11, %r13
	shrdq   $10, %rbx, %r13
	movq    TOP_RECIPROCAL(%rip), %rdx
	mulxq   %r13, %rbp, %r12
	movq    %r12, %rdx
	mulxq   MODULUS(%rip), %rbp, %r12
	movq    %rbp, 0(%rsp)
	mulxq   MODULUS+8(%rip), %rbp, %r13
	addq    %r12, %rbp
	movq    %rbp, 8(%rsp)
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adcq    %r13, %rbp
	movq    %rbp, 16(%rsp)
	mulxq   MODULUS+24(%rip), %rbp, %r13
	adcq    %r12, %rbp
	movq    %rbp, 24(%rsp)
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adcq    %r13, %rbp
	movq    %rbp, 32(%rsp)
	mulxq   MODULUS+40(%rip), %rbp, %r13
	adcq    %r12, %rbp
	movq    %rbp, 40(%rsp)
	adcq    $0, %r13
	movq    %r13, 48(%rsp)
	subq    0(%rsp), %rax
	sbbq    8(%rsp), %rcx
	sbbq    16(%rsp), %r8
	sbbq    24(%rsp), %r9
	sbbq    32(%rsp), %r10
	sbbq    40(%rsp), %r11
	sbbq    48(%rsp), %rbx
	SUB_P_IF_NOT_BELOW_7
	SUB_P_IF_NOT_BELOW_7
	addq    $56, %rsp
	movq    %rax, 0(%rdi)
	movq    %rcx, 8(%rdi)
	movq    %r8, 16(%rdi)
	movq    %r9, 24(%rdi)
	movq    %r10, 32(%rdi)
	movq    %r11, 40(%rdi)
	popq    %r13
	popq    %r12
	popq    %rbp
	popq    %rbx
	movq    %rdi, %rax
	ret
END kor_fp_x86_mul_small

#endif

	.section .note.GNU-stack,"",@progbits
