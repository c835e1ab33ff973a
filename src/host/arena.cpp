// Size classes over retained chunks: the allocator of a runner's runs.
#include "host/arena.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/arena_layout.h"
#include "kit/openssl_memory.h"
#include "kit/wipe.h"

using namespace kor::arena;

namespace {

thread_local kor_arena *lent_arena = nullptr;

// Told of every piece of memory the arena gives back to the C library, once
// it is wiped (for tests).
void (*returns_watch)(const void *bytes, size_t n) = nullptr;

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

bool pinned(const large_links *l) {
    return reinterpret_cast<const block_header *>(l + 1)->pins != 0;
}

// A large block an image holds stays where it is, so that the image can be
// restored into it; the others go back.
void let_go_large(large_links *l) {
    if (!pinned(l)) give_back_large(l);
}

void free_all_large(kor_arena &a) {
    while (large_links *l = a.large) {
        a.large = l->next;
        let_go_large(l);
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
    h->pins = 0;
    return h + 1;
}

void *allocate_large(size_t size) {
    if (size > SIZE_MAX - LARGE_OVERHEAD) return nullptr;
    auto *l = static_cast<large_links *>(std::malloc(LARGE_OVERHEAD + size));
    if (!l) return nullptr;
    link_large(current(), l);
    auto *h = reinterpret_cast<block_header *>(l + 1);
    h->size_class = 0;
    h->pins = 0;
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
        let_go_large(l);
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

// Every chunk in use becomes spare.
void spare_all_chunks(kor_arena &a) {
    while (a.chunks) {
        chunk *c = a.chunks;
        a.chunks = c->next;
        c->next = a.spare;
        a.spare = c;
    }
}

// Spare chunks beyond the bytes kept go back, but for those an image holds.
void trim_spare(kor_arena &a) {
    chunk **link = &a.spare;
    while (*link && a.kept > KEPT_BYTES) {
        chunk *c = *link;
        if (chunk_in_an_image(a, c)) {
            link = &c->next;
            continue;
        }
        *link = c->next;
        give_back(c, sizeof(chunk));
        a.kept -= sizeof(chunk);
    }
}

// A new run: every chunk becomes spare, beyond the bytes kept, and the
// large blocks an earlier run left go back.
void start_afresh(kor_arena &a) {
    free_all_large(a);
    spare_all_chunks(a);
    trim_spare(a);
    std::memset(a.free_lists, 0, sizeof a.free_lists);
}

}  // namespace

namespace kor::arena {

// What goes back to the C library may have held anything of a run, secrets
// included: it goes back cleared.
void give_back(void *p, size_t n) {
    kor::kit::wipe_zero(p, n);
    if (returns_watch) returns_watch(p, n);
    std::free(p);
}

void give_back_large(large_links *l) {
    give_back(l, LARGE_OVERHEAD + reinterpret_cast<block_header *>(l + 1)->size);
}

void release_run_blocks(kor_arena &a) {
    free_all_large(a);
    spare_all_chunks(a);
}

}  // namespace kor::arena

size_t arena_block_size(const void *block) {
    const auto *h = static_cast<const block_header *>(block) - 1;
    return h->size_class ? h->size_class * ALIGN : h->size;
}

kor_arena *kor_arena_new() {
    auto *arena = static_cast<kor_arena *>(std::calloc(1, sizeof(kor_arena)));
    if (arena) arena->record.arena = arena;
    return arena;
}

void kor_arena_free(kor_arena *arena) {
    if (!arena) return;
    drop_images(*arena);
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

void arena_memory_end(kor_memory *) {
    kor::kit::openssl_use_heap(nullptr);  // while the record can still release its blocks
}

kor_memory *arena_memory_resume(kor_arena *arena) {
    arena->record.functions = {arena_allocate, arena_reallocate, arena_release};
    kor_memory_lend_run_heap();
    return &arena->record.functions;
}

kor_memory *arena_memory_init(kor_arena *arena) {
    start_afresh(*arena);
    return arena_memory_resume(arena);
}
