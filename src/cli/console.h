// The interactive console: runs Lua chunks read from standard input.
#pragma once

#include "host/context.h"

// Creates a context under the settings as the command parsed them and runs one chunk per read of
// standard input until end of input (result 0) or the first failing chunk (result 1). Returns the
// exit status for the command.
int run_console(kor_input keys, kor_input data);
