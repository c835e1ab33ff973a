// What the native JSON and CBOR codecs share: the bound on nesting, the path of tables an
// encoder is inside (a table met again on it is a cycle), plain errors without a position,
// and the text written for a function.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "lauxlib.h"
#include "lua.h"

// Deeper documents are refused with a clear error instead of exhausting the stack.
inline constexpr int kCodecMaxDepth = 1000;

// Raises the message as it stands, without the caller's position, as the codecs always have.
[[noreturn]] inline void codec_raise(lua_State *L, const char *message) {
    lua_pushstring(L, message);
    lua_error(L);
    __builtin_unreachable();
}

[[noreturn]] inline void codec_too_deep(lua_State *L) {
    lua_pushfstring(L, "nesting deeper than %d levels", kCodecMaxDepth);
    lua_error(L);
    __builtin_unreachable();
}

// The tables on the current path of an encoder. The same table may appear several times
// side by side; only one met again further down its own path is refused.
struct codec_path {
    int depth = 0;
    const void *tables[kCodecMaxDepth];

    void enter(lua_State *L, int t) {
        if (depth >= kCodecMaxDepth) codec_too_deep(L);
        const void *table = lua_topointer(L, t);
        for (int i = 0; i < depth; i++)
            if (tables[i] == table) codec_raise(L, "circular reference");
        tables[depth++] = table;
    }
    void leave() { depth--; }
    // Continues the path of outer, for an encoder that writes into a buffer of its own.
    void follow(const codec_path &outer) {
        depth = outer.depth;
        std::copy(outer.tables, outer.tables + outer.depth, tables);
    }
};

// Pushes the text form of the function at index and returns its second word, the address
// that the codecs write for a function, with its length in n.
inline const char *codec_function_address(lua_State *L, int index, size_t *n) {
    size_t length = 0;
    const char *text = luaL_tolstring(L, index, &length);
    const char *space = static_cast<const char *>(std::memchr(text, ' ', length));
    const char *word = space ? space + 1 : text;
    *n = length - static_cast<size_t>(word - text);
    return word;
}
