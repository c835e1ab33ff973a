// ECP: points of the pairing curve's first group G1 for scripts, and the native services the
// other classes build on (OCTET's conversion of points, BIG's k * P, the pairing of ECP2).
//
// A point lives inline in its userdata (type "korrin.ecp"): no separate allocation. Points that
// enter as bytes are accepted only in the subgroup of order r; a point made from an x coordinate
// (ECP.new of a BIG) may lie outside it and remembers so, so that its multiples stay exact.
//
// Every function below that creates an object may run the collector: an object passed in must
// stay reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/kit/fp.h"
#include "crypto/kit/g1.h"
#include "crypto/kit/scalar.h"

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
// Pushes a copy of e.
ecp *ecp_dup(lua_State *L, const ecp *e);
// Writes the compressed form of e (49 bytes, or 0x7F 0x7F for the point at infinity) into o.
// Returns 0, or 1 when an argument is missing or o's capacity is too small (o is then unchanged).
int _ecp_to_octet(octet *o, const ecp *e);

// A scalar read from the BIG at argument i, wiped when it goes out of scope, also when an error
// unwinds the stack. A double BIG raises double_refusal.
struct big_scalar {
    kor::kit::big384 value;
    big_scalar(lua_State *L, int i, const char *double_refusal);
    ~big_scalar();
    big_scalar(const big_scalar &) = delete;
    big_scalar &operator=(const big_scalar &) = delete;
};

// Pushes a BIG holding the canonical value of a field element, an integer in [0, p).
void push_fp_to_big(lua_State *L, const kor::kit::Fp &a);

// The value that overwrites every coordinate of a collected ECP, ECP2 or FP12 when memory
// wiping is on: bytes 96 to 143 of the runtime random table read big-endian, reduced modulo p.
kor::kit::Fp pairing_wipe_filler();

// Collecting a point or an FP12 value has nothing to release: the collector's function only
// wipes. Without wiping, the class's metatable loses it, so that objects carry no finaliser and
// are freed in the cycle that finds them dead rather than one later.
void pairing_class_collector(lua_State *L, const char *type_name);

// With wiping on, every object carries a finaliser, and the collector frees a finalised object
// only in the cycle after the one that found it dead: at its own pace it lets such garbage pile
// up. Object creators report their size here, and every kilobyte becomes extra collector work.
void pace_wiped_objects(lua_State *L, size_t size);

int luaopen_ecp(lua_State *L);
