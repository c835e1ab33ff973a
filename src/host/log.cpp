// Log lines on the error stream, with the verbosity and colour that shape them.
#include "host/log.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "host/config.h"
#include "host/context.h"
#include "host/stream.h"

namespace {

int color_permitted = 1;
// Notices and action lines tell how a run progresses; the command raises
// their threshold when nobody watches the error stream.
int progress_threshold = 1;

constexpr size_t LINE_BUFFER = 20480;
thread_local char line_buffer[LINE_BUFFER];

const char *const RED = "\033[1;31m";
const char *const YELLOW = "\033[1;33m";
const char *const GREEN = "\033[1;32m";
const char *const RESET = "\033[0m";

enum class level { error, warning, notice, act, debug, caution };

struct line_style {
    int threshold;
    const char *tag;     // three characters, a space follows
    const char *colour;  // nullptr: the tag stays plain when colour is on
};

const line_style &style_of(level l) {
    static const line_style styles[] = {
        {0, "[!]", RED},     {2, "[W]", YELLOW},  {1, "[*]", GREEN},
        {1, " . ", nullptr}, {3, "[D]", nullptr}, {1, "[*]", GREEN},
    };
    return styles[static_cast<int>(l)];
}

int threshold_of(level l, const line_style &s) {
    bool progress = l == level::notice || l == level::act;
    return progress && progress_threshold > s.threshold ? progress_threshold : s.threshold;
}

// Builds "<tag> <format>\n" in the line buffer; the caller's conversions stay live.
void assemble(const line_style &s, const char *format) {
    constexpr size_t limit = LINE_BUFFER - 1;
    if (SETTINGS.color && color_permitted && s.colour) {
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

// The first error line of a run, without its tag, for a caller that asked for it.
void note_failure(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

void note_failure(const char *format, va_list args) {
    kor_sink *sink = kor_failure_sink();
    if (!sink || sink->length) return;
    char text[1024];
    int n = Z ? Z->vsnprintf(text, sizeof text, format, args)
              : std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    kor_note_failure(text, length);
}

void log_line(level l, const char *format, va_list args) {
    const line_style &s = style_of(l);
    if (!format) return;
    if (l == level::error) {
        va_list copy;
        va_copy(copy, args);
        note_failure(format, copy);
        va_end(copy);
    }
    if (SETTINGS.debug < threshold_of(l, s)) return;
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

}  // namespace

void set_debug(int level) {
    SETTINGS.debug = level < 0 ? 0 : (level > 3 ? 3 : level);
}
int get_debug() {
    return SETTINGS.debug;
}
void set_color(int on) {
    SETTINGS.color = on;
}
int get_color() {
    return SETTINGS.color && color_permitted;
}
void set_color_permitted(int on) {
    color_permitted = on;
}
void set_progress_threshold(int level) {
    progress_threshold = level;
}
bool progress_shown() {
    return SETTINGS.debug >= progress_threshold && SETTINGS.debug >= 1;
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
KOR_LOG_FUNCTION(caution, level::caution)
