// What the interpreter will finalize when it closes.
#pragma once

struct lua_State;

// True when some object waiting for finalization has a finalizer written in
// Lua: a script's, which may raise an error that the teardown must report.
// Our classes' finalizers are native and raise none.
bool kor_has_script_finalizers(lua_State *L);
