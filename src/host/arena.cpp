// Size classes over retained chunks: the allocator of a runner's runs.
#include "host/arena.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

thread_local kor_arena *lent_arena = nullptr;

}  // namespace

struct kor_arena {
    chunk *chunks;  // the first is the one being carved
    chunk *spare;   // chunks of earlier runs, not yet carved in this run
    size_t kept;    // bytes of all chunks
    free_block *free_lists[CLASSES + 1];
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
    if (size > SIZE_MAX - sizeof(block_header)) return nullptr;
    auto *h = static_cast<block_header *>(std::malloc(sizeof(block_header) + size));
    if (!h) return nullptr;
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
    if (h->size_class == 0) {
        std::free(h);
        return;
    }
    kor_arena &a = current();
    auto *f = static_cast<free_block *>(block);
    f->next = a.free_lists[h->size_class];
    a.free_lists[h->size_class] = f;
}

void *arena_reallocate(void *block, size_t size) {
    if (!block) return arena_allocate(size);
    block_header *h = header_of(block);
    if (h->size_class == 0 && size > LARGEST_SMALL) {
        void *raw = std::realloc(h, sizeof(block_header) + size);
        if (!raw) return nullptr;
        auto *moved = static_cast<block_header *>(raw);
        moved->size = size;
        return moved + 1;
    }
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

// A new run: every chunk becomes spare, beyond the bytes kept.
void start_afresh(kor_arena &a) {
    while (a.chunks) {
        chunk *c = a.chunks;
        a.chunks = c->next;
        c->next = a.spare;
        a.spare = c;
    }
    while (a.spare && a.kept > KEPT_BYTES) {
        chunk *c = a.spare;
        a.spare = c->next;
        std::free(c);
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
        std::free(c);
    }
    std::free(arena);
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
