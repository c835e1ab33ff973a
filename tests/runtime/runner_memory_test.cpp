// A runner used for many runs keeps flat memory: after a warm-up, 10,000 more
// runs (objects of every class, a Korscript key pair now and then, failures
// and bounds among them) leave the process's resident memory where it was,
// within a generous margin. A memory check, not a timing.
#include <korrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

const char objects[] =
    "local o = O.random(64) local b = BIG.random() local p = ECP.generator() * b\n"
    "local h = sha256(o) local t = {} for i = 1, 50 do t[i] = o .. O.from_string(tostring(i)) end\n"
    "write(h:hex())";
const char keypair[] =
    "Scenario 'ecdh': a key pair\nGiven I am 'Alice'\nWhen I create the keypair\n"
    "Then print my data\n";
const char failing[] = "error('a failure')";

int one_run(korrin_runner *r, int i) {
    if (i % 50 == 0)
        return korrin_runner_run(r, KORRIN_KORSCRIPT, keypair, sizeof keypair - 1, nullptr, 0,
                                 nullptr, 0);
    if (i % 50 == 1)
        return korrin_runner_run(r, KORRIN_LUA, failing, sizeof failing - 1, nullptr, 0, nullptr,
                                 0) == KORRIN_ERROR_SCRIPT
                   ? KORRIN_OK
                   : -1;
    return korrin_runner_run(r, KORRIN_LUA, objects, sizeof objects - 1, nullptr, 0, nullptr, 0);
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10000;
    korrin_runner *r = nullptr;
    if (korrin_runner_create("debug=0", 7, &r) != KORRIN_OK) return 1;
    for (int i = 0; i < 500; i++)
        if (one_run(r, i) != KORRIN_OK) {
            std::fprintf(stderr, "memory: warm-up run %d failed: %s\n", i,
                         korrin_runner_error(r, nullptr));
            return 1;
        }
    const long before = resident_kb();
    for (int i = 0; i < runs; i++)
        if (one_run(r, i) != KORRIN_OK) {
            std::fprintf(stderr, "memory: run %d failed: %s\n", i, korrin_runner_error(r, nullptr));
            return 1;
        }
    const long after = resident_kb();
    korrin_runner_free(r);
    // A leak of a few hundred bytes a run would pass 4 MB over 10,000 runs.
    const long margin_kb = 4096;
    std::printf("memory: %d runs, resident %ld KB before, %ld KB after\n", runs, before, after);
    if (before < 0 || after - before > margin_kb) {
        std::fprintf(stderr, "memory: resident memory grew by %ld KB\n", after - before);
        return 1;
    }
    return 0;
}
