// The OCTET class functions of the text encodings (is_*, from_*, to_* and their aliases), built
// on the kit's plain codecs (kit/codec.h).
#pragma once

struct lua_State;
struct luaL_Reg;
struct kor_leaf_body;

// OCTET class functions: the is_*, from_* and to_* functions and their
// aliases, ended by an empty entry.
extern const luaL_Reg octet_encoding_functions[];

// The conversions that are also OCTET methods (hex, base64, url64, base58,
// string, str, bin, __tostring).
int o_to_hex(lua_State *L);
int o_to_base64(lua_State *L);
int o_to_url64(lua_State *L);
int o_to_base58(lua_State *L);
int o_to_string(lua_State *L);
int o_to_bin(lua_State *L);

// The direct bodies of the recognisers, decoders and encoders, for the walks over table
// leaves (host/table_leaves.h).
extern const kor_leaf_body octet_leaf_bodies[];
