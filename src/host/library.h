// What the floors above hand the host when a context is created: the native
// classes that require opens, the scripts compiled in, and the globals that
// need a class. The host names nothing above it; it reaches them only
// through this record, as Lua's linit.c hands its libraries to luaL_openlibs.
#pragma once

#include <cstddef>

#include "host/extensions.h"

struct lua_State;
struct kor_context;

struct kor_native_class {
    const char *name;
    int (*open)(lua_State *L);
};

struct kor_library {
    // The classes that require opens, in the order it tries them; a null name ends the table.
    const kor_native_class *classes;
    // The scripts compiled in, sorted by name; a null name ends the table. "init" starts a run.
    const kor_extension *extensions;
    // The script function write (also io.write), installed with the host's
    // output functions; none leaves both out.
    int (*write)(lua_State *L);
    // Declares the globals that need a class once the start-up script has run
    // (RNGSEED); called in protected mode, may be none.
    void (*declare_globals)(lua_State *L, const kor_context *ctx);
};
