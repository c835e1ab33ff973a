// String helpers of the Korscript parser, installed as globals.
#pragma once

struct lua_State;

// Longest line the parser helpers accept.
constexpr int KOR_MAX_LINE = 1024;

// Installs trim, trimq, strcasecmp and parse_prefix.
void kor_add_text_functions(lua_State *L);
