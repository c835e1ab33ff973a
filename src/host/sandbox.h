// The reduced script environment, the module loader and class declaration.
#pragma once

#include <cstddef>

struct lua_State;
struct luaL_Reg;
struct kor_extension;

int kor_setenv(lua_State *L, const char *key, const char *value);
void kor_unset(lua_State *L, const char *name);
void kor_add_function(lua_State *L, int (*fn)(lua_State *), const char *name);
// Declares a native class and leaves its metatable and module table on the
// stack of the interpreter thread that is opening the class (see kor_open_class).
void kor_add_class(const char *name, const luaL_Reg *class_functions, const luaL_Reg *methods);
// Opens a class through luaL_requiref on L (global and loaded-module key
// "name" when global is 1), so that kor_add_class works on L's stack even
// when L is a coroutine. Leaves the module table on L.
void kor_open_class(lua_State *L, const char *name, int (*open)(lua_State *), int global);
void kor_require_override(lua_State *L, int restricted);
int kor_load_string(lua_State *L, const char *text, size_t length, const char *name);
int kor_exec_extension(lua_State *L, const kor_extension *entry);

// Opens the libraries and host globals of a fresh interpreter and runs "init".
// Called in protected mode by kor_init.
int kor_sandbox_start(lua_State *L);
