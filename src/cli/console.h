// The interactive console: runs Lua chunks read from standard input.
#pragma once

#include "host/context.h"

// Creates a context under the settings as the command parsed them and runs the chunks read from
// standard input until end of input; a failing chunk is reported and the console goes on. Returns
// the exit status for the command: 1 when any chunk failed, 0 otherwise.
int run_console(kor_input keys, kor_input data);
