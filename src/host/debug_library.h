// The debug library as scripts see it: the inspecting functions, and none that
// rewrites what the host relies on.
#pragma once

struct lua_State;

// Reduces the already opened debug library in place (the table that both the
// global and the loaded-modules entry name).
void kor_reduce_debug_library(lua_State *L);
