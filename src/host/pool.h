// The pool allocator: serves every allocation of a run from one fixed region.
//
// Two-level segregated free lists with boundary tags: a block carries one size word in front of
// its payload, free blocks also keep their list links and a back pointer to their own header in
// their payload, and neighbours are merged as soon as they are released. Allocation, release and
// resizing take constant time apart from the copy of a moved block.
//
// One pool exists per process; the functions are not re-entrant.
#pragma once

#include <cstddef>

namespace kor {

// Starts a fresh allocator over [region, region + size), forgetting any earlier region. Any
// alignment of region works; regions beyond 512 GiB are used up to that size. Returns false (and
// leaves no pool) when the region is null or too small for one block.
bool pool_init(void *region, size_t size);

// A block of at least size bytes aligned to 16, or nullptr when size is 0, there is no pool, or
// no free block is large enough.
void *pool_alloc(size_t size);

// Resizes like realloc: a null block allocates, a size of 0 releases and returns nullptr. The
// block grows or shrinks in place when its neighbours allow, otherwise it moves. On failure, and
// for a pointer that is not a live block of the pool, it returns nullptr and leaves the old block
// valid and unchanged.
void *pool_realloc(void *block, size_t size);

// Releases a block; nullptr, pointers outside the pool and blocks already free are ignored.
void pool_free(void *block);

// Usable bytes of a live block (at least what was asked for); 0 for anything else.
size_t pool_block_size(const void *block);

struct pool_stats {
    size_t total;         // bytes under management: every block with its size word
    size_t used;          // bytes held by live blocks, size words included
    size_t free_bytes;    // total - used
    size_t largest_free;  // the largest request that can succeed right now
};

// Current figures; all zero when there is no pool.
pool_stats pool_get_stats();
// Bytes held by live blocks, size words included; constant time.
size_t pool_used();

// Walks every block and free list and reports whether the bookkeeping is intact. Linear in the
// number of blocks: for tests and debugging, not for the allocation path.
bool pool_check();

// Sets to zero every byte of the region that a block has ever held, so that nothing a run kept
// there survives it; the pages beyond were never written and are left untouched.
void pool_wipe();

// Forgets the region (after its memory has been released); later calls see no pool.
void pool_reset();

}  // namespace kor
