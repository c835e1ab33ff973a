/*
 * Runs the two authoring modes on a context the caller supplies and turns each outcome into an
 * exit status; neither function tears the context down.
 */
#include "cli/authoring.h"

#include <cstring>

#include "cli/exit_status.h"
#include "host/log.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/authoring.h"

namespace {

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
    kor_hand_over_sources(L);
    if (scenario && *scenario)
        lua_pushstring(L, scenario);
    else
        lua_pushnil(L);
    lua_pushstring(L, form_name(form));
    if (kor_call_module_function(L, "kor_reference", "print", 2) != LUA_OK) {
        error(nullptr, "%s", kor_error_text(L));
        // The message is logged first, as clearing to index 0 drops every value on the stack, the
        // caller's included.
        lua_settop(L, 0);
        return EXIT_USAGE;
    }
    lua_settop(L, 0);
    return EXIT_COMPLETED;
}

int check_program(kor_context *ctx, const char *script, const char *name) {
    int problems = kor_check_korscript(ctx, script, name);
    if (problems == 0) act(nullptr, "%s: no problems found", name);
    // Zero alone counts as success: any other result, even a negative one, is refused.
    return problems == 0 ? EXIT_COMPLETED : EXIT_REFUSED;
}
