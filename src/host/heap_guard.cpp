// The heap guard's walk over ACK. It runs before every When and Then
// statement, so it reads the tables directly, as the interpreter lays them
// out: a number or an object of our classes costs a tag test and, for an
// object, one comparison of its metatable, with no call and no lookup.
//
// It also walks only what changed. A table below ACK that passed whole
// (every leaf natively, no metatable) is marked; the interpreter clears the
// mark of a table that is written or given a metatable, and tells the
// context. So while nothing marked was written since a walk found all of
// ACK whole, the next walk reads ACK's own entries and the tables not
// marked (new ones), and skips the marked ones: what is below them is as it
// was found. Anything else (a write to a marked table, a renamed class, a
// table the Lua walk had to judge) makes the next walk whole again.
#include "host/heap_guard.h"

#include <cstring>

#include "host/context.h"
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
// The interpreter's mark of a table found whole (its flags' bit 7, which the
// metamethod cache leaves unused).
constexpr lu_byte kFoundWhole = 0x80;
// The metatables of our classes that passed objects below marked tables: a
// walk that skips those tables checks that each still names our class.
const char kClassesKey[] = "korrin.heap_guard.classes";

// The walk of one guard: metatables found to mark our classes in it, the
// names it looks up, and whether everything it met passed natively.
struct walk {
    lua_State *L;
    TString *name_key;
    TString *pairs_key;
    const Table *ours[kMaxClasses];
    int ours_count = 0;
    bool whole = true;
};

bool names_korrin(walk &w, Table *mt) {
    const TValue *name = luaH_getshortstr(mt, w.name_key);
    return ttisstring(name) && std::strstr(svalue(name), "korrin");
}

bool names_our_class(walk &w, Table *mt) {
    for (int i = 0; i < w.ours_count; i++)
        if (w.ours[i] == mt) return true;
    if (!names_korrin(w, mt)) return false;
    if (w.ours_count < kMaxClasses)
        w.ours[w.ours_count++] = mt;
    else
        w.whole = false;  // a class it could not note for the next walk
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

void leave_to_lua_walk(walk &w, Table *t) {
    w.whole = false;
    luaL_checkstack(w.L, 1, "heap guard");
    sethvalue(w.L, w.L->top, t);
    w.L->top++;
}

// Walks t natively; a table with a leaf to judge, iterated through __pairs or
// too deep is left on the stack for the Lua walk, which starts once the
// native walk is over (so Lua code never runs while a table is read here).
// A table below the root that passed whole, without a metatable, is marked.
bool walk_table(walk &w, Table *t, int depth) {
    if (depth > kNativeDepth || iterated_by_metamethod(w, t)) {
        w.whole = false;
        return false;
    }
    bool whole = true;
    for (unsigned i = 0; whole && i < t->sizearray; i++) whole = passes(w, &t->array[i], depth);
    for (int i = 0; whole && i < sizenode(t); i++) whole = passes(w, gval(gnode(t, i)), depth);
    if (!whole) {
        leave_to_lua_walk(w, t);
    } else if (t->metatable) {
        w.whole = false;
    } else if (depth > 0) {
        t->flags |= kFoundWhole;
    }
    return true;
}

bool found_whole(const TValue *v) {
    return ttistable(v) && (hvalue(v)->flags & kFoundWhole);
}

// The root's own entries, and below them what is not marked.
void walk_changed(walk &w, Table *root) {
    bool whole = true;
    for (unsigned i = 0; whole && i < root->sizearray; i++)
        if (!found_whole(&root->array[i])) whole = passes(w, &root->array[i], 0);
    for (int i = 0; whole && i < sizenode(root); i++)
        if (!found_whole(gval(gnode(root, i)))) whole = passes(w, gval(gnode(root, i)), 0);
    if (!whole) leave_to_lua_walk(w, root);
}

void push_classes(lua_State *L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kClassesKey) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kClassesKey);
}

bool classes_still_ours(walk &w) {
    push_classes(w.L);
    bool ours = true;
    lua_pushnil(w.L);
    while (lua_next(w.L, -2)) {
        lua_pop(w.L, 1);
        if (ours && !names_korrin(w, hvalue(w.L->top - 1))) ours = false;
    }
    lua_pop(w.L, 1);
    return ours;
}

void note_classes(walk &w) {
    push_classes(w.L);
    for (int i = 0; i < w.ours_count; i++) {
        sethvalue(w.L, w.L->top, const_cast<Table *>(w.ours[i]));
        w.L->top++;
        lua_pushboolean(w.L, 1);
        lua_rawset(w.L, -3);
    }
    lua_pop(w.L, 1);
}

bool nothing_changed_since_last(walk &w, const kor_context *ctx, const Table *root) {
    return ctx && ctx->guard_root == root && !ctx->guard_changed && classes_still_ours(w);
}

// What the next walk may skip: all of ACK passed whole, natively.
void remember(walk &w, kor_context *ctx, const Table *root) {
    if (!ctx) return;
    ctx->guard_changed = 0;
    ctx->guard_root = nullptr;
    if (!w.whole || lua_gettop(w.L) != kWalkInLua) return;
    note_classes(w);
    ctx->guard_root = root;
}

}  // namespace

int kor_heap_guard_walk(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, kWalkInLua, LUA_TFUNCTION);
    lua_settop(L, kWalkInLua);
    walk w{L, luaS_new(L, "__name"), luaS_new(L, "__pairs"), {}, 0, true};
    auto *root = static_cast<Table *>(const_cast<void *>(lua_topointer(L, 1)));
    if (nothing_changed_since_last(w, Z, root))
        walk_changed(w, root);
    else if (!walk_table(w, root, 0))
        leave_to_lua_walk(w, root);
    remember(w, Z, root);
    // The tables left for the Lua walk, in the order the native walk met them.
    const int first = kWalkInLua + 1, last = lua_gettop(L);
    for (int i = first; i <= last; i++) {
        lua_pushvalue(L, kWalkInLua);
        lua_pushvalue(L, i);
        lua_call(L, 1, 0);
    }
    return 0;
}
