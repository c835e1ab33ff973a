// Openers of the native classes; runtime/library.cpp lists them for require.
#pragma once

struct lua_State;

int luaopen_octet(lua_State *L);
int luaopen_ecdh(lua_State *L);
int luaopen_aes(lua_State *L);
int luaopen_ecp(lua_State *L);
int luaopen_ecp2(lua_State *L);
int luaopen_big(lua_State *L);
int luaopen_fp12(lua_State *L);
int luaopen_hash(lua_State *L);
