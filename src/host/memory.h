// The run's memory manager: every allocation of a run goes through it.
#pragma once

#include <cstddef>

struct kor_memory {
    void *(*allocate)(size_t size);
    void *(*reallocate)(void *block, size_t size);
    void (*release)(void *block);
};

// The manager in use by the run current on this thread, or nullptr between runs.
extern thread_local kor_memory *MEM;
// Makes record the manager of this thread (MEM) and returns the one before.
kor_memory *kor_memory_bind(kor_memory *record);

// Size of the lightweight manager's one region unless the configuration sets another.
constexpr size_t KOR_POOL_SIZE = 4096000;

kor_memory *libc_memory_init();
// Lends the run's manager (through MEM) to the libraries below the classes
// for the run's own contexts; releasing the record takes the loan back.
void kor_memory_lend_run_heap();
// The lightweight manager's region while a pool exists, else nullptr.
const void *kor_pool_region();
// A manager over one region of size bytes.
kor_memory *lw_memory_init(size_t size);
// Bytes of the pool's region while a pool exists.
size_t kor_pool_size();
void lw_memory_free();
// From now on lw_memory_free forgets the pool's region instead of returning it
// to the C library, which would unmap it. For a process that ends under a
// system-call filter forbidding that; the kernel reclaims the region at exit.
void lw_memory_keep_region();
void kor_memory_release_record(kor_memory *record);

// Turns record into a manager that overwrites every block it releases (and the old home of
// every block it resizes) with the runtime random table first: memory wiping, for released
// data of every kind. block_size gives the usable bytes of one of the record's blocks.
kor_memory *kor_memory_wipe_releases(kor_memory *record, size_t (*block_size)(const void *));
// The record whose operations take and return the blocks: the one beneath a wiping record,
// else record itself.
kor_memory *kor_memory_beneath(kor_memory *record);
size_t kor_memory_libc_block_size(const void *block);
size_t kor_memory_pool_block_size(const void *block);
void *kor_memalign(size_t size, size_t alignment);

void *kor_memory_alloc(size_t size);
void *kor_memory_realloc(void *block, size_t size);
void kor_memory_free(void *block);

struct lua_State;
// Allocation for the data of script objects (byte strings, numbers, points).
// The collector does not see these blocks; left alone it would pace itself on
// the objects only and let a fixed pool fill up with dead values. So every
// kilobyte is reported to it as work, and a failed allocation collects once
// and tries again. Returns nullptr when memory is still short.
void *kor_memory_alloc_gc(lua_State *L, size_t size);
// The one pacer of the collector for memory it does not see: size bytes held
// by script objects, reported as collector work for every kilobyte (objects
// whose finalizers free them late report here too).
void kor_memory_pace_collector(lua_State *L, size_t size);

// Before a script object whose data lives in its userdata is created: in the
// fixed pool, the full collection that makes room when usage passes a mark
// (see kor_memory_alloc_gc).
void kor_memory_make_room(lua_State *L);

// The two full collections that settle the heap: objects that a collection
// finalizes are freed only by the next one. After a collection that finalized
// nothing, another one could free nothing, so the second runs only when the
// first finalized objects.
void kor_memory_collect_twice(lua_State *L);

// The interpreter's allocation function (lua_Alloc); ud is the manager record.
void *kor_memory_manager(void *ud, void *block, size_t old_size, size_t new_size);
