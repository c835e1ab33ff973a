// Bounded runs: an instruction count checked by a count hook, and a system
// memory manager that keeps the live bytes below a ceiling.
#include "host/bounds.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "lua.h"

namespace {

// The hook runs every CHUNK instructions, so the bound is exact to a chunk.
constexpr int CHUNK = 1000;

uint64_t instruction_limit = 0;
uint64_t instructions_done = 0;

void count_hook(lua_State *L, lua_Debug *);

// Once past the bound the hook fires on every instruction, so that a script
// catching the error cannot go on working: it fails again at its next step.
[[noreturn]] void instruction_limit_reached(lua_State *L) {
    if (Z) Z->limit_reached = 1;
    lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
    lerror(L, "Instruction limit reached: %llu (maxinstructions)",
           static_cast<unsigned long long>(instruction_limit));
}

void count_hook(lua_State *L, lua_Debug *) {
    instructions_done += CHUNK;
    if (instructions_done < instruction_limit) return;
    instruction_limit_reached(L);
}

// Live blocks carry their size in a header that keeps the block's alignment.
constexpr size_t HEADER = alignof(std::max_align_t);

uint64_t memory_limit = 0;
uint64_t memory_in_use = 0;

bool fits(size_t size, size_t freed) {
    uint64_t after = memory_in_use - freed + size;
    if (size <= memory_limit && after <= memory_limit) return true;
    if (Z) Z->limit_reached = 1;
    error(nullptr, "Memory limit reached: %llu bytes (maxmemory)",
          static_cast<unsigned long long>(memory_limit));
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
    memory_in_use += size;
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
    memory_in_use -= old;
    return with_header(raw, size);
}

void bounded_release(void *block) {
    if (!block) return;
    memory_in_use -= size_of(block);
    std::free(static_cast<char *>(block) - HEADER);
}

}  // namespace

void kor_lua_match_step(lua_State *L) {
    if (instruction_limit == 0) return;
    if (++instructions_done >= instruction_limit) instruction_limit_reached(L);
}

void kor_count_work(lua_State *L, unsigned long long units) {
    if (instruction_limit == 0 || units == 0) return;
    if (units >= instruction_limit - std::min(instructions_done, instruction_limit)) {
        instructions_done = instruction_limit;
        instruction_limit_reached(L);
    }
    instructions_done += units;
}

int kor_lua_count_instructions(unsigned long long n) {
    if (instruction_limit == 0) return 0;
    instructions_done += n;
    return instructions_done >= instruction_limit ? 1 : 0;
}

void kor_bound_instructions(lua_State *L, uint64_t max) {
    instruction_limit = max;
    instructions_done = 0;
    if (max) lua_sethook(L, count_hook, LUA_MASKCOUNT, CHUNK);
}

void kor_unbound_instructions(lua_State *L) {
    instruction_limit = 0;
    if (L) lua_sethook(L, nullptr, 0, 0);
}

kor_memory *bounded_memory_init(uint64_t max_bytes) {
    auto *record = static_cast<kor_memory *>(std::malloc(sizeof(kor_memory)));
    if (!record) return nullptr;
    *record = {bounded_allocate, bounded_reallocate, bounded_release};
    memory_limit = max_bytes;
    memory_in_use = 0;
    kor_memory_lend_run_heap();
    return record;
}
