// Creating and destroying the execution context of one run.
#include "host/context.h"

#include <cstdio>
#include <cstring>

#include "host/arena.h"
#include "host/bounds.h"
#include "host/config.h"
#include "host/context_start.h"
#include "host/finalizers.h"
#include "host/format.h"
#include "host/library.h"
#include "host/log.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "host/stream.h"
#include "kit/hex.h"
#include "kit/openssl.h"
#include "kit/openssl_memory.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

thread_local kor_context *Z = nullptr;
int EXITCODE = 1;

namespace {

thread_local int *lent_exitcode = nullptr;

// The verbosity in force before the current run's configuration string: a
// verbosity that shows secrets must not outlive the run that asked for it.
// The process-wide settings only: settings lent to a thread keep their own.
int verbosity_outside_run = 1;

void restore_verbosity() {
    if (kor_settings_lent()) return;
    set_debug(verbosity_outside_run);
}

kor_memory *open_memory_manager(size_t (**block_size)(const void *), bool *whole,
                                kor_arena **arena) {
    if (SETTINGS.memmanager != kor_memmanager::lightweight) {
        act(nullptr, "%s", "System memory manager in use");
        if (SETTINGS.maxmemory > 0) {
            *block_size = bounded_block_size;
            return bounded_memory_init(static_cast<uint64_t>(SETTINGS.maxmemory));
        }
        if ((*arena = kor_lent_arena())) {
            *block_size = arena_block_size;
            *whole = true;
            return arena_memory_init(*arena);
        }
        *block_size = kor_memory_libc_block_size;
        return libc_memory_init();
    }
    notice(nullptr, "%s", "Memory manager selected: lightweight");
    *block_size = kor_memory_pool_block_size;
    return lw_memory_init(SETTINGS.lwpoolsize > 0 ? static_cast<size_t>(SETTINGS.lwpoolsize)
                                                  : KOR_POOL_SIZE);
}

// With memory wiping on, the manager overwrites every block it releases.
// *whole: the manager forgets every block of the run at once, and nothing
// is overwritten on release, so the blocks need not be released one by one.
kor_memory *choose_memory_manager(bool *whole, kor_arena **arena) {
    size_t (*block_size)(const void *) = nullptr;
    *whole = false;
    *arena = nullptr;
    kor_memory *record = open_memory_manager(&block_size, whole, arena);
    if (!SETTINGS.memwipe) return record;
    *whole = false;
    return kor_memory_wipe_releases(record, block_size);
}

// An arena's record is the arena's own; the others go with their run.
void end_memory_record(kor_memory *record, const kor_arena *arena) {
    if (arena)
        arena_memory_end(record);
    else
        kor_memory_release_record(record);
}

void choose_formatter(kor_context *ctx) {
    switch (SETTINGS.print) {
        case kor_print::stb:
            ctx->snprintf = kor_stb_snprintf;
            ctx->vsnprintf = kor_stb_vsnprintf;
            act(nullptr, "%s", "STB print functions in use");
            break;
        case kor_print::mutt:
            ctx->snprintf = kor_libc_snprintf;
            ctx->vsnprintf = kor_portable_vsnprintf;
            act(nullptr, "%s", "MUTT print functions in use");
            break;
        case kor_print::sys:
            ctx->snprintf = kor_libc_snprintf;
            ctx->vsnprintf = kor_libc_vsnprintf;
            func(nullptr, "%s", "LIBC print functions in use");
            break;
    }
}

// The configuration parser has checked that the seed text is 128 hex digits;
// a seed that still does not decode is refused rather than used as zeros.
bool take_configured_seed(kor_context *ctx) {
    ctx->seed_external = 1;
    if (kor::kit::hex_decode(ctx->seed, SETTINGS.rngseed, KOR_SEED_SIZE)) return true;
    error(nullptr, "%s", "Invalid rngseed data (must be 128 hexadecimal digits)");
    return false;
}

int panic_handler(lua_State *L) {
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", kor_error_text(L));
    std::fflush(stderr);
    return 0;
}

const char *startup_failure_reason(int status) {
    switch (status) {
        case LUA_ERRRUN:
            return "Runtime error at initialization";
        case LUA_ERRMEM:
            return "Memory allocation error at initalization";
        case LUA_ERRERR:
            return "Error handler fault at initalization";
        default:
            return "Unknown error at initalization";
    }
}

unsigned memory_in_use_kb(lua_State *L) {
    return static_cast<unsigned>(lua_gc(L, LUA_GCCOUNT, 0));
}

bool present(const kor_input *in) {
    return in->bytes && in->length;
}

// Inputs are declared with their length, so that zero bytes reach the run.
void declare_input(lua_State *L, const char *name, const kor_input *in) {
    if (!present(in)) return;
    func(L, "declaring global: %s", name);
    lua_pushlstring(L, in->bytes, in->length);
    lua_setglobal(L, name);
}

// The steps after start-up that touch the interpreter, run in protected mode.
int declare_inputs(lua_State *L) {
    const auto *keys = static_cast<const kor_input *>(lua_touserdata(L, 1));
    const auto *data = static_cast<const kor_input *>(lua_touserdata(L, 2));
    if (SETTINGS.memwipe) act(L, "%s", "Memory wipe active");
    // Start-up loads only what every run needs and leaves next to no
    // garbage: the figure is read without a collection first.
    act(L, "Memory in use: %u KB", Z->startup_kb ? Z->startup_kb : memory_in_use_kb(L));
    if (Z->library->declare_globals) Z->library->declare_globals(L, Z);
    declare_input(L, "DATA", data);
    declare_input(L, "KEYS", keys);
    return 0;
}

int collect_twice(lua_State *L) {
    kor_memory_collect_twice(L);
    return 0;
}

// The last collections run script finalizers, whose errors would otherwise
// end the process through the panic handler. Without any, closing the
// interpreter finalizes and frees everything alike, and a collection that
// walks the whole heap first would buy nothing.
void collect_at_teardown(lua_State *L) {
    if (!kor_has_script_finalizers(L)) return;
    lua_pushcfunction(L, collect_twice);
    if (lua_pcall(L, 0, 0, 0) == LUA_OK) return;
    error(nullptr, "%s: %s", "kor_teardown", kor_error_text(L));
    lua_settop(L, 0);
}

// Closes the interpreter. The instruction bound stays on until the end, so
// that no script finalizer run by the close goes on without it.
void close_interpreter(kor_context *ctx) {
    if (!ctx->lua) return;
    lua_close(ctx->lua);
    ctx->lua = nullptr;
    kor_unbound_instructions(nullptr);
}

// Releases what a context owns, in the one order that both a teardown and a
// failed start-up take: the interpreter (its last finalizers may still draw
// from the generator), the generator, the seed, the record and its manager.
// A teardown reports as it goes; a failed start-up has reported already.
void release_context(kor_context *ctx, bool report) {
    if (ctx->lua) {
        if (report) {
            act(nullptr, "Memory used: %u KB", memory_in_use_kb(ctx->lua));
            func(nullptr, "%s", "lua gc and close...");
            collect_at_teardown(ctx->lua);
        }
        close_interpreter(ctx);
    }
    if (ctx->rng) rng_free(ctx->rng);
    ctx->rng = nullptr;
    if (report) func(nullptr, "%s", "kor free");
    kor::kit::wipe_zero(ctx->seed, sizeof ctx->seed);
    kor_memory *mem = ctx->mem;
    const kor_arena *arena = ctx->arena;
    mem->release(ctx);
    end_memory_record(mem, arena);
    lw_memory_free();
    MEM = nullptr;
    Z = nullptr;
}

}  // namespace

kor_context *kor_fail_start(kor_context *ctx) {
    release_context(ctx, false);
    restore_verbosity();
    return nullptr;
}

namespace {

kor_context *new_context(const kor_library *library) {
    bool whole = false;
    kor_arena *arena = nullptr;
    MEM = choose_memory_manager(&whole, &arena);
    if (!MEM) return nullptr;
    auto *ctx = static_cast<kor_context *>(MEM->allocate(sizeof(kor_context)));
    if (!ctx) {
        error(nullptr, "%s", "Error allocating the execution context");
        end_memory_record(MEM, arena);
        lw_memory_free();
        MEM = nullptr;
        return nullptr;
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->release_in_bulk = whole ? 1 : 0;
    ctx->arena = arena;
    kor_lend_to_context(ctx, library);
    return ctx;
}

}  // namespace

void kor_lend_to_context(kor_context *ctx, const kor_library *library) {
    ctx->library = library;
    ctx->settings = &SETTINGS;
    ctx->exitcode = lent_exitcode ? lent_exitcode : &EXITCODE;
    ctx->out_sink = kor_out_sink();
    ctx->err_sink = kor_err_sink();
    ctx->failure_sink = kor_failure_sink();
    ctx->mem = MEM;
    ctx->severity = get_debug();
    Z = ctx;
}

void kor_bind_exitcode(int *exitcode) {
    lent_exitcode = exitcode;
}

void kor_set_exitcode(int code) {
    *(Z ? Z->exitcode : lent_exitcode ? lent_exitcode : &EXITCODE) = code;
}

void kor_prepare_libraries() {
    // Before anything of OpenSSL allocates, so that a pool can hold its contexts.
    kor::kit::openssl_route_allocations();
}

bool kor_configure(const char *conf) {
    kor_prepare_libraries();
    verbosity_outside_run = get_debug();
    if (conf && !kor_conf_parse(conf)) {
        error(nullptr, "%s", "Fatal error");
        restore_verbosity();
        return false;
    }
    // A seed set by an earlier run must not be reused: two runs would hand
    // out the same keys.
    if (!conf) SETTINGS.rngseed[0] = 0;
    return true;
}

kor_context *kor_start_interpreter(const kor_library *library) {
    kor_context *ctx = new_context(library);
    if (!ctx) {
        restore_verbosity();
        return nullptr;
    }
    choose_formatter(ctx);
    if (SETTINGS.rngseed[0] && !take_configured_seed(ctx)) return kor_fail_start(ctx);
    ctx->rng = rng_alloc();
    if (!ctx->rng) return kor_fail_start(ctx);

    ctx->lua = lua_newstate(kor_memory_manager, MEM);
    if (!ctx->lua) {
        error(nullptr, "%s: %s", "kor_init", "Lua newstate creation failed");
        return kor_fail_start(ctx);
    }
    lua_State *L = ctx->lua;
    lua_pushinteger(L, ctx->severity);
    lua_setglobal(L, "DEBUG");
    lua_atpanic(L, panic_handler);

    // Start-up makes objects that stay for the run: collecting while it runs
    // would walk them for nothing (a failed allocation still collects).
    lua_gc(L, LUA_GCSTOP, 0);
    lua_pushcfunction(L, kor_sandbox_start);
    int status = lua_pcall(L, 0, 1, 0);
    lua_gc(L, LUA_GCRESTART, 0);
    if (status != LUA_OK) {
        error(nullptr, "%s: %s\n    %s", "kor_init", startup_failure_reason(status),
              kor_error_text(L));
        return kor_fail_start(ctx);
    }
    lua_pop(L, 1);
    return ctx;
}

kor_context *kor_finish_start(kor_context *ctx, kor_input keys, kor_input data) {
    lua_State *L = ctx->lua;
    lua_pushcfunction(L, declare_inputs);
    lua_pushlightuserdata(L, &keys);
    lua_pushlightuserdata(L, &data);
    int status = lua_pcall(L, 2, 0, 0);
    if (status != LUA_OK) {
        error(nullptr, "%s: %s\n    %s", "kor_init", startup_failure_reason(status),
              kor_error_text(L));
        return kor_fail_start(ctx);
    }
    if (SETTINGS.maxinstructions > 0)
        kor_bound_instructions(L, static_cast<uint64_t>(SETTINGS.maxinstructions));
    return ctx;
}

kor_context *kor_context_create(const kor_library *library, kor_input keys, kor_input data) {
    kor_context *ctx = kor_start_interpreter(library);
    return ctx ? kor_finish_start(ctx, keys, data) : nullptr;
}

void kor_teardown(kor_context *ctx) {
    if (!ctx) return;
    notice(nullptr, "%s", "Korrin teardown.");
    release_context(ctx, true);
    restore_verbosity();
}

int kor_start_libraries() {
    return kor::kit::openssl_start() ? 0 : 1;
}
