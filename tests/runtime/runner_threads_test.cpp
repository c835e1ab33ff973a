// Many runs at once: threads, each with runners of its own, run seeded
// programs (the Korscript ECDH flow, signatures in Lua, a Coconut
// credential), a failing program and one stopped by a bound, while two other
// threads call the old entry points; every result must be byte for byte the
// result of the same run done alone, one after another. Through the public
// header only.
#include <korrin.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ecdh_programs.h"

namespace {

// A seed of its own per n, and one of three memory setups: the runner's
// arena, the fixed pool with wiping on, the arena with wiping on; so that
// every manager serves several threads at once.
std::string seed_conf(int n) {
    char hex[129];
    for (int i = 0; i < 128; i++) hex[i] = "0123456789abcdef"[(i * 7 + n * 13) % 16];
    hex[128] = 0;
    static const char *const setups[] = {"debug=0,", "debug=0,memmanager=lw,memwipe=1,",
                                         "debug=0,memwipe=1,"};
    return std::string(setups[n % 3]) + "rngseed=hex:" + hex;
}

using namespace korrin_programs;

const char lua_signatures[] =
    "local ECDH = require'korrin_ecdh'\n"
    "local alice = ECDH.keygen()\n"
    "for i = 1, 4 do\n"
    "    local m = 'message ' .. i\n"
    "    local sig = ECDH.sign(alice.private, m)\n"
    "    assert(ECDH.verify(alice.public, m, sig), 'a signature verifies')\n"
    "    assert(not ECDH.verify(alice.public, m .. '!', sig), 'another message does not')\n"
    "    print(sig.r:hex(), sig.s:hex())\n"
    "end\n";

const char coconut[] =
    "local C = require('crypto_coconut')\n"
    "local sk, vk = C.ca_keygen()\n"
    "local d = INT.random()\n"
    "local Lambda = C.prepare_blind_sign(ECP.generator() * d, d)\n"
    "local sigma = C.aggregate_creds(d, { C.blind_sign(sk, Lambda) })\n"
    "local Theta = C.prove_creds(vk, sigma, d)\n"
    "assert(C.verify_creds(vk, Theta), 'the credential verifies')\n"
    "print(sigma.s:octet():hex())\n"
    "print(Theta.nu:octet():hex())\n";

const char failing[] =
    "Given nothing\n"
    "When I create the random object of '256' bits\n"
    "Then print the 'nope'\n";

const char endless[] = "local n = 0 while true do n = n + 1 end";

const char legacy_script[] = "print(O.random(32):hex()) exitcode(0)";

// What one run gave: its status, exit code, output and error line.
struct result {
    int status = -1;
    int exit_code = 0;
    int error_line = 0;
    std::string output;

    bool operator==(const result &o) const {
        return status == o.status && exit_code == o.exit_code && error_line == o.error_line &&
               output == o.output;
    }
};

result run(korrin_runner *r, int kind, const char *script, const std::string &keys,
           const std::string &data) {
    result out;
    out.status = korrin_runner_run(r, kind, script, std::strlen(script), keys.data(), keys.size(),
                                   data.data(), data.size());
    size_t n = 0;
    const char *bytes = korrin_runner_output(r, &n);
    out.output.assign(bytes, n);
    out.exit_code = korrin_runner_exit_code(r);
    out.error_line = korrin_runner_error_line(r);
    return out;
}

korrin_runner *create(const std::string &conf) {
    korrin_runner *r = nullptr;
    if (korrin_runner_create(conf.data(), conf.size(), &r) != KORRIN_OK) return nullptr;
    return r;
}

// Every job, in order; each step may feed the next (the ECDH flow).
std::vector<result> all_jobs(int seed) {
    std::vector<result> results;
    korrin_runner *r = create(seed_conf(seed));
    korrin_runner *bounded = create("debug=0,maxinstructions=200000");
    if (!r || !bounded) return results;
    result pair = run(r, KORRIN_KORSCRIPT, keypair, "", "");
    result pub = run(r, KORRIN_KORSCRIPT, publish, pair.output, "");
    result signed_contract = run(r, KORRIN_KORSCRIPT, sign, pair.output, contract);
    result checked = run(r, KORRIN_KORSCRIPT, verify, pub.output, signed_contract.output);
    results = {pair, pub, signed_contract, checked};
    results.push_back(run(bounded, KORRIN_LUA, endless, "", ""));
    results.push_back(run(r, KORRIN_LUA, lua_signatures, "", ""));
    results.push_back(run(r, KORRIN_KORSCRIPT, failing, "", ""));
    results.push_back(run(r, KORRIN_LUA, coconut, "", ""));
    korrin_runner_free(bounded);
    korrin_runner_free(r);
    return results;
}

std::string legacy_run(const std::string &conf) {
    char out[256] = {0};
    char err[4096];
    int rc = korrin_exec_tobuf(legacy_script, conf.c_str(), nullptr, nullptr, out, sizeof out, err,
                               sizeof err);
    return std::to_string(rc) + ":" + out;
}

}  // namespace

int main() {
    constexpr int kSeeds = 3;
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;

    // The reference: every job alone, one after another.
    std::vector<std::vector<result>> expected;
    for (int s = 0; s < kSeeds; s++) expected.push_back(all_jobs(s));
    const std::string legacy_expected = legacy_run(seed_conf(99));
    int failures = 0;
    for (const auto &jobs : expected) {
        if (jobs.size() != 8 || jobs[3].status != KORRIN_OK ||
            jobs[4].status != KORRIN_ERROR_LIMIT || jobs[5].status != KORRIN_OK ||
            jobs[6].status != KORRIN_ERROR_SCRIPT || jobs[6].error_line != 3 ||
            jobs[7].status != KORRIN_OK || jobs[3].output.find("bicycle") == std::string::npos) {
            std::fprintf(stderr, "threads: the sequential runs are not as expected\n");
            failures++;
        }
    }
    if (expected[0][7].output == expected[1][7].output) {
        std::fprintf(stderr, "threads: two seeds gave one credential\n");
        failures++;
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &expected, &mismatches] {
            for (int round = 0; round < kRounds; round++) {
                int seed = (t + round) % kSeeds;
                if (all_jobs(seed) != expected[seed]) mismatches++;
            }
        });
    }
    // Two threads on the old entry points at once, beside the runners.
    std::atomic<int> legacy_mismatches{0};
    for (int t = 0; t < 2; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds * 4; i++)
                if (legacy_run(seed_conf(99)) != legacy_expected) legacy_mismatches++;
        });
    }
    for (std::thread &th : threads) th.join();
    if (mismatches) {
        std::fprintf(stderr, "threads: %d rounds differ from the sequential runs\n",
                     mismatches.load());
        failures++;
    }
    if (legacy_mismatches) {
        std::fprintf(stderr, "threads: %d runs of the entry points differ\n",
                     legacy_mismatches.load());
        failures++;
    }
    if (failures) return 1;
    std::puts("threads: every concurrent run as its sequential run");
    return 0;
}
