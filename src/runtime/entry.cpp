// The exported entry points: one whole run per call.
#include <korrin.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/context.h"
#include "host/log.h"
#include "lua.h"
#include "runtime/authoring.h"
#include "runtime/library.h"
#include "runtime/process.h"

namespace {

struct buffers {
    char *out_buf;
    size_t out_size;
    char *err_buf;
    size_t err_size;
};

enum class language { lua, korscript };

// Treats an empty configuration like a null one, so both leave the settings of earlier runs in
// force.
const char *given(const char *text) {
    return text && *text ? text : nullptr;
}

// Measures up to the first zero byte, so keys or data that hold one must come through the _bytes
// entry points; null becomes length 0.
kor_input text_input(const char *text) {
    return {text, text ? std::strlen(text) : 0};
}

// The common path of the exec entry points: returns 1 when the script is missing, initialisation
// fails or the script fails, otherwise the exit code. entry only names the caller in the messages
// about a null or empty script.
int run(language lang, const char *entry, const char *script, const char *conf, kor_input keys,
        kor_input data, const buffers *b) {
    // Held until return, so the settings parsed here and the EXITCODE read at the end belong to
    // this run and not to another thread's.
    std::lock_guard<std::mutex> lock(kor_process_mutex());
    if (!script) {
        error(nullptr, "NULL string as script for %s()", entry);
        return 1;
    }
    if (!*script) {
        error(nullptr, "Empty string as script for %s()", entry);
        return 1;
    }
    // The configuration must be parsed first, because the context is created under the settings as
    // they stand; a rejected one creates no context.
    kor_context *ctx = kor_configure(given(conf)) ? kor_init_configured(keys, data) : nullptr;
    if (!ctx || !ctx->lua) {
        error(nullptr, "%s", "Initialisation failed.");
        return 1;
    }
    // The buffers are attached only once a context exists, so the failures above are reported by
    // return value and message but never reach err_buf. A null buffer forces its size to 0,
    // whatever size the caller gave.
    if (b) {
        ctx->out_buf = b->out_buf;
        ctx->out_size = b->out_buf ? b->out_size : 0;
        ctx->err_buf = b->err_buf;
        ctx->err_size = b->err_buf ? b->err_size : 0;
    }
    int failed = lang == language::korscript ? kor_exec_korscript(ctx, script)
                                             : kor_exec_script(ctx, script);
    // Both outcomes log their closing line before teardown, while the context that holds the
    // caller's buffers still exists.
    if (failed) {
        error(nullptr, "%s", "Error detected. Execution aborted.");
        kor_teardown(ctx);
        return 1;
    }
    func(nullptr, "%s", "Korrin operations completed.");
    kor_teardown(ctx);
    return EXITCODE;
}

}  // namespace

extern "C" {

KORRIN_API int korscript_exec(const char *script, const char *conf, const char *keys,
                              const char *data) {
    return run(language::korscript, "korscript_exec", script, conf, text_input(keys),
               text_input(data), nullptr);
}

KORRIN_API int korrin_exec(const char *script, const char *conf, const char *keys,
                           const char *data) {
    return run(language::lua, "korrin_exec", script, conf, text_input(keys), text_input(data),
               nullptr);
}

KORRIN_API int korscript_exec_tobuf(const char *script, const char *conf, const char *keys,
                                    const char *data, char *out_buf, size_t out_size, char *err_buf,
                                    size_t err_size) {
    buffers b{out_buf, out_size, err_buf, err_size};
    return run(language::korscript, "korscript_exec", script, conf, text_input(keys),
               text_input(data), &b);
}

KORRIN_API int korrin_exec_tobuf(const char *script, const char *conf, const char *keys,
                                 const char *data, char *out_buf, size_t out_size, char *err_buf,
                                 size_t err_size) {
    buffers b{out_buf, out_size, err_buf, err_size};
    return run(language::lua, "korrin_exec", script, conf, text_input(keys), text_input(data), &b);
}

// Takes keys and data with explicit lengths, so zero bytes inside them survive: five bytes with a
// zero in third place arrive as five, where the text form would pass two. The script itself is
// still a string ended by a zero byte.
KORRIN_API int korscript_exec_bytes(const char *script, const char *conf, const char *keys,
                                    size_t keys_len, const char *data, size_t data_len,
                                    char *out_buf, size_t out_size, char *err_buf,
                                    size_t err_size) {
    buffers b{out_buf, out_size, err_buf, err_size};
    return run(language::korscript, "korscript_exec_bytes", script, conf, {keys, keys_len},
               {data, data_len}, &b);
}

KORRIN_API int korrin_exec_bytes(const char *script, const char *conf, const char *keys,
                                 size_t keys_len, const char *data, size_t data_len, char *out_buf,
                                 size_t out_size, char *err_buf, size_t err_size) {
    buffers b{out_buf, out_size, err_buf, err_size};
    return run(language::lua, "korrin_exec_bytes", script, conf, {keys, keys_len}, {data, data_len},
               &b);
}

KORRIN_API int korscript_check(const char *script, const char *conf, char *err_buf,
                               size_t err_size) {
    std::lock_guard<std::mutex> lock(kor_process_mutex());
    if (!script) {
        error(nullptr, "NULL string as script for %s()", "korscript_check");
        return 1;
    }
    // A check runs nothing, so the context gets empty keys and data.
    kor_context *ctx = kor_configure(given(conf)) ? kor_init_configured({}, {}) : nullptr;
    if (!ctx || !ctx->lua) {
        error(nullptr, "%s", "Initialisation failed.");
        return 1;
    }
    ctx->err_buf = err_buf;
    ctx->err_size = err_buf ? err_size : 0;
    int problems = kor_check_korscript(ctx, script, "korscript");
    kor_teardown(ctx);
    // Folds the count into a status: 3 problems give 1, and so does the -1 of a check that itself
    // failed.
    return problems == 0 ? 0 : 1;
}

// Writes straight to the error descriptor, past any caller's buffer, and takes no lock. A null
// state, or a global that is neither string nor number, writes nothing.
KORRIN_API void korscript_traceback(void *state) {
    auto *L = static_cast<lua_State *>(state);
    if (!L) return;
    lua_getglobal(L, "KOR_traceback");
    size_t n = 0;
    const char *text = lua_tolstring(L, -1, &n);
    if (text && n) {
        if (::write(STDERR_FILENO, "[!] ", 4) < 0 || ::write(STDERR_FILENO, text, n) < 0) {
            // nothing more can be reported on a failing error stream
        }
    }
    // Popped only after the writes, since text points into the value on the stack and is sure to
    // stay valid only while it is there.
    lua_pop(L, 1);
}

}  // extern "C"
