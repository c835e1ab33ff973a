/* korrin: a small, isolated virtual machine for cryptographic transactions.
 *
 * Every call below does one whole run: it creates an execution context,
 * runs one script in it (plain Lua 5.3 or a Korscript program) and tears the
 * context down. A script reaches no file, process, clock or network; what a
 * run leaves behind is what it printed and its exit status.
 *
 * Texts are NUL-terminated unless a length is given with them. The
 * configuration string (conf) is a comma-separated list such as
 * "debug=0,memmanager=lw"; keys and data are the KEYS and DATA inputs of the
 * run (JSON or CBOR documents for Korscript, any text for Lua). conf, keys
 * and data may be NULL or empty, which means "not given".
 *
 * State that persists between runs in one process:
 *  - the settings of the configuration string (colour, memory manager,
 *    memory wiping, formatter, limits): a run keeps every setting that its
 *    own conf does not name, so a run without conf uses those of the runs
 *    before it. Two are the exception: the verbosity returns, when a run
 *    ends, to its level before that run's conf set it, and a run whose own
 *    conf sets no "rngseed" is seeded from the system.
 *  - the exit status EXITCODE: 1 when the process starts, changed by
 *    scripts through exitcode(n) and not reset between runs. A Korscript run
 *    that completes sets it to 0; a Lua script that never calls exitcode()
 *    leaves it as it was.
 *
 * Thread safety: the entry points below may be called from several threads
 * at once; their runs then go one after another (they share the state
 * above), never interleaved. They must not be called from inside a run. For
 * many runs at once, use the runner API at the end of this file.
 *
 * Return value of every run: 1 when the script is NULL or empty, the
 * configuration string is rejected, the context cannot be created or the
 * script fails; otherwise the run's exit status (EXITCODE above), and -1
 * when writing into a caller buffer failed in the formatter.
 */
#ifndef KORRIN_H
#define KORRIN_H

#include <stddef.h>

#define KORRIN_VERSION_MAJOR 1
#define KORRIN_VERSION_MINOR 0
#define KORRIN_VERSION_PATCH 0
/* The version as a text, and as one number to compare: 10000 * major +
 * 100 * minor + patch. */
#define KORRIN_VERSION "1.0.0"
#define KORRIN_VERSION_NUMBER \
    (KORRIN_VERSION_MAJOR * 10000 + KORRIN_VERSION_MINOR * 100 + KORRIN_VERSION_PATCH)

#ifndef KORRIN_API
#define KORRIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library that is running: KORRIN_VERSION of the library
 * itself, which a program compares with the KORRIN_VERSION it was built with. */
KORRIN_API const char *korrin_version(void);

/* Runs a Korscript program. The result (one JSON or CBOR document) goes to
 * standard output, the diagnostics to standard error.
 *
 * Args: script: the program text (not NULL, not empty).
 *       conf:   the configuration string, or NULL.
 *       keys:   the KEYS document, or NULL.
 *       data:   the DATA document, or NULL.
 * Returns: the exit status as described at the top of this file; 0 after a
 *       program that ran to its end.
 */
KORRIN_API int korscript_exec(const char *script, const char *conf, const char *keys,
                              const char *data);

/* Runs a Lua script; arguments and streams as for korscript_exec.
 * Returns: 1 when the script fails; otherwise EXITCODE, which stays 1 unless
 *       the script calls exitcode(n).
 */
KORRIN_API int korrin_exec(const char *script, const char *conf, const char *keys,
                           const char *data);

/* Runs a Korscript program, writing into caller buffers.
 *
 * Args: script, conf, keys, data: as for korscript_exec.
 *       out_buf, out_size: receives what the run prints; NULL sends it to
 *                standard output.
 *       err_buf, err_size: receives the log lines written after the context
 *                was created; NULL sends them to standard error. Lines of
 *                the context's creation always go to standard error.
 * A buffer holds NUL-terminated text once something was written into it; a
 * run that writes nothing leaves it untouched. Output that does not fit is
 * cut to out_size - 1 bytes and reported as "Output buffer too small, data
 * truncated" on the error side; later output is dropped. A cut changes
 * neither the run nor its exit status: compare the text's length with the
 * buffer's size to detect it. Log lines that do not fit are cut and the
 * later ones dropped.
 * Returns: as korscript_exec.
 */
KORRIN_API int korscript_exec_tobuf(const char *script, const char *conf, const char *keys,
                                    const char *data, char *out_buf, size_t out_size, char *err_buf,
                                    size_t err_size);

/* Runs a Lua script, writing into caller buffers; buffers as for
 * korscript_exec_tobuf, return value as for korrin_exec.
 */
KORRIN_API int korrin_exec_tobuf(const char *script, const char *conf, const char *keys,
                                 const char *data, char *out_buf, size_t out_size, char *err_buf,
                                 size_t err_size);

/* As korscript_exec_tobuf, with KEYS and DATA given with their length so
 * that they may hold zero bytes (a CBOR document, for one).
 *
 * Args: keys, keys_len: the KEYS bytes; NULL or a length of 0 means none.
 *       data, data_len: the DATA bytes; NULL or a length of 0 means none.
 *       The other arguments as for korscript_exec_tobuf; both buffers may
 *       be NULL to use the standard streams.
 * Returns: as korscript_exec.
 */
KORRIN_API int korscript_exec_bytes(const char *script, const char *conf, const char *keys,
                                    size_t keys_len, const char *data, size_t data_len,
                                    char *out_buf, size_t out_size, char *err_buf, size_t err_size);

/* As korrin_exec_tobuf, with KEYS and DATA given with their length; the
 * arguments as for korscript_exec_bytes, the return value as for
 * korrin_exec.
 */
KORRIN_API int korrin_exec_bytes(const char *script, const char *conf, const char *keys,
                                 size_t keys_len, const char *data, size_t data_len, char *out_buf,
                                 size_t out_size, char *err_buf, size_t err_size);

/* Reads a Korscript program without running it and reports every problem
 * as "korscript:LINE:COLUMN: message" on the error side: a sentence that
 * matches no statement (with the nearest statements, or the scenario it
 * belongs to), blocks out of order, an unknown rule, setting or scenario, a
 * program without a Given block. DATA and KEYS are not needed.
 *
 * Args: script: the program text; must not be NULL.
 *       conf: a configuration string as for korscript_exec, or NULL.
 *       err_buf, err_size: the error side as for korscript_exec_tobuf; NULL
 *       writes to standard error.
 * Returns: 0 for a clean program, 1 when it has problems or could not be
 *          checked.
 */
KORRIN_API int korscript_check(const char *script, const char *conf, char *err_buf,
                               size_t err_size);

/* Writes the Korscript engine's last traceback, if it has one, to the
 * standard error descriptor, after "[!] ".
 *
 * Args: L: the interpreter (a lua_State pointer) of a live context; only a
 *          program that drives a context itself has one. NULL does nothing.
 */
KORRIN_API void korscript_traceback(void *L);

/* ---- The runner API ----
 *
 * A runner keeps one configuration and the results of its last run; every
 * run on it starts from a clean state (a fresh interpreter, fresh globals and
 * objects) and nothing persists between runs but the configuration: a run
 * whose runner's conf sets no "rngseed" draws a fresh seed. Runners do not
 * share the process-wide state of the entry points above, and a run never
 * writes to the process's standard streams: its output and its log lines
 * (without colour) stay in the runner.
 *
 * Warm runs: under the default memory settings (no "maxmemory", no "memwipe",
 * the system manager), the first run of each kind on a runner keeps an image
 * of its clean start-up, with the classes (and for Korscript the engine)
 * loaded; each later run of that kind sets the image back in place of a
 * start-up, so a run on a warm runner costs a fraction of a process. What a
 * run changes, classes and libraries included, is gone with the next run.
 * Other settings start every run from nothing, as a process does.
 *
 * Threads: one runner is used by one thread at a time; many runners may run
 * on many threads at once.
 *
 *     korrin_runner *r;
 *     if (korrin_runner_create("debug=0", 7, &r) != KORRIN_OK) return 1;
 *     const char prog[] = "Scenario 'ecdh': a key pair\nGiven I am 'Alice'\n"
 *                         "When I create the keypair\nThen print my data\n";
 *     int status = korrin_runner_run(r, KORRIN_KORSCRIPT, prog, sizeof prog - 1,
 *                                    NULL, 0, NULL, 0);
 *     size_t n;
 *     const char *json = korrin_runner_output(r, &n);   // n bytes, NUL after them
 *     if (status != KORRIN_OK) fprintf(stderr, "%s: %s\n", korrin_status_text(status),
 *                                      korrin_runner_error(r, NULL));
 *     korrin_runner_free(r);
 *
 * examples/c/runner_example.c is a whole program.
 */
typedef struct korrin_runner korrin_runner;

/* Status of a call (not the script's own exit code). */
enum korrin_status {
    KORRIN_OK = 0,             /* the run completed; korrin_runner_exit_code gives its exit code */
    KORRIN_ERROR_ARGUMENT = 1, /* NULL runner/script, empty script, bad kind */
    KORRIN_ERROR_CONFIG = 2,   /* the configuration string was rejected */
    KORRIN_ERROR_SCRIPT = 3,   /* the script raised an error / a Korscript statement failed */
    KORRIN_ERROR_LIMIT = 4,    /* maxinstructions, maxmemory or the output size was exceeded */
    KORRIN_ERROR_MEMORY = 5    /* the host itself ran out of memory */
};
enum korrin_kind { KORRIN_LUA = 0, KORRIN_KORSCRIPT = 1 };

/* Creates a runner.
 *
 * Args: conf, conf_len: the configuration string of every run on it; NULL or a
 *           length of 0 for the defaults. It is checked here.
 *       out: receives the runner (NULL on failure).
 * Returns: KORRIN_OK; KORRIN_ERROR_CONFIG when conf is rejected (or holds a
 *       zero byte); KORRIN_ERROR_ARGUMENT when out is NULL; KORRIN_ERROR_MEMORY.
 */
KORRIN_API int korrin_runner_create(const char *conf, size_t conf_len, korrin_runner **out);

/* Frees a runner and its results; NULL is fine. */
KORRIN_API void korrin_runner_free(korrin_runner *runner);

/* One run.
 *
 * Args: kind: KORRIN_LUA or KORRIN_KORSCRIPT.
 *       script, script_len: the script text (not empty, no zero byte).
 *       keys, keys_len, data, data_len: KEYS and DATA; NULL or a length of 0
 *           means not given; they may hold zero bytes.
 * Returns: KORRIN_OK when the run completed (a Lua script that completes is a
 *       success whatever its exit code); KORRIN_ERROR_SCRIPT when it failed;
 *       KORRIN_ERROR_LIMIT when maxinstructions or maxmemory stopped it, or its
 *       output passed 64 MiB (the output is then incomplete; nothing is cut
 *       silently); KORRIN_ERROR_ARGUMENT, KORRIN_ERROR_MEMORY. The runner stays
 *       usable after any of them.
 */
KORRIN_API int korrin_runner_run(korrin_runner *runner, int kind, const char *script,
                                 size_t script_len, const char *keys, size_t keys_len,
                                 const char *data, size_t data_len);

/* Results of the last run, owned by the runner and valid until its next run
 * or free. Never NULL: an empty result has length 0 and is "" ; every buffer
 * is NUL-terminated after its len bytes. len may be NULL.
 *
 * korrin_runner_output: what the run printed (the bytes a command-line run
 *     writes to standard output).
 * korrin_runner_logs: the log lines, each ended by '\n', without colour (at
 *     most 16 MiB; later lines are dropped).
 * korrin_runner_error: the first error line of a failed run, "" when none.
 */
KORRIN_API const char *korrin_runner_output(const korrin_runner *runner, size_t *len);
KORRIN_API const char *korrin_runner_logs(const korrin_runner *runner, size_t *len);
KORRIN_API const char *korrin_runner_error(const korrin_runner *runner, size_t *len);

/* The exit code of the last run: the value given to exitcode(n) by a Lua
 * script (0 when it never called it); 0 for a Korscript run that completed,
 * 1 for one that failed. */
KORRIN_API int korrin_runner_exit_code(const korrin_runner *runner);

/* For a failed Korscript run, the 1-based program line of the failing
 * statement; 0 when unknown or for Lua. */
KORRIN_API int korrin_runner_error_line(const korrin_runner *runner);

/* A short text for a status: "ok", "bad argument", "configuration rejected",
 * "script failed", "limit reached", "out of memory". */
KORRIN_API const char *korrin_status_text(int status);

#ifdef __cplusplus
}
#endif

#endif
