// The reduced script environment, the module loader and class declaration.
#pragma once

#include <cstddef>

struct lua_State;
struct luaL_Reg;
struct kor_extension;

int kor_setenv(lua_State *L, const char *key, const char *value);
void kor_unset(lua_State *L, const char *name);
void kor_add_function(lua_State *L, int (*fn)(lua_State *), const char *name);
// Declares a native class in L's interpreter and leaves its metatable and, on
// top, its module table on L's stack. A class opener, called by luaL_requiref
// on whichever thread requires the class, passes its own L.
void kor_add_class(lua_State *L, const char *name, const luaL_Reg *class_functions,
                   const luaL_Reg *methods);
void kor_require_override(lua_State *L, int restricted);
int kor_load_string(lua_State *L, const char *text, size_t length, const char *name);
int kor_exec_extension(lua_State *L, const kor_extension *entry);

// Registry key of the program source name that the Korscript engine takes as
// KOR.source when it loads.
#define KOR_KORSCRIPT_SOURCE_KEY "korrin.korscript_source"

// Opens the libraries and host globals of a fresh interpreter and runs "init"
// of the context's library. Called in protected mode at context creation.
int kor_sandbox_start(lua_State *L);
