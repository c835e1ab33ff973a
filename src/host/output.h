// The script functions that write to the output and error streams.
#pragma once

#include <cstddef>

struct lua_State;

// Installs print, printerr, write (also io.write), kor_fatal, warn and act.
// The layer above supplies write, which reads byte strings; none leaves it out.
void kor_add_output_functions(lua_State *L, int (*write)(lua_State *L));

// What a write of the layer above builds on. With the run's output going to a
// caller's buffer, write prints its arguments as texts separated by spaces
// (kor_write_words); otherwise it writes the bytes of its first argument to
// standard output as they are (kor_write_stdout_bytes).
bool kor_output_buffered();
int kor_write_words(lua_State *L);
void kor_write_stdout_bytes(const char *bytes, size_t n);
// The error number of the first write to standard output that failed in
// this process (the result was not written whole), or 0.
int kor_output_error();
