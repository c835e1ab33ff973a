// ECP: points of the pairing curve's first group G1 for scripts, and the native services the
// other classes use (OCTET's conversion of points, BIG's k * P, the pairing of ECP2).
//
// A point lives inline in its userdata (type "korrin.ecp"): no separate allocation. Points that
// enter as bytes are accepted only in the subgroup of order r; a point made from an x coordinate
// (ECP.new of a BIG) may lie outside it and remembers so, so that its multiples stay exact.
//
// Every function below that creates an object may run the collector: an object passed in must
// stay reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstdint>

#include "kit/g1.h"

struct lua_State;
struct octet;

// Type name of ECP userdata (their registry metatable).
inline constexpr char ECP_TYPE_NAME[] = "korrin.ecp";

struct ecp {
    uint64_t coordinate_size;   // 56, a layout tag
    int32_t serialised_length;  // 97: the longest byte form accepted
    int32_t in_subgroup;        // 1 when the point is known to lie in the subgroup of order r
    kor::kit::G1 val;
};

// Pushes a new ECP holding the point at infinity and returns it.
ecp *ecp_new(lua_State *L);
// Argument i as an ECP; raises the interpreter's bad-argument error naming "korrin.ecp".
ecp *ecp_arg(lua_State *L, int i);
// The value at index i when it is a live ECP, nullptr otherwise (no error is raised).
const ecp *ecp_test(lua_State *L, int i);
// Pushes a copy of e.
ecp *ecp_dup(lua_State *L, const ecp *e);
// Writes the compressed form of e (49 bytes, or 0x7F 0x7F for the point at infinity) into o.
// Returns 0, or 1 when an argument is missing or o's capacity is too small (o is then unchanged).
int _ecp_to_octet(octet *o, const ecp *e);

int luaopen_ecp(lua_State *L);
