// Shared pieces of the fuzz targets: quiet logging, fault reports, and one
// context kept for a whole fuzzing session in which a Lua check runs per input.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace fuzz {

// Sends what the host writes through the C output and error streams (log
// lines, printed results) to the null device. The sanitizers and libFuzzer
// write to the descriptors, which stay open, so their reports still show.
// Fault reports below use the real error stream.
void quiet_streams();

// Reports a fault found by a target and aborts, so libFuzzer keeps the input.
[[noreturn]] void fault(const char *what, const char *detail);

// A context created once with the configuration conf, in which script has
// defined the global function check(bytes). Later calls return the same one.
lua_State *session(const char *conf, const char *script);

// Calls check with the input as a string of bytes; an error it raises is a fault.
void check_bytes(lua_State *L, const uint8_t *data, size_t size);

}  // namespace fuzz
