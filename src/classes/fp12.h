// FP12: elements of Fp12 for scripts, above all those of the pairing's target group GT, and the
// native services the other classes build on.
//
// A value lives inline in its userdata (type "korrin.fp12"). Pairing results lie in GT and
// products, squares, inverses and powers of GT elements stay there; a value read from bytes is
// tested for membership. Powers of GT elements use the kit's fast target-group exponentiation;
// powers of other elements are computed over the whole exponent.
//
// Every function below that creates an object may run the collector: an object passed in must
// stay reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstdint>

#include "kit/fp12.h"

struct lua_State;

// Type name of FP12 userdata (their registry metatable).
inline constexpr char FP12_TYPE_NAME[] = "korrin.fp12";

struct fp12 {
    char curve[16];      // "BLS383", NUL-padded
    int32_t value_size;  // 724, a layout tag checked on every access
    int32_t word_size;   // 32, a layout tag checked on every access
    int32_t in_gt;       // 1 when the value is known to lie in GT
    int32_t reserved;
    kor::kit::Fp12 val;
};

// Pushes a new FP12 holding 1 and returns it; logs the debug line "new fp12 (724 bytes)".
fp12 *fp12_new(lua_State *L);
// Argument i as an FP12; raises the interpreter's bad-argument error naming "korrin.fp12", and
// "fp12_arg: fp12 size mismatch (...)" or "fp12_arg: fp12 chunk size mismatch (...)" for an
// object whose layout tags differ.
fp12 *fp12_arg(lua_State *L, int i);
// Pushes a copy of f.
fp12 *fp12_dup(lua_State *L, const fp12 *f);

int luaopen_fp12(lua_State *L);
