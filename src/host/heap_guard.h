// The walk of the Korscript heap guard, natively: the engine's guard runs it
// over ACK before every When and Then statement.
#pragma once

struct lua_State;

// walk(t, walk_in_lua): visits every leaf under table t. Numbers and objects
// of our classes (userdata whose metatable's __name contains "korrin") pass
// here; a table holding any other leaf, iterated through a __pairs
// metamethod or lying deeper than the native walk goes is handed, once the
// native walk is over, to walk_in_lua(table), which judges it.
int kor_heap_guard_walk(lua_State *L);
