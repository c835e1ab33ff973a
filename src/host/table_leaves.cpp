// The check and the leaf-by-leaf conversion of imported and exported tables,
// in one native walk each. They read tables through next, exactly as the Lua
// walks' pairs does for a table without metatable, and call the functions
// they are given as those walks would; what a Lua walk spends per leaf on
// calls, closures and copies is what they save.
#include "host/table_leaves.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "host/bounds.h"
#include "host/table_layout.h"
#include "lauxlib.h"
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
#include "lua.h"

namespace {

// Deeper tables (or a cycle) are left to the Lua walks, which meet their own
// stack limit exactly as they always did.
constexpr int kMaxDepth = 64;

// Nor does a native walk visit more entries than this: a table that a script shares under
// many keys at many levels would make a walk of every path far longer than the table, and
// the Lua walks count what they do against the run's bound.
constexpr long long kMaxEntries = 1LL << 23;

long long plain_leaves_of(const Table *t, int depth, long long &entries);

long long leaves_of(const TValue *v, int depth, long long &entries) {
    if (ttisnil(v)) return 0;
    if (++entries > kMaxEntries) return -1;
    if (ttistable(v)) return plain_leaves_of(hvalue(v), depth + 1, entries);
    return 1;
}

// The number of leaves under t, or -1 when a table in it has a metatable or
// lies deeper than kMaxDepth, or the walk would pass kMaxEntries. It reads the
// tables as the interpreter lays them out, which is safe since it calls nothing
// and changes nothing.
long long plain_leaves_of(const Table *t, int depth, long long &entries) {
    if (depth > kMaxDepth || t->metatable) return -1;
    long long leaves = 0;
    for (unsigned i = 0; i < t->sizearray; i++) {
        const long long n = leaves_of(&t->array[i], depth, entries);
        if (n < 0) return -1;
        leaves += n;
    }
    for (int i = 0; i < sizenode(t); i++) {
        const long long n = leaves_of(gval(gnode(t, i)), depth, entries);
        if (n < 0) return -1;
        leaves += n;
    }
    return leaves;
}

// Pushes an entry of a table, its key and its value.
void push_entry(lua_State *L, const TValue *key, const TValue *value) {
    setobj2s(L, L->top, key);
    L->top++;
    setobj2s(L, L->top, value);
    L->top++;
}

// Visits the entries of the table at index in the order of next, each pushed as its key and
// value for visit, which answers how many of the slots on top to pop after it, or -1 to stop
// there. The table is read afresh at each step: code that visit runs and that resizes it
// cannot leave the walk reading freed memory. The caller makes room for two slots.
template <typename Visit>
bool each_entry(lua_State *L, int index, Visit visit) {
    const auto *t = static_cast<const Table *>(lua_topointer(L, index));
    for (unsigned i = 0; i < t->sizearray; i++) {
        if (ttisnil(&t->array[i])) continue;
        TValue key;
        setivalue(&key, static_cast<lua_Integer>(i) + 1);
        push_entry(L, &key, &t->array[i]);
        const int done = visit();
        if (done < 0) return false;
        lua_pop(L, done);
    }
    for (int i = 0; i < sizenode(t); i++) {
        const Node *n = gnode(t, i);
        if (ttisnil(gval(n))) continue;
        push_entry(L, gkey(n), gval(n));
        const int done = visit();
        if (done < 0) return false;
        lua_pop(L, done);
    }
    return true;
}

// Set by every opening of the class that has them, on whichever thread opens
// it: always the same table, but written from many threads at once.
std::atomic<const kor_leaf_body *> known_bodies{nullptr};

// The direct body of the function at index, or null.
const kor_leaf_body *body_of(lua_State *L, int index) {
    const lua_CFunction f = lua_tocfunction(L, index);
    const kor_leaf_body *bodies = known_bodies.load(std::memory_order_acquire);
    if (!f || !bodies) return nullptr;
    for (const kor_leaf_body *b = bodies; b->function; b++)
        if (b->function == f) return b;
    return nullptr;
}

// Texts from this length on count work in the recognisers, which may raise the run's bound:
// they are judged in protected mode, as the function itself is.
constexpr size_t kCountedText = 1024;

// The table argument, when it is plain; its leaves count as work.
bool plain_argument(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    long long entries = 0;
    const auto *t = static_cast<const Table *>(lua_topointer(L, 1));
    const long long leaves = plain_leaves_of(t, 0, entries);
    if (leaves < 0) return false;
    kor_count_work(L, static_cast<unsigned long long>(leaves));
    return true;
}

// Slots of the check: the table, the verdict, then the failure's kind and
// the keys that lead to the failing leaf.
constexpr int kCheckedTable = 1;
constexpr int kVerdict = 2;
constexpr int kFailedKind = 3;
constexpr int kFailedPath = 4;

struct check_walk {
    lua_State *L;
    bool has_verdict;
    bool (*judge)(lua_State *L, const char *text, size_t len);  // the verdict's body, or null
    bool numbers;
    int keys[kMaxDepth + 2];  // stack slots of the keys down to the current leaf
};

// The failing leaf's kind and the list of its keys go to their slots.
void refuse(check_walk &w, const char *kind, int depth) {
    lua_State *L = w.L;
    lua_pushstring(L, kind);
    lua_replace(L, kFailedKind);
    lua_createtable(L, depth + 1, 0);
    for (int i = 0; i <= depth; i++) {
        lua_pushvalue(L, w.keys[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_replace(L, kFailedPath);
}

// The verdict on the text on top, in protected mode: an error refuses it,
// as does false.
bool text_passes(check_walk &w) {
    if (!w.has_verdict) return true;
    lua_State *L = w.L;
    if (w.judge) {
        size_t n = 0;
        const char *text = lua_tolstring(L, -1, &n);
        if (n < kCountedText) return w.judge(L, text, n);
    }
    lua_pushvalue(L, kVerdict);
    lua_pushvalue(L, -2);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    const bool refused = lua_type(L, -1) == LUA_TBOOLEAN && !lua_toboolean(L, -1);
    lua_pop(L, 1);
    return !refused;
}

bool check_table(check_walk &w, int index, int depth);

// The value on top, under the key in w.keys[depth].
bool check_leaf(check_walk &w, int depth) {
    lua_State *L = w.L;
    const int type = lua_type(L, -1);
    if (type == LUA_TTABLE) return check_table(w, lua_gettop(L), depth + 1);
    if (type == LUA_TNUMBER) {
        w.numbers = true;
        return true;
    }
    if (type == LUA_TSTRING && text_passes(w)) return true;
    refuse(w, type == LUA_TSTRING ? "text" : lua_typename(L, type), depth);
    return false;
}

bool check_table(check_walk &w, int index, int depth) {
    lua_State *L = w.L;
    luaL_checkstack(L, 6, "table leaves");
    return each_entry(L, index, [&] {
        w.keys[depth] = lua_gettop(L) - 1;
        if (check_leaf(w, depth)) return 2;
        lua_pop(L, 2);
        return -1;
    });
}

int check_leaves(lua_State *L) {
    lua_settop(L, kVerdict);
    if (!plain_argument(L)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!lua_isnil(L, kVerdict)) luaL_checktype(L, kVerdict, LUA_TFUNCTION);
    lua_pushnil(L);
    lua_pushnil(L);
    const kor_leaf_body *body = lua_isnil(L, kVerdict) ? nullptr : body_of(L, kVerdict);
    check_walk w{L, !lua_isnil(L, kVerdict), body ? body->judge_text : nullptr, false, {}};
    if (!check_table(w, kCheckedTable, 0)) {
        lua_pushvalue(L, kFailedKind);
        lua_pushvalue(L, kFailedPath);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_pushboolean(L, w.numbers);
    return 2;
}

// Slots of the map: the table, the function and the one for texts that hold
// a zero byte.
constexpr int kMappedTable = 1;
constexpr int kLeafFunction = 2;
constexpr int kZeroFunction = 3;

struct map_walk {
    lua_State *L;
    const kor_leaf_body *body;  // the leaf function's, or null
    bool has_zero_function;
    kor_layout_memo memo = {};  // of the last small copy laid out
};

void map_table(map_walk &w, int index);

// Pushes fun(value on top) for the function in slot fun, through the interpreter or through
// its body.
void push_called(map_walk &w, int fun, int type) {
    lua_State *L = w.L;
    const kor_leaf_body *body = fun == kLeafFunction ? w.body : nullptr;
    if (body && type == LUA_TSTRING && body->from_text) {
        size_t n = 0;
        const char *text = lua_tolstring(L, -1, &n);
        body->from_text(L, text, n);
        return;
    }
    if (body && body->from_value && body->from_value(L, lua_gettop(L))) return;
    lua_pushvalue(L, fun);
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
}

// Pushes the conversion of the value on top.
void push_mapped(map_walk &w) {
    lua_State *L = w.L;
    const int type = lua_type(L, -1);
    if (type == LUA_TNUMBER) {
        lua_pushvalue(L, -1);
        return;
    }
    if (type == LUA_TTABLE) {
        map_table(w, lua_gettop(L));
        return;
    }
    int fun = kLeafFunction;
    if (type == LUA_TSTRING && w.has_zero_function) {
        size_t n = 0;
        const char *text = lua_tolstring(L, -1, &n);
        if (std::memchr(text, 0, n)) fun = kZeroFunction;
    }
    push_called(w, fun, type);
}

// Entries gathered on the stack before their table is made; a larger table takes the rest
// by assignment, which its layout so far allows exactly.
constexpr int kGatheredEntries = 4096;

// The length n of the table at index when it holds exactly the keys 1 to n, all in its array
// part; else 0. Assigning such entries in order gives the copy the smallest power of two
// from n on for its array part, and no hash part: it is made so at once.
unsigned sequence_length(lua_State *L, int index) {
    const auto *t = static_cast<const Table *>(lua_topointer(L, index));
    for (int i = 0; i < sizenode(t); i++)
        if (!ttisnil(gval(gnode(t, i)))) return 0;
    unsigned n = 0;
    while (n < t->sizearray && !ttisnil(&t->array[n])) n++;
    for (unsigned i = n; i < t->sizearray; i++)
        if (!ttisnil(&t->array[i])) return 0;
    return n;
}

// Replaces the table at copy by one that the assignments of its entries 1 to n, in order,
// build.
void reassigned_sequence(lua_State *L, int copy, int n) {
    luaL_checkstack(L, 2, "table leaves");
    lua_createtable(L, 0, 0);
    for (int i = 1; i <= n; i++) {
        lua_rawgeti(L, copy, i);
        lua_rawseti(L, -2, i);
    }
    lua_replace(L, copy);
}

unsigned power_of_two_for(unsigned n) {
    unsigned p = 1;
    while (p < n) p *= 2;
    return p;
}

// Pushes the converted copy of the table at index, built as assigning its entries in the
// order of next builds it: a sequence into its array part made at once; any other table from
// its converted entries, gathered on the stack and laid out at once (host/table_layout.h),
// the rest assigned once there are many, or once one converts to nil.
void map_table(map_walk &w, int index) {
    lua_State *L = w.L;
    luaL_checkstack(L, 6, "table leaves");
    const unsigned length = sequence_length(L, index);
    int gathered = 0, copy = 0, presized = 0;
    if (length > 0) {
        lua_createtable(L, static_cast<int>(power_of_two_for(length)), 0);
        copy = lua_gettop(L);
        presized = 1;
    }
    each_entry(L, index, [&] {
        push_mapped(w);
        if (presized && lua_isnil(L, -1)) {
            // A hole grows the array part otherwise: the entries so far are assigned afresh.
            reassigned_sequence(L, copy, presized - 1);
            presized = 0;
        }
        if (presized) presized++;
        if (copy) {
            lua_pushvalue(L, -3);
            lua_insert(L, -2);
            lua_rawset(L, copy);
            return 2;
        }
        // The key and the converted value stay, as the next pair.
        lua_replace(L, -2);
        if (lua_isnil(L, -1) || gathered == kGatheredEntries) {
            lua_rotate(L, -2 * gathered - 2, 2);  // the entry below the pairs
            kor_push_assigned(L, gathered, &w.memo);
            lua_insert(L, -3);
            copy = lua_gettop(L) - 2;
            lua_rawset(L, copy);
            return 0;
        }
        luaL_checkstack(L, 8, "table leaves");
        gathered++;
        return 0;
    });
    if (!copy) kor_push_assigned(L, gathered, &w.memo);
}

// The walk itself, called by map_leaves with the same arguments: the leaf functions and their
// bodies then raise their errors from a function that native code called, so the errors carry
// no position, as when the walk called each function through the interpreter.
int map_walk_entry(lua_State *L) {
    map_walk w{L, body_of(L, kLeafFunction), !lua_isnil(L, kZeroFunction), {}};
    map_table(w, kMappedTable);
    return 1;
}

int map_leaves(lua_State *L) {
    lua_settop(L, kZeroFunction);
    luaL_checktype(L, kLeafFunction, LUA_TFUNCTION);
    if (!lua_isnil(L, kZeroFunction)) luaL_checktype(L, kZeroFunction, LUA_TFUNCTION);
    if (!plain_argument(L)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushcfunction(L, map_walk_entry);
    lua_insert(L, 1);
    if (lua_pcall(L, kZeroFunction, 1, 0) != LUA_OK) lua_error(L);
    return 1;
}

// Slots of the marking: the table, the table of marks and the tables met.
constexpr int kMarkedTable = 1;
constexpr int kMarks = 2;
constexpr int kMet = 3;
// Trees with fewer entries grow the marks as inserting them does.
constexpr long long kPresizedMarks = 1024;

bool is_object(int type) {
    return type == LUA_TTABLE || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

// Marks the table at index and every object under it; false when a table in
// it has a metatable or lies deeper than kMaxDepth.
bool mark_table(lua_State *L, int index, int depth) {
    if (depth > kMaxDepth || lua_getmetatable(L, index)) return false;
    luaL_checkstack(L, 4, "table leaves");
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, kMet);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, kMarks);
    unsigned long long entries = 0;
    const bool whole = each_entry(L, index, [&] {
        const int type = lua_type(L, -1);
        entries++;
        if (type == LUA_TTABLE) {
            lua_pushvalue(L, -1);
            const bool met = lua_rawget(L, kMet) != LUA_TNIL;
            lua_pop(L, 1);
            if (!met && !mark_table(L, lua_gettop(L), depth + 1)) return -1;
        } else if (is_object(type)) {
            lua_pushvalue(L, -1);
            lua_pushboolean(L, 1);
            lua_rawset(L, kMarks);
        }
        return 2;
    });
    if (!whole) return false;
    kor_count_work(L, entries);
    return true;
}

// Grows the table of marks once for the objects of a large tree, instead of once for every
// doubling on the way: the marks are only ever looked up, never iterated, so the order of
// their nodes does not show.
void make_room_for_marks(lua_State *L) {
    long long entries = 0;
    const auto *tree = static_cast<const Table *>(lua_topointer(L, kMarkedTable));
    if (plain_leaves_of(tree, 0, entries) < 0 || entries < kPresizedMarks) return;
    auto *marks = static_cast<Table *>(const_cast<void *>(lua_topointer(L, kMarks)));
    const long long wanted = static_cast<long long>(sizenode(marks)) + entries + 1;
    if (wanted >= kMaxEntries) return;
    luaH_resize(L, marks, marks->sizearray, static_cast<unsigned>(wanted));
}

int mark_objects(lua_State *L) {
    lua_settop(L, kMarks);
    luaL_checktype(L, kMarkedTable, LUA_TTABLE);
    luaL_checktype(L, kMarks, LUA_TTABLE);
    make_room_for_marks(L);
    lua_newtable(L);
    const bool whole = mark_table(L, kMarkedTable, 0);
    lua_pushboolean(L, whole);
    return 1;
}

}  // namespace

void kor_set_leaf_bodies(const kor_leaf_body *bodies) {
    known_bodies.store(bodies, std::memory_order_release);
}

int kor_push_keys(lua_State *L, int index) {
    const auto *t = static_cast<const Table *>(lua_topointer(L, index));
    long long count = 0;
    for (unsigned i = 0; i < t->sizearray; i++)
        if (!ttisnil(&t->array[i])) count++;
    for (int i = 0; i < sizenode(t); i++)
        if (!ttisnil(gval(gnode(t, i)))) count++;
    if (count >= INT_MAX / 2 || !lua_checkstack(L, static_cast<int>(count) + 1)) return -1;
    // Nothing below allocates, so the table cannot change while its keys are pushed.
    for (unsigned i = 0; i < t->sizearray; i++) {
        if (ttisnil(&t->array[i])) continue;
        setivalue(L->top, static_cast<lua_Integer>(i) + 1);
        L->top++;
    }
    for (int i = 0; i < sizenode(t); i++) {
        const Node *n = gnode(t, i);
        if (ttisnil(gval(n))) continue;
        setobj2s(L, L->top, gkey(n));
        L->top++;
    }
    return static_cast<int>(count);
}

int kor_table_leaves(lua_State *L) {
    lua_pushcfunction(L, check_leaves);
    lua_pushcfunction(L, map_leaves);
    lua_pushcfunction(L, mark_objects);
    return 3;
}
