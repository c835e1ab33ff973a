// Runs per second on warm runners: a Korscript key pair and a Korscript
// signature verification, on 1, 2, 4 and all cores (one thread and one runner
// per core), each thread running for about the same wall time. Prints one
// line per program and thread count: runs per second in all, per thread, and
// the share of linear scaling from one thread.
//
// Usage: korrin_runner_throughput [seconds per measurement] [thread counts...]
#include <korrin.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../tests/runtime/ecdh_programs.h"

namespace {

using namespace korrin_programs;

struct program {
    const char *name;
    const char *text;
    std::string keys;
    std::string data;
};

std::string output_of(korrin_runner *r, const char *text, const std::string &keys,
                      const std::string &data) {
    int status = korrin_runner_run(r, KORRIN_KORSCRIPT, text, std::strlen(text), keys.data(),
                                   keys.size(), data.data(), data.size());
    if (status != KORRIN_OK) {
        std::fprintf(stderr, "%s: %s\n", korrin_status_text(status),
                     korrin_runner_error(r, nullptr));
        std::exit(1);
    }
    return korrin_runner_output(r, nullptr);
}

korrin_runner *new_runner() {
    korrin_runner *r = nullptr;
    if (korrin_runner_create("debug=0", 7, &r) != KORRIN_OK) std::exit(1);
    return r;
}

// Runs of p by each of n threads for about seconds; returns runs per second in all.
double throughput(const program &p, int n, double seconds) {
    std::atomic<bool> go{false};
    std::atomic<long> total{0};
    std::vector<std::thread> threads;
    using clock = std::chrono::steady_clock;
    for (int t = 0; t < n; t++) {
        threads.emplace_back([&] {
            korrin_runner *r = new_runner();
            output_of(r, p.text, p.keys, p.data);  // warm the runner and the thread
            while (!go.load()) std::this_thread::yield();
            const auto end = clock::now() + std::chrono::duration<double>(seconds);
            long runs = 0;
            while (clock::now() < end) {
                output_of(r, p.text, p.keys, p.data);
                runs++;
            }
            total += runs;
            korrin_runner_free(r);
        });
    }
    const auto start = clock::now();
    go = true;
    for (std::thread &th : threads) th.join();
    const double wall = std::chrono::duration<double>(clock::now() - start).count();
    return static_cast<double>(total.load()) / wall;
}

}  // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::vector<int> counts;
    for (int i = 2; i < argc; i++) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) {
        const int all = static_cast<int>(std::thread::hardware_concurrency());
        counts = {1, 2, 4};
        if (all > 4) counts.push_back(all);
    }

    korrin_runner *r = new_runner();
    const std::string pair = output_of(r, keypair, "", "");
    const std::string pub = output_of(r, publish, pair, "");
    const std::string signed_contract = output_of(r, sign, pair, contract);
    korrin_runner_free(r);
    const program programs[] = {
        {"key pair", keypair, "", ""},
        {"verification", verify, pub, signed_contract},
    };

    std::printf("  %-14s %8s %12s %14s %10s\n", "program", "threads", "runs/s", "runs/s/thread",
                "linear");
    for (const program &p : programs) {
        double one = 0;
        for (int n : counts) {
            const double rate = throughput(p, n, seconds);
            if (n == 1) one = rate;
            std::printf("  %-14s %8d %12.0f %14.0f %9.0f%%\n", p.name, n, rate, rate / n,
                        one > 0 ? 100.0 * rate / (one * n) : 0.0);
        }
    }
    return 0;
}
