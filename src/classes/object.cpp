#include "classes/object.h"

#include <cstring>

#include "host/context.h"
#include "host/sandbox.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

[[noreturn]] void argument_error(lua_State *L, int i, const char *what, const kor_class &c) {
    lua_pushfstring(L, "%s %s", what, c.type_name);
    luaL_argerror(L, i, lua_tostring(L, -1));
    lerror(L, "%s", "unreachable");  // luaL_argerror does not return
}

// While the collector runs a finaliser, the frame it interrupted is marked as running one, and
// the interpreter reports a function called from that frame as the "__gc" metamethod: that is
// the finaliser itself. A script's call, even from inside a finaliser of its own, comes from a
// frame of the script, which is not so marked. When the collector runs at teardown, or while a
// thread has no frame yet, there is no calling frame at all; the collector then calls without
// letting the function yield. A script can also reach a frameless call, by making the function
// the body of a coroutine, but such a body may always yield.
bool called_by_collector(lua_State *L) {
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar)) return !lua_isyieldable(L);
    if (!lua_getinfo(L, "n", &ar)) return false;
    return ar.namewhat && std::strcmp(ar.namewhat, "metamethod") == 0 && ar.name &&
           std::strcmp(ar.name, "__gc") == 0;
}

}  // namespace

void push_class_metatable(lua_State *L, const kor_class &c) {
    if (luaL_getmetatable(L, c.type_name) != LUA_TNIL) return;
    lua_pop(L, 1);
    luaL_requiref(L, c.module, c.open, 0);
    lua_pop(L, 1);
    luaL_getmetatable(L, c.type_name);
}

void *object_push(lua_State *L, const kor_class &c, size_t size, const char *failure) {
    return object_push_unzeroed(L, c, size, 0, 0, failure);
}

void *object_push_unzeroed(lua_State *L, const kor_class &c, size_t size, size_t gap_at,
                           size_t gap_bytes, const char *failure) {
    auto *header = static_cast<object_header *>(lua_newuserdata(L, sizeof(object_header) + size));
    if (!header) lerror(L, "%s", failure);
    header->tag = c.tag;
    header->state = object_state::live;
    auto *body = static_cast<char *>(static_cast<void *>(header + 1));
    std::memset(body, 0, gap_at);
    std::memset(body + gap_at + gap_bytes, 0, size - gap_at - gap_bytes);
    push_class_metatable(L, c);
    lua_setmetatable(L, -2);
    return body;
}

void *object_test(lua_State *L, int i, const kor_class &c, size_t size) {
    auto *header = static_cast<object_header *>(luaL_testudata(L, i, c.type_name));
    if (!header || lua_rawlen(L, i) != sizeof(object_header) + size || header->tag != c.tag)
        return nullptr;
    return header + 1;
}

void *object_test_sized(lua_State *L, int i, const kor_class &c, size_t fixed) {
    auto *header = static_cast<object_header *>(luaL_testudata(L, i, c.type_name));
    if (!header || lua_rawlen(L, i) < sizeof(object_header) + fixed || header->tag != c.tag)
        return nullptr;
    return header + 1;
}

void *object_check(lua_State *L, int i, const kor_class &c, size_t size) {
    luaL_checkudata(L, i, c.type_name);
    // A script can give any userdata this metatable through the debug library.
    void *body = object_test(L, i, c, size);
    if (!body) argument_error(L, i, "malformed", c);
    object_refuse_destroyed(L, i, body, c);
    return body;
}

void object_refuse_destroyed(lua_State *L, int i, void *body, const kor_class &c) {
    if (object_header_of(body)->state == object_state::destroyed)
        argument_error(L, i, "destroyed", c);
}

bool object_collect(lua_State *L, void *body, const kor_class &c) {
    if (!called_by_collector(L))
        lerror(L, "%s of %s is the collector's alone", "__gc", c.type_name);
    object_header *header = object_header_of(body);
    if (header->state == object_state::destroyed) return false;
    header->state = object_state::destroyed;
    return true;
}

object_header *object_header_of(void *body) {
    return static_cast<object_header *>(body) - 1;
}

void object_missing(lua_State *L, const char *function) {
    lerror(L, "NULL variable in %s", function);
}
