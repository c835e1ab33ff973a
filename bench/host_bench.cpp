// Context start-up and teardown: one whole run of a script that does nothing.
#include <benchmark/benchmark.h>

#include "korrin.h"

namespace {

void BM_ContextRun(benchmark::State &state, const char *conf) {
    for (auto _ : state)
        benchmark::DoNotOptimize(korrin_exec("exitcode(0)", conf, nullptr, nullptr));
}

BENCHMARK_CAPTURE(BM_ContextRun, system_manager, "debug=0,memmanager=sys")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ContextRun, pool_manager, "debug=0,memmanager=lw")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
