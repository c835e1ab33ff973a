// Log lines on the error stream, with the verbosity and colour settings.
#pragma once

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
