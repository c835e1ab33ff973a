// Speed of the 384-bit integer arithmetic on the values scripts use most: scalars modulo the
// group order r, and field-size values modulo the prime p.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "kit/big384.h"

namespace kor::kit {
namespace {

// Times modular multiplication, inversion, double-width reduction, Montgomery reduction and
// modulus set-up on 384-bit integers. Operands come from generators with fixed seeds, and the
// arithmetic loops feed a result back into the next input, so rounds cannot overlap or be folded
// together. This helper draws a full double-width buffer but passes on only as many bytes as the
// modulus asks for, and yields zero if the reduction fails.
big384 random_below(std::mt19937_64 &rng, const big384_modulus &m) {
    std::uint8_t bytes[dbig384_bytes];
    for (auto &b : bytes) b = static_cast<std::uint8_t>(rng());
    big384 out;
    if (big384_random_reduce(out, bytes, big384_random_bytes_needed(m), m) != big384_status::ok)
        out = big384{};
    return out;
}

// Fills the limbs with raw draws and does no reduction, so the value is generally far larger than
// a modulus.
dbig384 random_wide(std::mt19937_64 &rng) {
    dbig384 out;
    for (auto &l : out.limb) l = rng();
    return out;
}

void BM_modmul(benchmark::State &state, const big384_modulus &m) {
    std::mt19937_64 rng(1);
    big384 a = random_below(rng, m);
    const big384 b = random_below(rng, m);
    for (auto _ : state) {
        // The product overwrites its own first operand, making a chain a, ab, abb and so on.
        // SkipWithError marks the run as failed but does not leave the function, so the rest of
        // the pass still executes.
        if (big384_modmul(a, a, b, m) != big384_status::ok) state.SkipWithError("modmul failed");
        benchmark::DoNotOptimize(a);
    }
}

void BM_modinv(benchmark::State &state, const big384_modulus &m) {
    std::mt19937_64 rng(2);
    big384 a = random_below(rng, m);
    for (auto _ : state) {
        big384 inverse;
        if (big384_modinv(inverse, a, m) != big384_status::ok) state.SkipWithError("modinv failed");
        // The mask lets only bit 1 change: a low limb of 5 becomes 7 when the inverse has that bit
        // set, and can later return to 5. So a alternates between at most two values.
        a.limb[0] ^= inverse.limb[0] & 2;  // a dependency between rounds, a stays non-zero
        benchmark::DoNotOptimize(a);
    }
}

void BM_mod_double(benchmark::State &state, const big384_modulus &m) {
    std::mt19937_64 rng(3);
    dbig384 x = random_wide(rng);
    for (auto _ : state) {
        big384 out;
        if (big384_mod(out, x, m) != big384_status::ok) state.SkipWithError("mod failed");
        x.limb[0] ^= out.limb[0];
        benchmark::DoNotOptimize(x);
    }
}

void BM_monty_p(benchmark::State &state) {
    std::mt19937_64 rng(4);
    dbig384 x = random_wide(rng);
    const big384_modulus &p = big384_prime_modulus();
    for (auto _ : state) {
        big384 out;
        if (big384_monty(out, x, p, big384_prime_mconst) != big384_status::ok)
            state.SkipWithError("monty");
        // Only the lowest limb changes; the upper limbs keep their first draw, so the input stays
        // double-width.
        x.limb[0] ^= out.limb[0];
        benchmark::DoNotOptimize(x);
    }
}

void BM_modulus_create(benchmark::State &state) {
    std::mt19937_64 rng(5);
    big384 m;
    for (auto &l : m.limb) l = rng();
    for (auto _ : state) {
        big384_modulus made;
        if (big384_modulus::create(made, m) != big384_status::ok) state.SkipWithError("create");
        benchmark::DoNotOptimize(made);
    }
}

// The modulus expression is evaluated when the benchmark runs, not at registration, and r or p
// becomes part of the reported name.
BENCHMARK_CAPTURE(BM_modmul, r, big384_order_modulus());
BENCHMARK_CAPTURE(BM_modmul, p, big384_prime_modulus());
BENCHMARK_CAPTURE(BM_modinv, r, big384_order_modulus());
BENCHMARK_CAPTURE(BM_modinv, p, big384_prime_modulus());
BENCHMARK_CAPTURE(BM_mod_double, r, big384_order_modulus());
BENCHMARK_CAPTURE(BM_mod_double, p, big384_prime_modulus());
BENCHMARK(BM_monty_p);
BENCHMARK(BM_modulus_create);

}  // namespace
}  // namespace kor::kit
