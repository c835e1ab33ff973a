// Speed of the pairing kit: field multiplication and inversion, constant-time scalar
// multiplication in G1 and G2, both hash-to-point maps, the pairing, the product of pairings
// against whole pairings multiplied, and GT powers.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kit/fp.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/pairing.h"

namespace kor::kit {
namespace {

// A fixed 256-bit scalar with no special structure.
big384 bench_scalar() {
    // Limbs run from least to most significant, with the top two zero. The highest non-zero limb
    // starts with 0x0b, so the scalar is 252 bits long.
    return big384{{0x1234567890abcdefULL, 0x0fedcba987654321ULL, 0x1357924680ace0bdULL,
                   0x0badc0ffee123457ULL, 0, 0}};
}

// Builds a 64-byte input that differs for each counter value. The base pattern is i * 37 + 11
// modulo 256, giving 11, 48, 85 and so on, and the counter is XORed into the first eight bytes,
// low byte first. Counter 1 turns h[0] from 11 into 10; counter 256 turns h[1] from 48 into 49.
void digest_input(uint8_t (&h)[64], uint64_t counter) {
    for (int i = 0; i < 64; ++i) h[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int i = 0; i < 8; ++i) h[i] ^= static_cast<uint8_t>(counter >> (8 * i));
}

void BM_FpMul(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567), b = fp_from_u64(0x7654321);
    for (auto _ : state) {
        // The result becomes the next operand, so a multiplication cannot start before the
        // previous one ends. This measures latency, not how many could overlap; the other field
        // benchmarks are chained the same way.
        a = fp_mul(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpMul);

void BM_FpSqr(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567);
    for (auto _ : state) {
        a = fp_sqr(a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpSqr);

// a·b + c·d with one reduction, as the complete point formulas take it.
void BM_FpMulAdd(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567), b = fp_from_u64(0x7654321), c = fp_from_u64(0x89abcde);
    for (auto _ : state) {
        // Passing b twice computes a·b + c·b, so two products are summed while just one operand
        // changes between rounds.
        a = fp_mul_add(a, b, c, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpMulAdd);

// 45·a, the multiplication by 3b of the G1 formulas.
void BM_FpMulSmall(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567);
    for (auto _ : state) {
        a = fp_mul_small(a, 45);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpMulSmall);

void BM_FpAdd(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567), b = fp_from_u64(0x7654321);
    for (auto _ : state) {
        a = fp_add(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpAdd);

void BM_FpInv(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567);
    for (auto _ : state) {
        // Inverting twice gives back the start, so the loop alternates between a value and its
        // inverse.
        a = fp_inv(a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpInv);

void BM_FpInvVartime(benchmark::State &state) {
    Fp a = fp_from_u64(0x1234567);
    for (auto _ : state) {
        // The running time depends on the operand, and only two operands occur here, so the figure
        // describes that pair and not an average over the field.
        a = fp_inv_vartime(a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FpInvVartime);

void BM_Fp2Mul(benchmark::State &state) {
    Fp2 a{fp_from_u64(3), fp_from_u64(5)}, b{fp_from_u64(7), fp_from_u64(11)};
    for (auto _ : state) {
        a = fp2_mul(a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Fp2Mul);

void BM_Fp12Mul(benchmark::State &state) {
    // A Miller loop output without the final exponentiation is a general field element, which
    // suits the general multiplication. With g equal to f squared, the loop runs through f, f³, f⁵
    // and onwards.
    Fp12 f = pairing_miller_loop(g2_generator(), g1_generator()), g = fp12_sqr(f);
    for (auto _ : state) {
        f = fp12_mul(f, g);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Fp12Mul);

void BM_Fp12CyclotomicSqr(benchmark::State &state) {
    // A full pairing is needed here, not a bare Miller loop: the cyclotomic formula is valid only
    // in the subgroup that the final exponentiation maps into. Squaring stays in that subgroup, so
    // the chain remains valid.
    Fp12 f = pairing(g2_generator(), g1_generator());
    for (auto _ : state) {
        f = fp12_cyclotomic_sqr(f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Fp12CyclotomicSqr);

// The same squaring on the compressed form (the w and w² parts), as the final exponentiation
// runs it, and the rebuild of five such values with one inversion (one power of u).
void BM_Fp12CompressedSqr(benchmark::State &state) {
    Fp12 f = pairing(g2_generator(), g1_generator());
    // Keeps c1 and c2 and drops c0, which can be recovered later only because f is in the
    // cyclotomic subgroup.
    Fp12Compressed c{f.c1, f.c2};
    for (auto _ : state) {
        c = fp12_compressed_sqr(c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Fp12CompressedSqr);

void BM_Fp12DecompressFive(benchmark::State &state) {
    Fp12 f = pairing(g2_generator(), g1_generator());
    Fp12Compressed c[5];
    // The value is stored before the squaring, so the five entries hold f, f², f⁴, f⁸ and f¹⁶.
    // This preparation is not timed, and the loop below rebuilds from the same five entries on
    // each pass.
    for (int k = 0; k < 5; ++k) {
        c[k] = Fp12Compressed{f.c1, f.c2};
        f = fp12_cyclotomic_sqr(f);
    }
    Fp12 out[5];
    for (auto _ : state) {
        fp12_decompress(out, c, 5);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Fp12DecompressFive)->Unit(benchmark::kMicrosecond);

void BM_G1Mul(benchmark::State &state) {
    G1 p = g1_generator();
    big384 k = bench_scalar();
    for (auto _ : state) {
        // The product is the next base point: after n rounds p is the generator times k to the
        // power n. The scalar stays fixed.
        p = g1_mul(p, k);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_G1Mul)->Unit(benchmark::kMicrosecond);

void BM_G2Mul(benchmark::State &state) {
    G2 q = g2_generator();
    big384 k = bench_scalar();
    for (auto _ : state) {
        // Same chain and same scalar as BM_G1Mul, so the two figures show the relative cost of the
        // groups.
        q = g2_mul(q, k);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_G2Mul)->Unit(benchmark::kMicrosecond);

void BM_G1Map(benchmark::State &state) {
    uint8_t h[64];
    uint64_t counter = 0;
    for (auto _ : state) {
        // A new digest per iteration matters because the map takes variable time: a fixed input
        // would report one case, while the counter averages over many. Filling the 64 bytes is
        // part of the measured time.
        digest_input(h, counter++);
        G1 p;
        benchmark::DoNotOptimize(g1_map_vartime(p, h));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_G1Map)->Unit(benchmark::kMicrosecond);

void BM_G2Map(benchmark::State &state) {
    uint8_t h[64];
    // Starts from zero as in BM_G1Map, so both maps see the same sequence of digests.
    uint64_t counter = 0;
    for (auto _ : state) {
        digest_input(h, counter++);
        G2 q;
        benchmark::DoNotOptimize(g2_map_vartime(q, h));
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_G2Map)->Unit(benchmark::kMicrosecond);

void BM_Pairing(benchmark::State &state) {
    G1 p = g1_generator();
    G2 q = g2_generator();
    // The G2 point comes first in the pairing calls. The inputs are the fixed generators, so
    // rounds are independent of each other.
    for (auto _ : state) benchmark::DoNotOptimize(pairing(q, p));
}
BENCHMARK(BM_Pairing)->Unit(benchmark::kMicrosecond);

void BM_MillerLoop(benchmark::State &state) {
    G1 p = g1_generator();
    G2 q = g2_generator();
    for (auto _ : state) benchmark::DoNotOptimize(pairing_miller_loop(q, p));
}
BENCHMARK(BM_MillerLoop)->Unit(benchmark::kMicrosecond);

void BM_FinalExp(benchmark::State &state) {
    // The Miller loop runs once, outside the timing, so the loop measures the exponentiation
    // alone.
    Fp12 f = pairing_miller_loop(g2_generator(), g1_generator());
    for (auto _ : state) benchmark::DoNotOptimize(pairing_final_exp(f));
}
BENCHMARK(BM_FinalExp)->Unit(benchmark::kMicrosecond);

void BM_PairingProductOfTwo(benchmark::State &state) {
    // The second G1 point is the negated first one and the G2 points are equal, so by bilinearity
    // the product is the identity of GT. This is the shape of a signature check that compares two
    // pairings.
    G1 p[2] = {g1_generator(), g1_neg(g1_generator())};
    G2 q[2] = {g2_generator(), g2_generator()};
    for (auto _ : state) benchmark::DoNotOptimize(pairing_product(q, p, 2));
}
BENCHMARK(BM_PairingProductOfTwo)->Unit(benchmark::kMicrosecond);

// What the product of two spares: two whole pairings multiplied.
void BM_TwoPairingsMultiplied(benchmark::State &state) {
    G1 p = g1_generator(), np = g1_neg(g1_generator());
    G2 q = g2_generator();
    // Uses the same points as BM_PairingProductOfTwo and reaches the same value, so the difference
    // in time comes from the method alone.
    for (auto _ : state) benchmark::DoNotOptimize(fp12_mul(pairing(q, p), pairing(q, np)));
}
BENCHMARK(BM_TwoPairingsMultiplied)->Unit(benchmark::kMicrosecond);

void BM_GtPow(benchmark::State &state) {
    Fp12 f = pairing(g2_generator(), g1_generator());
    big384 k = bench_scalar();
    for (auto _ : state) {
        // Raising a pairing value to a power stays in GT, so the result is a valid base for the
        // next round.
        f = gt_pow(f, k);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_GtPow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kor::kit
