// The pool allocator against the C library on an interpreter-like traffic trace: mostly small
// objects (16 to 200 bytes) that come and go, with arrays that grow and shrink by reallocation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/pool.h"

namespace {

constexpr size_t kRegionSize = 4096000;
constexpr size_t kSlots = 4096;
constexpr size_t kTraceLength = 200000;
constexpr uint64_t kTraceSeed = 0x706f6f6c;

enum class Op : uint8_t { alloc, release, resize };

struct Step {
    Op op;
    uint32_t slot;
    uint32_t size;
};

uint32_t object_size(std::mt19937_64 &rng) {
    const unsigned pick = rng() % 100;
    if (pick < 60) return 16 + rng() % 49;
    if (pick < 92) return 64 + rng() % 137;
    if (pick < 99) return 200 + rng() % 825;
    return 1024 + rng() % 15361;
}

// A fixed trace so that both allocators see exactly the same requests; sizes track each slot so
// that resizes double or halve the way growing tables do.
std::vector<Step> make_trace() {
    std::mt19937_64 rng(kTraceSeed);
    std::vector<uint32_t> sizes(kSlots, 0);
    std::vector<Step> trace;
    trace.reserve(kTraceLength);
    while (trace.size() < kTraceLength) {
        const auto slot = uint32_t(rng() % kSlots);
        const unsigned pick = rng() % 100;
        if (sizes[slot] == 0) {
            sizes[slot] = object_size(rng);
            trace.push_back({Op::alloc, slot, sizes[slot]});
        } else if (pick < 65) {
            sizes[slot] = 0;
            trace.push_back({Op::release, slot, 0});
        } else {
            const bool grow = pick < 90 && sizes[slot] < 8192;
            sizes[slot] = grow ? sizes[slot] * 2 : (sizes[slot] + 1) / 2;
            trace.push_back({Op::resize, slot, sizes[slot]});
        }
    }
    return trace;
}

const std::vector<Step> &trace() {
    static const std::vector<Step> steps = make_trace();
    return steps;
}

struct SystemAllocator {
    static void *alloc(size_t n) { return std::malloc(n); }
    static void *resize(void *p, size_t n) { return std::realloc(p, n); }
    static void release(void *p) { std::free(p); }
};

struct PoolAllocator {
    static void *alloc(size_t n) { return kor::pool_alloc(n); }
    static void *resize(void *p, size_t n) { return kor::pool_realloc(p, n); }
    static void release(void *p) { kor::pool_free(p); }
};

// Replays the trace once, touching the first bytes of every block as a real object would.
template <class Allocator>
void replay(std::vector<void *> &slots) {
    for (const Step &s : trace()) {
        void *&slot = slots[s.slot];
        switch (s.op) {
            case Op::alloc:
                slot = Allocator::alloc(s.size);
                if (slot) std::memset(slot, 0, 16);
                break;
            case Op::release:
                Allocator::release(slot);
                slot = nullptr;
                break;
            case Op::resize:
                if (void *p = Allocator::resize(slot, s.size)) slot = p;
                break;
        }
        benchmark::DoNotOptimize(slot);
    }
    for (void *&slot : slots) {
        Allocator::release(slot);
        slot = nullptr;
    }
}

class PoolRegion {
   public:
    PoolRegion() : memory_(std::malloc(kRegionSize)) { kor::pool_init(memory_, kRegionSize); }
    ~PoolRegion() {
        kor::pool_reset();
        std::free(memory_);
    }
    PoolRegion(const PoolRegion &) = delete;
    PoolRegion &operator=(const PoolRegion &) = delete;

   private:
    void *memory_;
};

template <class Allocator>
void BM_trace(benchmark::State &state) {
    PoolRegion region;
    std::vector<void *> slots(kSlots, nullptr);
    for (auto _ : state) replay<Allocator>(slots);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(trace().size()));
}

BENCHMARK_TEMPLATE(BM_trace, SystemAllocator)->Name("pool_trace/malloc");
BENCHMARK_TEMPLATE(BM_trace, PoolAllocator)->Name("pool_trace/pool");

template <class Allocator>
double timed_replay(std::vector<void *> &slots) {
    const auto start = std::chrono::steady_clock::now();
    replay<Allocator>(slots);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both allocators in alternation within one benchmark, so the ratio sees the same machine state.
void BM_trace_ratio(benchmark::State &state) {
    PoolRegion region;
    std::vector<void *> slots(kSlots, nullptr);
    double system_seconds = 0;
    double pool_seconds = 0;
    for (auto _ : state) {
        system_seconds += timed_replay<SystemAllocator>(slots);
        pool_seconds += timed_replay<PoolAllocator>(slots);
    }
    state.counters["pool/malloc"] = pool_seconds / system_seconds;
}

BENCHMARK(BM_trace_ratio)->Name("pool_trace/pool_vs_malloc");

}  // namespace
