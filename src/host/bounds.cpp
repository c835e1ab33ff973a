// Bounded runs: an instruction count checked by a count hook, and a system
// memory manager that keeps the live bytes below a ceiling.
#include "host/bounds.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "lauxlib.h"
#include "lstate.h"
#include "lua.h"

namespace {

// The hook runs every CHUNK instructions, so the bound is exact to a chunk.
constexpr int CHUNK = 1000;

// The bound of the run current on this thread, 0 between runs; its count.
uint64_t instruction_limit() {
    return Z ? Z->instruction_limit : 0;
}

void count_hook(lua_State *L, lua_Debug *);

// Once past the bound the hook fires on every instruction, so that a script
// catching the error cannot go on working: it fails again at its next step.
[[noreturn]] void instruction_limit_reached(lua_State *L) {
    if (Z) Z->limit_reached = 1;
    lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
    lerror(L, "Instruction limit reached: %llu (maxinstructions)",
           static_cast<unsigned long long>(instruction_limit()));
}

void count_hook(lua_State *L, lua_Debug *) {
    if (!Z) return;
    Z->instructions_done += CHUNK;
    if (Z->instructions_done < Z->instruction_limit) return;
    instruction_limit_reached(L);
}

// Live blocks carry their size in a header that keeps the block's alignment.
constexpr size_t HEADER = alignof(std::max_align_t);

// The bounded manager's record: the ceiling and the bytes live under it. The
// manager's functions find it as the manager of the run current on the thread.
struct bounded_memory {
    kor_memory functions;
    uint64_t limit;
    uint64_t in_use;
};

bounded_memory &bounded() {
    return *reinterpret_cast<bounded_memory *>(MEM);
}

bool fits(size_t size, size_t freed) {
    uint64_t after = bounded().in_use - freed + size;
    if (size <= bounded().limit && after <= bounded().limit) return true;
    if (Z) Z->limit_reached = 1;
    error(nullptr, "Memory limit reached: %llu bytes (maxmemory)",
          static_cast<unsigned long long>(bounded().limit));
    return false;
}

size_t size_of(void *block) {
    size_t size;
    std::memcpy(&size, static_cast<char *>(block) - HEADER, sizeof size);
    return size;
}

void *with_header(void *raw, size_t size) {
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    bounded().in_use += size;
    return static_cast<char *>(raw) + HEADER;
}

void *bounded_allocate(size_t size) {
    if (!fits(size, 0) || size > SIZE_MAX - HEADER) return nullptr;
    return with_header(std::malloc(size + HEADER), size);
}

void *bounded_reallocate(void *block, size_t size) {
    if (!block) return bounded_allocate(size);
    size_t old = size_of(block);
    if (!fits(size, old) || size > SIZE_MAX - HEADER) return nullptr;
    void *raw = std::realloc(static_cast<char *>(block) - HEADER, size + HEADER);
    if (!raw) return nullptr;
    bounded().in_use -= old;
    return with_header(raw, size);
}

void bounded_release(void *block) {
    if (!block) return;
    bounded().in_use -= size_of(block);
    std::free(static_cast<char *>(block) - HEADER);
}

}  // namespace

void kor_lua_match_step(lua_State *L) {
    if (instruction_limit() == 0) return;
    if (++Z->instructions_done >= Z->instruction_limit) instruction_limit_reached(L);
}

void kor_count_work(lua_State *L, unsigned long long units) {
    if (instruction_limit() == 0 || units == 0) return;
    uint64_t &done = Z->instructions_done;
    const uint64_t limit = Z->instruction_limit;
    if (units >= limit - std::min(done, limit)) {
        done = limit;
        instruction_limit_reached(L);
    }
    done += units;
}

int kor_lua_count_instructions(unsigned long long n) {
    if (instruction_limit() == 0) return 0;
    Z->instructions_done += n;
    return Z->instructions_done >= Z->instruction_limit ? 1 : 0;
}

namespace {

int call_uncounted(lua_State *L) {
    const int nargs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (instruction_limit() == 0) {
        lua_call(L, nargs, LUA_MULTRET);
        return lua_gettop(L);
    }
    // The count so far, and how far the count hook is into its chunk.
    const uint64_t limit = Z->instruction_limit, done = Z->instructions_done;
    const int into_chunk = L->hookcount;
    Z->instruction_limit = UINT64_MAX;
    const int status = lua_pcall(L, nargs, LUA_MULTRET, 0);
    Z->instruction_limit = limit;
    Z->instructions_done = done;
    L->hookcount = into_chunk;
    if (status != LUA_OK) lua_error(L);
    return lua_gettop(L);
}

}  // namespace

int kor_uncounted_function(lua_State *L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_pushcclosure(L, call_uncounted, 1);
    return 1;
}

void kor_bound_instructions(lua_State *L, uint64_t max) {
    if (!Z) return;
    Z->instruction_limit = max;
    Z->instructions_done = 0;
    if (max) lua_sethook(L, count_hook, LUA_MASKCOUNT, CHUNK);
}

void kor_unbound_instructions(lua_State *L) {
    if (Z) Z->instruction_limit = 0;
    if (L) lua_sethook(L, nullptr, 0, 0);
}

size_t bounded_block_size(const void *block) {
    return size_of(const_cast<void *>(block));
}

kor_memory *bounded_memory_init(uint64_t max_bytes) {
    auto *record = static_cast<bounded_memory *>(std::malloc(sizeof(bounded_memory)));
    if (!record) return nullptr;
    *record = {{bounded_allocate, bounded_reallocate, bounded_release}, max_bytes, 0};
    kor_memory_lend_run_heap();
    return &record->functions;
}
