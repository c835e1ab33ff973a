// The heap guard's walk over ACK. It visits every leaf before every When and
// Then statement, so it reads the tables directly, as the interpreter lays
// them out: a number or an object of our classes costs a tag test and, for
// an object, one comparison of its metatable, with no call and no lookup.
#include "host/heap_guard.h"

#include <cstring>

#include "lauxlib.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "lua.h"

namespace {

// Native recursion stops here; deeper tables (or a cycle) go on in Lua, which
// meets its own stack limit exactly as the guard always did.
constexpr int kNativeDepth = 64;
constexpr int kWalkInLua = 2;
constexpr int kMaxClasses = 32;

// The walk of one guard: metatables found to mark our classes in it, and the
// names it looks up. Nothing is kept between guards, so a renamed class is
// seen at once.
struct walk {
    lua_State *L;
    TString *name_key;
    TString *pairs_key;
    const Table *ours[kMaxClasses];
    int ours_count = 0;
};

bool names_our_class(walk &w, Table *mt) {
    for (int i = 0; i < w.ours_count; i++)
        if (w.ours[i] == mt) return true;
    const TValue *name = luaH_getshortstr(mt, w.name_key);
    if (!ttisstring(name) || !std::strstr(svalue(name), "korrin")) return false;
    if (w.ours_count < kMaxClasses) w.ours[w.ours_count++] = mt;
    return true;
}

bool iterated_by_metamethod(walk &w, const Table *t) {
    return t->metatable && !ttisnil(luaH_getshortstr(t->metatable, w.pairs_key));
}

bool walk_table(walk &w, Table *t, int depth);

// True when the value passes here; false when only the Lua walk can judge it.
bool passes(walk &w, const TValue *v, int depth) {
    if (ttisnil(v) || ttisnumber(v)) return true;
    if (ttisfulluserdata(v)) {
        Table *mt = uvalue(v)->metatable;
        return mt && names_our_class(w, mt);
    }
    if (ttistable(v)) return walk_table(w, hvalue(v), depth + 1);
    return false;
}

// Walks t natively; a table with a leaf to judge, iterated through __pairs or
// too deep is left on the stack for the Lua walk, which starts once the
// native walk is over (so Lua code never runs while a table is read here).
bool walk_table(walk &w, Table *t, int depth) {
    if (depth > kNativeDepth || iterated_by_metamethod(w, t)) return false;
    bool whole = true;
    for (unsigned i = 0; whole && i < t->sizearray; i++) whole = passes(w, &t->array[i], depth);
    for (int i = 0; whole && i < sizenode(t); i++) whole = passes(w, gval(gnode(t, i)), depth);
    if (whole) return true;
    luaL_checkstack(w.L, 1, "heap guard");
    sethvalue(w.L, w.L->top, t);
    w.L->top++;
    return true;
}

}  // namespace

int kor_heap_guard_walk(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, kWalkInLua, LUA_TFUNCTION);
    lua_settop(L, kWalkInLua);
    walk w{L, luaS_new(L, "__name"), luaS_new(L, "__pairs"), {}, 0};
    auto *root = static_cast<Table *>(const_cast<void *>(lua_topointer(L, 1)));
    if (!walk_table(w, root, 0)) lua_pushvalue(L, 1);
    // The tables left for the Lua walk, in the order the native walk met them.
    const int first = kWalkInLua + 1, last = lua_gettop(L);
    for (int i = first; i <= last; i++) {
        lua_pushvalue(L, kWalkInLua);
        lua_pushvalue(L, i);
        lua_call(L, 1, 0);
    }
    return 0;
}
