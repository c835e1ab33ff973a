// Start-up loads groups of globals when a script first reads them, through a
// metatable on the globals table (scripts/lib/korrin_lazy.lua). A script that
// looks at or replaces that table's metatable first has every group loaded
// and the metatable removed, so it finds the globals table as eager loading
// left it: without a metatable, holding every global. The metatable marks
// itself with a function under KOR_FINISH_LAZY that does this.
#include "host/global_metatable.h"

#include "lauxlib.h"
#include "lua.h"

namespace {

constexpr char KOR_FINISH_LAZY[] = "__korrin_finish";

bool is_globals(lua_State *L, int index) {
    lua_pushglobaltable(L);
    const bool same = lua_rawequal(L, index, -1);
    lua_pop(L, 1);
    return same;
}

void finish_lazy_loading(lua_State *L) {
    if (!is_globals(L, 1) || !lua_getmetatable(L, 1)) return;
    if (lua_getfield(L, -1, KOR_FINISH_LAZY) == LUA_TFUNCTION) {
        lua_call(L, 0, 0);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 2);
}

// As the base library's getmetatable.
int script_getmetatable(lua_State *L) {
    luaL_checkany(L, 1);
    finish_lazy_loading(L);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// As the base library's setmetatable.
int script_setmetatable(lua_State *L) {
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    finish_lazy_loading(L);
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

}  // namespace

void kor_add_metatable_functions(lua_State *L) {
    lua_pushcfunction(L, script_getmetatable);
    lua_setglobal(L, "getmetatable");
    lua_pushcfunction(L, script_setmetatable);
    lua_setglobal(L, "setmetatable");
}
