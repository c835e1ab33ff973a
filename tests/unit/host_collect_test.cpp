// The collections that settle the heap at start-up and teardown.
#include <gtest/gtest.h>

#include "host/memory.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

long bytes_in_use(lua_State *L) {
    return 1024L * lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0);
}

// What an object with a finalizer holds outlives the collection that
// finalizes it; the second collection frees it.
TEST(CollectTwice, FreesWhatFinalizedObjectsHeld) {
    lua_State *L = luaL_newstate();
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, "string", luaopen_string, 1);
    lua_settop(L, 0);
    const char *make_garbage =
        "local held = string.rep('x', 65536)\n"
        "setmetatable({held}, {__gc = function() end})\n";
    ASSERT_EQ(LUA_OK, luaL_loadstring(L, make_garbage));
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    long settled = bytes_in_use(L);
    ASSERT_EQ(LUA_OK, lua_pcall(L, 0, 0, 0));
    EXPECT_GT(bytes_in_use(L), settled + 65536);
    kor_memory_collect_twice(L);
    EXPECT_LT(bytes_in_use(L), settled + 1024);
    lua_close(L);
}

}  // namespace
