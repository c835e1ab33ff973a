// The pool allocator: two-level segregated free lists over one region, with boundary tags.
//
// Layout. Every block starts with a size word (payload bytes plus two flags) and its payload
// follows at a 16-byte boundary, so block headers sit at addresses that are 8 modulo 16 and every
// payload size is 8 modulo 16. A free block keeps its two list links at the start of its payload
// and a pointer to its own header in the last word of the payload, right in front of the next
// header, so the next block can find it when merging backwards; a live block needs none of this,
// and its size word is the only overhead. A zero-sized live block closes the region so that the
// last block never merges past the end.
//
// Free lists. Sizes below 512 bytes have one exact list per 16-byte step; larger sizes fall into
// one of 32 lists per power of two. A request is rounded up to the next list boundary, so any
// block found in a non-empty list at or above it fits without a search; two bitmaps find that
// list with a couple of bit scans. Only when nothing at or above the rounded class exists is the
// request's own list searched, so that the largest free block stays usable to the last byte.
#include "host/pool.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "kit/wipe.h"

namespace kor {
namespace {

// The size word is 64 bits wide on every target, so that headers and payloads keep their
// places modulo 16 with 32-bit pointers too (WebAssembly).
using size_word = uint64_t;
static_assert(sizeof(void *) <= sizeof(size_word), "a list link fits in a word");

constexpr size_t kAlign = 16;
constexpr size_t kHeader = sizeof(size_word);
// Two list links plus the back pointer of a free block.
constexpr size_t kMinPayload = 3 * sizeof(void *);
constexpr size_t kMinBlock = kHeader + kMinPayload;

constexpr size_t kFree = 1;
constexpr size_t kPrevFree = 2;
constexpr size_t kFlagMask = kAlign / 2 - 1;

constexpr unsigned kSlLog2 = 5;
constexpr unsigned kSlCount = 1u << kSlLog2;
constexpr unsigned kLinearLog2 = kSlLog2 + 4;
constexpr size_t kLinearLimit = size_t(1) << kLinearLog2;
// Regions are capped so that rounding any request up to its class stays inside the table.
constexpr unsigned kMaxRegionLog2 = sizeof(size_t) == 8 ? 39 : 31;
constexpr size_t kMaxRegion = size_t(1) << kMaxRegionLog2;
constexpr unsigned kFlCount = kMaxRegionLog2 + 1 - kLinearLog2 + 1;
static_assert(kFlCount <= 32, "first-level bitmap is 32 bits wide");

struct Block {
    size_word size_flags;
    Block *next_free;
    Block *prev_free;
};

struct ListIndex {
    unsigned fl;
    unsigned sl;
};

struct Pool {
    Block *first;
    Block *sentinel;
    size_t total;
    size_t used;
    uint32_t fl_map;
    uint32_t sl_map[kFlCount];
    Block *heads[kFlCount][kSlCount];
    char *touched_end;  // the end of the highest payload ever handed out
};

// The pool of the context current on this thread.
constinit thread_local Pool g_pool{};

// ---- block accessors ------------------------------------------------------------------------

inline size_t block_size(const Block *b) {
    return b->size_flags & ~kFlagMask;
}
inline bool is_free(const Block *b) {
    return (b->size_flags & kFree) != 0;
}
inline bool prev_is_free(const Block *b) {
    return (b->size_flags & kPrevFree) != 0;
}
inline void set_size(Block *b, size_t size) {
    b->size_flags = size | (b->size_flags & kFlagMask);
}

inline char *payload(Block *b) {
    return reinterpret_cast<char *>(b) + kHeader;
}
inline Block *block_at(char *p) {
    return reinterpret_cast<Block *>(p);
}
inline Block *from_payload(void *p) {
    return block_at(static_cast<char *>(p) - kHeader);
}
inline Block *next_phys(Block *b) {
    return block_at(payload(b) + block_size(b));
}

// The last word of a free block's payload, which points back at its header.
inline Block **back_slot(Block *b) {
    return reinterpret_cast<Block **>(payload(b) + block_size(b) - sizeof(Block *));
}
inline Block *prev_phys(Block *b) {
    return *reinterpret_cast<Block **>(reinterpret_cast<char *>(b) - sizeof(Block *));
}

inline void mark_free(Block *b) {
    b->size_flags |= kFree;
    next_phys(b)->size_flags |= kPrevFree;
    *back_slot(b) = b;
}

inline void mark_used(Block *b) {
    b->size_flags &= ~kFree;
    next_phys(b)->size_flags &= ~kPrevFree;
}

// Records how far live payloads have reached, once b has its final size.
inline void note_touched(Block *b) {
    char *end = payload(b) + block_size(b);
    if (end > g_pool.touched_end) g_pool.touched_end = end;
}

// ---- size classes ---------------------------------------------------------------------------

inline ListIndex list_of(size_t size) {
    if (size < kLinearLimit) return {0, unsigned(size / kAlign)};
    const unsigned log2 = unsigned(std::bit_width(size)) - 1;
    return {log2 - kLinearLog2 + 1, unsigned(size >> (log2 - kSlLog2)) - kSlCount};
}

// The first list whose every block holds at least size bytes.
inline ListIndex list_fitting(size_t size) {
    if (size >= kLinearLimit) {
        const unsigned log2 = unsigned(std::bit_width(size)) - 1;
        size += (size_t(1) << (log2 - kSlLog2)) - 1;
    }
    return list_of(size);
}

// Payload size for a request, or false when no block of the pool could ever hold it.
inline bool payload_for(size_t request, size_t *out) {
    if (request > g_pool.total) return false;
    const size_t rounded = ((request + kHeader + kAlign - 1) & ~(kAlign - 1)) - kHeader;
    *out = rounded < kMinPayload ? kMinPayload : rounded;
    return true;
}

// ---- free lists -----------------------------------------------------------------------------

void list_insert(Block *b) {
    const ListIndex at = list_of(block_size(b));
    Block *head = g_pool.heads[at.fl][at.sl];
    b->next_free = head;
    b->prev_free = nullptr;
    if (head) head->prev_free = b;
    g_pool.heads[at.fl][at.sl] = b;
    g_pool.sl_map[at.fl] |= 1u << at.sl;
    g_pool.fl_map |= 1u << at.fl;
}

void list_remove(Block *b) {
    if (b->next_free) b->next_free->prev_free = b->prev_free;
    if (b->prev_free) {
        b->prev_free->next_free = b->next_free;
        return;
    }
    const ListIndex at = list_of(block_size(b));
    g_pool.heads[at.fl][at.sl] = b->next_free;
    if (b->next_free) return;
    g_pool.sl_map[at.fl] &= ~(1u << at.sl);
    if (g_pool.sl_map[at.fl] == 0) g_pool.fl_map &= ~(1u << at.fl);
}

// Head of the first non-empty list at or above the given one.
Block *first_listed_from(ListIndex at) {
    unsigned fl = at.fl;
    uint32_t sl_bits = g_pool.sl_map[fl] & (~0u << at.sl);
    if (sl_bits == 0) {
        const uint32_t fl_bits = uint32_t(g_pool.fl_map & (~uint64_t(0) << (fl + 1)));
        if (fl_bits == 0) return nullptr;
        fl = unsigned(std::countr_zero(fl_bits));
        sl_bits = g_pool.sl_map[fl];
    }
    return g_pool.heads[fl][std::countr_zero(sl_bits)];
}

// A free block of at least size payload bytes, still listed; nullptr when none exists.
Block *find_free(size_t size) {
    const ListIndex fitting = list_fitting(size);
    if (fitting.fl < kFlCount) {
        if (Block *b = first_listed_from(fitting)) return b;
    }
    const ListIndex own = list_of(size);
    for (Block *b = g_pool.heads[own.fl][own.sl]; b; b = b->next_free) {
        if (block_size(b) >= size) return b;
    }
    return nullptr;
}

// ---- splitting and merging ------------------------------------------------------------------

// Absorbs the free block that follows live block b into it.
void absorb_next(Block *b) {
    Block *next = next_phys(b);
    list_remove(next);
    const size_t gained = kHeader + block_size(next);
    set_size(b, block_size(b) + gained);
    next_phys(b)->size_flags &= ~kPrevFree;
    g_pool.used += gained;
}

// Cuts live block b down to keep payload bytes and returns the rest, when big enough for a
// block of its own, to the free lists, merged with a free successor.
void release_tail(Block *b, size_t keep) {
    const size_t size = block_size(b);
    if (size - keep < kMinBlock) return;
    Block *rest = block_at(payload(b) + keep);
    rest->size_flags = size - keep - kHeader;
    set_size(b, keep);
    g_pool.used -= size - keep;
    Block *after = next_phys(rest);
    if (is_free(after)) {
        list_remove(after);
        set_size(rest, block_size(rest) + kHeader + block_size(after));
    }
    mark_free(rest);
    list_insert(rest);
}

void release_block(Block *b) {
    g_pool.used -= kHeader + block_size(b);
    // A header swallowed by its predecessor keeps saying "free", so a second release is ignored.
    b->size_flags |= kFree;
    if (prev_is_free(b)) {
        Block *prev = prev_phys(b);
        list_remove(prev);
        set_size(prev, block_size(prev) + kHeader + block_size(b));
        b = prev;
    }
    Block *next = next_phys(b);
    if (is_free(next)) {
        list_remove(next);
        set_size(b, block_size(b) + kHeader + block_size(next));
    }
    mark_free(b);
    list_insert(b);
}

// The live block whose payload starts at p, or nullptr for anything that is not one.
Block *live_block(const void *p) {
    if (!g_pool.first) return nullptr;
    const auto addr = reinterpret_cast<uintptr_t>(p);
    const auto lo = reinterpret_cast<uintptr_t>(payload(g_pool.first));
    const auto hi = reinterpret_cast<uintptr_t>(g_pool.sentinel);
    if (addr < lo || addr >= hi || addr % kAlign != 0) return nullptr;
    Block *b = from_payload(const_cast<void *>(p));
    if (is_free(b) || block_size(b) > hi - addr) return nullptr;
    return b;
}

bool grow_into_next(Block *b, size_t size) {
    Block *next = next_phys(b);
    if (!is_free(next) || block_size(b) + kHeader + block_size(next) < size) return false;
    absorb_next(b);
    release_tail(b, size);
    note_touched(b);
    return true;
}

// Last resort before failing to grow: merge with the free neighbours on both sides and slide the
// contents down. Returns the new payload or nullptr when even that is too small.
void *slide_into_prev(Block *b, size_t size) {
    if (!prev_is_free(b)) return nullptr;
    Block *prev = prev_phys(b);
    Block *next = next_phys(b);
    const size_t old_size = block_size(b);
    size_t merged = block_size(prev) + kHeader + old_size;
    if (is_free(next)) merged += kHeader + block_size(next);
    if (merged < size) return nullptr;
    list_remove(prev);
    g_pool.used += kHeader + block_size(prev);
    set_size(prev, block_size(prev) + kHeader + old_size);
    mark_used(prev);
    std::memmove(payload(prev), payload(b), old_size);
    if (is_free(next_phys(prev))) absorb_next(prev);
    release_tail(prev, size);
    note_touched(prev);
    return payload(prev);
}

// ---- consistency walk -----------------------------------------------------------------------

struct WalkTotals {
    size_t used = 0;
    size_t free_blocks = 0;
};

bool walk_blocks(WalkTotals *totals) {
    const auto hi = reinterpret_cast<uintptr_t>(g_pool.sentinel);
    bool prev_free = false;
    Block *b = g_pool.first;
    while (b != g_pool.sentinel) {
        const auto addr = reinterpret_cast<uintptr_t>(b);
        const size_t size = block_size(b);
        if (addr % kAlign != kHeader || size < kMinPayload || size % kAlign != kHeader)
            return false;
        if (size > hi - addr - kHeader || prev_is_free(b) != prev_free) return false;
        if (is_free(b)) {
            if (prev_free || *back_slot(b) != b) return false;
            ++totals->free_blocks;
        } else {
            totals->used += kHeader + size;
        }
        prev_free = is_free(b);
        b = next_phys(b);
    }
    return block_size(b) == 0 && !is_free(b) && prev_is_free(b) == prev_free;
}

bool in_region(const Block *b) {
    const auto addr = reinterpret_cast<uintptr_t>(b);
    return addr >= reinterpret_cast<uintptr_t>(g_pool.first) &&
           addr < reinterpret_cast<uintptr_t>(g_pool.sentinel);
}

// Walks one list; fails on foreign, misfiled or live blocks and on more entries than exist.
bool walk_list(unsigned fl, unsigned sl, size_t limit, size_t *count) {
    const Block *prev = nullptr;
    for (Block *b = g_pool.heads[fl][sl]; b; b = b->next_free) {
        if (!in_region(b) || !is_free(b) || b->prev_free != prev || ++*count > limit) return false;
        const ListIndex at = list_of(block_size(b));
        if (at.fl != fl || at.sl != sl) return false;
        prev = b;
    }
    return true;
}

bool walk_lists(size_t free_blocks) {
    size_t listed = 0;
    for (unsigned fl = 0; fl < kFlCount; ++fl) {
        if (((g_pool.fl_map >> fl) & 1) != (g_pool.sl_map[fl] != 0)) return false;
        for (unsigned sl = 0; sl < kSlCount; ++sl) {
            if (((g_pool.sl_map[fl] >> sl) & 1) != (g_pool.heads[fl][sl] != nullptr)) return false;
            if (!walk_list(fl, sl, free_blocks, &listed)) return false;
        }
    }
    return listed == free_blocks;
}

}  // namespace

// ---- interface ------------------------------------------------------------------------------

bool pool_init(void *region, size_t size) {
    g_pool = Pool{};
    if (!region) return false;
    const auto lo = reinterpret_cast<uintptr_t>(region);
    if (size > kMaxRegion) size = kMaxRegion;
    if (size > UINTPTR_MAX - lo) size = UINTPTR_MAX - lo;
    const uintptr_t hi = lo + size;
    const uintptr_t first = ((lo + kHeader + kAlign - 1) & ~uintptr_t(kAlign - 1)) - kHeader;
    if (hi - lo < 2 * kAlign) return false;
    const uintptr_t sentinel = ((hi - 2 * kHeader) & ~uintptr_t(kAlign - 1)) + kHeader;
    if (sentinel < first + kMinBlock) return false;

    Block *whole = reinterpret_cast<Block *>(first);
    Block *end = reinterpret_cast<Block *>(sentinel);
    end->size_flags = 0;
    whole->size_flags = sentinel - first - kHeader;
    mark_free(whole);
    g_pool.first = whole;
    g_pool.sentinel = end;
    g_pool.total = sentinel - first;
    list_insert(whole);
    return true;
}

// Large requests cut from a larger free block take the block's end, so that large buffers and
// the interpreter's many small long-lived blocks (its stack, call records, tables) sit at
// opposite ends of the free run instead of splitting it between them.
constexpr size_t kLargeRequest = 64 * 1024;

// Cuts a live block of need payload bytes from the end of free block b, which stays free.
void *take_from_end(Block *b, size_t need) {
    list_remove(b);
    const size_t front = block_size(b) - need - kHeader;
    Block *after = next_phys(b);
    set_size(b, front);
    Block *tail = block_at(payload(b) + front);
    tail->size_flags = need | kPrevFree;
    after->size_flags &= ~kPrevFree;
    *back_slot(b) = b;
    list_insert(b);
    g_pool.used += kHeader + need;
    return payload(tail);
}

void *pool_alloc(size_t size) {
    size_t need;
    if (size == 0 || !payload_for(size, &need)) return nullptr;
    Block *b = find_free(need);
    if (!b) return nullptr;
    if (need >= kLargeRequest && block_size(b) - need >= kMinBlock + kHeader)
        return take_from_end(b, need);
    list_remove(b);
    mark_used(b);
    g_pool.used += kHeader + block_size(b);
    release_tail(b, need);
    note_touched(b);
    return payload(b);
}

void *pool_realloc(void *block, size_t size) {
    if (!block) return pool_alloc(size);
    if (size == 0) {
        pool_free(block);
        return nullptr;
    }
    Block *b = live_block(block);
    size_t need;
    if (!b || !payload_for(size, &need)) return nullptr;
    const size_t old_size = block_size(b);
    if (need <= old_size) {
        release_tail(b, need);
        return block;
    }
    if (grow_into_next(b, need)) return block;
    if (void *moved = pool_alloc(size)) {
        std::memcpy(moved, block, old_size);
        release_block(b);
        return moved;
    }
    return slide_into_prev(b, need);
}

void pool_free(void *block) {
    if (Block *b = live_block(block)) release_block(b);
}

size_t pool_block_size(const void *block) {
    const Block *b = live_block(block);
    return b ? block_size(b) : 0;
}

pool_stats pool_get_stats() {
    pool_stats stats{g_pool.total, g_pool.used, g_pool.total - g_pool.used, 0};
    if (g_pool.fl_map == 0) return stats;
    const unsigned fl = unsigned(std::bit_width(g_pool.fl_map)) - 1;
    const unsigned sl = unsigned(std::bit_width(g_pool.sl_map[fl])) - 1;
    for (const Block *b = g_pool.heads[fl][sl]; b; b = b->next_free) {
        if (block_size(b) > stats.largest_free) stats.largest_free = block_size(b);
    }
    return stats;
}

size_t pool_used() {
    return g_pool.used;
}

bool pool_check() {
    if (!g_pool.first) return g_pool.total == 0 && g_pool.used == 0 && g_pool.fl_map == 0;
    WalkTotals totals;
    if (!walk_blocks(&totals) || totals.used != g_pool.used) return false;
    return walk_lists(totals.free_blocks);
}

void pool_wipe() {
    if (!g_pool.first) return;
    char *start = reinterpret_cast<char *>(g_pool.first);
    if (g_pool.touched_end > start)
        kit::wipe_zero(start, static_cast<size_t>(g_pool.touched_end - start));
}

void pool_reset() {
    g_pool = Pool{};
}

}  // namespace kor
