// The pool allocator over a guarded region: placement, contents, exhaustion, merging, reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/pool.h"

namespace {

// Drives the process-wide pool allocator through its public functions over a region that the test
// owns and surrounds with guard bytes. Fixed scenarios cover bad regions, alignment, resizing,
// exhaustion, merging and stray pointers; a random run then mirrors each operation in ShadowModel
// and compares the two. Blocks are filled with patterns so that overlap or lost contents show up.
// Since there is one pool at a time, a test must initialise it before use and reset it before its
// region goes away.
constexpr size_t kRegionSize = 4096000;
constexpr size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

// A region with guard bytes on both sides, placed at a chosen offset from a 16-byte boundary.
class GuardedRegion {
   public:
    // The 16 spare bytes cover the rounding and the offset together, so their sum must not exceed
    // 16 or the rear guard would run past the storage. With storage on a 16-byte boundary the
    // rounding adds 0 and an offset of 8 fits.
    GuardedRegion(size_t size, size_t offset) : size_(size), storage_(size + 2 * kGuard + 16) {
        auto base = reinterpret_cast<uintptr_t>(storage_.data()) + kGuard;
        // Rounds up to a multiple of 16: an address ending in 0x48 becomes 0x50, and one ending in
        // 0x50 stays.
        base = (base + 15) & ~uintptr_t(15);
        region_ = reinterpret_cast<unsigned char *>(base + offset);
        std::memset(storage_.data(), kGuardByte, storage_.size());
    }
    unsigned char *data() const { return region_; }
    size_t size() const { return size_; }
    bool contains(const void *p, size_t n) const {
        const auto *c = static_cast<const unsigned char *>(p);
        // The end is exclusive, so a block may finish exactly at the region's last byte.
        return c >= region_ && c + n <= region_ + size_;
    }
    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            // The cast to a signed type lets the index run from -1 down to -64; unsigned
            // arithmetic would wrap instead.
            if (region_[-1 - std::ptrdiff_t(i)] != kGuardByte) return false;
            if (region_[size_ + i] != kGuardByte) return false;
        }
        return true;
    }

   private:
    size_t size_;
    std::vector<unsigned char> storage_;
    // Points into storage_, so a copied object would still refer to the bytes of the original.
    unsigned char *region_;
};

// Byte i gets tag + 7i modulo 256, so tag 2 gives 2, 9, 16. Because 7 is odd, the pattern repeats
// only after 256 bytes, and contents shifted by a smaller distance are noticed.
void fill(void *p, size_t n, unsigned char tag) {
    auto *c = static_cast<unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<unsigned char>(tag + i * 7);
}

// Each byte depends on the tag and its index alone, so a prefix of a filled block can be checked
// with a smaller n, as the resize tests do.
bool holds(const void *p, size_t n, unsigned char tag) {
    const auto *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) {
        if (c[i] != static_cast<unsigned char>(tag + i * 7)) return false;
    }
    return true;
}

// Comparing with the statistics of a fresh pool also proves merging: if freed blocks stayed
// separate, largest_free would be smaller even with all bytes returned.
bool same_stats(const kor::pool_stats &a, const kor::pool_stats &b) {
    return a.total == b.total && a.used == b.used && a.free_bytes == b.free_bytes &&
           a.largest_free == b.largest_free;
}

// Gives each test a freshly initialised pool over its own region and afterwards checks the pool's
// structure and the guards. Tests that replace the pool must leave a valid one over region_ for
// the teardown.
class PoolTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(kor::pool_init(region_.data(), region_.size()));
        fresh_ = kor::pool_get_stats();
    }
    void TearDown() override {
        EXPECT_TRUE(kor::pool_check());
        EXPECT_TRUE(region_.guards_intact());
        // The pool outlives the fixture object, so it must let go of region_ before that member is
        // destroyed.
        kor::pool_reset();
    }

    // Allocates blocks of one size until the pool refuses.
    std::vector<void *> fill_with(size_t size) {
        // The blocks stay live and belong to the caller, who frees them or initialises the pool
        // again.
        std::vector<void *> blocks;
        while (void *p = kor::pool_alloc(size)) blocks.push_back(p);
        return blocks;
    }

    GuardedRegion region_{kRegionSize, 0};
    kor::pool_stats fresh_{};
};

TEST(PoolInit, RejectsUnusableRegionsAndLeavesNoPool) {
    GuardedRegion region(64, 8);
    const struct {
        void *base;
        size_t size;
    } cases[] = {
        {nullptr, kRegionSize}, {region.data(), 0}, {region.data(), 8}, {region.data(), 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        // A failed initialisation must leave no usable pool behind: allocation gives null, the
        // totals are zero and the check still passes.
        EXPECT_FALSE(kor::pool_init(c.base, c.size));
        EXPECT_EQ(kor::pool_alloc(1), nullptr);
        const kor::pool_stats stats = kor::pool_get_stats();
        EXPECT_EQ(stats.total, 0u);
        EXPECT_EQ(stats.largest_free, 0u);
        EXPECT_TRUE(kor::pool_check());
    }
    EXPECT_TRUE(region.guards_intact());
}

TEST(PoolInit, SmallRegionServesWhatFitsAndNoMore) {
    GuardedRegion region(64, 8);
    ASSERT_TRUE(kor::pool_init(region.data(), region.size()));
    const size_t largest = kor::pool_get_stats().largest_free;
    ASSERT_GE(largest, 16u);
    // One byte above the reported maximum must fail while the maximum itself succeeds, which pins
    // the figure down exactly.
    EXPECT_EQ(kor::pool_alloc(largest + 1), nullptr);
    void *p = kor::pool_alloc(largest);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(region.contains(p, largest));
    fill(p, largest, 3);
    // The largest block took all the free space, so not even one byte can follow.
    EXPECT_EQ(kor::pool_alloc(1), nullptr);
    EXPECT_TRUE(kor::pool_check());
    EXPECT_TRUE(region.guards_intact());
    kor::pool_reset();
}

// Regions handed over at either 8-byte phase give 16-byte aligned blocks inside the region.
class PoolAlignment : public ::testing::TestWithParam<size_t> {};

TEST_P(PoolAlignment, BlocksAreAlignedInsideTheRegionAndLargeEnough) {
    GuardedRegion region(kRegionSize, GetParam());
    ASSERT_TRUE(kor::pool_init(region.data(), region.size()));
    // The 600 requests add up to 180300 bytes, far below the region's size, so none may fail.
    for (size_t size = 1; size <= 600; ++size) {
        void *p = kor::pool_alloc(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_GE(kor::pool_block_size(p), size);
        EXPECT_TRUE(region.contains(p, kor::pool_block_size(p))) << size;
        // Writes the whole usable size, not just the requested one; if that reached into the
        // pool's own data, the later check could notice.
        fill(p, kor::pool_block_size(p), static_cast<unsigned char>(size));
    }
    EXPECT_TRUE(kor::pool_check());
    EXPECT_TRUE(region.guards_intact());
    kor::pool_reset();
}

INSTANTIATE_TEST_SUITE_P(RegionPhase, PoolAlignment, ::testing::Values(0, 8));

TEST_F(PoolTest, ZeroSizeAndOversizedRequestsGiveNothing) {
    EXPECT_EQ(kor::pool_alloc(0), nullptr);
    EXPECT_EQ(kor::pool_alloc(kRegionSize), nullptr);
    // Rounding SIZE_MAX up would wrap round to a small number, so the size has to be rejected
    // before such arithmetic.
    EXPECT_EQ(kor::pool_alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(kor::pool_realloc(nullptr, SIZE_MAX), nullptr);
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

TEST_F(PoolTest, ReallocOfNullAllocatesAndToZeroReleases) {
    void *p = kor::pool_realloc(nullptr, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(kor::pool_block_size(p), 100u);
    // Null means success here: the block was released, which the zero block size on the next line
    // confirms.
    EXPECT_EQ(kor::pool_realloc(p, 0), nullptr);
    EXPECT_EQ(kor::pool_block_size(p), 0u);
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

// Each case builds a neighbourhood, resizes the middle block and says whether it may move.
struct ResizeCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    size_t from;
    size_t to;
    bool free_successor;
    bool free_predecessor;
    // True demands the same address after the resize; false demands nothing, so the block may move
    // or stay.
    bool stays;
};

class PoolResize : public PoolTest, public ::testing::WithParamInterface<ResizeCase> {};

// Four blocks taken from a fresh pool are expected to lie side by side, which makes before and
// after the neighbours of the resized block. Every block still live is checked for its pattern
// afterwards, so a resize that spills over is caught.
TEST_P(PoolResize, KeepsContentsAndStaysPutWhenItCan) {
    const ResizeCase &c = GetParam();
    void *before = kor::pool_alloc(256);
    void *block = kor::pool_alloc(c.from);
    void *after = kor::pool_alloc(4096);
    // Stops a freed successor from merging with the rest of the pool. The free space behind the
    // block is then about 4096 bytes: enough to grow from 100 to 3000 in place, but not to 20000.
    void *fence = kor::pool_alloc(64);
    ASSERT_TRUE(before && block && after && fence);
    fill(before, 256, 1);
    fill(block, c.from, 2);
    fill(fence, 64, 4);
    if (c.free_predecessor) kor::pool_free(before);
    if (c.free_successor) kor::pool_free(after);
    if (!c.free_successor) fill(after, 4096, 3);

    void *resized = kor::pool_realloc(block, c.to);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(resized) % 16, 0u);
    EXPECT_GE(kor::pool_block_size(resized), c.to);
    // Only the common part survives: 40 bytes when 1000 shrinks to 40, and 100 when 100 grows to
    // 3000.
    EXPECT_TRUE(holds(resized, std::min(c.from, c.to), 2));
    if (c.stays) {
        EXPECT_EQ(resized, block);
    }
    if (!c.free_predecessor) {
        EXPECT_TRUE(holds(before, 256, 1));
    }
    if (!c.free_successor) {
        EXPECT_TRUE(holds(after, 4096, 3));
    }
    EXPECT_TRUE(holds(fence, 64, 4));
    EXPECT_TRUE(kor::pool_check());
}

// Growing from 17 to 24 must stay in place because the block's rounded size already covers it.
// With a used successor there is no room above the block, so growth to 3000 has to find space
// elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolResize,
    ::testing::Values(ResizeCase{"shrink", 1000, 40, false, false, true},
                      ResizeCase{"shrink_by_little", 100, 90, false, false, true},
                      ResizeCase{"grow_within_slack", 17, 24, false, false, true},
                      ResizeCase{"grow_into_free_successor", 100, 3000, true, false, true},
                      ResizeCase{"grow_past_used_successor", 100, 3000, false, false, false},
                      ResizeCase{"grow_past_free_successor", 100, 20000, true, true, false},
                      ResizeCase{"grow_with_free_predecessor", 64, 200, false, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PoolTest, ExhaustionFailsCleanlyAndFreedSpaceServesAgain) {
    std::vector<void *> blocks = fill_with(1000);
    ASSERT_FALSE(blocks.empty());
    for (size_t i = 0; i < blocks.size(); ++i) fill(blocks[i], 1000, static_cast<unsigned char>(i));
    EXPECT_LT(kor::pool_get_stats().largest_free, 1000u);
    // A failed resize returns null but leaves the old block live with its contents.
    EXPECT_EQ(kor::pool_realloc(blocks[0], 5000), nullptr);
    EXPECT_TRUE(holds(blocks[0], 1000, 0));

    // Freeing every second block leaves holes between live neighbours, so they cannot merge and
    // each must serve 1000 bytes again.
    for (size_t i = 0; i < blocks.size(); i += 2) kor::pool_free(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 2) {
        blocks[i] = kor::pool_alloc(1000);
        ASSERT_NE(blocks[i], nullptr) << i;
        fill(blocks[i], 1000, static_cast<unsigned char>(i));
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_TRUE(holds(blocks[i], 1000, static_cast<unsigned char>(i))) << i;
    }
    for (void *p : blocks) kor::pool_free(p);
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

// In a full pool a block can still grow over its free neighbours; it moves down to do so.
TEST_F(PoolTest, FullPoolGrowsABlockOverItsFreeNeighbours) {
    std::vector<void *> blocks = fill_with(1000);
    // The cases touch blocks 1 to 6, and block 7 must exist as a live neighbour beyond them.
    ASSERT_GE(blocks.size(), 8u);
    for (size_t i = 0; i < blocks.size(); ++i) fill(blocks[i], 1000, static_cast<unsigned char>(i));
    // The cases run in order on the same blocks. Block 2 takes over the space of block 1 to reach
    // 1900, and block 5 that of blocks 4 and 6 to reach 2900. The last case finds those two
    // already gone, and three blocks' worth of space cannot hold 4000.
    const struct {
        size_t middle;
        bool free_after;
        size_t grow_to;
        bool fits;
    } cases[] = {{2, false, 1900, true}, {5, true, 2900, true}, {5, true, 4000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grow_to);
        const auto tag = static_cast<unsigned char>(c.middle);
        // Leaving null in the slot keeps the later loops from checking or releasing the block
        // again; releasing null does nothing.
        kor::pool_free(std::exchange(blocks[c.middle - 1], nullptr));
        if (c.free_after) kor::pool_free(std::exchange(blocks[c.middle + 1], nullptr));
        void *grown = kor::pool_realloc(blocks[c.middle], c.grow_to);
        ASSERT_EQ(grown != nullptr, c.fits);
        // On failure the old pointer remains the valid one and must be kept.
        if (grown) blocks[c.middle] = grown;
        EXPECT_TRUE(holds(blocks[c.middle], 1000, tag));
        EXPECT_TRUE(kor::pool_check());
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i] && i != 2 && i != 5) {
            EXPECT_TRUE(holds(blocks[i], 1000, static_cast<unsigned char>(i))) << i;
        }
    }
    for (void *p : blocks) kor::pool_free(p);
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

// After holes of the given sizes open, in this order, in an otherwise full pool, the reported
// largest free size is exactly the largest request that succeeds.
TEST_F(PoolTest, LargestFreeIsTheLargestRequestThatSucceeds) {
    // Nearly equal holes are freed in both orders, so a pool that reported just the first or the
    // latest suitable hole would give a wrong maximum in one of them.
    const std::vector<std::vector<size_t>> cases = {
        {20000, 19980}, {19980, 20000}, {100, 40, 72}, {3000}, {600, 513, 700, 520}};
    for (const auto &holes : cases) {
        SCOPED_TRACE(::testing::Message() << "first hole " << holes.front());
        std::vector<void *> holders;
        for (size_t size : holes) {
            holders.push_back(kor::pool_alloc(size));
            ASSERT_NE(kor::pool_alloc(16), nullptr);  // keeps the holes apart
        }
        // Uses up what remains, so that the holes freed next are the only free space.
        const std::vector<void *> filler = fill_with(16);
        EXPECT_EQ(kor::pool_get_stats().largest_free, 0u);
        for (void *p : holders) kor::pool_free(p);

        const size_t largest = kor::pool_get_stats().largest_free;
        // The hole can be larger than the request that made it, because sizes are rounded up.
        EXPECT_GE(largest, *std::max_element(holes.begin(), holes.end()));
        EXPECT_EQ(kor::pool_alloc(largest + 1), nullptr);
        void *p = kor::pool_alloc(largest);
        EXPECT_NE(p, nullptr);
        kor::pool_free(p);

        // Drops the separators and filler without freeing them one by one, and gives the next case
        // an empty pool.
        ASSERT_TRUE(kor::pool_init(region_.data(), region_.size()));
    }
}

TEST_F(PoolTest, OneBigBlockAndManySmallOnesShareTheSameSpace) {
    // The second round succeeds only if the small blocks of the first merged back into one.
    for (int round = 0; round < 2; ++round) {
        void *big = kor::pool_alloc(fresh_.largest_free);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(kor::pool_alloc(1), nullptr);
        kor::pool_free(big);

        std::vector<void *> small = fill_with(48);
        EXPECT_LT(kor::pool_get_stats().largest_free, 48u);
        // Release in an interleaved order so that merging works both backwards and forwards.
        for (size_t i = 0; i < small.size(); i += 2) kor::pool_free(small[i]);
        // Each of these blocks now has free space on both sides, or on one side at the end, so
        // releasing it must join its neighbours.
        for (size_t i = 1; i < small.size(); i += 2) kor::pool_free(small[i]);
        EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
    }
}

TEST_F(PoolTest, ForeignAndRepeatedReleasesAreIgnored) {
    void *a = kor::pool_alloc(100);
    void *b = kor::pool_alloc(100);
    void *c = kor::pool_alloc(100);
    ASSERT_TRUE(a && b && c);
    kor::pool_free(a);
    // After the merge, b no longer marks the start of any block, so releasing it again tests a
    // pointer into the middle of free space.
    kor::pool_free(b);  // merges into a
    const kor::pool_stats settled = kor::pool_get_stats();

    int outside = 0;
    void *bogus[] = {
        nullptr, a, b, &outside, static_cast<char *>(c) + 1, region_.data() + kRegionSize};
    for (void *p : bogus) {
        kor::pool_free(p);
        EXPECT_EQ(kor::pool_block_size(p), 0u);
        // Null is left out because resizing null allocates, which would change the statistics
        // compared below.
        if (p) {
            EXPECT_EQ(kor::pool_realloc(p, 10), nullptr);
        }
    }
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), settled));
    EXPECT_GE(kor::pool_block_size(c), 100u);
}

// A shadow of every live block: where it is, how much was asked for, and its fill pattern.
class ShadowModel {
   public:
    struct Entry {
        void *p;
        // The size requested, which can be less than what the pool reports as usable.
        size_t size;
        unsigned char tag;
    };

    explicit ShadowModel(const GuardedRegion &region) : region_(region) {}

    // Records a fresh or moved block after checking its placement.
    ::testing::AssertionResult place(void *p, size_t size, unsigned char tag) {
        const size_t usable = kor::pool_block_size(p);
        if (reinterpret_cast<uintptr_t>(p) % 16 != 0) return fail("misaligned block", p);
        if (usable < size) return fail("block smaller than requested", p);
        if (!region_.contains(p, usable)) return fail("block outside the region", p);
        const auto start = reinterpret_cast<uintptr_t>(p);
        // Finds the first live range at or above the new start. Live ranges do not overlap each
        // other, so checking this one and its predecessor is enough. With 96 to 144 live, a block
        // from 128 to 160 is caught because the predecessor ends at 144, above 128.
        auto next = ranges_.lower_bound(start);
        if (next != ranges_.end() && next->first < start + usable) return fail("overlap", p);
        if (next != ranges_.begin() && std::prev(next)->second > start) return fail("overlap", p);
        ranges_[start] = start + usable;
        usable_ += usable;
        fill(p, size, tag);
        entries_.push_back({p, size, tag});
        return ::testing::AssertionSuccess();
    }

    // Takes entry i out of the model after checking its contents.
    ::testing::AssertionResult take(size_t i, Entry *out) {
        *out = entries_[i];
        // On a mismatch the entry stays in the model, although out has already been filled.
        if (!holds(out->p, out->size, out->tag)) return fail("contents changed", out->p);
        const auto range = ranges_.find(reinterpret_cast<uintptr_t>(out->p));
        usable_ -= range->second - range->first;
        ranges_.erase(range);
        // Moving the last entry into the gap avoids shifting the rest, but changes its index, so
        // an index is good only until the next take.
        entries_[i] = entries_.back();
        entries_.pop_back();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult all_intact() const {
        for (const Entry &e : entries_) {
            if (!holds(e.p, e.size, e.tag)) return fail("contents changed", e.p);
        }
        return ::testing::AssertionSuccess();
    }

    size_t count() const { return entries_.size(); }
    size_t usable_bytes() const { return usable_; }

   private:
    static ::testing::AssertionResult fail(const char *what, const void *p) {
        return ::testing::AssertionFailure() << what << " at " << p;
    }

    // Held by reference, so the region must outlive the model.
    const GuardedRegion &region_;
    std::vector<Entry> entries_;
    // Maps each live block's start to its exclusive end, measured by usable size, in address
    // order.
    std::map<uintptr_t, uintptr_t> ranges_;
    size_t usable_ = 0;
};

// Mostly interpreter-sized requests, with a tail of buffers up to a quarter of the pool.
size_t random_request(std::mt19937_64 &rng) {
    // Of 1000 picks, 800 give 1 to 200 bytes, 170 give 200 to 3999, 28 give 4096 to 32767 and 2 go
    // up to 1056767. The result is never 0, so a null from a resize in the stress run always means
    // failure.
    const unsigned pick = rng() % 1000;
    if (pick < 800) return 1 + rng() % 200;
    if (pick < 970) return 200 + rng() % 3800;
    if (pick < 998) return 4096 + rng() % 28672;
    return 32768 + rng() % (kRegionSize / 4);
}

// Applies each operation to the pool and the model together. The assertions inside these helpers
// end just the helper, so the main loop has to test HasFatalFailure itself.
class PoolStress : public PoolTest {
   protected:
    void expect_consistent_stats() {
        const kor::pool_stats stats = kor::pool_get_stats();
        ASSERT_EQ(stats.total, fresh_.total);
        ASSERT_EQ(stats.used + stats.free_bytes, stats.total);
        ASSERT_LE(stats.largest_free, stats.free_bytes);
        // Used bytes may exceed the model's sum because the pool can count its own overhead for
        // live blocks.
        ASSERT_GE(stats.used, model_.usable_bytes());
        if (model_.count() == 0) {
            ASSERT_EQ(stats.used, 0u);
        }
    }

    void do_alloc(size_t size, unsigned char tag) {
        // Read before the allocation, which changes it; the request must then succeed exactly when
        // it fits.
        const bool fits = size <= kor::pool_get_stats().largest_free;
        void *p = kor::pool_alloc(size);
        ASSERT_EQ(p != nullptr, fits) << "request " << size;
        if (p) {
            ASSERT_TRUE(model_.place(p, size, tag));
        }
    }

    void do_free(size_t i) {
        ShadowModel::Entry e;
        ASSERT_TRUE(model_.take(i, &e));
        kor::pool_free(e.p);
    }

    void do_realloc(size_t i, size_t size, unsigned char tag) {
        ShadowModel::Entry e;
        // The old range has to leave the model first, or placing the resized block at the same
        // address would be reported as an overlap.
        ASSERT_TRUE(model_.take(i, &e));
        const bool in_place = size <= kor::pool_block_size(e.p);
        // When this is false the resize may still succeed by growing over free neighbours, so
        // either outcome is accepted.
        const bool fits = in_place || size <= kor::pool_get_stats().largest_free;
        void *p = kor::pool_realloc(e.p, size);
        if (in_place) {
            ASSERT_EQ(p, e.p) << "shrinking moved the block";
        }
        if (fits) {
            ASSERT_NE(p, nullptr) << "request " << size;
        }
        if (!p) {
            ASSERT_TRUE(model_.place(e.p, e.size, e.tag));  // untouched, still live
            return;
        }
        // Must come before place, which overwrites the block with the new tag's pattern.
        ASSERT_TRUE(holds(p, std::min(size, e.size), e.tag)) << "contents lost in resize";
        ASSERT_TRUE(model_.place(p, size, tag));
    }

    void step(std::mt19937_64 &rng, unsigned char tag) {
        const unsigned op = rng() % 100;
        // An empty model forces an allocation, since the modulo below would divide by zero.
        // Otherwise 45 percent of steps allocate, 30 percent free and 25 percent resize, so the
        // pool tends to fill.
        if (model_.count() == 0 || op < 45) return do_alloc(random_request(rng), tag);
        const size_t victim = rng() % model_.count();
        if (op < 75) return do_free(victim);
        do_realloc(victim, random_request(rng), tag);
    }

    // Takes region_ from the base class, which is constructed earlier and destroyed later.
    ShadowModel model_{region_};
};

TEST_F(PoolStress, RandomTrafficMatchesTheShadowModel) {
    // A fixed seed makes the generator repeat the same numbers, so a failing operation can be
    // reproduced by its index.
    const uint64_t seed = 0x6b6f7272696e01;
    SCOPED_TRACE(::testing::Message() << "seed=" << seed);
    std::mt19937_64 rng(seed);
    for (unsigned i = 0; i < 60000 && !HasFatalFailure(); ++i) {
        SCOPED_TRACE(::testing::Message() << "op " << i);
        step(rng, static_cast<unsigned char>(i));
        if (HasFatalFailure()) break;
        expect_consistent_stats();
        if (i % 20000 == 19999) {
            // Drop half of everything so the run swings between full and sparse.
            for (size_t n = model_.count() / 2; n > 0 && !HasFatalFailure(); --n) {
                // The count is read afresh for each release because it shrinks every time.
                do_free(rng() % model_.count());
            }
        }
        if (i % 512 == 0) {
            ASSERT_TRUE(kor::pool_check());
        }
    }
    // Ordinary steps check just the block they touch; this covers all those still live.
    ASSERT_TRUE(model_.all_intact());
    while (model_.count() > 0 && !HasFatalFailure()) do_free(model_.count() - 1);
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

TEST_F(PoolTest, ReinitOverANewRegionStartsEmpty) {
    std::vector<void *> old_blocks = fill_with(300);
    ASSERT_FALSE(old_blocks.empty());

    GuardedRegion other(kRegionSize, 8);
    // Replaces the running pool without a reset; the blocks of the old region are simply
    // forgotten.
    ASSERT_TRUE(kor::pool_init(other.data(), other.size()));
    const kor::pool_stats stats = kor::pool_get_stats();
    EXPECT_EQ(stats.used, 0u);
    EXPECT_EQ(stats.free_bytes, stats.total);
    void *p = kor::pool_alloc(300);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(other.contains(p, 300));
    const kor::pool_stats holding = kor::pool_get_stats();
    kor::pool_free(old_blocks.front());  // belongs to the forgotten region
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), holding));
    EXPECT_TRUE(kor::pool_check());
    EXPECT_TRUE(other.guards_intact());

    // The pool must let go of other before it leaves scope; region_ is then set up again for the
    // fixture's teardown.
    kor::pool_reset();
    EXPECT_EQ(kor::pool_alloc(16), nullptr);
    EXPECT_EQ(kor::pool_get_stats().total, 0u);
    ASSERT_TRUE(kor::pool_init(region_.data(), region_.size()));
    EXPECT_TRUE(same_stats(kor::pool_get_stats(), fresh_));
}

}  // namespace
