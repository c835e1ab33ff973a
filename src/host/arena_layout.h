// The layout of a runner's arena, shared by its allocator and its images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/arena.h"
#include "host/memory.h"

namespace kor::arena {

// Every block has a header that keeps the payload 16-byte aligned: its class
// (0 for a large block from the C library), how many images hold the block
// (large blocks only) and the size asked for.
struct alignas(16) block_header {
    uint32_t size_class;
    uint32_t pins;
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

constexpr size_t LARGE_OVERHEAD = sizeof(large_links) + sizeof(block_header);

struct image;

// The manager record of the arena's runs: one for the arena's life, since an
// interpreter restored from an image keeps its address.
struct arena_record {
    kor_memory functions;
    kor_arena *arena;
};

constexpr int IMAGE_SLOTS = KOR_ARENA_SLOTS;

}  // namespace kor::arena

struct kor_arena {
    kor::arena::chunk *chunks;  // the first is the one being carved
    kor::arena::chunk *spare;   // chunks of earlier runs, not yet carved in this run
    size_t kept;                // bytes of all chunks
    kor::arena::free_block *free_lists[kor::arena::CLASSES + 1];
    kor::arena::large_links *large;  // the large blocks not yet released
    kor::arena::arena_record record;
    kor::arena::image *images[kor::arena::IMAGE_SLOTS];
};

namespace kor::arena {

// Gives a block back to the C library, cleared first.
void give_back(void *p, size_t n);
void give_back_large(large_links *l);
bool chunk_in_an_image(const kor_arena &a, const chunk *c);
void drop_images(kor_arena &a);
// Forgets every block of the run using the arena: its large blocks go back
// (but for those an image holds), its chunks become spare.
void release_run_blocks(kor_arena &a);

}  // namespace kor::arena
