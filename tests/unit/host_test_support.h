// Whole runs through the buffered entry point, for the host's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "korrin.h"

namespace host_test {

struct result {
    int status;
    std::string out, err;
};

// Every run resets the process-wide settings it depends on.
inline const std::string RESET =
    "memmanager=sys,memwipe=0,print=mutt,color=0,maxinstructions=0,maxmemory=0,";

// Runs a Lua script with an output buffer of out_size bytes and a large error buffer.
inline result run_lua(const std::string &script, const std::string &conf = "debug=1",
                      size_t out_size = 1 << 16) {
    std::string out(out_size, '\0'), err(1 << 16, '\0');
    int status = korrin_exec_tobuf(script.c_str(), (RESET + conf).c_str(), nullptr, nullptr,
                                   out.data(), out.size(), err.data(), err.size());
    return {status, out.c_str(), err.c_str()};
}

// Runs a Korscript program the same way, with a 4096-byte output buffer.
inline result run_korscript(const std::string &program, const std::string &conf = "debug=1") {
    std::string out(4096, '\0'), err(1 << 16, '\0');
    int status = korscript_exec_tobuf(program.c_str(), (RESET + conf).c_str(), nullptr, nullptr,
                                      out.data(), out.size(), err.data(), err.size());
    return {status, out.c_str(), err.c_str()};
}

// The configuration setting that seeds the generator with the 64 bytes.
inline std::string seed_conf(const uint8_t seed[64]) {
    std::string conf = "rngseed=hex:";
    char two[3];
    for (int i = 0; i < 64; i++) {
        std::snprintf(two, sizeof two, "%02x", seed[i]);
        conf += two;
    }
    return conf;
}

}  // namespace host_test
