// The native classes as the host meets them: by name and opener, and through
// the byte string that the host hands to scripts and writes out. The class
// layer defines what is declared here, so the host includes no class header.
#pragma once

#include <cstddef>

struct lua_State;

struct kor_native_class {
    const char *name;
    int (*open)(lua_State *L);
};

// The classes that require opens, in the order it tries them; a null name ends the table.
extern const kor_native_class kor_native_classes[];

// Pushes a byte string object holding the n bytes; raises on a size the class refuses.
void kor_push_byte_string(lua_State *L, const char *bytes, size_t n);

// The bytes of argument i, converted as every byte string argument is; raises
// the class's conversion error on a value that does not convert. The argument's
// slot keeps the bytes alive until the calling native function returns.
const char *kor_byte_string_arg(lua_State *L, int i, size_t *length);
