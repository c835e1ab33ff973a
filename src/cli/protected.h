// Protected mode: the script runs in a forked child under a system-call filter.
#pragma once

struct kor_context;

// Runs script in a child process that may only read, write, draw random bytes
// and exit, waits for it and logs how it ended. A Lua script's errors name
// chunk_name, as in an unprotected run. Returns 0 when the child completed the
// run, 1 when it failed, was killed or could not be created.
int run_protected(kor_context *ctx, const char *script, const char *chunk_name, bool korscript);
