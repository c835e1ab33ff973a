// The two memory managers and the interpreter's allocation function.
#include "host/memory.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/context.h"
#include "host/log.h"
#include "host/pool.h"
#include "host/random.h"
#include "kit/openssl_memory.h"
#include "kit/wipe.h"
#include "lua.h"

thread_local kor_memory *MEM = nullptr;

namespace {

// The pool of the context current on this thread, under memmanager=lw.
thread_local void *pool_region = nullptr;
thread_local size_t pool_size = KOR_POOL_SIZE;
bool keep_region = false;

// Pool usage at which the next full collection is due (see kor_memory_alloc_gc).
thread_local size_t collect_mark = 0;

kor_memory *new_record(void *(*allocate)(size_t), void *(*reallocate)(void *, size_t),
                       void (*release)(void *)) {
    auto *record = static_cast<kor_memory *>(std::malloc(sizeof(kor_memory)));
    if (!record) return nullptr;
    *record = {allocate, reallocate, release};
    return record;
}

void *libc_allocate(size_t size) {
    return std::malloc(size);
}
void *libc_reallocate(void *block, size_t size) {
    return std::realloc(block, size);
}
void libc_release(void *block) {
    std::free(block);
}

void *pool_allocate(size_t size) {
    return kor::pool_alloc(size);
}
void *pool_reallocate(void *block, size_t size) {
    return kor::pool_realloc(block, size);
}
void pool_release(void *block) {
    kor::pool_free(block);
}

// OpenSSL's contexts (a running digest, a cipher) belong to the run too: they
// come from the pool, or from the run's manager, which counts them against
// the run's memory bound; what a run leaves of them goes when it ends.
const kor::kit::openssl_heap pool_heap = {pool_allocate, pool_reallocate, pool_release};
const kor::kit::openssl_heap run_heap = {kor_memory_alloc, kor_memory_realloc, kor_memory_free};

}  // namespace

void kor_memory_lend_run_heap() {
    if (kor::kit::openssl_route_allocations()) kor::kit::openssl_use_heap_for_contexts(&run_heap);
}

kor_memory *kor_memory_bind(kor_memory *record) {
    kor_memory *before = MEM;
    MEM = record;
    return before;
}

kor_memory *libc_memory_init() {
    kor_memory *record = new_record(libc_allocate, libc_reallocate, libc_release);
    if (record) kor_memory_lend_run_heap();
    return record;
}

kor_memory *lw_memory_init(size_t size) {
    kor_memory *record = new_record(pool_allocate, pool_reallocate, pool_release);
    if (!record) return nullptr;
    lw_memory_free();
    // Aligned like the pool's blocks, so that one sequence of allocations
    // lands at the same offsets in every process.
    pool_size = size;
    pool_region = kor_memalign(pool_size, 16);
    collect_mark = pool_size / 4 * 3;
    if (!pool_region || !kor::pool_init(pool_region, pool_size)) {
        std::free(pool_region);
        pool_region = nullptr;
        std::free(record);
        return nullptr;
    }
    if (kor::kit::openssl_route_allocations()) kor::kit::openssl_use_heap(&pool_heap);
    return record;
}

const void *kor_pool_region() {
    return pool_region;
}

size_t kor_pool_size() {
    return pool_size;
}

void lw_memory_free() {
    kor::kit::openssl_use_heap(nullptr);
    if (!pool_region) return;
    // Always: the run's secrets must not go back to the system with the region.
    kor::pool_wipe();
    kor::pool_reset();
    if (!keep_region) std::free(pool_region);
    pool_region = nullptr;
}

void lw_memory_keep_region() {
    keep_region = true;
}

namespace {

// The manager beneath the wiping one of this thread's run, and the usable size of its blocks.
thread_local kor_memory wiped_inner = {};
thread_local size_t (*wiped_block_size)(const void *) = nullptr;

// The runtime random table from byte 0, as everything memory wiping writes; zeros once the
// context is gone.
void overwrite_block(void *block) {
    if (!Z) {
        kor::kit::wipe_zero(block, wiped_block_size(block));
        return;
    }
    kor::kit::wipe_pattern(block, wiped_block_size(block), runtime_random256,
                           sizeof runtime_random256, 0);
}

void *wiping_allocate(size_t size) {
    return wiped_inner.allocate(size);
}

// A block never changes size in place: its old home is overwritten and released.
void *wiping_reallocate(void *block, size_t size) {
    if (!block) return wiped_inner.allocate(size);
    const size_t old = wiped_block_size(block);
    if (size == 0) {
        overwrite_block(block);
        wiped_inner.release(block);
        return nullptr;
    }
    void *fresh = wiped_inner.allocate(size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, std::min(old, size));
    overwrite_block(block);
    wiped_inner.release(block);
    return fresh;
}

void wiping_release(void *block) {
    if (!block) return;
    overwrite_block(block);
    wiped_inner.release(block);
}

}  // namespace

kor_memory *kor_memory_wipe_releases(kor_memory *record, size_t (*block_size)(const void *)) {
    if (!record) return nullptr;
    wiped_inner = *record;
    wiped_block_size = block_size;
    *record = {wiping_allocate, wiping_reallocate, wiping_release};
    return record;
}

kor_memory *kor_memory_beneath(kor_memory *record) {
    if (record && record->release == wiping_release) return &wiped_inner;
    return record;
}

size_t kor_memory_libc_block_size(const void *block) {
    return malloc_usable_size(const_cast<void *>(block));
}

size_t kor_memory_pool_block_size(const void *block) {
    return kor::pool_block_size(block);
}

void kor_memory_release_record(kor_memory *record) {
    kor::kit::openssl_use_heap(nullptr);  // while the record can still release its blocks
    std::free(record);
}

void *kor_memalign(size_t size, size_t alignment) {
    void *block = nullptr;
    int status = posix_memalign(&block, alignment, size);
    if (status == ENOMEM) {
        error(nullptr, "insufficient memory to allocate %u bytes.", static_cast<unsigned>(size));
        return nullptr;
    }
    if (status != 0) {
        error(nullptr, "invalid memory alignment at %u bytes.", static_cast<unsigned>(alignment));
        return nullptr;
    }
    return block;
}

void *kor_memory_alloc(size_t size) {
    return MEM ? MEM->allocate(size) : nullptr;
}
void *kor_memory_realloc(void *block, size_t size) {
    return MEM ? MEM->reallocate(block, size) : nullptr;
}
void kor_memory_free(void *block) {
    if (MEM && block) MEM->release(block);
}

void kor_memory_pace_collector(lua_State *L, size_t size) {
    if (!Z) return;
    size_t &unreported_bytes = Z->unreported_bytes;
    unreported_bytes += size;
    if (unreported_bytes < 1024 || !lua_gc(L, LUA_GCISRUNNING, 0)) return;
    const int kilobytes = static_cast<int>(unreported_bytes / 1024);
    unreported_bytes %= 1024;
    lua_gc(L, LUA_GCSTEP, kilobytes);
}

namespace {

// Objects with finalizers give their memory back only a cycle after they die,
// and the interpreter's emergency collection runs no finalizers. In the fixed
// pool, a full collection is therefore run whenever usage passes a mark, so
// that room stays for the interpreter's own allocations; the next mark lies at
// three quarters of the pool, or halfway between what survived and the end.
void collect_when_pool_fills(lua_State *L) {
    if (!pool_region || kor::pool_used() < collect_mark) return;
    lua_gc(L, LUA_GCCOLLECT, 0);
    size_t survived = kor::pool_used();
    collect_mark = std::max(pool_size / 4 * 3, survived + (pool_size - survived) / 2);
}

}  // namespace

void kor_memory_make_room(lua_State *L) {
    collect_when_pool_fills(L);
}

// The collector's work (which runs finalisers, and their errors) comes before
// the allocation, so that nothing allocated is lost to an error.
void *kor_memory_alloc_gc(lua_State *L, size_t size) {
    collect_when_pool_fills(L);
    kor_memory_pace_collector(L, size);
    void *block = kor_memory_alloc(size);
    if (!block) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        block = kor_memory_alloc(size);
    }
    return block;
}

namespace {

// Every request the manager refuses is reported, a grown block as a new one.
void *refused_or_given(void *block, size_t size) {
    if (!block) error(nullptr, "Malloc out of memory, requested %u B", static_cast<unsigned>(size));
    return block;
}

}  // namespace

void *kor_memory_manager(void *ud, void *block, size_t, size_t new_size) {
    auto *record = static_cast<kor_memory *>(ud);
    if (!record) return nullptr;
    if (block) {
        if (new_size == 0) {
            record->release(block);
            return nullptr;
        }
        return refused_or_given(record->reallocate(block, new_size), new_size);
    }
    if (new_size == 0) return nullptr;
    return refused_or_given(record->allocate(new_size), new_size);
}

extern thread_local unsigned long kor_lua_finalized_objects;

void kor_memory_collect_twice(lua_State *L) {
    unsigned long before = kor_lua_finalized_objects;
    lua_gc(L, LUA_GCCOLLECT, 0);
    if (kor_lua_finalized_objects != before) lua_gc(L, LUA_GCCOLLECT, 0);
}
