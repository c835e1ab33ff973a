// Starting a run from an image of a clean start-up: the interpreter, the
// classes and the scripts loaded at start-up come back in place, as they
// were before any run touched them. Images come in layers: the first is a
// start-up with what it loads ahead, each later one the layer below with
// more loaded ahead (a program's scenarios, say).
#include <cstring>

#include "host/arena.h"
#include "host/config.h"
#include "host/context.h"
#include "host/context_start.h"
#include "host/log.h"
#include "host/random.h"
#include "host/stream.h"
#include "kit/openssl_memory.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

// The image holds the interpreter and everything it points to: only an arena
// that forgets a run's blocks at once, with no wiping on release, can be set
// back without running each block's release.
bool warm_start_possible(const kor_arena *arena) {
    return arena && SETTINGS.memmanager != kor_memmanager::lightweight && SETTINGS.maxmemory <= 0 &&
           !SETTINGS.memwipe;
}

bool run_preload(lua_State *L, const char *preload) {
    if (!preload) return true;
    bool loaded = luaL_loadbufferx(L, preload, std::strlen(preload), "=preload", "t") == LUA_OK &&
                  lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, 0);
    return loaded;
}

size_t log_mark() {
    kor_sink *err = kor_err_sink();
    return err ? err->length : 0;
}

void cut_log(size_t mark) {
    kor_sink *err = kor_err_sink();
    if (err && err->length > mark) err->length = mark;
}

// The log lines written since mark join the context's start-up lines (in the
// arena, so in the image): each run from the image gives them again.
bool keep_startup_log(kor_context *ctx, size_t mark) {
    kor_sink *err = kor_err_sink();
    if (!err || err->length <= mark) return true;
    const size_t n = err->length - mark, before = ctx->startup_log_length;
    auto *text = static_cast<char *>(ctx->mem->allocate(before + n));
    if (!text) return false;
    if (before) std::memcpy(text, ctx->startup_log, before);
    std::memcpy(text + before, err->bytes + mark, n);
    if (ctx->startup_log) ctx->mem->release(ctx->startup_log);
    ctx->startup_log = text;
    ctx->startup_log_length = before + n;
    return true;
}

void give_startup_log(const kor_context *ctx) {
    kor_sink *err = kor_err_sink();
    if (err && ctx->startup_log_length)
        kor_sink_append(err, ctx->startup_log, ctx->startup_log_length);
}

// Contexts of the libraries below hold references an image cannot carry
// (counts on objects shared by the process): no image while one lives.
// A preload that fails (a program naming a scenario that does not load, say)
// leaves no first error line: the run meets that error itself, or none.
bool preload_for_image(kor_context *ctx, const char *preload, size_t mark) {
    kor_sink *failure = kor_failure_sink();
    const size_t failure_mark = failure ? failure->length : 0;
    if (run_preload(ctx->lua, preload) && kor::kit::openssl_heap_bytes() == 0 &&
        keep_startup_log(ctx, mark))
        return true;
    if (failure) failure->length = failure_mark;
    act(nullptr, "%s", "kor_init: the start-up image could not be made");
    return false;
}

// A start-up whose state goes into the image of the first layer. Without a
// configured seed, the seed that started it is not kept: every run draws
// its own.
kor_context *start_for_image(const kor_library *library, kor_arena *arena,
                             const kor_warm_layer &layer) {
    const size_t mark = log_mark();
    kor_context *ctx = kor_start_interpreter(library);
    if (!ctx) return nullptr;
    ctx->startup_kb = static_cast<unsigned>(lua_gc(ctx->lua, LUA_GCCOUNT, 0));
    if (!ctx->startup_kb) ctx->startup_kb = 1;
    if (!preload_for_image(ctx, layer.preload, mark)) return kor_fail_start(ctx);
    if (!ctx->seed_external) kor::kit::wipe_zero(ctx->seed, sizeof ctx->seed);
    if (!kor_arena_take_image(arena, layer.slot, ctx)) {
        act(nullptr, "%s", "kor_init: the start-up image could not be made");
        return kor_fail_start(ctx);
    }
    cut_log(mark);
    give_startup_log(ctx);
    return ctx;
}

// The state of the slot's image, lent to this run, its start-up lines given.
kor_context *restore_image(const kor_library *library, kor_arena *arena, int slot) {
    auto *ctx = static_cast<kor_context *>(kor_arena_restore_image(arena, slot));
    if (!ctx) return nullptr;
    MEM = arena_memory_resume(arena);
    kor_lend_to_context(ctx, library);
    give_startup_log(ctx);
    return ctx;
}

// The state of the layer below (just restored) with what the layer loads
// ahead, kept as the layer's image. When that cannot be had, the run goes on
// from the layer below, set back as it was.
kor_context *extend_image(const kor_library *library, kor_arena *arena, kor_context *ctx, int below,
                          const kor_warm_layer &layer) {
    // Where the log stood before the layer below gave its start-up lines.
    const size_t now = log_mark(), given = ctx->startup_log_length;
    const size_t mark = now >= given ? now - given : 0;
    if (preload_for_image(ctx, layer.preload, now) && kor_arena_take_image(arena, layer.slot, ctx))
        return ctx;
    cut_log(mark);
    return restore_image(library, arena, below);
}

// A run without a configured seed draws its own, and with it the table of
// random bytes that start-up draws.
kor_context *draw_run_seed(kor_context *ctx) {
    if (ctx->seed_external) return ctx;
    if (!rng_renew(ctx->rng, ctx->seed)) {
        error(nullptr, "%s", "System random source failed, cannot seed the random generator");
        return kor_fail_start(ctx);
    }
    rng_fill(ctx->rng, ctx->random256, sizeof ctx->random256);
    return ctx;
}

// The deepest layer that has its image, or -1.
int deepest_image(const kor_arena *arena, const kor_warm_layer *layers, int count) {
    for (int i = count - 1; i >= 0; i--)
        if (kor_arena_has_image(arena, layers[i].slot)) return i;
    return -1;
}

kor_context *warm_state(const kor_library *library, kor_arena *arena, const kor_warm_layer *layers,
                        int count) {
    int at = deepest_image(arena, layers, count);
    kor_context *ctx = at >= 0 ? restore_image(library, arena, layers[at].slot)
                               : start_for_image(library, arena, layers[0]);
    if (!ctx) return nullptr;
    if (at < 0) at = 0;
    for (int i = at + 1; ctx && i < count; i++) {
        ctx = extend_image(library, arena, ctx, layers[i - 1].slot, layers[i]);
        if (ctx && !kor_arena_has_image(arena, layers[i].slot)) break;
    }
    return ctx;
}

}  // namespace

kor_context *kor_context_create_warm(const kor_library *library, kor_input keys, kor_input data,
                                     const kor_warm_layer *layers, int count) {
    kor_arena *arena = kor_lent_arena();
    if (!warm_start_possible(arena) || !layers || count < 1)
        return kor_context_create(library, keys, data);
    kor_context *ctx = warm_state(library, arena, layers, count);
    if (!ctx && !kor_arena_has_image(arena, layers[0].slot))
        return kor_context_create(library, keys, data);
    if (!ctx || !(ctx = draw_run_seed(ctx))) return nullptr;
    return kor_finish_start(ctx, keys, data);
}
