// The interactive console: what is read from standard input runs as Lua
// chunks, a statement spread over several lines once it is complete.
#include "cli/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "host/sandbox.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

constexpr size_t CHUNK_SIZE = 20480;
const char PROMPT[] = "kor> ";
const char CONTINUATION[] = ">> ";

// One read of at most size bytes, retried when a signal interrupts it.
// Returns the byte count, 0 at end of input, or -1 with errno set.
ssize_t read_once(char *buf, size_t size) {
    ssize_t got;
    do got = ::read(STDIN_FILENO, buf, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// Short writes are not reported, as for the other output functions.
void write_all(const char *buf, size_t n) {
    while (n) {
        ssize_t done = ::write(STDOUT_FILENO, buf, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        buf += done;
        n -= static_cast<size_t>(done);
    }
}

int console_read(lua_State *L) {
    static char buf[CHUNK_SIZE];
    ssize_t got = read_once(buf, sizeof buf);
    if (got < 0) lerror(L, "Error reading standard input: %s", std::strerror(errno));
    lua_pushlstring(L, buf, static_cast<size_t>(got));
    return 1;
}

int console_write(lua_State *L) {
    size_t length;
    const char *text = luaL_checklstring(L, 1, &length);
    if (length > CHUNK_SIZE) {
        error(L, "%s", "Error: LUA string too long");
        return 0;
    }
    write_all(text, length);
    return 0;
}

int console_flush(lua_State *) {
    std::fflush(stdout);
    return 0;
}

// A chunk that fails to compile only because its text ends too early, such
// as the first line of a loop: the console then reads a continuation line.
bool incomplete(lua_State *L, const char *text, size_t length) {
    static const char EOF_MARK[] = "<eof>";
    constexpr size_t MARK = sizeof EOF_MARK - 1;
    int status = luaL_loadbufferx(L, text, length, "=stdin", "t");
    size_t n = 0;
    const char *message = lua_tolstring(L, -1, &n);
    bool cut_short = status == LUA_ERRSYNTAX && message && n >= MARK &&
                     std::strcmp(message + n - MARK, EOF_MARK) == 0;
    lua_pop(L, 1);
    return cut_short;
}

// Runs chunks until end of input, each read appended to the text before it
// while that text is an unfinished statement. A failing chunk is reported
// and the console goes on; the result is 1 when any chunk or read failed.
int run_chunks(kor_context *ctx) {
    static char chunk[CHUNK_SIZE + 1];
    size_t length = 0;
    int result = 0;
    for (;;) {
        if (length == 0)
            write_all(PROMPT, sizeof PROMPT - 1);
        else
            write_all(CONTINUATION, sizeof CONTINUATION - 1);
        ssize_t got = read_once(chunk + length, CHUNK_SIZE - length);
        if (got < 0) {
            error(nullptr, "Error reading standard input: %s", std::strerror(errno));
            return 1;
        }
        bool at_end = got == 0;
        length += static_cast<size_t>(got);
        chunk[length] = 0;
        if (length == 0) return result;
        if (!at_end && length < CHUNK_SIZE && incomplete(ctx->lua, chunk, length)) {
            // A read without its line end still ends a line.
            if (chunk[length - 1] != '\n' && length < CHUNK_SIZE) chunk[length++] = '\n';
            continue;
        }
        if (kor_exec_script_named(ctx, chunk, "=stdin") != 0) result = 1;
        length = 0;
        if (at_end) return result;
    }
}

}  // namespace

int run_console(kor_input keys, kor_input data) {
    kor_context *ctx = kor_init_configured(keys, data);
    if (!ctx) {
        error(nullptr, "%s", "Initialisation failed.");
        return 1;
    }
    kor_add_function(ctx->lua, console_flush, "flush");
    kor_add_function(ctx->lua, console_read, "read");
    kor_add_function(ctx->lua, console_write, "write");
    notice(nullptr, "%s", "Interactive console, press ctrl-d to quit.");
    if (run_chunks(ctx) == 0) return 0;
    kor_teardown(ctx);
    return 1;
}
