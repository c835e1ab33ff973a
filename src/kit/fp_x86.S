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
	movq    8+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rbx
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   40+\ao(\ar), %r12, %rax
	adoxq   %r12, %rbp
	adcxq   ZERO_WORD(%rip), %rax
	adoxq   ZERO_WORD(%rip), %rax
	movq    %r8, 8+\to(\tr)
	movq    16+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rbx
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %rax
	mulxq   40+\ao(\ar), %r12, %r8
	adoxq   %r12, %rax
	adcxq   ZERO_WORD(%rip), %r8
	adoxq   ZERO_WORD(%rip), %r8
	movq    %r9, 16+\to(\tr)
	movq    24+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rbx
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %rax
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %r8
	mulxq   40+\ao(\ar), %r12, %r9
	adoxq   %r12, %r8
	adcxq   ZERO_WORD(%rip), %r9
	adoxq   ZERO_WORD(%rip), %r9
	movq    %r10, 24+\to(\tr)
	movq    32+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rbx
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %rax
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %r8
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   40+\ao(\ar), %r12, %r10
	adoxq   %r12, %r9
	adcxq   ZERO_WORD(%rip), %r10
	adoxq   ZERO_WORD(%rip), %r10
	movq    %r11, 32+\to(\tr)
	movq    40+\bo(\br), %rdx
	xorl    %r12d, %r12d
	mulxq   0+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   8+\ao(\ar), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %rax
	mulxq   16+\ao(\ar), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %r8
	mulxq   24+\ao(\ar), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   32+\ao(\ar), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   40+\ao(\ar), %r12, %r11
	adoxq   %r12, %r10
	adcxq   ZERO_WORD(%rip), %r11
	adoxq   ZERO_WORD(%rip), %r11
	movq    %rbx, 40+\to(\tr)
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
	movq    %rax, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %rax
	adcxq   %r12, %rcx
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %rcx
	adcxq   %r12, %r8
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %r8
	adcxq   %r12, %r9
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %r9
	adcxq   %r12, %r10
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %r10
	adcxq   %r12, %r11
	mulxq   MODULUS+40(%rip), %rbp, %rbx
	adoxq   %rbp, %r11
	adcxq   ZERO_WORD(%rip), %rbx
	adoxq   ZERO_WORD(%rip), %rbx
	movq    %rcx, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %rcx
	adcxq   %r12, %r8
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %r8
	adcxq   %r12, %r9
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %r9
	adcxq   %r12, %r10
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %r10
	adcxq   %r12, %r11
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %r11
	adcxq   %r12, %rbx
	mulxq   MODULUS+40(%rip), %rbp, %rax
	adoxq   %rbp, %rbx
	adcxq   ZERO_WORD(%rip), %rax
	adoxq   ZERO_WORD(%rip), %rax
	movq    %r8, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %r8
	adcxq   %r12, %r9
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %r9
	adcxq   %r12, %r10
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %r10
	adcxq   %r12, %r11
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %r11
	adcxq   %r12, %rbx
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %rbx
	adcxq   %r12, %rax
	mulxq   MODULUS+40(%rip), %rbp, %rcx
	adoxq   %rbp, %rax
	adcxq   ZERO_WORD(%rip), %rcx
	adoxq   ZERO_WORD(%rip), %rcx
	movq    %r9, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %r9
	adcxq   %r12, %r10
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %r10
	adcxq   %r12, %r11
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %r11
	adcxq   %r12, %rbx
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %rbx
	adcxq   %r12, %rax
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %rax
	adcxq   %r12, %rcx
	mulxq   MODULUS+40(%rip), %rbp, %r8
	adoxq   %rbp, %rcx
	adcxq   ZERO_WORD(%rip), %r8
	adoxq   ZERO_WORD(%rip), %r8
	movq    %r10, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %r10
	adcxq   %r12, %r11
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %r11
	adcxq   %r12, %rbx
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %rbx
	adcxq   %r12, %rax
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %rax
	adcxq   %r12, %rcx
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %rcx
	adcxq   %r12, %r8
	mulxq   MODULUS+40(%rip), %rbp, %r9
	adoxq   %rbp, %r8
	adcxq   ZERO_WORD(%rip), %r9
	adoxq   ZERO_WORD(%rip), %r9
	movq    %r11, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %ebp, %ebp
	mulxq   MODULUS(%rip), %rbp, %r12
	adoxq   %rbp, %r11
	adcxq   %r12, %rbx
	mulxq   MODULUS+8(%rip), %rbp, %r12
	adoxq   %rbp, %rbx
	adcxq   %r12, %rax
	mulxq   MODULUS+16(%rip), %rbp, %r12
	adoxq   %rbp, %rax
	adcxq   %r12, %rcx
	mulxq   MODULUS+24(%rip), %rbp, %r12
	adoxq   %rbp, %rcx
	adcxq   %r12, %r8
	mulxq   MODULUS+32(%rip), %rbp, %r12
	adoxq   %rbp, %r8
	adcxq   %r12, %r9
	mulxq   MODULUS+40(%rip), %rbp, %r10
	adoxq   %rbp, %r9
	adcxq   ZERO_WORD(%rip), %r10
	adoxq   ZERO_WORD(%rip), %r10
	addq    48+\to(\tr), %rbx
	adcq    56+\to(\tr), %rax
	adcq    64+\to(\tr), %rcx
	adcq    72+\to(\tr), %r8
	adcq    80+\to(\tr), %r9
	adcq    88+\to(\tr), %r10
	movq    %rbx, %r11
	subq    MODULUS(%rip), %r11
	movq    %rax, %rbp
	sbbq    MODULUS+8(%rip), %rbp
	movq    %rcx, %r12
	sbbq    MODULUS+16(%rip), %r12
	movq    %r8, %rdx
	sbbq    MODULUS+24(%rip), %rdx
	movq    %r9, %r13
	sbbq    MODULUS+32(%rip), %r13
	movq    %r10, %r14
	sbbq    MODULUS+40(%rip), %r14
	cmovncq %r11, %rbx
	cmovncq %rbp, %rax
	cmovncq %r12, %rcx
	cmovncq %rdx, %r8
	cmovncq %r13, %r9
	cmovncq %r14, %r10
	movq    %rbx, 0(%rdi)
	movq    %rax, 8(%rdi)
	movq    %rcx, 16(%rdi)
	movq    %r8, 24(%rdi)
	movq    %r9, 32(%rdi)
	movq    %r10, 40(%rdi)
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
	movq    %rax, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	adoxq   %r14, %r11
	movq    8(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, %r11
	movq    %r14, %rax
	adcxq   %r13, %rax
	adoxq   %r14, %rax
	movq    %rbx, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	adoxq   %r14, %rax
	movq    16(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, %rax
	movq    %r14, %rbx
	adcxq   %r13, %rbx
	adoxq   %r14, %rbx
	movq    %rbp, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	adoxq   %r14, %rbx
	movq    24(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, %rbx
	movq    %r14, %rbp
	adcxq   %r13, %rbp
	adoxq   %r14, %rbp
	movq    %r8, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	adoxq   %r14, %rbp
	movq    32(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, %rbp
	movq    %r14, %r8
	adcxq   %r13, %r8
	adoxq   %r14, %r8
	movq    %r9, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %r9
	adcxq   %r13, %r10
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	adoxq   %r14, %r8
	movq    40(%rcx), %rdx
	xorl    %r14d, %r14d
	mulxq   0(%rsi), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   8(%rsi), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   16(%rsi), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   24(%rsi), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   32(%rsi), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   40(%rsi), %r12, %r13
	adoxq   %r12, %r8
	movq    %r14, %r9
	adcxq   %r13, %r9
	adoxq   %r14, %r9
	movq    %r10, %rdx
	imulq   MONTGOMERY_INV(%rip), %rdx
	xorl    %r12d, %r12d
	mulxq   MODULUS(%rip), %r12, %r13
	adoxq   %r12, %r10
	adcxq   %r13, %r11
	mulxq   MODULUS+8(%rip), %r12, %r13
	adoxq   %r12, %r11
	adcxq   %r13, %rax
	mulxq   MODULUS+16(%rip), %r12, %r13
	adoxq   %r12, %rax
	adcxq   %r13, %rbx
	mulxq   MODULUS+24(%rip), %r12, %r13
	adoxq   %r12, %rbx
	adcxq   %r13, %rbp
	mulxq   MODULUS+32(%rip), %r12, %r13
	adoxq   %r12, %rbp
	adcxq   %r13, %r8
	mulxq   MODULUS+40(%rip), %r12, %r13
	adoxq   %r12, %r8
	adcxq   %r13, %r9
	adoxq   %r14, %r9
	movq    %r11, %r15
	subq    MODULUS(%rip), %r15
	movq    %rax, %r10
	sbbq    MODULUS+8(%rip), %r10
	movq    %rbx, %r12
	sbbq    MODULUS+16(%rip), %r12
	movq    %rbp, %r13
	sbbq    MODULUS+24(%rip), %r13
	movq    %r8, %r14
	sbbq    MODULUS+32(%rip), %r14
	movq    %r9, %rdx
	sbbq    MODULUS+40(%rip), %rdx
	cmovncq %r15, %r11
	cmovncq %r10, %rax
	cmovncq %r12, %rbx
	cmovncq %r13, %rbp
	cmovncq %r14, %r8
	cmovncq %rdx, %r9
	movq    %r11, 0(%rdi)
	movq    %rax, 8(%rdi)
	movq    %rbx, 16(%rdi)
	movq    %rbp, 24(%rdi)
	movq    %r8, 32(%rdi)
	movq    %r9, 40(%rdi)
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
	movq    0(%rsp), %rax
	movq    8(%rsp), %rbx
	movq    16(%rsp), %rcx
	movq    24(%rsp), %rdx
	movq    32(%rsp), %rsi
	movq    40(%rsp), %rdi
	movq    48(%rsp), %rbp
	movq    56(%rsp), %r8
	movq    64(%rsp), %r9
	movq    72(%rsp), %r10
	movq    80(%rsp), %r11
	movq    88(%rsp), %r12
	addq    96(%rsp), %rax
	adcq    104(%rsp), %rbx
	adcq    112(%rsp), %rcx
	adcq    120(%rsp), %rdx
	adcq    128(%rsp), %rsi
	adcq    136(%rsp), %rdi
	adcq    144(%rsp), %rbp
	adcq    152(%rsp), %r8
	adcq    160(%rsp), %r9
	adcq    168(%rsp), %r10
	adcq    176(%rsp), %r11
	adcq    184(%rsp), %r12
	movq    %rax, 0(%rsp)
	movq    %rbx, 8(%rsp)
	movq    %rcx, 16(%rsp)
	movq    %rdx, 24(%rsp)
	movq    %rsi, 32(%rsp)
	movq    %rdi, 40(%rsp)
	movq    %rbp, 48(%rsp)
	movq    %r8, 56(%rsp)
	movq    %r9, 64(%rsp)
	movq    %r10, 72(%rsp)
	movq    %r11, 80(%rsp)
	movq    %r12, 88(%rsp)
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
	movq    0(%rsp), %rax
	movq    8(%rsp), %rbx
	movq    16(%rsp), %rcx
	movq    24(%rsp), %rdx
	movq    32(%rsp), %rsi
	movq    40(%rsp), %rdi
	movq    48(%rsp), %rbp
	movq    56(%rsp), %r8
	movq    64(%rsp), %r9
	movq    72(%rsp), %r10
	movq    80(%rsp), %r11
	movq    88(%rsp), %r12
	subq    96(%rsp), %rax
	sbbq    104(%rsp), %rbx
	sbbq    112(%rsp), %rcx
	sbbq    120(%rsp), %rdx
	sbbq    128(%rsp), %rsi
	sbbq    136(%rsp), %rdi
	sbbq    144(%rsp), %rbp
	sbbq    152(%rsp), %r8
	sbbq    160(%rsp), %r9
	sbbq    168(%rsp), %r10
	sbbq    176(%rsp), %r11
	sbbq    184(%rsp), %r12
	sbbq    %r13, %r13
	movq    %rax, 0(%rsp)
	movq    %rbx, 8(%rsp)
	movq    %rcx, 16(%rsp)
	movq    %rdx, 24(%rsp)
	movq    %rsi, 32(%rsp)
	movq    %rdi, 40(%rsp)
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
	movq    %rbp, 48(%rsp)
	movq    %r8, 56(%rsp)
	movq    %r9, 64(%rsp)
	movq    %r10, 72(%rsp)
	movq    %r11, 80(%rsp)
	movq    %r12, 88(%rsp)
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
	movq    %rax, 288(%rsp)
	movq    %rcx, 296(%rsp)
	movq    %r8, 304(%rsp)
	movq    %r9, 312(%rsp)
	movq    %r10, 320(%rsp)
	movq    %r11, 328(%rsp)
	movq    400(%rsp), %rsi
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
	movq    %rax, 336(%rsp)
	movq    %rcx, 344(%rsp)
	movq    %r8, 352(%rsp)
	movq    %r9, 360(%rsp)
	movq    %r10, 368(%rsp)
	movq    %r11, 376(%rsp)
	MUL_WIDE 96, %rsp, 288, %rsp, 336, %rsp
	movq    96(%rsp), %rax
	movq    104(%rsp), %rbx
	movq    112(%rsp), %rcx
	movq    120(%rsp), %rdx
	movq    128(%rsp), %rsi
	movq    136(%rsp), %rdi
	movq    144(%rsp), %rbp
	movq    152(%rsp), %r8
	movq    160(%rsp), %r9
	movq    168(%rsp), %r10
	movq    176(%rsp), %r11
	movq    184(%rsp), %r12
	subq    0(%rsp), %rax
	sbbq    8(%rsp), %rbx
	sbbq    16(%rsp), %rcx
	sbbq    24(%rsp), %rdx
	sbbq    32(%rsp), %rsi
	sbbq    40(%rsp), %rdi
	sbbq    48(%rsp), %rbp
	sbbq    56(%rsp), %r8
	sbbq    64(%rsp), %r9
	sbbq    72(%rsp), %r10
	sbbq    80(%rsp), %r11
	sbbq    88(%rsp), %r12
	subq    192(%rsp), %rax
	sbbq    200(%rsp), %rbx
	sbbq    208(%rsp), %rcx
	sbbq    216(%rsp), %rdx
	sbbq    224(%rsp), %rsi
	sbbq    232(%rsp), %rdi
	sbbq    240(%rsp), %rbp
	sbbq    248(%rsp), %r8
	sbbq    256(%rsp), %r9
	sbbq    264(%rsp), %r10
	sbbq    272(%rsp), %r11
	sbbq    280(%rsp), %r12
	movq    %rax, 96(%rsp)
	movq    %rbx, 104(%rsp)
	movq    %rcx, 112(%rsp)
	movq    %rdx, 120(%rsp)
	movq    %rsi, 128(%rsp)
	movq    %rdi, 136(%rsp)
	movq    %rbp, 144(%rsp)
	movq    %r8, 152(%rsp)
	movq    %r9, 160(%rsp)
	movq    %r10, 168(%rsp)
	movq    %r11, 176(%rsp)
	movq    %r12, 184(%rsp)
	movq    0(%rsp), %rax
	movq    8(%rsp), %rbx
	movq    16(%rsp), %rcx
	movq    24(%rsp), %rdx
	movq    32(%rsp), %rsi
	movq    40(%rsp), %rdi
	movq    48(%rsp), %rbp
	movq    56(%rsp), %r8
	movq    64(%rsp), %r9
	movq    72(%rsp), %r10
	movq    80(%rsp), %r11
	movq    88(%rsp), %r12
	subq    192(%rsp), %rax
	sbbq    200(%rsp), %rbx
	sbbq    208(%rsp), %rcx
	sbbq    216(%rsp), %rdx
	sbbq    224(%rsp), %rsi
	sbbq    232(%rsp), %rdi
	sbbq    240(%rsp), %rbp
	sbbq    248(%rsp), %r8
	sbbq    256(%rsp), %r9
	sbbq    264(%rsp), %r10
	sbbq    272(%rsp), %r11
	sbbq    280(%rsp), %r12
	sbbq    %r13, %r13
	movq    %rax, 0(%rsp)
	movq    %rbx, 8(%rsp)
	movq    %rcx, 16(%rsp)
	movq    %rdx, 24(%rsp)
	movq    %rsi, 32(%rsp)
	movq    %rdi, 40(%rsp)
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
	movq    %rbp, 48(%rsp)
	movq    %r8, 56(%rsp)
	movq    %r9, 64(%rsp)
	movq    %r10, 72(%rsp)
	movq    %r11, 80(%rsp)
	movq    %r12, 88(%rsp)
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
