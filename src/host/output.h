// The script functions that write to the output and error streams.
#pragma once

struct lua_State;

// Installs print, printerr, write (also io.write), kor_fatal, warn and act.
void kor_add_output_functions(lua_State *L);
// The error number of the first write to standard output that failed in
// this process (the result was not written whole), or 0.
int kor_output_error();
