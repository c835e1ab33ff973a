// print, printerr, write, warn, act and kor_fatal.
#include "host/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "host/stream.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

enum class target { out, err };

int output_errno = 0;

// Writes all of buf to a descriptor, or to the sink in its place; false when
// the write came up short. A short write on the output descriptor is
// remembered: the result is lost.
bool write_all(int fd, const char *buf, size_t n) {
    if (kor_sink *sink = fd == STDOUT_FILENO ? kor_out_sink() : kor_err_sink())
        return kor_sink_append(sink, buf, n);
    while (n) {
        ssize_t done = ::write(fd, buf, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (fd == STDOUT_FILENO && !output_errno) output_errno = done < 0 ? errno : EIO;
            return false;
        }
        buf += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// The text of argument i through the global tostring, as print does.
const char *argument_text(lua_State *L, int tostring_index, int i, size_t *length) {
    lua_pushvalue(L, tostring_index);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char *s = lua_tolstring(L, -1, length);
    if (!s) luaL_error(L, "'tostring' must return a string to 'print'");
    return s;
}

bool has_buffer(target t) {
    return Z && (t == target::out ? Z->out_buf : Z->err_buf);
}

// Every argument after the first starts with a tab.
int buffered_write(target t, bool first, const char *s, char after) {
    if (t == target::out)
        return first ? kor_write_out("%s%c", s, after) : kor_write_out("\t%s%c", s, after);
    return first ? kor_write_err("%s%c", s, after) : kor_write_err("\t%s%c", s, after);
}

// A text holding zero bytes (a CBOR document, say) cannot pass through a
// format: it goes into the buffer byte for byte.
void buffered_write_bytes(target t, bool first, const char *s, size_t n, char after) {
    auto put = t == target::out ? kor_write_out_bytes : kor_write_err_bytes;
    if (!first) put("\t", 1);
    put(s, n);
    put(&after, 1);
}

// Shared body of print, printerr, warn and act.
int print_arguments(lua_State *L, target t, char after, const char *stream_prefix) {
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    int tostring_index = n + 1;
    if (has_buffer(t)) {
        for (int i = 1; i <= n; i++) {
            size_t length;
            const char *s = argument_text(L, tostring_index, i, &length);
            if (std::memchr(s, 0, length))
                buffered_write_bytes(t, i == 1, s, length, after);
            else
                buffered_write(t, i == 1, s, after);
            lua_pop(L, 1);
        }
        return 0;
    }
    int fd = t == target::out ? STDOUT_FILENO : STDERR_FILENO;
    if (stream_prefix) write_all(fd, stream_prefix, 4);
    bool writing = true;
    for (int i = 1; i <= n; i++) {
        size_t length;
        const char *s = argument_text(L, tostring_index, i, &length);
        if (i > 1) write_all(fd, "\t", 1);
        if (writing) writing = write_all(fd, s, length);
        lua_pop(L, 1);
    }
    write_all(fd, "\n", 1);
    return 0;
}

int script_print(lua_State *L) {
    return print_arguments(L, target::out, '\n', nullptr);
}
int script_printerr(lua_State *L) {
    return print_arguments(L, target::err, '\n', nullptr);
}
int script_warn(lua_State *L) {
    return print_arguments(L, target::err, '\n', "[W] ");
}
int script_act(lua_State *L) {
    if (!progress_shown()) return 0;
    return print_arguments(L, target::err, '\n', " .  ");
}

int script_fatal(lua_State *L) {
    kor_set_exitcode(1);
    lua_settop(L, lua_gettop(L) > 0 ? lua_gettop(L) : 1);
    return lua_error(L);
}

}  // namespace

bool kor_output_buffered() {
    return has_buffer(target::out);
}

int kor_write_words(lua_State *L) {
    return print_arguments(L, target::out, ' ', nullptr);
}

void kor_write_stdout_bytes(const char *bytes, size_t n) {
    write_all(STDOUT_FILENO, bytes, n);
}

int kor_output_error() {
    return output_errno;
}

void kor_add_output_functions(lua_State *L, lua_CFunction write) {
    const luaL_Reg functions[] = {
        {"print", script_print},     {"printerr", script_printerr}, {"write", write},
        {"kor_fatal", script_fatal}, {"warn", script_warn},         {"act", script_act},
    };
    for (const luaL_Reg &f : functions) {
        if (!f.func) continue;
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
    if (!write) return;
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, write);
        lua_setfield(L, -2, "write");
    }
    lua_pop(L, 1);
}
