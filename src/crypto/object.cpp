/*
 * Stores native objects in Lua userdata as one block, an object_header followed by the body
 * callers receive. Creation fills the header and attaches the class metatable. Lookups match the
 * metatable and exact block size before stepping past the header.
 */
#include "crypto/object.h"

#include <cstring>

#include "host/context.h"
#include "host/sandbox.h"
#include "lauxlib.h"
#include "lua.h"

void push_class_metatable(lua_State *L, const kor_class &c) {
    // A failed lookup still pushes nil, which must be popped before the class is opened and looked
    // up again.
    if (luaL_getmetatable(L, c.type_name) != LUA_TNIL) return;
    lua_pop(L, 1);
    kor_open_class(L, c.module, c.open, 0);
    lua_pop(L, 1);
    luaL_getmetatable(L, c.type_name);
}

void *object_push(lua_State *L, const kor_class &c, size_t size, const char *failure) {
    auto *header = static_cast<object_header *>(lua_newuserdata(L, sizeof(object_header) + size));
    if (!header) lerror(L, "%s", failure);
    header->tag = c.tag;
    header->state = object_state::live;
    void *body = header + 1;
    // Cleared before the metatable is attached, so a finalizer cannot meet uninitialised bytes.
    std::memset(body, 0, size);
    push_class_metatable(L, c);
    lua_setmetatable(L, -2);
    return body;
}

void *object_test(lua_State *L, int i, const kor_class &c, size_t size) {
    void *userdata = luaL_testudata(L, i, c.type_name);
    if (!userdata || lua_rawlen(L, i) != sizeof(object_header) + size) return nullptr;
    return static_cast<object_header *>(userdata) + 1;
}

void *object_check(lua_State *L, int i, const kor_class &c, size_t size) {
    void *userdata = luaL_checkudata(L, i, c.type_name);
    // A script can give any userdata this metatable through the debug library.
    if (lua_rawlen(L, i) != sizeof(object_header) + size) {
        // Built on the Lua stack because luaL_argerror never returns to free a buffer.
        lua_pushfstring(L, "malformed %s", c.type_name);
        luaL_argerror(L, i, lua_tostring(L, -1));
    }
    return static_cast<object_header *>(userdata) + 1;
}

object_header *object_header_of(void *body) {
    // Valid only for a body pointer directly preceded by its header.
    return static_cast<object_header *>(body) - 1;
}

void object_missing(lua_State *L, const char *function) {
    lerror(L, "NULL variable in %s", function);
}
