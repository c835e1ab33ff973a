// Images of an arena: every block in use at one moment, copied, so that a
// later run sets them back in place instead of building that state again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/arena.h"
#include "host/arena_layout.h"

using namespace kor::arena;

namespace kor::arena {

// Copies the carved part of each chunk and the whole of each large block in an arena, and later
// writes those bytes back to the addresses they came from. Taking an image measures the arena's
// two lists, makes one allocation and fills it in list order; restoring walks the same order
// again. The pins in a large block's header tie this to the allocator, which keeps a pinned block
// allocated when a run releases it, so its address still holds at the next restore.
struct saved_chunk {
    chunk *home;
    size_t bytes;  // the header and the carved part
};

struct saved_large {
    large_links *home;
    size_t bytes;  // the links, the header and the payload
};

struct image {
    void *owner;
    chunk *chunks;
    large_links *large;
    // The heads are enough: the links between free blocks lie in their payloads, inside the carved
    // bytes that are copied.
    free_block *free_lists[CLASSES + 1];
    size_t chunk_count;
    size_t large_count;
    size_t copied;
    saved_chunk *chunk_list;
    saved_large *large_list;
    // The copies lie end to end without padding, chunks first and then large blocks, so they are
    // read and written through memcpy alone.
    unsigned char *copy;
};

}  // namespace kor::arena

namespace {

block_header *header_after(large_links *l) {
    return reinterpret_cast<block_header *>(l + 1);
}

// Leaves out the uncarved tail: a chunk with 4096 bytes used takes 16 + 4096 = 4112 bytes, not the
// 65552 of a whole chunk.
size_t chunk_bytes(const chunk *c) {
    return offsetof(chunk, bytes) + c->used;
}

size_t large_bytes(large_links *l) {
    return LARGE_OVERHEAD + header_after(l)->size;
}

bool in_large_list(const kor_arena &a, const large_links *l) {
    for (const large_links *i = a.large; i; i = i->next)
        if (i == l) return true;
    return false;
}

// A large block no image holds any longer goes back, unless the run now
// using the arena still has it.
void unpin(kor_arena &a, large_links *l) {
    block_header *h = header_after(l);
    if (h->pins > 0) h->pins--;
    if (h->pins == 0 && !in_large_list(a, l)) give_back_large(l);
}

// The image's chunks need no step here: they stay on the arena's own lists, and trim_spare may
// give them back once no image names them.
void drop_image(kor_arena &a, int slot) {
    image *img = a.images[slot];
    if (!img) return;
    a.images[slot] = nullptr;
    for (size_t i = 0; i < img->large_count; i++) unpin(a, img->large_list[i].home);
    std::free(img);
}

// One allocation for the record, its lists and the copies.
image *new_image(const kor_arena &a) {
    // These counts and sizes fix where each part begins, so the arena's lists must not change
    // before copy_blocks_into walks them again.
    size_t chunks = 0, large = 0, copied = 0;
    for (const chunk *c = a.chunks; c; c = c->next, chunks++) copied += chunk_bytes(c);
    for (large_links *l = a.large; l; l = l->next, large++) copied += large_bytes(l);
    const size_t lists = chunks * sizeof(saved_chunk) + large * sizeof(saved_large);
    auto *img = static_cast<image *>(std::malloc(sizeof(image) + lists + copied));
    if (!img) return nullptr;
    img->chunk_count = chunks;
    img->large_count = large;
    img->copied = copied;
    img->chunk_list = reinterpret_cast<saved_chunk *>(img + 1);
    img->large_list = reinterpret_cast<saved_large *>(img->chunk_list + chunks);
    img->copy = reinterpret_cast<unsigned char *>(img->large_list + large);
    return img;
}

void copy_blocks_into(image &img, const kor_arena &a) {
    unsigned char *to = img.copy;
    size_t i = 0;
    for (chunk *c = a.chunks; c; c = c->next, i++) {
        img.chunk_list[i] = {c, chunk_bytes(c)};
        std::memcpy(to, c, chunk_bytes(c));
        to += chunk_bytes(c);
    }
    i = 0;
    for (large_links *l = a.large; l; l = l->next, i++) {
        img.large_list[i] = {l, large_bytes(l)};
        std::memcpy(to, l, large_bytes(l));
        to += large_bytes(l);
        header_after(l)->pins++;
    }
}

bool take_from_spare(kor_arena &a, chunk *c) {
    for (chunk **link = &a.spare; *link; link = &(*link)->next) {
        if (*link != c) continue;
        *link = c->next;
        return true;
    }
    return false;
}

// The pins of a block count images, not moments: they are no part of a copy.
void restore_large(const saved_large &saved, const unsigned char *from) {
    // When images A and then B hold one block, A's copy says 0 pins while the live header says 2.
    // Writing the 0 back would let the block go while both images still name it.
    const uint32_t pins = header_after(saved.home)->pins;
    std::memcpy(saved.home, from, saved.bytes);
    header_after(saved.home)->pins = pins;
}

bool restore_blocks(kor_arena &a, const image &img) {
    const unsigned char *from = img.copy;
    for (size_t i = 0; i < img.chunk_count; i++) {
        const saved_chunk &saved = img.chunk_list[i];
        // The chunk leaves the spare list before the copy lands, because the copy overwrites the
        // next pointer that the unlinking reads.
        if (!take_from_spare(a, saved.home)) return false;
        std::memcpy(saved.home, from, saved.bytes);
        from += saved.bytes;
    }
    for (size_t i = 0; i < img.large_count; i++) {
        restore_large(img.large_list[i], from);
        from += img.large_list[i].bytes;
    }
    return true;
}

bool valid_slot(int slot) {
    return slot >= 0 && slot < IMAGE_SLOTS;
}

}  // namespace

namespace kor::arena {

bool chunk_in_an_image(const kor_arena &a, const chunk *c) {
    for (const image *img : a.images) {
        if (!img) continue;
        for (size_t i = 0; i < img->chunk_count; i++)
            if (img->chunk_list[i].home == c) return true;
    }
    return false;
}

void drop_images(kor_arena &a) {
    for (int slot = 0; slot < IMAGE_SLOTS; slot++) drop_image(a, slot);
}

}  // namespace kor::arena

bool kor_arena_take_image(kor_arena *arena, int slot, void *owner) {
    if (!arena || !valid_slot(slot)) return false;
    // The old image goes first, so if new_image then fails the slot is left empty and does not
    // keep its earlier image.
    drop_image(*arena, slot);
    image *img = new_image(*arena);
    if (!img) return false;
    img->owner = owner;
    img->chunks = arena->chunks;
    img->large = arena->large;
    std::memcpy(img->free_lists, arena->free_lists, sizeof img->free_lists);
    copy_blocks_into(*img, *arena);
    arena->images[slot] = img;
    return true;
}

void *kor_arena_restore_image(kor_arena *arena, int slot) {
    if (!arena || !valid_slot(slot) || !arena->images[slot]) return nullptr;
    const image &img = *arena->images[slot];
    // Moves the present run's chunks to the spare list, where restore_blocks looks for them, and
    // empties the large list.
    release_run_blocks(*arena);
    if (!restore_blocks(*arena, img)) {
        // A chunk of the image has gone: the image is of no use any more.
        release_run_blocks(*arena);
        drop_image(*arena, slot);
        return nullptr;
    }
    // Each block's links came back with its bytes, so setting the two heads brings back the whole
    // lists.
    arena->chunks = img.chunks;
    arena->large = img.large;
    std::memcpy(arena->free_lists, img.free_lists, sizeof img.free_lists);
    return img.owner;
}

void kor_arena_drop_image(kor_arena *arena, int slot) {
    if (arena && valid_slot(slot)) drop_image(*arena, slot);
}

bool kor_arena_has_image(const kor_arena *arena, int slot) {
    return arena && valid_slot(slot) && arena->images[slot];
}

size_t kor_arena_image_bytes(const kor_arena *arena, int slot) {
    return kor_arena_has_image(arena, slot) ? arena->images[slot]->copied : 0;
}
