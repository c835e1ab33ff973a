// getmetatable and setmetatable as the base library has them, except for the
// globals table while start-up's lazy loading keeps a metatable on it.
#pragma once

struct lua_State;

// Installs the two functions as globals.
void kor_add_metatable_functions(lua_State *L);
