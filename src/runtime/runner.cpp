// The runner API of korrin.h: a handle that keeps one configuration and the
// results of its last run, each run in a fresh context.
#include <korrin.h>

#include <cstdlib>
#include <cstring>

#include "host/arena.h"
#include "host/config.h"
#include "host/context.h"
#include "host/stream.h"
#include "runtime/library.h"
#include "runtime/warm_layers.h"

namespace {

// Bounds on what one run may leave in the runner: the output is refused past
// its bound (the run then fails with KORRIN_ERROR_LIMIT), the log lines past
// theirs are dropped.
constexpr size_t OUTPUT_LIMIT = size_t(64) << 20;
constexpr size_t LOG_LIMIT = size_t(16) << 20;
constexpr size_t FAILURE_LIMIT = 4096;

// A copy with a NUL after it; nullptr (and *bad) for text that holds a zero byte.
char *copy_text(const char *text, size_t n, bool *bad) {
    *bad = false;
    if (!text || !n) return nullptr;
    if (std::memchr(text, 0, n)) {
        *bad = true;
        return nullptr;
    }
    auto *copy = static_cast<char *>(std::malloc(n + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

const char empty_text[] = "";

const char *sink_text(const kor_sink &sink, size_t *len) {
    if (len) *len = sink.bytes ? sink.length : 0;
    return sink.bytes && sink.length ? sink.bytes : empty_text;
}

}  // namespace

struct korrin_runner {
    kor_settings settings;          // parsed once from the configuration string
    kor_arena *arena;               // the memory of its runs under the system manager
    kor_scenario_images scenarios;  // which images of its arena hold which scenarios
    kor_sink out;
    kor_sink logs;
    kor_sink failure;
    int exit_code;
    int error_line;
};

namespace {

void clear_results(korrin_runner *r) {
    kor_sink_clear(&r->out);
    kor_sink_clear(&r->logs);
    kor_sink_clear(&r->failure);
    r->exit_code = 0;
    r->error_line = 0;
}

void note_failure_text(korrin_runner *r, const char *text) {
    kor_sink_append(&r->failure, text, std::strlen(text));
}

// The program line of a failed Korscript statement: its error reads
// "korscript:<line>: <statement>: <cause>".
int korscript_line(const kor_sink &failure) {
    static const char prefix[] = "korscript:";
    if (failure.length <= sizeof prefix || std::strncmp(failure.bytes, prefix, sizeof prefix - 1))
        return 0;
    char *end = nullptr;
    long line = std::strtol(failure.bytes + sizeof prefix - 1, &end, 10);
    if (!end || *end != ':' || line <= 0 || line > 0x7fffffff) return 0;
    return static_cast<int>(line);
}

struct run_request {
    int kind;
    const char *script;
    kor_input keys;
    kor_input data;
};

// Parses conf into the runner's settings, from the defaults (not from what the
// old entry points keep): the lines it logs are dropped, and the log lines of
// its runs never carry colour.
bool parse_conf(korrin_runner *r, const char *conf) {
    r->settings = kor_settings{};
    if (!conf) return true;
    kor_sink dropped{nullptr, 0, 0, 0, 0};
    kor_bind_sinks(&dropped, &dropped, nullptr);
    kor_bind_settings(&r->settings);
    bool accepted = kor_conf_parse(conf) == 1;
    kor_bind_settings(nullptr);
    kor_bind_sinks(nullptr, nullptr, nullptr);
    kor_sink_release(&dropped);
    r->settings.color = 0;
    return accepted;
}

// One run in a fresh context under the runner's settings, its sinks in place
// of the standard streams and its exit code where exitcode(n) writes.
int run_in_context(korrin_runner *r, const run_request &q) {
    kor_prepare_libraries();
    kor_warm_layer layers[2];
    char preload[2 * KOR_SCENARIO_KEY];
    const int count = kor_warm_layers(q.kind == KORRIN_KORSCRIPT, q.script, &r->scenarios, r->arena,
                                      layers, preload);
    kor_context *ctx = kor_context_create_warm(&kor_korrin_library, q.keys, q.data, layers, count);
    if (!ctx) return KORRIN_ERROR_MEMORY;
    int failed = q.kind == KORRIN_KORSCRIPT ? kor_exec_korscript(ctx, q.script)
                                            : kor_exec_script(ctx, q.script);
    bool limited = ctx->limit_reached;
    kor_teardown(ctx);
    if (q.kind == KORRIN_KORSCRIPT) r->exit_code = failed;
    if (r->out.overflowed) return KORRIN_ERROR_LIMIT;
    if (failed) return limited ? KORRIN_ERROR_LIMIT : KORRIN_ERROR_SCRIPT;
    return KORRIN_OK;
}

}  // namespace

extern "C" {

KORRIN_API int korrin_runner_create(const char *conf, size_t conf_len, korrin_runner **out) {
    if (!out) return KORRIN_ERROR_ARGUMENT;
    *out = nullptr;
    auto *r = static_cast<korrin_runner *>(std::calloc(1, sizeof(korrin_runner)));
    if (!r) return KORRIN_ERROR_MEMORY;
    r->arena = kor_arena_new();
    if (!r->arena) {
        korrin_runner_free(r);
        return KORRIN_ERROR_MEMORY;
    }
    r->out.limit = OUTPUT_LIMIT;
    r->logs.limit = LOG_LIMIT;
    r->failure.limit = FAILURE_LIMIT;
    bool bad = false;
    char *text = copy_text(conf, conf_len, &bad);
    if (!bad && conf && conf_len && !text) {
        korrin_runner_free(r);
        return KORRIN_ERROR_MEMORY;
    }
    bool accepted = !bad && parse_conf(r, text);
    std::free(text);
    if (!accepted) {
        korrin_runner_free(r);
        return KORRIN_ERROR_CONFIG;
    }
    *out = r;
    return KORRIN_OK;
}

KORRIN_API void korrin_runner_free(korrin_runner *runner) {
    if (!runner) return;
    kor_arena_free(runner->arena);
    kor_sink_release(&runner->out);
    kor_sink_release(&runner->logs);
    kor_sink_release(&runner->failure);
    std::free(runner);
}

KORRIN_API int korrin_runner_run(korrin_runner *runner, int kind, const char *script,
                                 size_t script_len, const char *keys, size_t keys_len,
                                 const char *data, size_t data_len) {
    if (!runner) return KORRIN_ERROR_ARGUMENT;
    clear_results(runner);
    if (kind != KORRIN_LUA && kind != KORRIN_KORSCRIPT) {
        note_failure_text(runner, "unknown kind of script");
        return KORRIN_ERROR_ARGUMENT;
    }
    if (!script || !script_len) {
        note_failure_text(runner, "empty script");
        return KORRIN_ERROR_ARGUMENT;
    }
    bool bad = false;
    char *text = copy_text(script, script_len, &bad);
    if (!text) {
        note_failure_text(runner, bad ? "script holds a zero byte" : "out of memory");
        return bad ? KORRIN_ERROR_ARGUMENT : KORRIN_ERROR_MEMORY;
    }
    run_request q{kind, text, {keys, keys ? keys_len : 0}, {data, data ? data_len : 0}};
    kor_bind_settings(&runner->settings);
    kor_bind_arena(runner->arena);
    kor_bind_exitcode(&runner->exit_code);
    kor_bind_sinks(&runner->out, &runner->logs, &runner->failure);
    int status = run_in_context(runner, q);
    kor_bind_sinks(nullptr, nullptr, nullptr);
    kor_bind_exitcode(nullptr);
    kor_bind_arena(nullptr);
    kor_bind_settings(nullptr);
    std::free(text);
    if (status == KORRIN_OK) {
        kor_sink_clear(&runner->failure);
    } else if (kind == KORRIN_KORSCRIPT) {
        runner->error_line = korscript_line(runner->failure);
    }
    if (status == KORRIN_ERROR_LIMIT && !runner->failure.length)
        note_failure_text(runner, "Output limit reached");
    return status;
}

KORRIN_API const char *korrin_runner_output(const korrin_runner *runner, size_t *len) {
    if (!runner) return sink_text(kor_sink{}, len);
    return sink_text(runner->out, len);
}

KORRIN_API const char *korrin_runner_logs(const korrin_runner *runner, size_t *len) {
    if (!runner) return sink_text(kor_sink{}, len);
    return sink_text(runner->logs, len);
}

KORRIN_API int korrin_runner_exit_code(const korrin_runner *runner) {
    return runner ? runner->exit_code : 0;
}

KORRIN_API const char *korrin_runner_error(const korrin_runner *runner, size_t *len) {
    if (!runner) return sink_text(kor_sink{}, len);
    return sink_text(runner->failure, len);
}

KORRIN_API int korrin_runner_error_line(const korrin_runner *runner) {
    return runner ? runner->error_line : 0;
}

KORRIN_API const char *korrin_status_text(int status) {
    switch (status) {
        case KORRIN_OK:
            return "ok";
        case KORRIN_ERROR_ARGUMENT:
            return "bad argument";
        case KORRIN_ERROR_CONFIG:
            return "configuration rejected";
        case KORRIN_ERROR_SCRIPT:
            return "script failed";
        case KORRIN_ERROR_LIMIT:
            return "limit reached";
        case KORRIN_ERROR_MEMORY:
            return "out of memory";
        default:
            return "unknown status";
    }
}

KORRIN_API const char *korrin_version(void) {
    return KORRIN_VERSION;
}

}  // extern "C"
