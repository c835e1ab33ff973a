/*
 * Checks a program by publishing the built-in script texts as a Lua global, pushing the script and
 * its name, and calling a module function that leaves a problem count or an error.
 */
#include "runtime/authoring.h"

#include "host/log.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

void kor_hand_over_sources(lua_State *L) {
    lua_newtable(L);
    for (const kor_extension *e = kor_extensions; e->name; e++) {
        lua_pushlstring(L, e->text, e->length);
        lua_setfield(L, -2, e->name);
    }
    lua_setglobal(L, "KOR_SOURCES");
}

int kor_call_module_function(lua_State *L, const char *module, const char *function, int count) {
    lua_getglobal(L, "require");
    lua_pushstring(L, module);
    int status = lua_pcall(L, 1, 1, 0);
    if (status != LUA_OK) {
        // The error sits on top of the unused arguments, so it moves beneath them before they are
        // popped: with count 2 it goes to index -3 and is left alone on top.
        lua_insert(L, -(count + 1));
        lua_pop(L, count);
        return status;
    }
    lua_getfield(L, -1, function);
    lua_remove(L, -2);
    lua_insert(L, -(count + 1));
    return lua_pcall(L, count, 1, 0);
}

int kor_check_korscript(kor_context *ctx, const char *script, const char *name) {
    if (!ctx || !ctx->lua || !script || !name) return -1;
    lua_State *L = ctx->lua;
    kor_hand_over_sources(L);
    lua_pushstring(L, script);
    lua_pushstring(L, name);
    if (kor_call_module_function(L, "kor_check", "report", 2) != LUA_OK) {
        error(nullptr, "%s", kor_error_text(L));
        lua_settop(L, 0);
        return -1;
    }
    lua_Integer problems = lua_tointeger(L, -1);
    lua_settop(L, 0);
    return static_cast<int>(problems);
}
