/* The runner API through the public header only: results, statuses, clean
 * state between runs, limits, and the old entry points left as they were. */
#include <korrin.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Creates runners, runs scripts on them and reads the output, logs, error and exit code back from
   the runner after each run. A result is replaced by the next run, so tests compare it at once or
   copy it first. Several groups run the same text through the older one-call entry points as well
   and require equal results. Those entry points keep one exit status for the whole process, which
   makes the order of the calls in main matter. Failed checks add to this counter, and main exits
   with 1 if there were any. */
static int failures = 0;

/* Evaluates the condition once and carries on after a failure, so the function still reaches the
   call that frees its runner. The message is printed through %s, which lets the table-driven tests
   pass a whole script or program as the text. */
#define CHECK(cond, what)                                  \
    do {                                                   \
        if (!(cond)) {                                     \
            fprintf(stderr, "runner: FAILED: %s\n", what); \
            failures++;                                    \
        }                                                  \
    } while (0)

/* A string literal, so that it can be joined to another one, as in "debug=0," SEED. It spells the
   64 bytes 00 to 3f in order. */
#define SEED                                                                       \
    "rngseed=hex:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f" \
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"

/* The caller owns the runner and frees it. A NULL conf goes in with length 0, because strlen can't
   take NULL. If creation fails, the failure is counted here and the caller gets whatever create
   left in r. */
static korrin_runner *create(const char *conf) {
    korrin_runner *r = NULL;
    int status = korrin_runner_create(conf, conf ? strlen(conf) : 0, &r);
    CHECK(status == KORRIN_OK && r, "a runner is created");
    return r;
}

/* Gives neither KEYS nor DATA. The length comes from strlen, so tests that need a zero byte in the
   script or the data call korrin_runner_run themselves. */
static int run_lua(korrin_runner *r, const char *script) {
    return korrin_runner_run(r, KORRIN_LUA, script, strlen(script), NULL, 0, NULL, 0);
}

/* Compares the length and the bytes, and also requires a zero byte right after them, because other
   tests read the same output as a C string. n starts at 99 so that a call that doesn't set it is
   noticed. */
static int output_is(korrin_runner *r, const char *expected) {
    size_t n = 99;
    const char *out = korrin_runner_output(r, &n);
    return out && n == strlen(expected) && memcmp(out, expected, n) == 0 && out[n] == 0;
}

static void configurations(void) {
    /* Starts as a pointer that is not NULL. Later the loop leaves the address of a freed runner in
       it, so finding NULL after a refused configuration proves that create stored it. */
    korrin_runner *r = (korrin_runner *)1;
    /* The lengths are written out because one case holds a zero byte: strlen would stop after 7
       bytes at the valid "debug=0", while the full 17 bytes must be refused. */
    static const struct {
        const char *conf;
        size_t len;
        int status;
    } cases[] = {
        {NULL, 0, KORRIN_OK},
        {"", 0, KORRIN_OK},
        {"debug=0,memmanager=lw", 21, KORRIN_OK},
        {"ab", 2, KORRIN_ERROR_CONFIG},
        {"debug=0,frobnicate=1", 20, KORRIN_ERROR_CONFIG},
        {"debug=0\0memwipe=1", 17, KORRIN_ERROR_CONFIG},
        {"rngseed=hex:00", 14, KORRIN_ERROR_CONFIG},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        int status = korrin_runner_create(cases[i].conf, cases[i].len, &r);
        CHECK(status == cases[i].status, "the status of a configuration");
        CHECK(status == KORRIN_OK ? r != NULL : r == NULL, "a runner only when accepted");
        /* After a refused configuration this passes NULL, which the free must accept. */
        korrin_runner_free(r);
    }
    CHECK(korrin_runner_create(NULL, 0, NULL) == KORRIN_ERROR_ARGUMENT, "no place for the runner");
    korrin_runner_free(NULL);
}

static void lua_runs(void) {
    korrin_runner *r = create("debug=0");
    /* print separates its arguments with a tab alone here, while the buffered entry point also
       ends a line after each one: "hello\t42\n" against "hello\n\t42\n". Tests that compare the
       two therefore give each print one argument. */
    CHECK(run_lua(r, "print('hello', 42) write('x') io.write('y')") == KORRIN_OK, "a Lua run");
    CHECK(output_is(r, "hello\t42\nxy"), "output as the command prints it");
    CHECK(korrin_runner_exit_code(r) == 0, "a run without exitcode exits 0");
    /* The status tells whether the run completed and the exit code what the script chose, so a
       code of 7 still comes with KORRIN_OK. */
    CHECK(run_lua(r, "exitcode(7)") == KORRIN_OK && korrin_runner_exit_code(r) == 7,
          "exitcode(n) is the run's exit code, the run completed");
    CHECK(output_is(r, ""), "a run's output replaces the last one's");

    CHECK(run_lua(r, "error('went wrong')") == KORRIN_ERROR_SCRIPT, "a script error");
    size_t n = 0;
    const char *err = korrin_runner_error(r, &n);
    CHECK(strstr(err, "went wrong") && n == strlen(err), "the error line names the cause");
    CHECK(korrin_runner_error_line(r) == 0, "no program line for Lua");
    CHECK(strstr(korrin_runner_logs(r, NULL), "[!] ") != NULL, "the error is in the logs");
    /* Runs on the same runner straight after the failure, so an error text that was not cleared
       would show up here. */
    CHECK(run_lua(r, "exitcode(0)") == KORRIN_OK && *korrin_runner_error(r, NULL) == 0,
          "a completed run has no error");

    const char data[] = {'a', 0, 'b'};
    /* 18 is the length of the script. DATA counts 3 bytes, so it was not cut at its zero byte. */
    CHECK(
        korrin_runner_run(r, KORRIN_LUA, "print(#DATA, KEYS)", 18, NULL, 0, data, 3) == KORRIN_OK &&
            output_is(r, "3\tnil\n"),
        "DATA with a zero byte, KEYS not given");
    korrin_runner_free(r);
}

static void clean_state(void) {
    korrin_runner *r = create("debug=0");
    run_lua(r, "LEFT = 1 exitcode(3)");
    CHECK(run_lua(r, "print(LEFT)") == KORRIN_OK && output_is(r, "nil\n"),
          "a run sees no global of the run before");
    CHECK(korrin_runner_exit_code(r) == 0, "nor its exit code");
    run_lua(r, "print(O.random(16):hex())");
    char first[64];
    /* The output belongs to the runner and the next run replaces it, so the first result has to be
       copied before running again. */
    snprintf(first, sizeof first, "%s", korrin_runner_output(r, NULL));
    run_lua(r, "print(O.random(16):hex())");
    /* 16 random bytes give 32 hex digits and a line end, 33 in all. The length check keeps two
       empty outputs from counting as a result. */
    CHECK(strlen(first) == 33 && strcmp(first, korrin_runner_output(r, NULL)) != 0,
          "without rngseed every run draws a fresh seed");
    korrin_runner_free(r);

    /* Seeded: every run repeats, and matches a run of the old entry point. */
    r = create("debug=0," SEED);
    /* exitcode(0) is for the entry point below, which would otherwise return the status the
       process already holds. */
    const char script[] = "print(O.random(16):hex()) exitcode(0)";
    run_lua(r, script);
    snprintf(first, sizeof first, "%s", korrin_runner_output(r, NULL));
    run_lua(r, script);
    CHECK(strcmp(first, korrin_runner_output(r, NULL)) == 0, "a seeded run repeats");
    char out[64] = {0}, errors[4096] = {0};
    int rc = korrin_exec_tobuf(script, "debug=0," SEED, NULL, NULL, out, sizeof out, errors,
                               sizeof errors);
    CHECK(rc == 0 && strcmp(out, first) == 0, "the runner's run is the entry point's run");
    korrin_runner_free(r);
}

/* What a run changes of the classes, the libraries and the globals that every
 * run starts with is gone for the next run, whatever it touched. */
static void tampering_does_not_last(void) {
    /* Each tamper script runs first and its own status is not looked at, then check runs on the
       same runner and must find the original state. The last case keeps 200000 octets of 64 bytes,
       12.8 million bytes, in a global. The next run must count less than 4096 KiB in use. */
    static const struct {
        const char *tamper;
        const char *check;
        const char *expected;
    } cases[] = {
        {"OCTET.random = function() return 'forged' end", "print(#OCTET.random(4))", "4\n"},
        {"string.rep = nil", "print(string.rep('a', 3))", "aaa\n"},
        {"ECDH.keygen = nil BIG = nil", "print(type(ECDH.keygen), type(BIG))", "function\ttable\n"},
        {"JSON.encode = function() return 'forged' end", "print(JSON.encode({a = 1}))",
         "{\"a\":1}\n"},
        {"setmetatable(_G, nil) rawset(_G, 'KOR', 1)", "print(type(KOR), type(HASH))",
         "table\ttable\n"},
        {"local t = {} for i = 1, 2e5 do t[i] = OCTET.random(64) end LEFT = t",
         "print(LEFT, collectgarbage('count') < 4096)", "nil\ttrue\n"},
    };
    korrin_runner *r = create("debug=0");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        run_lua(r, cases[i].tamper);
        CHECK(run_lua(r, cases[i].check) == KORRIN_OK && output_is(r, cases[i].expected),
              cases[i].tamper);
    }
    korrin_runner_free(r);
}

/* A seeded runner repeats every run of each kind, Lua and Korscript taking
 * turns, and each is the run of the old entry points under the same seed. */
static void seeded_kinds_take_turns(void) {
    const char lua[] = "print(O.random(16):hex()) print(ECDH.keygen().public:hex())";
    const char kor[] =
        "Scenario 'ecdh': Alice makes keys\n"
        "Given I am 'Alice'\n"
        "When I create the keypair\n"
        "Then print my data\n";
    static char lua_out[512], kor_out[1024], errors[8192];
    /* This script never calls exitcode, so the 0 expected below is the status left in the process
       by clean_state's exitcode(0). Run before clean_state, or after old_entry_points, which
       leaves 5, the check would fail. */
    int rc = korrin_exec_tobuf(lua, "debug=0," SEED, NULL, NULL, lua_out, sizeof lua_out, errors,
                               sizeof errors);
    CHECK(rc == 0 && lua_out[0], "the entry point's Lua run");
    rc = korscript_exec_tobuf(kor, "debug=0," SEED, NULL, NULL, kor_out, sizeof kor_out, errors,
                              sizeof errors);
    CHECK(rc == 0 && kor_out[0], "the entry point's Korscript run");
    korrin_runner *r = create("debug=0," SEED);
    /* Three rounds of both kinds on one runner: a random generator that went on from the run
       before, or state left by the other kind, would change the output of a later round. */
    for (int round = 0; round < 3; round++) {
        CHECK(run_lua(r, lua) == KORRIN_OK && output_is(r, lua_out), "the Lua run repeats");
        CHECK(korrin_runner_run(r, KORRIN_KORSCRIPT, kor, sizeof kor - 1, NULL, 0, NULL, 0) ==
                      KORRIN_OK &&
                  output_is(r, kor_out),
              "the Korscript run repeats");
    }
    korrin_runner_free(r);
}

/* A program's scenarios come loaded ahead on a runner: every program, also one
 * that names a scenario twice, one that does not load, or uses a scenario's
 * statement without naming it, ends as it ends under the entry point. */
static void scenarios_loaded_ahead(void) {
    /* By kor_program_scenarios the heads give the keys "ecdh", "ecdh,ecdh", "nope", none, "ecdh",
       "credential,petition" and "ecdh". The fourth program begins with Given, so it names no
       scenario. The fifth has its rule line skipped. The last repeats the first after other sets
       have been loaded in between. */
    static const char *programs[] = {
        "Scenario 'ecdh': keys\nGiven I am 'Alice'\nWhen I create the keypair\n"
        "Then print my data\n",
        "Scenario 'ecdh'\nScenario 'ecdh'\nGiven nothing\nThen print 'x'\n",
        "Scenario 'nope': x\nGiven nothing\nThen print 'x'\n",
        "Given I am 'Alice'\nWhen I create the keypair\nThen print my data\n",
        "rule check version 9.0.0\nScenario 'ecdh'\nGiven nothing\nThen print 'x'\n",
        "Scenario 'credential'\nScenario 'petition'\nGiven nothing\nThen print 'ok'\n",
        "Scenario 'ecdh': keys\nGiven I am 'Alice'\nWhen I create the keypair\n"
        "Then print my data\n",
    };
    static char out[4096], errors[16384];
    korrin_runner *r = create("debug=0," SEED);
    for (size_t i = 0; i < sizeof programs / sizeof programs[0]; i++) {
        const char *p = programs[i];
        /* The entry point leaves the buffer untouched when a run prints nothing, so without this
           the output of the previous program would be taken as the expected one. */
        out[0] = 0;
        int rc = korscript_exec_tobuf(p, "debug=0," SEED, NULL, NULL, out, sizeof out, errors,
                                      sizeof errors);
        /* The second round runs the program again on a runner that has already dealt with its
           scenarios, and must end the same way. */
        for (int round = 0; round < 2; round++) {
            int status = korrin_runner_run(r, KORRIN_KORSCRIPT, p, strlen(p), NULL, 0, NULL, 0);
            CHECK((status == KORRIN_OK) == (rc == 0) && korrin_runner_exit_code(r) == rc, p);
            CHECK(output_is(r, out), p);
            /* The runner's error has to appear within the text the entry point wrote to its error
               buffer, which may hold other log lines too. */
            CHECK(status == KORRIN_OK || strstr(errors, korrin_runner_error(r, NULL)) != NULL, p);
        }
    }
    korrin_runner_free(r);
}

/* Every run logs what a start-up logs, also when its start-up was done once. */
static void startup_lines_in_every_run(void) {
    korrin_runner *r = create("debug=2," SEED);
    /* The second round is the telling one: if the start-up work is not repeated for it, its lines
       must still be in that run's own logs. */
    for (int round = 0; round < 2; round++) {
        run_lua(r, "x = 1");
        const char *logs = korrin_runner_logs(r, NULL);
        CHECK(strstr(logs, "Random seed is external") != NULL, "the seed's caution");
        CHECK(strstr(logs, "Memory in use: ") != NULL, "the memory in use");
    }
    korrin_runner_free(r);
}

static void korscript_runs(void) {
    korrin_runner *r = create("debug=0");
    /* The third line prints a name that no statement created, so the first two succeed and the
       error line, counted from 1, is 3. */
    const char fails[] =
        "Given nothing\n"
        "When I create the random object of '256' bits\n"
        "Then print the 'nope'\n";
    CHECK(korrin_runner_run(r, KORRIN_KORSCRIPT, fails, sizeof fails - 1, NULL, 0, NULL, 0) ==
              KORRIN_ERROR_SCRIPT,
          "a failing statement");
    CHECK(korrin_runner_error_line(r) == 3, "the line of the failing statement");
    /* Compares only the 34 characters of the place and the statement, so the text that follows
       them is free to change. */
    CHECK(strncmp(korrin_runner_error(r, NULL), "korscript:3: Then print the 'nope'", 34) == 0,
          "the error names line and statement");
    CHECK(korrin_runner_exit_code(r) == 1 && output_is(r, ""), "nothing printed, exit code 1");

    const char prints[] = "Given nothing\nWhen I write string 'hi' in 'a'\nThen print the 'a'\n";
    CHECK(korrin_runner_run(r, KORRIN_KORSCRIPT, prints, sizeof prints - 1, NULL, 0, NULL, 0) ==
              KORRIN_OK,
          "a Korscript run");
    CHECK(output_is(r, "{\"a\":\"hi\"}\n"), "its output");
    /* The error line must be back at 0 after the failing program above, which ran on the same
       runner. */
    CHECK(korrin_runner_exit_code(r) == 0 && korrin_runner_error_line(r) == 0,
          "exit code 0, no error line");
    korrin_runner_free(r);
}

static void limits(void) {
    korrin_runner *r = create("debug=0,maxinstructions=100000");
    /* The loop never ends by itself, so this call returns only because the bound stops it. The
       status must be the one for limits and not the one for script errors. */
    CHECK(run_lua(r, "while true do end") == KORRIN_ERROR_LIMIT, "the instruction bound");
    CHECK(strstr(korrin_runner_error(r, NULL), "Instruction limit reached") != NULL,
          "the bound is named");
    CHECK(run_lua(r, "print('still here')") == KORRIN_OK && output_is(r, "still here\n"),
          "the runner works after a bound stopped a run");
    korrin_runner_free(r);

    r = create("debug=0,maxmemory=2000000");
    /* A million strings of at least 65 bytes each, all held by the table so that none can be
       collected, ask for more than 65 million bytes, far beyond the bound. */
    CHECK(run_lua(r, "local t = {} for i = 1, 1e6 do t[i] = string.rep('x', 64) .. i end") ==
              KORRIN_ERROR_LIMIT,
          "the memory bound");
    CHECK(run_lua(r, "print(1)") == KORRIN_OK && output_is(r, "1\n"), "and a run after it");
    korrin_runner_free(r);

    r = create("debug=0");
    /* Writes 70 times 1 MiB against a bound of 64 MiB, so the bound is crossed during the loop. */
    CHECK(run_lua(r, "local s = string.rep('y', 1048576) for i = 1, 70 do write(s) end") ==
              KORRIN_ERROR_LIMIT,
          "output past its bound");
    size_t n = 0;
    korrin_runner_output(r, &n);
    CHECK(n <= (size_t)64 << 20, "the output stays within its bound");
    CHECK(*korrin_runner_error(r, NULL) != 0, "a cut output is reported");
    korrin_runner_free(r);
}

static void arguments(void) {
    korrin_runner *r = create(NULL);
    CHECK(korrin_runner_run(NULL, KORRIN_LUA, "x=1", 3, NULL, 0, NULL, 0) == KORRIN_ERROR_ARGUMENT,
          "no runner");
    /* 7 stands for neither of the kinds, and the call must refuse it before running anything. */
    CHECK(korrin_runner_run(r, 7, "x=1", 3, NULL, 0, NULL, 0) == KORRIN_ERROR_ARGUMENT, "bad kind");
    CHECK(korrin_runner_run(r, KORRIN_LUA, NULL, 3, NULL, 0, NULL, 0) == KORRIN_ERROR_ARGUMENT,
          "no script");
    CHECK(korrin_runner_run(r, KORRIN_LUA, "x=1", 0, NULL, 0, NULL, 0) == KORRIN_ERROR_ARGUMENT,
          "empty script");
    /* Cut at the zero byte this would be the valid script x=1, so the refusal shows that all 5
       bytes are looked at. */
    CHECK(korrin_runner_run(r, KORRIN_LUA, "x=1\0y", 5, NULL, 0, NULL, 0) == KORRIN_ERROR_ARGUMENT,
          "a script with a zero byte");
    /* Starts at 5 so that the 0 checked below must have been written by the call, even without a
       runner. */
    size_t n = 5;
    CHECK(korrin_runner_output(NULL, &n) && n == 0 && korrin_runner_logs(NULL, NULL) &&
              korrin_runner_error(NULL, NULL),
          "results are never NULL");
    CHECK(strcmp(korrin_status_text(KORRIN_OK), "ok") == 0 &&
              strcmp(korrin_status_text(KORRIN_ERROR_LIMIT), "limit reached") == 0 &&
              strcmp(korrin_status_text(99), "unknown status") == 0,
          "status texts");
    /* KORRIN_VERSION is fixed when this test is compiled and korrin_version() answers from the
       linked library, so a header and a library of different versions are told apart. */
    CHECK(strcmp(korrin_version(), KORRIN_VERSION) == 0, "the runtime version");
    korrin_runner_free(r);
}

/* The old entry points keep their process-wide exit status across runner runs. */
static void old_entry_points(void) {
    CHECK(korrin_exec("exitcode(5)", "debug=0", NULL, NULL) == 5, "an old run sets EXITCODE");
    korrin_runner *r = create("debug=0");
    run_lua(r, "exitcode(9)");
    korrin_runner_free(r);
    /* The script sets no status, so it returns the one the process holds. 9 would mean that the
       runner's exitcode had leaked into it, 1 that it had been reset. */
    CHECK(korrin_exec("x = 1", "debug=0", NULL, NULL) == 5, "EXITCODE survives runner runs");
}

/* Nothing of a run reaches the standard streams, colour and debug lines included. */
static void quiet_streams(void) {
    /* Text still buffered from before must go out now, or it would be written to the capture file
       after the switch and counted as the runner's. */
    fflush(stdout);
    fflush(stderr);
    FILE *capture = tmpfile();
    /* Keeps copies of the real streams, since the dup2 calls below replace descriptors 1 and 2
       with the capture file. */
    int saved_out = dup(1), saved_err = dup(2);
    dup2(fileno(capture), 1);
    dup2(fileno(capture), 2);
    korrin_runner *r = create("debug=3,color=1");
    /* error comes last because it ends the run, and the calls before it must have written their
       lines by then. */
    int status = run_lua(r, "print('out') printerr('err') warn('w') act('a') error('e')");
    const char *logs = korrin_runner_logs(r, NULL);
    /* The logs belong to the runner, so what is needed from them is reduced to flags before it is
       freed. */
    int has_debug = strstr(logs, "[D] ") != NULL && strstr(logs, "err\n") != NULL;
    int coloured = strchr(logs, '\033') != NULL;
    korrin_runner_free(r);
    /* Flushes while the descriptors still lead to the capture file. Text left in the stdio buffers
       would otherwise appear on the real streams later and be missing from the count. */
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    /* The position at the end of the file is the number of bytes that reached either stream. */
    fseek(capture, 0, SEEK_END);
    long written = ftell(capture);
    fclose(capture);
    /* The checks wait until the streams are restored, because CHECK reports on stderr and its
       message would otherwise land in the capture file. */
    CHECK(status == KORRIN_ERROR_SCRIPT, "the run fails as it should");
    CHECK(written == 0, "nothing on the standard streams");
    CHECK(has_debug, "the log lines stay in the runner");
    CHECK(!coloured, "without colour");
}

/* clean_state has to stay ahead of seeded_kinds_take_turns, and old_entry_points behind it,
   because of the exit status that the one-call entry points carry from run to run. */
int main(void) {
    configurations();
    lua_runs();
    clean_state();
    tampering_does_not_last();
    seeded_kinds_take_turns();
    startup_lines_in_every_run();
    scenarios_loaded_ahead();
    korscript_runs();
    limits();
    arguments();
    old_entry_points();
    quiet_streams();
    if (failures) return 1;
    puts("runner: all checks passed");
    return 0;
}
