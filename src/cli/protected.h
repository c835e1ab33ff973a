// Protected mode: the script runs in a forked child under a system-call filter.
#pragma once

struct kor_context;

// What the child runs: a side-loaded library first, when there is one, then
// the script. A Lua text's errors name its chunk name, as in an unprotected
// run.
struct protected_program {
    const char *lib;  // nullptr: none
    const char *lib_chunk_name;
    const char *script;
    const char *chunk_name;
    bool korscript;
};

// Runs the program in a child process that may only read, write, draw random
// bytes and exit, waits for it and logs how it ended. Returns 0 when the child
// completed the run, 1 when it failed, was killed or could not be created.
int run_protected(kor_context *ctx, const protected_program &program);
