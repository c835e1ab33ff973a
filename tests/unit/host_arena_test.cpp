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
        kor_memory_release_record(record_);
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
