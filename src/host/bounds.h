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
// Work that one call does beside the interpreter's instructions, counted
// like them: a native function or a library function of the interpreter
// whose work grows with its arguments counts it before doing it, and the
// bound's error is raised when the run has no room for it. One unit stands
// for a kilobyte of bytes copied, scanned or hashed, one element moved or
// compared, one search position, one iteration of a key derivation.
void kor_count_work(lua_State *L, unsigned long long units);
// The instructions a coroutine ran since it last started, counted when it
// yields or ends (its count hook fires only every so many of them, and a
// short coroutine would never be counted). Returns 1 when the run is past
// its bound, so that the resumer stops at its next instruction.
int kor_lua_count_instructions(unsigned long long n);
// uncounted(f): a function that calls f with its arguments and gives back
// f's results, without counting f's instructions and work against the run's
// bound: for the lazy loading of start-up's modules during a run (start-up
// never counted) and the metamethods that trigger it. Errors of f propagate.
int kor_uncounted_function(lua_State *L);
// Ends the bound, and removes the count hook from L when one is given: after
// the interpreter is closed there is none to remove.
void kor_unbound_instructions(lua_State *L);

// The system manager with a ceiling on the bytes live at once.
kor_memory *bounded_memory_init(uint64_t max_bytes);
// The bytes a block of the bounded manager was asked for.
size_t bounded_block_size(const void *block);
