// What the three pairing classes (ECP, ECP2, FP12) share: scalars read from BIG arguments,
// coordinates handed out as BIG values, the byte views and hash arguments of the point classes,
// and the wiping and collector pacing of values that live inline in their userdata.
//
// Every function below that creates an object may run the collector: an object passed in must
// stay reachable (typically as an argument on the stack) until the call returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classes/object.h"
#include "kit/big384.h"
#include "kit/fp.h"
#include "kit/g1.h"

struct lua_State;
struct luaL_Reg;
struct octet;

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

// The bytes of an OCTET as a point decoder reads them (a negative length reads as none).
struct point_bytes {
    const uint8_t *data;
    size_t len;
};
point_bytes point_bytes_of(const octet *o);

// The two-byte form 0x7F 0x7F of the point at infinity.
bool is_infinity_form(point_bytes b);

// The 64-byte hash at argument i that mapit takes; anything else logs the error line
// "octet length is %u instead of 64 (need to use sha512)" and raises
// "Invalid argument to <class_name>.mapit(), not an hash".
point_bytes hash_arg(lua_State *L, int i, const char *class_name);

// Writes the len bytes of a point's form into o. Returns 0, or 1 when o is missing or its
// capacity is too small (o is then unchanged).
int point_bytes_to_octet(octet *o, const uint8_t *bytes, size_t len);

// Pushes the lower-case hexadecimal text of the len bytes of a point's form.
void push_point_hex(lua_State *L, const uint8_t *bytes, size_t len);

// Overwrites a collected value (its size a whole number of field elements) with one filler
// element repeated: bytes 96 to 143 of the runtime random table read big-endian, reduced modulo
// p. Used only when memory wiping is on.
void pairing_wipe(void *value, size_t size);

// Collecting a point or an FP12 value has nothing to release: the collector's function only
// wipes. Without wiping, the class's metatable loses it, so that objects carry no finaliser and
// are freed in the cycle that finds them dead rather than one later.
void pairing_class_collector(lua_State *L, const char *type_name);

// With wiping on, every object carries a finaliser, and the collector frees a finalised object
// only in the cycle after the one that found it dead: at its own pace it lets such garbage pile
// up. Object creators report their size here, and every kilobyte becomes extra collector work.
void pace_wiped_objects(lua_State *L, size_t size);

// Pushes a new object of a pairing class holding initial, reported to the collector's pacing.
template <typename T>
T *pairing_new(lua_State *L, const kor_class &c, const T &initial, const char *failure) {
    T *body = inline_new(L, c, initial, failure);
    pace_wiped_objects(L, sizeof(T));
    return body;
}

// The object a pairing class's collector function is to wipe: argument 1, when the collector
// finalises it (object_collect) and wiping is on; nullptr when there is nothing to do.
void *pairing_collected(lua_State *L, const kor_class &c, size_t size);

// Declares a pairing class (see pairing_class_collector) and leaves its tables on the stack.
int open_pairing_class(lua_State *L, const kor_class &c, const luaL_Reg *class_functions,
                       const luaL_Reg *methods);
