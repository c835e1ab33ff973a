// The host stands alone: this program links the kit, the interpreter and the
// host only, hands the host a library of its own (one script, one class, one
// global) and runs a script on it. It fails to link as soon as the host names
// anything of the floors above it.
#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/extensions.h"
#include "host/library.h"
#include "host/sandbox.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

const char init_text[] = "STARTED = 'by the library of this program'\nreturn true\n";

const kor_extension extensions[] = {
    {"init", sizeof init_text - 1, init_text, 0, nullptr},
    {nullptr, 0, nullptr, 0, nullptr},
};

int probe_twice(lua_State *L) {
    lua_pushinteger(L, 2 * luaL_checkinteger(L, 1));
    return 1;
}

int open_probe(lua_State *L) {
    static const luaL_Reg functions[] = {{"twice", probe_twice}, {nullptr, nullptr}};
    static const luaL_Reg methods[] = {{nullptr, nullptr}};
    kor_add_class(L, "probe", functions, methods);
    return 1;
}

const kor_native_class classes[] = {{"probe", open_probe}, {nullptr, nullptr}};

void declare_globals(lua_State *L, const kor_context *ctx) {
    lua_pushboolean(L, ctx->lua == L);
    lua_setglobal(L, "HANDED");
}

const kor_library library = {classes, extensions, nullptr, declare_globals};

const char script[] =
    "local probe = require('Probe')\n"
    "print(string.format('%s %s %d %s %s', STARTED, HANDED, probe.twice(21), write == nil,\n"
    "                    require('json') == nil))\n";

const char expected[] = "by the library of this program true 42 true true\n";

}  // namespace

int main() {
    if (!kor_configure("debug=0")) return 1;
    kor_context *ctx = kor_context_create(&library, {nullptr, 0}, {nullptr, 0});
    if (!ctx) {
        std::fprintf(stderr, "host alone: no context\n");
        return 1;
    }
    char out[256] = {0};
    char err[256] = {0};
    ctx->out_buf = out;
    ctx->out_size = sizeof out;
    ctx->err_buf = err;
    ctx->err_size = sizeof err;
    int failed = kor_exec_script(ctx, script);
    kor_teardown(ctx);
    if (failed || std::strcmp(out, expected) != 0) {
        std::fprintf(stderr, "host alone: status %d, output \"%s\", errors \"%s\"\n", failed, out,
                     err);
        return 1;
    }
    return 0;
}
