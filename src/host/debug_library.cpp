// The debug library offered to scripts.
//
// Kept: traceback, getinfo, getlocal, getupvalue, getuservalue, getmetatable
// and gethook read values without changing them; upvaluejoin already accepts
// only script functions. Guarded: setupvalue works on script functions only
// (a native closure trusts the types of its upvalues) and setmetatable refuses
// userdata (native objects are recognised by their metatable). Removed:
// getregistry (it would let a script swap the metatables that identify native
// classes), setlocal (it can overwrite the slots of a native function or of
// the interpreter's own loop counters while they run), setuservalue, sethook
// (the run's instruction bound is a hook), upvalueid (its result is a host
// address) and debug (it reads standard input).
#include "host/debug_library.h"

#include "lauxlib.h"
#include "lua.h"

namespace {

int set_script_upvalue(lua_State *L) {
    luaL_checkany(L, 3);
    int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    luaL_argcheck(L, !lua_iscfunction(L, 1), 1, "script function expected");
    const char *name = lua_setupvalue(L, 1, n);
    if (!name) return 0;
    lua_pushstring(L, name);
    return 1;
}

int set_plain_metatable(lua_State *L) {
    int kind = lua_type(L, 1);
    luaL_argcheck(L, kind != LUA_TUSERDATA && kind != LUA_TLIGHTUSERDATA, 1,
                  "userdata keep their metatable");
    int t = lua_type(L, 2);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

}  // namespace

void kor_reduce_debug_library(lua_State *L) {
    static const char *const removed[] = {"getregistry", "setlocal",  "setuservalue",
                                          "sethook",     "upvalueid", "debug"};
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_getfield(L, -1, "debug");
    for (const char *name : removed) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pushcfunction(L, set_script_upvalue);
    lua_setfield(L, -2, "setupvalue");
    lua_pushcfunction(L, set_plain_metatable);
    lua_setfield(L, -2, "setmetatable");
    lua_pop(L, 2);
}
