// Size classes over retained chunks: the allocator of a runner's runs.
#include "host/arena.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/wipe.h"

namespace {

// Every block has a header that keeps the payload 16-byte aligned: its class
// (0 for a large block from the C library) and the size asked for.
struct alignas(16) block_header {
    uint32_t size_class;
    uint32_t unused;
    size_t size;
};

constexpr size_t ALIGN = 16;
constexpr size_t CLASSES = 64;  // payloads of 16 to 1024 bytes
constexpr size_t LARGEST_SMALL = CLASSES * ALIGN;
constexpr size_t CHUNK = size_t(64) << 10;
// Chunks beyond this many bytes go back to the C library when a run starts.
constexpr size_t KEPT_BYTES = size_t(16) << 20;

struct chunk {
    chunk *next;
    size_t used;
    alignas(16) unsigned char bytes[CHUNK];
};

struct free_block {
    free_block *next;
};

// Large blocks come from the C library and are listed, so that those a run
// leaves (an interpreter closed without freeing its objects) go back when
// the next run starts or the arena is freed. The links sit before the header.
struct alignas(16) large_links {
    large_links *prev;
    large_links *next;
};

thread_local kor_arena *lent_arena = nullptr;

// Told of every piece of memory the arena gives back to the C library, once
// it is wiped (for tests).
void (*returns_watch)(const void *bytes, size_t n) = nullptr;

// What goes back to the C library may have held anything of a run, secrets
// included: it goes back cleared.
void give_back(void *p, size_t n) {
    kor::kit::wipe_zero(p, n);
    if (returns_watch) returns_watch(p, n);
    std::free(p);
}

}  // namespace

struct kor_arena {
    chunk *chunks;  // the first is the one being carved
    chunk *spare;   // chunks of earlier runs, not yet carved in this run
    size_t kept;    // bytes of all chunks
    free_block *free_lists[CLASSES + 1];
    large_links *large;  // the large blocks not yet released
};

namespace {

struct arena_record {
    kor_memory functions;
    kor_arena *arena;
};

kor_arena &current() {
    return *reinterpret_cast<arena_record *>(MEM)->arena;
}

block_header *header_of(void *block) {
    return static_cast<block_header *>(block) - 1;
}

large_links *links_of(block_header *h) {
    return reinterpret_cast<large_links *>(h) - 1;
}

void link_large(kor_arena &a, large_links *l) {
    l->prev = nullptr;
    l->next = a.large;
    if (a.large) a.large->prev = l;
    a.large = l;
}

void unlink_large(kor_arena &a, large_links *l) {
    if (l->prev)
        l->prev->next = l->next;
    else
        a.large = l->next;
    if (l->next) l->next->prev = l->prev;
}

constexpr size_t LARGE_OVERHEAD = sizeof(large_links) + sizeof(block_header);

void give_back_large(large_links *l) {
    give_back(l, LARGE_OVERHEAD + reinterpret_cast<block_header *>(l + 1)->size);
}

void free_all_large(kor_arena &a) {
    while (large_links *l = a.large) {
        a.large = l->next;
        give_back_large(l);
    }
}

bool next_chunk(kor_arena &a) {
    chunk *c = a.spare;
    if (c) {
        a.spare = c->next;
    } else {
        c = static_cast<chunk *>(std::malloc(sizeof(chunk)));
        if (!c) return false;
        a.kept += sizeof(chunk);
    }
    c->used = 0;
    c->next = a.chunks;
    a.chunks = c;
    return true;
}

void *carve(kor_arena &a, size_t size_class) {
    const size_t total = sizeof(block_header) + size_class * ALIGN;
    if ((!a.chunks || CHUNK - a.chunks->used < total) && !next_chunk(a)) return nullptr;
    auto *h = reinterpret_cast<block_header *>(a.chunks->bytes + a.chunks->used);
    a.chunks->used += total;
    h->size_class = static_cast<uint32_t>(size_class);
    return h + 1;
}

void *allocate_large(size_t size) {
    if (size > SIZE_MAX - LARGE_OVERHEAD) return nullptr;
    auto *l = static_cast<large_links *>(std::malloc(LARGE_OVERHEAD + size));
    if (!l) return nullptr;
    link_large(current(), l);
    auto *h = reinterpret_cast<block_header *>(l + 1);
    h->size_class = 0;
    return h + 1;
}

void *arena_allocate(size_t size) {
    if (size == 0) size = 1;
    void *block;
    if (size > LARGEST_SMALL) {
        block = allocate_large(size);
    } else {
        kor_arena &a = current();
        const size_t c = (size + ALIGN - 1) / ALIGN;
        if (free_block *f = a.free_lists[c]) {
            a.free_lists[c] = f->next;
            block = f;
        } else {
            block = carve(a, c);
        }
    }
    if (block) header_of(block)->size = size;
    return block;
}

void arena_release(void *block) {
    if (!block) return;
    block_header *h = header_of(block);
    kor_arena &a = current();
    if (h->size_class == 0) {
        large_links *l = links_of(h);
        unlink_large(a, l);
        give_back_large(l);
        return;
    }
    auto *f = static_cast<free_block *>(block);
    f->next = a.free_lists[h->size_class];
    a.free_lists[h->size_class] = f;
}

void *arena_reallocate(void *block, size_t size) {
    if (!block) return arena_allocate(size);
    block_header *h = header_of(block);
    if (h->size_class != 0 && size <= h->size_class * ALIGN && size > 0) {
        h->size = size;
        return block;
    }
    void *fresh = arena_allocate(size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, h->size < size ? h->size : size);
    arena_release(block);
    return fresh;
}

// A new run: every chunk becomes spare, beyond the bytes kept, and the
// large blocks an earlier run left go back.
void start_afresh(kor_arena &a) {
    free_all_large(a);
    while (a.chunks) {
        chunk *c = a.chunks;
        a.chunks = c->next;
        c->next = a.spare;
        a.spare = c;
    }
    while (a.spare && a.kept > KEPT_BYTES) {
        chunk *c = a.spare;
        a.spare = c->next;
        give_back(c, sizeof(chunk));
        a.kept -= sizeof(chunk);
    }
    std::memset(a.free_lists, 0, sizeof a.free_lists);
}

}  // namespace

size_t arena_block_size(const void *block) {
    const auto *h = static_cast<const block_header *>(block) - 1;
    return h->size_class ? h->size_class * ALIGN : h->size;
}

kor_arena *kor_arena_new() {
    return static_cast<kor_arena *>(std::calloc(1, sizeof(kor_arena)));
}

void kor_arena_free(kor_arena *arena) {
    if (!arena) return;
    start_afresh(*arena);
    while (arena->spare) {
        chunk *c = arena->spare;
        arena->spare = c->next;
        give_back(c, sizeof(chunk));
    }
    std::free(arena);
}

void kor_arena_watch_returns(void (*watch)(const void *bytes, size_t n)) {
    returns_watch = watch;
}

void kor_bind_arena(kor_arena *arena) {
    lent_arena = arena;
}

kor_arena *kor_lent_arena() {
    return lent_arena;
}

kor_memory *arena_memory_init(kor_arena *arena) {
    auto *record = static_cast<arena_record *>(std::malloc(sizeof(arena_record)));
    if (!record) return nullptr;
    start_afresh(*arena);
    *record = {{arena_allocate, arena_reallocate, arena_release}, arena};
    kor_memory_lend_run_heap();
    return &record->functions;
}
