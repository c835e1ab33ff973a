// The JSON codec's native encoder and decoder, opened as the module that the script codec
// `json` builds on.
#pragma once

struct lua_State;

int luaopen_json_codec(lua_State *L);
