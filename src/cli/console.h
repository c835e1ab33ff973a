// The interactive console: runs Lua chunks read from standard input.
#pragma once

// Creates a context and runs one chunk per read of standard input until end
// of input (result 0) or the first failing chunk (result 1). Returns the exit
// status for the command.
int run_console(const char *conf, const char *keys, const char *data);
