// A memory manager for many runs one after another (a runner's): small blocks
// come from size classes carved out of chunks that outlive the run, so that a
// run neither asks the C library for each of its objects nor gives each one
// back at teardown. The arena is used by one thread at a time.
//
// An arena also keeps images: copies of every block in use at one moment (a
// clean start-up, say), which a later run restores in place instead of
// building that state again. Objects keep their addresses, so an image holds
// pointers into itself and into nothing else of a run.
#pragma once

#include <cstddef>

#include "host/memory.h"

struct kor_arena;

// Image slots of an arena.
constexpr int KOR_ARENA_SLOTS = 8;

kor_arena *kor_arena_new();
// Frees the arena, its images and its chunks; no run may be using it.
void kor_arena_free(kor_arena *arena);

// Everything the arena gives back to the C library is wiped first; watch, when
// set, is told of each piece after its wipe (for tests; nullptr stops it).
void kor_arena_watch_returns(void (*watch)(const void *bytes, size_t n));

// Lends an arena to this thread (nullptr takes it back): the next context
// created here under the system manager without a memory bound allocates
// from it.
void kor_bind_arena(kor_arena *arena);
kor_arena *kor_lent_arena();

// The manager record of a run in arena: every block of an earlier run is
// forgotten, the chunks are kept. The record is the arena's own, the same for
// every run; a run ends with arena_memory_end.
kor_memory *arena_memory_init(kor_arena *arena);
// The record of a run whose blocks an image restore has just set (see
// kor_arena_restore_image), without forgetting them.
kor_memory *arena_memory_resume(kor_arena *arena);
// Ends a run's use of the record: the libraries' blocks lent from it go back.
void arena_memory_end(kor_memory *record);
// The usable bytes of a block of an arena (for wiping it whole).
size_t arena_block_size(const void *block);

// Images, one per slot (0 to KOR_ARENA_SLOTS - 1). Taking one copies every block in use now,
// replacing what the slot held, and keeps owner (a pointer into those
// blocks) with it; false when memory is short. Restoring one forgets every
// block of the run that used the arena since and sets the blocks back as they
// were when it was taken; it gives owner, or nullptr for an empty slot. A run
// that starts afresh (arena_memory_init) leaves the images as they are.
bool kor_arena_take_image(kor_arena *arena, int slot, void *owner);
void *kor_arena_restore_image(kor_arena *arena, int slot);
bool kor_arena_has_image(const kor_arena *arena, int slot);
// Forgets the slot's image; no run may be using the arena.
void kor_arena_drop_image(kor_arena *arena, int slot);
// The bytes an image copies (0 for an empty slot).
size_t kor_arena_image_bytes(const kor_arena *arena, int slot);
