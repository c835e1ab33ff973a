// The reduced script environment, the module loader and class declaration.
#include "host/sandbox.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "host/bounds.h"
#include "host/context.h"
#include "host/debug_library.h"
#include "host/extensions.h"
#include "host/global_metatable.h"
#include "host/heap_guard.h"
#include "host/library.h"
#include "host/log.h"
#include "host/output.h"
#include "host/random.h"
#include "host/table_leaves.h"
#include "host/text.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// Builds the environment that scripts see and loads the modules they ask for. kor_sandbox_start
// fills a fresh interpreter in a fixed order: constants, libraries, the cuts to the base and debug
// libraries, the host's functions, and last the embedded script "init". From then on the global
// require leads to require_module, which searches the standard libraries, then the embedded
// scripts and native classes of the current context's library. Embedded scripts run through
// kor_exec_extension, which loads the chunk, passes it a native helper if one is listed for it,
// and leaves one result on the stack.
struct standard_library {
    const char *name;
    lua_CFunction open;
};

const standard_library requirable_libraries[] = {
    {"coroutine", luaopen_coroutine}, {"table", luaopen_table}, {"string", luaopen_string},
    {"math", luaopen_math},           {"utf8", luaopen_utf8},   {"debug", luaopen_debug},
};

const kor_library &library_of_run() {
    return *Z->library;
}

// Ignores case and takes the first match. The array ends at an entry whose name is null, and a
// library without extensions gives nullptr.
const kor_extension *find_extension(const char *name) {
    const kor_extension *e = library_of_run().extensions;
    if (!e) return nullptr;
    for (; e->name; e++)
        if (strcasecmp(name, e->name) == 0) return e;
    return nullptr;
}

// The order of the searches decides which module wins when names coincide. Standard libraries
// match by exact case, the rest in any case, so "String" skips the string library and is looked up
// among the extensions. An unknown name gives a warning and no result, not a Lua error.
int require_module(lua_State *L) {
    if (!lua_isstring(L, 1)) return 0;
    const char *name = lua_tostring(L, 1);
    for (const standard_library &lib : requirable_libraries) {
        if (std::strcmp(name, lib.name) != 0) continue;
        // A library already in the loaded-modules table is returned from there; its opener runs
        // only when the entry is absent.
        luaL_requiref(L, lib.name, lib.open, 1);
        return 1;
    }
    // Nothing here enters an extension in the loaded-modules table, so each require of it runs its
    // chunk again.
    if (const kor_extension *e = find_extension(name)) return kor_exec_extension(L, e);
    const kor_native_class *c = library_of_run().classes;
    for (; c && c->name; c++) {
        if (strcasecmp(name, c->name) != 0) continue;
        luaL_requiref(L, name, c->open, 1);
        func(L, "loaded %s", name);
        return 1;
    }
    warning(L, "required extension not found: %s", name);
    return 0;
}

int require_refused(lua_State *L) {
    lerror(L, "%s", "illegal instruction: require");
}

// Numerals in strings count as numbers and fractions are cut off, so 2.9 sets 2; a value that is
// no number sets -1.
int set_exitcode(lua_State *L) {
    int ok = 0;
    lua_Number n = lua_tonumberx(L, 1, &ok);
    kor_set_exitcode(ok ? static_cast<int>(n) : -1);
    return 0;
}

// Text chunks only: crafted bytecode can escape any interpreter sandbox.
struct chunk_reader_state {
    int function_index;
};

// The reader that lua_load calls for each piece of source. A nil from the script's function ends
// the text, as does an empty string. Errors raised here are caught by lua_load and come back as
// its status.
const char *read_chunk_piece(lua_State *L, void *ud, size_t *size) {
    auto *state = static_cast<chunk_reader_state *>(ud);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, state->function_index);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    // The parser reads the piece after this function returns, so the string must stay on the stack
    // until the next piece replaces it; otherwise the collector could free it.
    lua_replace(L, 5);  // keep the piece alive in a reserved slot
    const char *piece = lua_tolstring(L, 5, size);
    kor_count_work(L, *size / 1024);
    return piece;
}

// Serves as both load and loadstring. The mode argument (3) is not consulted: the chunk must be
// text whatever the script asks for.
int load_text_chunk(lua_State *L) {
    size_t length = 0;
    const char *text = lua_tolstring(L, 1, &length);
    // Settled before lua_settop(L, 5) below, after which a missing fourth argument would look like
    // nil. An explicit nil does count as an environment.
    int env = !lua_isnone(L, 4) ? 4 : 0;
    int status;
    if (text) {
        const char *name = luaL_optstring(L, 2, text);
        kor_count_work(L, length / 1024);  // compiling reads the whole text
        status = luaL_loadbufferx(L, text, length, name, "t");
    } else {
        const char *name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        // Fixes the four arguments in place and reserves slot 5 for the current piece.
        lua_settop(L, 5);
        chunk_reader_state state{1};
        status = lua_load(L, read_chunk_piece, &state, name, "t");
    }
    if (status != LUA_OK) {
        lua_pushnil(L);
        // Moves nil below the message, giving the usual pair of nil and error text.
        lua_insert(L, -2);
        return 2;
    }
    if (env) {
        lua_pushvalue(L, env);
        // The first upvalue of a loaded chunk is its _ENV. When there is no upvalue to set, the
        // value stays on the stack and has to be popped.
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

// Leaves an io table with no functions in it, and registers an equally bare "FILE*" metatable that
// serves as its own __index.
void open_io(lua_State *L) {
    lua_newtable(L);
    luaL_newmetatable(L, "FILE*");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

int open_host_io(lua_State *L) {
    open_io(L);
    return 1;
}

// Must follow luaopen_base, which defines several of these names, and precede
// kor_require_override, whose require would otherwise be removed here.
void reduce_base_library(lua_State *L) {
    static const char *const removed[] = {"print", "dofile", "loadfile", "require", "module"};
    for (const char *name : removed) kor_unset(L, name);
    lua_pushcfunction(L, load_text_chunk);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "load");
    lua_setglobal(L, "loadstring");
    kor_add_metatable_functions(L);
}

void open_libraries(lua_State *L) {
    const standard_library libraries[] = {
        {"_G", luaopen_base},   {"coroutine", luaopen_coroutine}, {"table", luaopen_table},
        {"io", open_host_io},   {"string", luaopen_string},       {"math", luaopen_math},
        {"utf8", luaopen_utf8}, {"debug", luaopen_debug},         {"bit32", luaopen_bit32},
    };
    for (const standard_library &lib : libraries) {
        luaL_requiref(L, lib.name, lib.open, 1);
        lua_pop(L, 1);
    }
    reduce_base_library(L);
    kor_reduce_debug_library(L);
}

int run_init(lua_State *L) {
    func(L, "%s", "loading lua initialisation");
    const kor_extension *init = find_extension("init");
    if (!init) lerror(L, "%s", "Error loading lua init script");
    return kor_exec_extension(L, init);
}

// Walks the globals along a dotted name, creating missing tables.
void find_module_table(lua_State *L, const char *name) {
    lua_pushglobaltable(L);
    const char *part = name;
    for (;;) {
        const char *dot = std::strchr(part, '.');
        size_t n = dot ? static_cast<size_t>(dot - part) : std::strlen(part);
        lua_pushlstring(L, part, n);
        // A raw read, so that an __index metamethod can neither run nor supply the table.
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part, n);
            lua_pushvalue(L, -2);
            lua_settable(L, -4);
        } else if (!lua_istable(L, -1)) {
            luaL_error(L, "name conflict for module '%s'", name);
        }
        // Drops the parent, so that one table remains at each step. For "a.b" the globals give way
        // to a, then a to b, and b's table is left on top.
        lua_remove(L, -2);
        if (!dot) return;
        part = dot + 1;
    }
}

}  // namespace

// A null or empty value is refused with a warning and a return of 1, and the global keeps whatever
// it held.
int kor_setenv(lua_State *L, const char *key, const char *value) {
    if (!value) {
        warning(L, "%s", "setenv: NULL string detected");
        return 1;
    }
    if (!*value) {
        warning(L, "setenv: empty value for key: %s", key);
        return 1;
    }
    lua_pushstring(L, value);
    lua_setglobal(L, key);
    return 0;
}

void kor_unset(lua_State *L, const char *name) {
    lua_pushnil(L);
    lua_setglobal(L, name);
}

void kor_add_function(lua_State *L, lua_CFunction fn, const char *name) {
    if (!L || !fn || !name) return;
    lua_pushcfunction(L, fn);
    lua_setglobal(L, name);
}

// Instances find their methods through the metatable, registered as "korrin." plus the name, while
// class functions go into the module table. Declaring the same name again reuses both tables and
// sets the functions anew.
void kor_add_class(lua_State *L, const char *name, const luaL_Reg *class_functions,
                   const luaL_Reg *methods) {
    char type_name[512];
    std::snprintf(type_name, sizeof type_name, "korrin.%s", name);
    luaL_newmetatable(L, type_name);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_setfuncs(L, methods, 0);

    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_getfield(L, -1, name);
    // Without a loaded module, the table is found or created along the dotted name in the globals,
    // then recorded under the full name.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        find_module_table(L, name);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);  // the loaded-modules table
    luaL_setfuncs(L, class_functions, 0);
}

// Overwrites the global at each call, so the latest call decides whether scripts can load modules;
// exitcode is installed either way.
void kor_require_override(lua_State *L, int restricted) {
    kor_add_function(L, set_exitcode, "exitcode");
    kor_add_function(L, restricted ? require_refused : require_module, "require");
}

namespace {

// Logs the kind of failure and hands the status on. The interpreter's own message stays on the
// stack for the caller.
int report_load_status(lua_State *L, int status, const char *name) {
    switch (status) {
        case LUA_ERRSYNTAX:
            error(L, "%s syntax error: %s", "kor_load_string", name);
            break;
        case LUA_ERRMEM:
            error(L, "%s out of memory: %s", "kor_load_string", name);
            break;
        case LUA_ERRGCMM:
            error(L, "%s garbage collection error: %s", "kor_load_string", name);
            break;
        default:
            break;
    }
    return status;
}

// An embedded script: its precompiled chunk, which only the extension table
// supplies (every loader that scripts reach takes text alone), or its text.
int load_extension(lua_State *L, const kor_extension *entry) {
    if (!entry->chunk) return kor_load_string(L, entry->text, entry->length, entry->name);
    int status = luaL_loadbufferx(L, entry->chunk, entry->chunk_length, entry->name, "b");
    return report_load_status(L, status, entry->name);
}

}  // namespace

// Compiles without running: the function, or the error message, is left on top of the stack.
int kor_load_string(lua_State *L, const char *text, size_t length, const char *name) {
    return report_load_status(L, luaL_loadbufferx(L, text, length, name, "t"), name);
}

namespace {

// Natives that an embedded script receives as the argument of its chunk
// (...), so that the engine's own natives need no global of their own.
struct script_helper {
    const char *script;
    lua_CFunction helper;
};

const script_helper script_helpers[] = {
    {"kor_guard", kor_heap_guard_walk},
    {"kor_leaves", kor_table_leaves},
    {"kor_registry", kor_uncounted_function},
    {"korrin_lazy", kor_uncounted_function},
};

// Returns the number of arguments pushed, which lua_call needs; the chunk must already be on top.
int push_script_helpers(lua_State *L, const kor_extension *entry) {
    for (const script_helper &h : script_helpers) {
        if (std::strcmp(entry->name, h.script) != 0) continue;
        lua_pushcfunction(L, h.helper);
        return 1;
    }
    return 0;
}

// The engine is loaded when a script first uses it, so the name of the
// program's source, given before the run, waits in the registry until then.
void apply_korscript_source(lua_State *L, const kor_extension *entry) {
    // The chunk's result is expected on top of the stack, and a result that is no table is left
    // alone.
    if (std::strcmp(entry->name, "korscript") != 0 || !lua_istable(L, -1)) return;
    if (lua_getfield(L, LUA_REGISTRYINDEX, KOR_KORSCRIPT_SOURCE_KEY) == LUA_TSTRING)
        lua_setfield(L, -2, "source");
    else
        lua_pop(L, 1);
}

}  // namespace

// Does not return when loading fails: it logs the message and raises a Lua error. Errors from the
// running chunk also pass through to the caller.
int kor_exec_extension(lua_State *L, const kor_extension *entry) {
    if (load_extension(L, entry) != LUA_OK) {
        error(L, "%s", lua_tostring(L, -1));
        lerror(L, "%s %s", "kor_exec_extension", entry->name);
    }
    lua_call(L, push_script_helpers(L, entry), 1);
    apply_korscript_source(L, entry);
    func(L, "loaded %s", entry->name);
    return 1;
}

// init comes last so that it finds the host's globals and require in place.
int kor_sandbox_start(lua_State *L) {
    kor_setenv(L, "VERSION", KOR_VERSION);
    kor_setenv(L, "ARCH", "LINUX");
    open_libraries(L);
    kor_add_output_functions(L, library_of_run().write);
    kor_add_text_functions(L);
    kor_add_random(L);
    kor_require_override(L, 0);
    return run_init(L);
}
