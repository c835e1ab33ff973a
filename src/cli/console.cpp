// The interactive console: one read of standard input is one Lua chunk.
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

namespace {

constexpr size_t CHUNK_SIZE = 20480;
const char PROMPT[] = "kor> ";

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

// Runs chunks until end of input (0) or a failing chunk or read (1).
int run_chunks(kor_context *ctx) {
    static char chunk[CHUNK_SIZE + 1];
    for (;;) {
        write_all(PROMPT, sizeof PROMPT - 1);
        ssize_t got = read_once(chunk, CHUNK_SIZE);
        if (got == 0) return 0;
        if (got < 0) {
            error(nullptr, "Error reading standard input: %s", std::strerror(errno));
            return 1;
        }
        chunk[got] = 0;
        if (kor_exec_script(ctx, chunk) != 0) return 1;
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
