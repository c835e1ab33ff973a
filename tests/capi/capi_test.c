/* Links the library through its public header only and checks the buffered
 * entry points and the exit statuses they hand back. */
#include <korrin.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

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
    CHECK(korrin_exec("x = 1", "debug=0", NULL, NULL) == 1, "a script without exitcode returns 1");
    CHECK(korrin_exec("exitcode(0)", "debug=0", NULL, NULL) == 0, "exitcode(0) returns 0");
    CHECK(korrin_exec("exitcode(7.9)", "debug=0", NULL, NULL) == 7, "exitcode truncates");
    CHECK(korrin_exec("exitcode('x')", "debug=0", NULL, NULL) == -1, "exitcode of a non-number");
    CHECK(korrin_exec("exitcode(0) error('boom')", "debug=0", NULL, NULL) == 1,
          "a failed run returns 1 whatever exitcode holds");
    CHECK(korrin_exec("exitcode(0)", "ab", NULL, NULL) == 1, "a rejected configuration returns 1");
}

static void buffered_output(void) {
    char out[64], err[4096];
    memset(out, 'X', sizeof out);
    memset(err, 0, sizeof err);
    int rc = korrin_exec_tobuf("print('hello', 42) exitcode(0)", "debug=0", NULL, NULL, out,
                               sizeof out, err, sizeof err);
    CHECK(rc == 0, "buffered run returns 0");
    CHECK(strcmp(out, "hello\n\t42\n") == 0, "print writes each argument with a line end");

    memset(out, 'X', sizeof out);
    rc = korrin_exec_tobuf("exitcode(0)", "debug=0", NULL, NULL, out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && out[0] == 'X', "a run that prints nothing leaves the buffer untouched");

    char small[8];
    memset(err, 0, sizeof err);
    rc = korrin_exec_tobuf("print('abcdefgh') print('z') exitcode(0)", "debug=0", NULL, NULL,
                           small, sizeof small, err, sizeof err);
    CHECK(rc == 0, "a cut output does not change the exit status");
    CHECK(strcmp(small, "abcdefg") == 0, "the output is cut to the room");
    CHECK(strstr(err, "Output buffer too small, data truncated: 9 bytes (max 8)") != NULL,
          "the cut is reported");
    CHECK(strstr(err, "Output buffer full, result data lost") != NULL,
          "later output is reported lost");

    char nine[9];
    rc = korrin_exec_tobuf("print('abcdefg') exitcode(0)", "debug=0", NULL, NULL, nine,
                           sizeof nine, err, sizeof err);
    CHECK(rc == 0 && strcmp(nine, "abcdefg\n") == 0, "a text that just fits is kept whole");

    memset(err, 0, sizeof err);
    rc = korrin_exec_tobuf("error('went wrong')", "debug=0", NULL, NULL, out, sizeof out, err,
                           sizeof err);
    CHECK(rc == 1, "a failing script returns 1");
    CHECK(strstr(err, "went wrong") != NULL, "the error reaches the error buffer");
    CHECK(strstr(err, "Error detected. Execution aborted.") != NULL, "the abort is logged");
}

static void inputs(void) {
    char out[256], err[4096];
    int rc = korrin_exec_tobuf("print(DATA, KEYS) exitcode(0)", "debug=0", "the keys", "the data",
                               out, sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "the data\n\tthe keys\n") == 0, "DATA and KEYS are declared");
    rc = korrin_exec_tobuf("print(DATA == nil, KEYS == nil) exitcode(0)", "", "", "", out,
                           sizeof out, err, sizeof err);
    CHECK(rc == 0 && strcmp(out, "true\n\ttrue\n") == 0, "empty inputs count as not given");
}

int main(void) {
    exit_statuses();
    buffered_output();
    inputs();
    if (failures) fprintf(stderr, "capi: %d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
