// OCTET: the bounded byte string shared by every native class.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// Largest capacity, length and implicit string conversion.
constexpr int32_t MAX_OCTET = 4096000;

struct octet {
    int32_t len;  // bytes in use
    int32_t max;  // capacity
    char *val;    // content, allocated with 15 spare bytes past max
};

// The bytes of an operand as a native function took them. Script code can run while a native
// function allocates (a finaliser, or a method that o_arg calls): it may fill an operand to a
// greater length, or, for an object a finaliser brought back, have the collector destroy it. An
// OCTET's content lives in its userdata and never moves, so a function that takes the view once,
// before it allocates, and sizes and copies from the view alone reads inside the buffer whatever
// happens in between.
struct octet_view {
    const char *val;
    int32_t len;
};

inline octet_view o_view(const octet *o) {
    return {o->val, o->len};
}

// Type name of OCTET userdata (their registry metatable).
inline constexpr char OCTET_TYPE_NAME[] = "korrin.octet";

// Pushes a new OCTET of capacity size and length 0; raises on a bad size.
octet *o_new(lua_State *L, int size);
// As o_new, for a result whose first written bytes the caller fills at once: they are not
// zeroed first (a megabyte of ciphertext would pay for it twice).
octet *o_new_output(lua_State *L, int size, int written);
// As o_new, for a size counted in bytes (never narrowed to int on the way).
octet *o_new_bytes(lua_State *L, size_t size);
// Argument i as an OCTET, converting strings, numbers, BIG, ECP and ECP2.
// A converted temporary takes the argument's slot, so it stays alive until the
// calling native function returns and the stack top does not move.
octet *o_arg(lua_State *L, int i);
// The OCTET at index when o_arg takes it as it is, without a conversion or an error; else null.
octet *o_live(lua_State *L, int index);
// Pushes a copy of o with capacity o->len + 1.
octet *o_dup(lua_State *L, const octet *o);
// Pushes an OCTET of capacity n holding the n bytes.
octet *push_buffer_to_octet(lua_State *L, const char *bytes, int n);
// Pushes the lower-case hexadecimal text of o.
void push_octet_to_hex_string(lua_State *L, const octet *o);

int luaopen_octet(lua_State *L);
