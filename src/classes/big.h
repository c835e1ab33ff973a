// BIG: non-negative integers of the pairing curve's size, the scalars of every scheme.
//
// A BIG object is a full userdata of type "korrin.big" holding exactly one value, single
// (384 bits, exported as up to 48 bytes) or double (768 bits, up to 96 bytes). The limbs live in
// a block of the run's memory manager owned by the object and released by its collector. A
// single value may become double; a double never shrinks back. Operations create new objects
// and never change their operands.
//
// Every function below that creates an object may run the collector: a BIG passed in must stay
// reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstdint>

#include "kit/big384.h"

struct lua_State;
struct octet;

// Type name of BIG userdata (their registry metatable).
inline constexpr char BIG_TYPE_NAME[] = "korrin.big";

struct big {
    kor::kit::big384 *val;    // the single value, or nullptr
    kor::kit::dbig384 *dval;  // the double value, or nullptr
    int32_t doublesize;       // 1 when dval holds the value
};

// True when b holds a value of either size.
inline bool big_has_value(const big *b) {
    return b->val != nullptr || b->dval != nullptr;
}

// Pushes a new BIG without a value and returns it.
big *big_new(lua_State *L);
// Gives b a single value, zero, and returns its limbs. Raises when b is already double.
kor::kit::big384 *big_init(lua_State *L, big *b);
// Gives b a double value and returns its limbs: zero for an empty b, the widened value for a
// single one (whose single block is wiped and released).
kor::kit::dbig384 *dbig_init(lua_State *L, big *b);
// Argument i as a BIG with a value; raises the argument error "big class expected" for any
// other value and "invalid big number in argument: not initalized" for an empty BIG.
big *big_arg(lua_State *L, int i);
// Pushes a copy of b, of the same size.
big *big_dup(lua_State *L, const big *b);
// Pushes the export form of b: big-endian, without leading zero bytes (zero is the byte 00), in
// an OCTET of capacity 48 (single) or 96 (double).
octet *new_octet_from_big(lua_State *L, const big *b);
// Sets b from the big-endian bytes of o: up to 48 bytes give a single value, up to 96 a double
// one; longer raises "Cannot import BIG number". b must have no value yet.
void _octet_to_big(lua_State *L, big *b, const octet *o);

int luaopen_big(lua_State *L);
