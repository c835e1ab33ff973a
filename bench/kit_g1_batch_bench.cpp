// Writing 1000 successive multiples of a G1 point as bytes, the table a decrypted total is looked
// up in: the additions alone, then one conversion to affine form per point against one batch
// conversion for the whole table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kit/g1.h"
#include "kit/g1_batch.h"

namespace kor::kit {
namespace {

constexpr size_t kMultiples = 1000;

std::vector<G1> multiples() {
    std::vector<G1> points(kMultiples);
    G1 sum = g1_generator();
    for (auto &p : points) {
        p = sum;
        sum = g1_add(sum, g1_generator());
    }
    return points;
}

void BM_G1ThousandAdditions(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(multiples());
}
BENCHMARK(BM_G1ThousandAdditions);

void BM_G1ThousandToBytesOneByOne(benchmark::State &state) {
    const std::vector<G1> points = multiples();
    uint8_t out[kG1CompressedBytes];
    for (auto _ : state)
        for (const G1 &p : points) benchmark::DoNotOptimize(g1_to_bytes(out, p));
}
BENCHMARK(BM_G1ThousandToBytesOneByOne);

void BM_G1ThousandToBytesBatch(benchmark::State &state) {
    const std::vector<G1> points = multiples();
    std::vector<G1> work(points.size());
    std::vector<Fp> scratch(points.size());
    uint8_t out[kG1CompressedBytes];
    for (auto _ : state) {
        work = points;
        g1_batch_affine_vartime(work.data(), work.size(), scratch.data());
        for (const G1 &p : work) benchmark::DoNotOptimize(g1_affine_to_bytes(out, p));
    }
}
BENCHMARK(BM_G1ThousandToBytesBatch);

}  // namespace
}  // namespace kor::kit
