// Starting a run from an image of a clean start-up: the interpreter, the
// classes and the scripts loaded at start-up come back in place, as they
// were before any run touched them.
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

// The log lines written since mark move into the context (in the arena, so
// into the image): each run from the image gives them again.
bool keep_startup_log(kor_context *ctx, size_t mark) {
    kor_sink *err = kor_err_sink();
    if (!err || err->length <= mark) return true;
    const size_t n = err->length - mark;
    auto *text = static_cast<char *>(ctx->mem->allocate(n));
    if (!text) return false;
    std::memcpy(text, err->bytes + mark, n);
    ctx->startup_log = text;
    ctx->startup_log_length = n;
    err->length = mark;
    return true;
}

void give_startup_log(const kor_context *ctx) {
    kor_sink *err = kor_err_sink();
    if (err && ctx->startup_log_length)
        kor_sink_append(err, ctx->startup_log, ctx->startup_log_length);
}

// A start-up whose state goes into the slot's image. Without a configured
// seed, the seed that started it is not kept: every run draws its own.
kor_context *start_for_image(const kor_library *library, kor_arena *arena, int slot,
                             const char *preload) {
    kor_sink *err = kor_err_sink();
    const size_t mark = err ? err->length : 0;
    kor_context *ctx = kor_start_interpreter(library);
    if (!ctx) return nullptr;
    ctx->startup_kb = static_cast<unsigned>(lua_gc(ctx->lua, LUA_GCCOUNT, 0));
    if (!ctx->startup_kb) ctx->startup_kb = 1;
    // Contexts of the libraries below hold references the image cannot carry
    // (counts on objects shared by the process): no image while one lives.
    if (!run_preload(ctx->lua, preload) || kor::kit::openssl_heap_bytes() != 0 ||
        !keep_startup_log(ctx, mark)) {
        act(nullptr, "%s", "kor_init: the start-up image could not be made");
        return kor_fail_start(ctx);
    }
    if (!ctx->seed_external) kor::kit::wipe_zero(ctx->seed, sizeof ctx->seed);
    if (!kor_arena_take_image(arena, slot, ctx)) {
        act(nullptr, "%s", "kor_init: the start-up image could not be made");
        return kor_fail_start(ctx);
    }
    give_startup_log(ctx);
    return ctx;
}

// The state of the image, lent to this run.
kor_context *restore_image(const kor_library *library, kor_arena *arena, int slot) {
    auto *ctx = static_cast<kor_context *>(kor_arena_restore_image(arena, slot));
    if (!ctx) return nullptr;
    MEM = arena_memory_resume(arena);
    kor_lend_to_context(ctx, library);
    give_startup_log(ctx);
    return ctx;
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

}  // namespace

kor_context *kor_context_create_warm(const kor_library *library, kor_input keys, kor_input data,
                                     int slot, const char *preload) {
    kor_arena *arena = kor_lent_arena();
    if (!warm_start_possible(arena)) return kor_context_create(library, keys, data);
    kor_context *ctx = kor_arena_has_image(arena, slot)
                           ? restore_image(library, arena, slot)
                           : start_for_image(library, arena, slot, preload);
    if (!ctx && !kor_arena_has_image(arena, slot)) return kor_context_create(library, keys, data);
    if (!ctx || !(ctx = draw_run_seed(ctx))) return nullptr;
    return kor_finish_start(ctx, keys, data);
}
