// Bounds on one run's work and memory, set by the configuration string; 0
// leaves a bound off.
#pragma once

#include <cstdint>

#include "host/memory.h"

struct lua_State;

// Counts the interpreter's instructions, and the steps of its pattern
// matcher, from now on; past max every further count raises a script error.
void kor_bound_instructions(lua_State *L, uint64_t max);
// One step of the pattern matcher, counted as an instruction (woven into the
// interpreter's string library: a backtracking pattern runs no instructions).
void kor_lua_match_step(lua_State *L);
// Ends the bound, and removes the count hook from L when one is given: after
// the interpreter is closed there is none to remove.
void kor_unbound_instructions(lua_State *L);

// The system manager with a ceiling on the bytes live at once.
kor_memory *bounded_memory_init(uint64_t max_bytes);
