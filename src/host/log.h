// Log lines on the error stream and the writers of both streams.
#pragma once

#include <cstdarg>
#include <cstddef>

struct lua_State;

void set_debug(int level);
int get_debug();
void set_color(int on);
int get_color();

// One line each on the error stream. The format is a printf format: callers
// that log outside text pass it through "%s".
void error(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void warning(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void notice(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void act(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void func(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Write formatted text to the output or error stream: the standard streams,
// or the caller's buffer of the current context. Return the formatter's
// length, or -1 after a formatter error.
int kor_write_out(const char *format, ...) __attribute__((format(printf, 1, 2)));
int kor_write_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes n bytes as they are, zero bytes included, under the same rules.
int kor_write_out_bytes(const char *bytes, size_t n);
int kor_write_err_bytes(const char *bytes, size_t n);
int kor_write_out_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
int kor_write_err_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
