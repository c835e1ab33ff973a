// A memory manager for many runs one after another (a runner's): small blocks
// come from size classes carved out of chunks that outlive the run, so that a
// run neither asks the C library for each of its objects nor gives each one
// back at teardown. The arena is used by one thread at a time.
#pragma once

#include "host/memory.h"

struct kor_arena;

kor_arena *kor_arena_new();
// Frees the arena and its chunks; no run may be using it.
void kor_arena_free(kor_arena *arena);

// Everything the arena gives back to the C library is wiped first; watch, when
// set, is told of each piece after its wipe (for tests; nullptr stops it).
void kor_arena_watch_returns(void (*watch)(const void *bytes, size_t n));

// Lends an arena to this thread (nullptr takes it back): the next context
// created here under the system manager without a memory bound allocates
// from it, starting afresh.
void kor_bind_arena(kor_arena *arena);
kor_arena *kor_lent_arena();

// The manager record of a run in arena: every block of an earlier run is
// forgotten, the chunks are kept. Released with kor_memory_release_record.
kor_memory *arena_memory_init(kor_arena *arena);
// The usable bytes of a block of an arena (for wiping it whole).
size_t arena_block_size(const void *block);
