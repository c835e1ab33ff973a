// Running a script in a context: plain Lua, or Korscript wrapped into the
// engine's begin, parse and run.
#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/sandbox.h"
#include "host/stream.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

// Long brackets tried for the wrapped program, at most.
constexpr size_t MAX_BRACKET_LEVEL = 16380;
// The longest program the wrapper takes: far above what the command reads.
constexpr size_t MAX_PROGRAM = 64 * 1024 * 1024;

// The script that runs a program, in the run's memory for as long as it runs.
struct wrapper_text {
    char *text = nullptr;
    explicit wrapper_text(size_t size) : text(static_cast<char *>(kor_memory_alloc(size))) {}
    ~wrapper_text() { kor_memory_free(text); }
    wrapper_text(const wrapper_text &) = delete;
    wrapper_text &operator=(const wrapper_text &) = delete;
};

bool check_context(kor_context *ctx, const char *caller) {
    if (!ctx) {
        error(nullptr, "%s: Korrin context is NULL.", caller);
        return false;
    }
    if (!ctx->lua) {
        error(nullptr, "%s: Korrin context not initialised.", caller);
        return false;
    }
    return true;
}

int load_and_call(lua_State *L, const char *text, const char *name) {
    // Mode "t" refuses precompiled chunks. On failure one error message stays on the stack, which
    // the caller reads and then pops.
    int status = luaL_loadbufferx(L, text, std::strlen(text), name, "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    return status;
}

// The long-bracket level whose closing bracket the text does not contain,
// so that program text cannot end the wrapped string early.
size_t long_bracket_level(const char *text) {
    char closing[MAX_BRACKET_LEVEL + 3];
    for (size_t level = 0; level <= MAX_BRACKET_LEVEL; level++) {
        closing[0] = ']';
        std::memset(closing + 1, '=', level);
        closing[level + 1] = ']';
        closing[level + 2] = 0;
        if (!std::strstr(text, closing)) return level;
    }
    return 0;
}

// Calls KOR.show_failure, which prints the trace and the heap of the failed
// statement; a failure of its own is not reported again.
// Reading the field may load the failure reports, so that runs protected too.
int call_show_failure(lua_State *L) {
    lua_getglobal(L, "KOR");
    if (lua_type(L, -1) != LUA_TTABLE) return 0;
    lua_getfield(L, -1, "show_failure");
    if (lua_type(L, -1) == LUA_TFUNCTION) lua_call(L, 0, 0);
    return 0;
}

void show_failure(lua_State *L) {
    lua_pushcfunction(L, call_show_failure);
    lua_pcall(L, 0, 0, 0);
    lua_settop(L, 0);
}

// The error value first, as one plain line ("file:line: statement: cause")
// that editors and tools read; the trace, the heap and the wrapper script
// only at verbosity 2 and above.
void report_korscript_failure(lua_State *L, const char *wrapper) {
    size_t n = 0;
    const char *text = kor_error_text(L);
    lua_tolstring(L, -1, &n);
    kor_note_failure(text, n);
    kor_write_err("%s\n", text);
    if (Z) Z->severity = 3;
    if (get_debug() >= 2) {
        show_failure(L);
        error(L, "%s", "Korscript execution error");
        error(L, "Script:\n%s", wrapper);
    }
    lua_settop(L, 0);
    std::fflush(stderr);
}

}  // namespace

void kor_set_korscript_source(kor_context *ctx, const char *name) {
    if (!check_context(ctx, "kor_set_korscript_source") || !name) return;
    lua_State *L = ctx->lua;
    lua_pushstring(L, name);
    lua_setfield(L, LUA_REGISTRYINDEX, KOR_KORSCRIPT_SOURCE_KEY);
    // An engine already loaded takes the name at once.
    lua_pushglobaltable(L);
    lua_pushliteral(L, "KOR");
    if (lua_rawget(L, -2) == LUA_TTABLE) {
        lua_pushliteral(L, "source");
        lua_pushstring(L, name);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

int kor_exec_script(kor_context *ctx, const char *script) {
    return kor_exec_script_named(ctx, script, script);
}

int kor_exec_script_named(kor_context *ctx, const char *script, const char *chunk_name) {
    if (!check_context(ctx, "kor_exec_script")) return 1;
    lua_State *L = ctx->lua;
    kor_setenv(L, "CODE", script);
    if (load_and_call(L, script, chunk_name) != LUA_OK) {
        error(L, "%s", kor_error_text(L));
        lua_pop(L, 1);
        std::fflush(stderr);
        return 1;
    }
    // The call keeps every value the script returned, so they are dropped here.
    lua_settop(L, 0);
    if (ctx->severity > 1) notice(L, "Script successfully executed:\n\n%s", script);
    return 0;
}

int kor_exec_korscript(kor_context *ctx, const char *script) {
    if (!check_context(ctx, "kor_exec_korscript")) return 1;
    lua_State *L = ctx->lua;
    const size_t length = std::strlen(script);
    if (length > MAX_PROGRAM) {
        error(L, "Korscript program too long: %u bytes (at most %u)", static_cast<unsigned>(length),
              static_cast<unsigned>(MAX_PROGRAM));
        return 1;
    }
    char equals[MAX_BRACKET_LEVEL + 1];
    size_t level = long_bracket_level(script);
    std::memset(equals, '=', level);
    equals[level] = 0;
    static const char FORM[] = "KOR:begin()\nKOR:parse([%s[\n%s\n]%s])\nKOR:run()\n";
    const size_t size = sizeof FORM - 6 + length + 2 * level;
    wrapper_text wrapper(size);
    if (!wrapper.text) {
        error(L, "Korscript program too long for the memory: %u bytes",
              static_cast<unsigned>(length));
        return 1;
    }
    ctx->snprintf(wrapper.text, size, FORM, equals, script, equals);
    kor_setenv(L, "CODE", wrapper.text);
    if (load_and_call(L, wrapper.text, wrapper.text) != LUA_OK) {
        report_korscript_failure(L, wrapper.text);
        return 1;
    }
    lua_settop(L, 0);
    if (ctx->severity > 1) notice(L, "Script successfully executed:\n\n%s", script);
    return 0;
}
