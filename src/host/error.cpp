// lerror, the one way native code reports an error to scripts, and the text
// of an error value.
#include <cstdarg>
#include <cstdio>

#include "host/context.h"
#include "host/log.h"
#include "lauxlib.h"
#include "lua.h"

const char *kor_error_text(lua_State *L) {
    const char *text = lua_tostring(L, -1);
    if (text) return text;
    return lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, -1));
}

[[noreturn]] void lerror(lua_State *L, const char *format, ...) {
    thread_local char message[8192];
    va_list args;
    va_start(args, format);
    if (Z)
        Z->vsnprintf(message, sizeof message, format, args);
    else
        std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    error(L, "%s", message);
    luaL_where(L, 1);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}
