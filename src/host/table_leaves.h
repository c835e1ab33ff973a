// Native walks over the leaves of the tables that Korscript imports and
// exports: the check of an imported table and the leaf-by-leaf conversion of
// imports and exports, which the data model's Lua walks would do with a few
// calls per leaf.
#pragma once

#include <cstddef>

struct lua_State;
typedef int (*lua_CFunction)(lua_State *L);

// The direct body of a class function that converts or judges one leaf. A walk given such a
// function calls its body on each leaf instead of calling the function through the
// interpreter: the body does what the function does with that leaf as its one argument.
struct kor_leaf_body {
    lua_CFunction function;
    // For a text leaf: pushes the function's result (decoders).
    void (*from_text)(lua_State *L, const char *text, size_t len);
    // For a text leaf: the function's verdict, pushing nothing (recognisers).
    bool (*judge_text)(lua_State *L, const char *text, size_t len);
    // For the leaf at index: pushes the function's result and answers true, or answers false
    // and pushes nothing when the leaf is not one the body takes (encoders).
    bool (*from_value)(lua_State *L, int index);
};

// The bodies the walks know, ended by an entry without a function; set by the class that owns
// them when it opens.
void kor_set_leaf_bodies(const kor_leaf_body *bodies);

// Pushes the keys of the table at index in the order of next, read as the table lays them
// out (no key is looked up again), and returns how many; returns -1, pushing nothing, when
// the stack has no room for them all.
int kor_push_keys(lua_State *L, int index);

// Pushes the three walks, check, map and mark (below), and returns 3. They
// answer false for a table they cannot read as the Lua walks do: one holding
// a table with a metatable (whose __pairs and __index those walks honour) or
// nested deeper than the native walk goes; check and map then have called
// nothing.
//
// check(t, verdict): visits the leaves of t in the order of next. A text is
// given to verdict(text) in protected mode, unless verdict is nil; a number
// passes; a text whose verdict raised or was false, or a leaf that is
// neither a text, a number nor a table, ends the walk: the results are then
// "text" or the leaf's type name, and the list of keys that lead to the leaf.
// Otherwise the results are true and whether t holds a number.
//
// map(t, fun[, zero_fun]): the copy of t, built as the Lua walks build it
// (every table new, its keys set in the order of next), with every number
// kept and every other leaf replaced by fun(leaf), or by zero_fun(leaf) for a
// text that holds a zero byte when zero_fun is given.
//
// mark(t, marks): sets marks[x] = true for t and for every table and
// userdata under it, each table visited once; true when it marked them all.
int kor_table_leaves(lua_State *L);
