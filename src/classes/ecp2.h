// ECP2: points of the pairing curve's second group G2 (on the twist over Fp2) for scripts, with
// the pairing, and the native services the other classes build on.
//
// A point lives inline in its userdata (type "korrin.ecp2"). Every way in (the generator, the
// hash map, bytes checked for the subgroup of order r) gives a point of that subgroup, and the
// group operations keep it there.
//
// Every function below that creates an object may run the collector: an object passed in must
// stay reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstdint>

#include "kit/g2.h"

struct lua_State;
struct octet;

// Type name of ECP2 userdata (their registry metatable).
inline constexpr char ECP2_TYPE_NAME[] = "korrin.ecp2";

struct ecp2 {
    uint64_t coordinate_size;   // 112, a layout tag
    int64_t serialised_length;  // 193: one more than the 192-byte form
    kor::kit::G2 val;
};

// Pushes a new ECP2 holding the point at infinity and returns it.
ecp2 *ecp2_new(lua_State *L);
// Argument i as an ECP2; raises the interpreter's bad-argument error naming "korrin.ecp2".
ecp2 *ecp2_arg(lua_State *L, int i);
// Pushes a copy of e.
ecp2 *ecp2_dup(lua_State *L, const ecp2 *e);
// Writes the 192-byte form of e (0x7F 0x7F for the point at infinity) into o. Returns 0, or 1
// when an argument is missing or o's capacity is too small (o is then unchanged).
int _ecp2_to_octet(octet *o, const ecp2 *e);

int luaopen_ecp2(lua_State *L);
