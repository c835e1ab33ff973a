// Log lines on the error stream, with the verbosity and colour settings.
#pragma once

struct lua_State;

void set_debug(int level);
int get_debug();
void set_color(int on);
int get_color();
// Whether colour may be used at all (the command: only on a terminal and
// without NO_COLOR); the color setting chooses within that.
void set_color_permitted(int on);
// The verbosity from which notices and action lines appear (1 by default).
void set_progress_threshold(int level);
bool progress_shown();

// One line each on the error stream. The format is a printf format: callers
// that log outside text pass it through "%s".
void error(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void warning(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void notice(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void act(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
void func(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A notice that matters wherever the error stream goes (a test-only seed):
// shown from verbosity 1 even where progress notices are not.
void caution(lua_State *L, const char *format, ...) __attribute__((format(printf, 2, 3)));
