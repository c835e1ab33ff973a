/* Links the library through its public header only and checks the buffered
 * entry points and the exit statuses they hand back. */
#include <korrin.h>
#include <stdio.h>
#include <string.h>

/* Runs short scripts and programs through the one-call entry points and compares the return value,
   the output buffer and the error buffer with fixed expectations. Each group reports a mismatch
   through CHECK, which adds to this counter, and main turns the counter into the process's exit
   status. The groups share no buffers, but they do share the exit status that the library keeps
   for the process. For that reason exit_statuses has to come first in main. */
static int failures = 0;

/* A failed check is counted and the function goes on, so one run reports every mismatch it meets.
   The do/while wrapper makes the macro a single statement that still needs its semicolon. */
#define CHECK(cond, what)                                \
    do {                                                 \
        if (!(cond)) {                                   \
            fprintf(stderr, "capi: FAILED: %s\n", what); \
            failures++;                                  \
        }                                                \
    } while (0)

static void exit_statuses(void) {
    CHECK(korrin_exec(NULL, NULL, NULL, NULL) == 1, "NULL script returns 1");
    CHECK(korrin_exec("", NULL, NULL, NULL) == 1, "empty script returns 1");
    /* This has to run before any script calls exitcode. The status stays in the process, so after
       exitcode(0) the same script would return 0 and not the initial 1. */
    CHECK(korrin_exec("x = 1", "debug=0", NULL, NULL) == 1, "a script without exitcode returns 1");
    CHECK(korrin_exec("exitcode(0)", "debug=0", NULL, NULL) == 0, "exitcode(0) returns 0");
    CHECK(korrin_exec("exitcode(7.9)", "debug=0", NULL, NULL) == 7, "exitcode truncates");
    CHECK(korrin_exec("exitcode('x')", "debug=0", NULL, NULL) == -1, "exitcode of a non-number");
    CHECK(korrin_exec("exitcode(0) error('boom')", "debug=0", NULL, NULL) == 1,
          "a failed run returns 1 whatever exitcode holds");
    /* The script alone would return 0, so the 1 can only come from the refused configuration. */
    CHECK(korrin_exec("exitcode(0)", "ab", NULL, NULL) == 1, "a rejected configuration returns 1");
}

static void buffered_output(void) {
    char out[64], err[4096];
    /* The fill leaves no zero byte in the buffer, so the strcmp below matches only if the run
       wrote its own terminator. */
    memset(out, 'X', sizeof out);
    memset(err, 0, sizeof err);
    int rc = korrin_exec_tobuf("print('hello', 42) exitcode(0)", "debug=0", NULL, NULL, out,
                               sizeof out, err, sizeof err);
    CHECK(rc == 0, "buffered run returns 0");
    CHECK(strcmp(out, "hello\n\t42\n") == 0, "print writes each argument with a line end");

    memset(out, 'X', sizeof out);
    rc = korrin_exec_tobuf("exitcode(0)", "debug=0", NULL, NULL, out, sizeof out, err, sizeof err);
    /* Only the first byte is compared: the buffer is all 'X' without a terminator, and a string
       function would read past its end. */
    CHECK(rc == 0 && out[0] == 'X', "a run that prints nothing leaves the buffer untouched");

    char small[8];
    memset(err, 0, sizeof err);
    /* The first print makes 9 bytes, eight letters and the line end, for a room of 8. Seven
       letters and the terminator are kept, and the second print finds no room at all. */
    rc = korrin_exec_tobuf("print('abcdefgh') print('z') exitcode(0)", "debug=0", NULL, NULL, small,
                           sizeof small, err, sizeof err);
    CHECK(rc == 0, "a cut output does not change the exit status");
    CHECK(strcmp(small, "abcdefg") == 0, "the output is cut to the room");
    CHECK(strstr(err, "Output buffer too small, data truncated: 9 bytes (max 8)") != NULL,
          "the cut is reported");
    CHECK(strstr(err, "Output buffer full, result data lost") != NULL,
          "later output is reported lost");

    /* Seven letters, the line end and the terminator fill exactly 9 bytes, the smallest room that
       loses nothing. */
    char nine[9];
    rc = korrin_exec_tobuf("print('abcdefg') exitcode(0)", "debug=0", NULL, NULL, nine, sizeof nine,
                           err, sizeof err);
    CHECK(rc == 0 && strcmp(nine, "abcdefg\n") == 0, "a text that just fits is kept whole");

    /* Cleared so that the messages looked for below can't be left over from the runs above. */
    memset(err, 0, sizeof err);
    rc = korrin_exec_tobuf("error('went wrong')", "debug=0", NULL, NULL, out, sizeof out, err,
                           sizeof err);
    CHECK(rc == 1, "a failing script returns 1");
    CHECK(strstr(err, "went wrong") != NULL, "the error reaches the error buffer");
    CHECK(strstr(err, "Error detected. Execution aborted.") != NULL, "the abort is logged");
}

static void inputs(void) {
    char out[256], err[4096];
    /* The keys come before the data in the argument list, while the script prints DATA first.
       Different texts for the two would expose a swap. */
    int rc = korrin_exec_tobuf("print(DATA, KEYS) exitcode(0)", "debug=0", "the keys", "the data",
                               out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "the data\n\tthe keys\n") == 0, "DATA and KEYS are declared");
    rc = korrin_exec_tobuf("print(DATA == nil, KEYS == nil) exitcode(0)", "", "", "", out,
                           sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "true\n\ttrue\n") == 0, "empty inputs count as not given");
}

/* A seed set by one run's configuration is not inherited by a run whose
 * configuration sets none: the second run draws its seed from the system. */
static void seed_per_run(void) {
    static const char script[] = "print(OCTET.random(32):hex()) exitcode(0)";
    static const char seeded[] =
        "debug=0,rngseed=hex:"
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    /* Zeroed because the return codes are not looked at: a run that prints nothing leaves its
       buffer empty, and the length checks then fail. */
    char first[128] = {0}, again[128] = {0}, unseeded[128] = {0}, err[4096];
    korrin_exec_tobuf(script, seeded, NULL, NULL, first, sizeof first, err, sizeof err);
    korrin_exec_tobuf(script, seeded, NULL, NULL, again, sizeof again, err, sizeof err);
    /* 32 random bytes make 64 hex digits, and print adds the line end, hence 65. */
    CHECK(strlen(first) == 65 && strcmp(first, again) == 0, "a configured seed repeats");
    korrin_exec_tobuf(script, NULL, NULL, NULL, unseeded, sizeof unseeded, err, sizeof err);
    CHECK(strlen(unseeded) == 65 && strcmp(first, unseeded) != 0,
          "a run without configuration does not reuse the last seed");
    /* Runs with the seed once more so that the run just before the next one is a seeded one. Its
       output is overwritten and not compared. */
    korrin_exec_tobuf(script, seeded, NULL, NULL, unseeded, sizeof unseeded, err, sizeof err);
    korrin_exec_tobuf(script, "debug=0", NULL, NULL, unseeded, sizeof unseeded, err, sizeof err);
    CHECK(strcmp(first, unseeded) != 0, "a configuration without rngseed does not reuse it");
}

/* Inputs given with their length reach the run whole, zero bytes included. */
static void inputs_with_length(void) {
    /* Neither array has a terminator, so the lengths must come from sizeof. A length found by
       looking for a zero byte would be 1 for data and 0 for keys. */
    static const char data[] = {'a', 0, 'b'};
    static const char keys[] = {0, 0};
    char out[64] = {0}, err[4096];
    /* Byte 3 of DATA is 'b', code 98, which lies behind the zero byte and so shows that the
       content arrived and not just the length. */
    int rc = korrin_exec_bytes("print(#DATA, #KEYS, DATA:byte(3)) exitcode(0)", "debug=0", keys,
                               sizeof keys, data, sizeof data, out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "3\n\t2\n\t98\n") == 0, "zero bytes reach DATA and KEYS");
    /* The two ways of being absent: a NULL pointer whose length of 5 must be ignored, and a valid
       pointer with length 0. */
    rc = korrin_exec_bytes("print(DATA == nil, KEYS == nil) exitcode(0)", "debug=0", NULL, 5, data,
                           0, out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "true\n\ttrue\n") == 0, "a NULL or empty input is absent");
    /* A CBOR map {"n": 0} holds a zero byte; the engine reads it back. */
    static const char cbor[] = {(char)0xa1, 0x61, 'n', 0x00};
    rc = korscript_exec_bytes(
        "rule input format cbor\nGiven I have a 'number' named 'n'\nThen print the 'n'", "debug=0",
        NULL, 0, cbor, sizeof cbor, out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "{\"n\":0}\n") == 0, "a CBOR document holding 0 is decoded");
}

/* The check of a program without running it: problems with their place,
 * nothing printed on the output side. */
static void check_mode(void) {
    char err[4096];
    memset(err, 0, sizeof err);
    /* The error buffer was zeroed first, so an empty string afterwards means that the check wrote
       no message. */
    int rc = korscript_check("Given nothing\nWhen I create the random 'r'\nThen print the 'r'\n",
                             "debug=0", err, sizeof err);
    CHECK(rc == 0 && err[0] == 0, "a clean program checks clean and silently");
    /* The program lacks a Scenario line, so the sentence on its second line is unknown, and the
       message must say which scenario would supply it. */
    rc = korscript_check("Given nothing\nWhen I create the keypair\n", "debug=0", err, sizeof err);
    CHECK(rc == 1, "a program with a problem is refused");
    CHECK(strstr(err,
                 "korscript:2:1: no statement matches \"create the keypair\"; this sentence "
                 "belongs to Scenario 'ecdh'") != NULL,
          "the problem is named with its line, column and scenario");
    CHECK(korscript_check(NULL, NULL, NULL, 0) == 1, "NULL script returns 1");
}

int main(void) {
    exit_statuses();
    buffered_output();
    inputs();
    seed_per_run();
    inputs_with_length();
    check_mode();
    if (failures) fprintf(stderr, "capi: %d check(s) failed\n", failures);
    /* Returns 1 and not the count, since a process's exit status keeps only the low 8 bits and 256
       failures would read as success. */
    return failures ? 1 : 0;
}
