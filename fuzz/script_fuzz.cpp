// Runs arbitrary Lua text in a fresh context: no input may crash the host.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/korrin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string script(reinterpret_cast<const char *>(data), size);
    char out[4096], err[4096];
    korrin_exec_tobuf(script.c_str(), "debug=0,memmanager=lw", nullptr, nullptr, out, sizeof out,
                      err, sizeof err);
    return 0;
}
