// The runner's arena: blocks keep their contents and alignment through every
// size class and into large blocks, released blocks are reused, and a new run
// starts afresh on the chunks of the last one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "host/arena.h"
#include "host/memory.h"

namespace {

// A run's manager in arena, current on this thread while the fixture lives.
class ArenaRun {
   public:
    explicit ArenaRun(kor_arena *arena)
        : record_(arena_memory_init(arena)), saved_(kor_memory_bind(record_)) {}
    ~ArenaRun() {
        kor_memory_bind(saved_);
        arena_memory_end(record_);
    }
    kor_memory *operator->() const { return record_; }

   private:
    kor_memory *record_;
    kor_memory *saved_;
};

bool aligned(const void *p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(Arena, BlocksKeepContentsAndAlignmentThroughResizes) {
    kor_arena *arena = kor_arena_new();
    ASSERT_NE(arena, nullptr);
    {
        ArenaRun run(arena);
        std::mt19937 random(7);
        struct live {
            unsigned char *p;
            size_t n;
            unsigned char fill;
        };
        std::vector<live> blocks;
        // Sizes across the small classes, their edges and large blocks.
        for (size_t n : {1u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 5000u, 200000u}) {
            auto *p = static_cast<unsigned char *>(run->allocate(n));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(aligned(p)) << n;
            auto fill = static_cast<unsigned char>(random());
            std::memset(p, fill, n);
            blocks.push_back({p, n, fill});
        }
        // Grow and shrink each across the edge between small and large.
        for (live &b : blocks) {
            for (size_t n : {b.n * 3 + 1, size_t(8), size_t(2048), b.n}) {
                size_t kept = std::min(n, b.n);
                auto *p = static_cast<unsigned char *>(run->reallocate(b.p, n));
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(aligned(p));
                for (size_t i = 0; i < kept; i++) ASSERT_EQ(p[i], b.fill) << b.n << " -> " << n;
                std::memset(p, b.fill, n);
                b.p = p;
                b.n = n;
            }
        }
        for (live &b : blocks) run->release(b.p);
    }
    kor_arena_free(arena);
}

TEST(Arena, ReleasedBlocksAreReusedAndANewRunStartsOnTheSameChunks) {
    kor_arena *arena = kor_arena_new();
    std::set<void *> first;
    {
        ArenaRun run(arena);
        void *a = run->allocate(40);
        void *b = run->allocate(40);
        EXPECT_NE(a, b);
        run->release(a);
        EXPECT_EQ(run->allocate(33), a) << "a block of the same class comes back";
        for (int i = 0; i < 5000; i++) first.insert(run->allocate(100));
    }
    {
        ArenaRun run(arena);
        size_t reused = 0;
        for (int i = 0; i < 5000; i++) reused += first.count(run->allocate(100));
        EXPECT_GT(reused, 4000u) << "the next run carves the chunks of the last";
    }
    kor_arena_free(arena);
}

// A run may end without releasing its large blocks (an interpreter closed in bulk): the next
// run and freeing the arena give them back, also after some were released or moved. Under
// AddressSanitizer a block given back twice or never shows here.
TEST(Arena, LargeBlocksARunLeavesGoBackWithTheNextRunAndTheArena) {
    kor_arena *arena = kor_arena_new();
    for (int round = 0; round < 3; round++) {
        ArenaRun run(arena);
        void *a = run->allocate(5000);
        void *b = run->allocate(3000);
        void *c = run->allocate(2000);
        ASSERT_TRUE(a && b && c);
        run->release(b);
        a = run->reallocate(a, 100000);
        c = run->reallocate(c, 50000);
        ASSERT_TRUE(a && c);
        std::memset(a, 1, 100000);
        std::memset(c, 2, 50000);
        if (round == 1) run->release(a);
    }
    kor_arena_free(arena);
}

// Whatever the arena gives back to the C library held a run's data, secrets included: a
// released or moved large block, the large blocks a run left, and the chunks when the arena
// goes. Each piece must reach the C library cleared.
struct given_back {
    size_t pieces = 0;
    size_t bytes_left = 0;  // bytes that were not cleared
};
given_back watched;

void watch(const void *bytes, size_t n) {
    const auto *p = static_cast<const unsigned char *>(bytes);
    watched.pieces++;
    for (size_t i = 0; i < n; i++) watched.bytes_left += p[i] != 0;
}

TEST(Arena, EverythingGivenBackIsClearedFirst) {
    watched = {};
    kor_arena_watch_returns(watch);
    kor_arena *arena = kor_arena_new();
    {
        ArenaRun run(arena);
        void *released = run->allocate(5000);
        void *moved = run->allocate(3000);
        void *left = run->allocate(4000);
        void *small = run->allocate(100);
        ASSERT_TRUE(released && moved && left && small);
        std::memset(released, 0x5a, 5000);
        std::memset(moved, 0x5a, 3000);
        std::memset(left, 0x5a, 4000);
        std::memset(small, 0x5a, 100);
        run->release(released);
        moved = run->reallocate(moved, 9000);
        ASSERT_NE(moved, nullptr);
        std::memset(moved, 0x5a, 9000);
        run->release(small);
    }
    { ArenaRun next(arena); }
    kor_arena_free(arena);
    kor_arena_watch_returns(nullptr);
    EXPECT_GE(watched.pieces, 5u) << "two moved or released blocks, two left, and a chunk";
    EXPECT_EQ(watched.bytes_left, 0u);
}

}  // namespace

namespace {

struct filled {
    unsigned char *p;
    size_t n;
    unsigned char fill;
};

bool holds(const filled &b) {
    for (size_t i = 0; i < b.n; i++)
        if (b.p[i] != b.fill) return false;
    return true;
}

// Blocks of several classes and two large ones, some released again, so that
// the image has free lists, carved chunks and large blocks.
std::vector<filled> fill_some(kor_memory *m) {
    std::vector<filled> kept;
    unsigned char fill = 1;
    for (size_t n : {8u, 40u, 40u, 200u, 1000u, 3000u, 100000u}) {
        auto *p = static_cast<unsigned char *>(m->allocate(n));
        std::memset(p, fill, n);
        kept.push_back({p, n, fill++});
    }
    m->release(kept[1].p);
    kept.erase(kept.begin() + 1);
    return kept;
}

// What a run does after the image: overwrite, release, move and add blocks,
// enough to take new chunks and large blocks.
void scribble(kor_memory *m, std::vector<filled> &kept) {
    for (filled &b : kept) std::memset(b.p, 0xee, b.n);
    m->release(kept[0].p);
    m->release(kept.back().p);  // a large block of the image
    void *moved = m->reallocate(kept[kept.size() - 2].p, 50000);
    std::memset(moved, 0xdd, 50000);
    for (int i = 0; i < 3000; i++) std::memset(m->allocate(100), 0xcc, 100);
    std::memset(m->allocate(70000), 0xbb, 70000);
}

}  // namespace

TEST(ArenaImage, RestoringSetsEveryBlockBackAsItWasTaken) {
    watched = {};
    kor_arena_watch_returns(watch);
    kor_arena *arena = kor_arena_new();
    int owner = 0;
    kor_memory *m = arena_memory_init(arena);
    kor_memory *saved = kor_memory_bind(m);
    std::vector<filled> kept = fill_some(m);
    ASSERT_TRUE(kor_arena_take_image(arena, 0, &owner));
    EXPECT_GT(kor_arena_image_bytes(arena, 0), size_t(100000));
    void *next_small = nullptr;
    for (int round = 0; round < 3; round++) {
        scribble(m, kept);
        ASSERT_EQ(kor_arena_restore_image(arena, 0), &owner);
        ASSERT_EQ(arena_memory_resume(arena), m) << "one record for every run";
        for (const filled &b : kept) EXPECT_TRUE(holds(b)) << b.n << " in round " << round;
        // The free lists came back too: the same block is handed out first.
        void *first = m->allocate(40);
        if (round > 0) {
            EXPECT_EQ(first, next_small);
        }
        next_small = first;
    }
    arena_memory_end(m);
    kor_memory_bind(saved);
    kor_arena_free(arena);
    kor_arena_watch_returns(nullptr);
    EXPECT_EQ(watched.bytes_left, 0u) << "the large blocks of each run go back cleared";
}

// Two images, and runs that start afresh between restores: each image comes
// back whole, and freeing the arena gives everything back (under
// AddressSanitizer, a block lost or given back twice shows here).
TEST(ArenaImage, TwoSlotsSurviveRunsThatStartAfresh) {
    kor_arena *arena = kor_arena_new();
    kor_memory *m = arena_memory_init(arena);
    kor_memory *saved = kor_memory_bind(m);
    std::vector<filled> first = fill_some(m);
    ASSERT_TRUE(kor_arena_take_image(arena, 0, &first));
    std::vector<filled> second = fill_some(m);
    ASSERT_TRUE(kor_arena_take_image(arena, 1, &second));
    for (int round = 0; round < 2; round++) {
        arena_memory_init(arena);  // a run from nothing carves the same chunks
        for (int i = 0; i < 4000; i++) std::memset(m->allocate(120), 0xaa, 120);
        std::memset(m->allocate(5000), 0xaa, 5000);
        ASSERT_EQ(kor_arena_restore_image(arena, 0), &first);
        for (const filled &b : first) EXPECT_TRUE(holds(b)) << "first image, " << b.n;
        scribble(m, first);
        ASSERT_EQ(kor_arena_restore_image(arena, 1), &second);
        for (const filled &b : first) EXPECT_TRUE(holds(b)) << "under the second, " << b.n;
        for (const filled &b : second) EXPECT_TRUE(holds(b)) << "second image, " << b.n;
    }
    arena_memory_end(m);
    kor_memory_bind(saved);
    kor_arena_free(arena);
}

TEST(ArenaImage, EmptyAndUnknownSlots) {
    kor_arena *arena = kor_arena_new();
    EXPECT_FALSE(kor_arena_has_image(arena, 0));
    EXPECT_EQ(kor_arena_restore_image(arena, 0), nullptr);
    EXPECT_FALSE(kor_arena_take_image(arena, KOR_ARENA_SLOTS, nullptr));
    EXPECT_FALSE(kor_arena_take_image(arena, -1, nullptr));
    EXPECT_EQ(kor_arena_restore_image(arena, 5), nullptr);
    EXPECT_FALSE(kor_arena_take_image(nullptr, 0, nullptr));
    EXPECT_EQ(kor_arena_image_bytes(arena, 1), 0u);
    kor_arena_free(arena);
}
