// Log lines and the two stream writers.
#include "host/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/context.h"

namespace {

int verbosity = 1;
int color = 0;

constexpr size_t LINE_BUFFER = 20480;
char line_buffer[LINE_BUFFER];

const char *const RED = "\033[1;31m";
const char *const YELLOW = "\033[1;33m";
const char *const GREEN = "\033[1;32m";
const char *const RESET = "\033[0m";

enum class level { error, warning, notice, act, debug };

struct line_style {
    int threshold;
    const char *tag;     // three characters, a space follows
    const char *colour;  // nullptr: the tag stays plain when colour is on
};

const line_style &style_of(level l) {
    static const line_style styles[] = {
        {0, "[!]", RED},     {2, "[W]", YELLOW},  {1, "[*]", GREEN},
        {1, " . ", nullptr}, {3, "[D]", nullptr},
    };
    return styles[static_cast<int>(l)];
}

// Builds "<tag> <format>\n" in the line buffer; the caller's conversions stay live.
void assemble(const line_style &s, const char *format) {
    constexpr size_t limit = LINE_BUFFER - 1;
    if (color && s.colour) {
        if (Z)
            Z->snprintf(line_buffer, limit, "%s%s%s %s\n", s.colour, s.tag, RESET, format);
        else
            std::snprintf(line_buffer, limit, "%s%s%s %s\n", s.colour, s.tag, RESET, format);
        return;
    }
    if (Z)
        Z->snprintf(line_buffer, limit, "%s %s\n", s.tag, format);
    else
        std::snprintf(line_buffer, limit, "%s %s\n", s.tag, format);
}

void log_line(level l, const char *format, va_list args) __attribute__((format(printf, 2, 0)));

void log_line(level l, const char *format, va_list args) {
    const line_style &s = style_of(l);
    if (!format || verbosity < s.threshold) return;
    assemble(s, format);
    // The assembled line is the caller's format between a prefix and a line end:
    // its conversions are the caller's, checked against args where it was called.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    kor_write_err_va(line_buffer, args);
#pragma GCC diagnostic pop
    if (!Z) return;
    if (l == level::error)
        Z->severity = 3;
    else if (l == level::warning)
        Z->severity = 2;
}

struct stream {
    char *&buf;
    size_t &size;
    size_t &pos;
    size_t &full;
};

// Writes into a caller buffer; returns the formatter's length or -1.
int write_buffer(stream s, bool is_output, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

int write_buffer(stream s, bool is_output, const char *format, va_list args) {
    if (s.full) {
        if (is_output) error(nullptr, "%s", "Output buffer full, result data lost");
        return 0;
    }
    size_t room = s.size - s.pos;
    int n = Z->vsnprintf(s.buf + s.pos, room, format, args);
    if (n < 0) {
        if (is_output)
            error(nullptr, "Fatal error writing output buffer: %s", std::strerror(errno));
        else
            std::fprintf(stderr, "Fatal error writing error buffer: %s\n", std::strerror(errno));
        EXITCODE = -1;
        return -1;
    }
    if (static_cast<size_t>(n) >= room) {
        s.full = 1;
        s.pos = s.size;
        if (is_output)
            error(nullptr, "Output buffer too small, data truncated: %u bytes (max %u)",
                  static_cast<unsigned>(n), static_cast<unsigned>(room));
        else
            std::fprintf(stderr, "Error buffer too small, log truncated: %u bytes (max %u)\n",
                         static_cast<unsigned>(n), static_cast<unsigned>(room));
        return n;
    }
    s.pos += static_cast<size_t>(n);
    return n;
}

// The byte-for-byte counterpart of write_buffer.
int write_buffer_bytes(stream s, bool is_output, const char *bytes, size_t n) {
    if (s.full) {
        if (is_output) error(nullptr, "%s", "Output buffer full, result data lost");
        return 0;
    }
    size_t room = s.size - s.pos;
    if (n >= room) {
        if (room) {
            std::memcpy(s.buf + s.pos, bytes, room - 1);
            s.buf[s.size - 1] = 0;
        }
        s.full = 1;
        s.pos = s.size;
        if (is_output)
            error(nullptr, "Output buffer too small, data truncated: %u bytes (max %u)",
                  static_cast<unsigned>(n), static_cast<unsigned>(room));
        else
            std::fprintf(stderr, "Error buffer too small, log truncated: %u bytes (max %u)\n",
                         static_cast<unsigned>(n), static_cast<unsigned>(room));
        return static_cast<int>(n);
    }
    std::memcpy(s.buf + s.pos, bytes, n);
    s.pos += n;
    s.buf[s.pos] = 0;
    return static_cast<int>(n);
}

}  // namespace

int kor_write_out_bytes(const char *bytes, size_t n) {
    if (!Z || !Z->out_buf) return static_cast<int>(std::fwrite(bytes, 1, n, stdout));
    return write_buffer_bytes({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, bytes, n);
}

int kor_write_err_bytes(const char *bytes, size_t n) {
    if (!Z || !Z->err_buf) return static_cast<int>(std::fwrite(bytes, 1, n, stderr));
    return write_buffer_bytes({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, bytes, n);
}

void set_debug(int level) {
    verbosity = level < 0 ? 0 : (level > 3 ? 3 : level);
}
int get_debug() {
    return verbosity;
}
void set_color(int on) {
    color = on;
}
int get_color() {
    return color;
}

#define KOR_LOG_FUNCTION(name, lvl)                   \
    void name(lua_State *, const char *format, ...) { \
        va_list args;                                 \
        va_start(args, format);                       \
        log_line(lvl, format, args);                  \
        va_end(args);                                 \
    }

KOR_LOG_FUNCTION(error, level::error)
KOR_LOG_FUNCTION(warning, level::warning)
KOR_LOG_FUNCTION(notice, level::notice)
KOR_LOG_FUNCTION(act, level::act)
KOR_LOG_FUNCTION(func, level::debug)

int kor_write_out_va(const char *format, va_list args) {
    if (!Z || !Z->out_buf) return std::vfprintf(stdout, format, args);
    return write_buffer({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, format, args);
}

int kor_write_err_va(const char *format, va_list args) {
    if (!Z || !Z->err_buf) return std::vfprintf(stderr, format, args);
    return write_buffer({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, format, args);
}

int kor_write_out(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_write_out_va(format, args);
    va_end(args);
    return n;
}

int kor_write_err(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_write_err_va(format, args);
    va_end(args);
    return n;
}
