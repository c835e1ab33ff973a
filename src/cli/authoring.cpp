#include "cli/authoring.h"

#include <cstring>

#include "cli/exit_status.h"
#include "host/log.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

// KOR_SOURCES: the texts of the built-in scripts by name, which the
// reference reads to tell what each statement reads, writes and raises.
void hand_over_sources(lua_State *L) {
    lua_newtable(L);
    for (const kor_extension *e = kor_extensions; e->name; e++) {
        lua_pushlstring(L, e->text, e->length);
        lua_setfield(L, -2, e->name);
    }
    lua_setglobal(L, "KOR_SOURCES");
}

// Calls require(module)[function] with the arguments already pushed (count
// of them) in protected mode; leaves one result. Returns the call status.
int call_module_function(lua_State *L, const char *module, const char *function, int count) {
    lua_getglobal(L, "require");
    lua_pushstring(L, module);
    int status = lua_pcall(L, 1, 1, 0);
    if (status != LUA_OK) {
        lua_insert(L, -(count + 1));
        lua_pop(L, count);
        return status;
    }
    lua_getfield(L, -1, function);
    lua_remove(L, -2);
    lua_insert(L, -(count + 1));
    return lua_pcall(L, count, 1, 0);
}

const char *form_name(reference_form form) {
    switch (form) {
        case reference_form::json:
            return "json";
        case reference_form::markdown:
            return "markdown";
        default:
            return "text";
    }
}

}  // namespace

int print_reference(kor_context *ctx, const char *scenario, reference_form form) {
    lua_State *L = ctx->lua;
    hand_over_sources(L);
    if (scenario && *scenario)
        lua_pushstring(L, scenario);
    else
        lua_pushnil(L);
    lua_pushstring(L, form_name(form));
    if (call_module_function(L, "kor_reference", "print", 2) != LUA_OK) {
        error(nullptr, "%s", kor_error_text(L));
        lua_settop(L, 0);
        return EXIT_USAGE;
    }
    lua_settop(L, 0);
    return EXIT_COMPLETED;
}

int check_program(kor_context *ctx, const char *script, const char *name) {
    lua_State *L = ctx->lua;
    hand_over_sources(L);
    lua_pushstring(L, script);
    lua_pushstring(L, name);
    if (call_module_function(L, "kor_check", "report", 2) != LUA_OK) {
        error(nullptr, "%s", kor_error_text(L));
        lua_settop(L, 0);
        return EXIT_REFUSED;
    }
    lua_Integer problems = lua_tointeger(L, -1);
    lua_settop(L, 0);
    if (problems == 0) act(nullptr, "%s: no problems found", name);
    return problems == 0 ? EXIT_COMPLETED : EXIT_REFUSED;
}
