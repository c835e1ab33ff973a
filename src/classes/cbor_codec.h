// The CBOR codec's native encoder and decoder, opened as the module that the script codec
// `cbor` builds on.
#pragma once

struct lua_State;

int luaopen_cbor_codec(lua_State *L);
