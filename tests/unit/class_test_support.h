// Helpers shared by the native classes' tests: whole runs whose error stream is read back.
#pragma once

#include <string>

#include "korrin.h"

namespace kor::test {

// The error stream of one run of script (no colour, no wiping, the system manager) at the
// given verbosity setting.
inline std::string run_errors(const std::string &script, const char *verbosity = "debug=1") {
    std::string out(1 << 12, '\0'), err(1 << 16, '\0');
    const std::string conf =
        std::string("memmanager=sys,memwipe=0,print=mutt,color=0,") + verbosity;
    korrin_exec_tobuf(script.c_str(), conf.c_str(), nullptr, nullptr, out.data(), out.size(),
                      err.data(), err.size());
    return err.c_str();
}

}  // namespace kor::test
