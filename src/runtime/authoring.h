// What the Korscript authoring tools need of a context: the texts of the
// built-in scripts, and the check of a program without running it.
#pragma once

#include "host/context.h"

struct lua_State;

// Sets KOR_SOURCES: the texts of the built-in scripts by name, which the
// statement reference reads to tell what each statement reads, writes and
// raises.
void kor_hand_over_sources(lua_State *L);

// Calls require(module)[function] in protected mode with the count of
// arguments already pushed; leaves one result, or the error. Returns the
// call's status.
int kor_call_module_function(lua_State *L, const char *module, const char *function, int count);

// Reads script as Korscript without running it and writes every problem as
// "name:line:column: message" on the error stream. Returns the number of
// problems, or -1 when the check itself failed (reported on the stream).
int kor_check_korscript(kor_context *ctx, const char *script, const char *name);
