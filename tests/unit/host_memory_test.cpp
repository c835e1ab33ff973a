// The memory managers in whole runs: the pool's ceiling, a fresh pool per run, and the
// wiping of short strings that the collector frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/config.h"
#include "host/context.h"
#include "host/memory.h"
#include "host/random.h"
#include "host_test_support.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

using host_test::RESET;
using host_test::result;
using host_test::run_lua;

TEST(Memory, APoolRunEndsInAMemoryErrorAndTheNextRunsStartClean) {
    const std::string bomb =
        "local keep = {} for i = 1, 100000 do keep = {keep, string.rep('x', 1000) .. i} end "
        "exitcode(0)";
    result r = run_lua(bomb, "debug=1,memmanager=lw");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("not enough memory"));
    EXPECT_NE(std::string::npos, r.err.find("Malloc out of memory, requested"));

    const std::string fits =
        "local t = {} for i = 1, 1000 do t[i] = string.rep('y', 1000) .. i end exitcode(0)";
    EXPECT_EQ(0, run_lua(fits, "debug=0,memmanager=sys").status);
    EXPECT_EQ(0, run_lua(fits, "debug=0,memmanager=lw").status);
    EXPECT_EQ(1, run_lua(bomb, "debug=0,memmanager=lw").status);  // a new, empty pool each run
}

// The characters of a short string freed by the collector, seen as the block is released.
struct string_watch {
    const char *chars = nullptr;
    char seen[32] = {};  // the first 32 characters
    bool released = false;
    void (*release)(void *) = nullptr;
};
string_watch watched;

void watching_release(void *block) {
    // The characters follow the string's header in the same block.
    auto *start = static_cast<const char *>(block);
    if (watched.chars > start && watched.chars <= start + 32) {
        std::memcpy(watched.seen, watched.chars, sizeof watched.seen);
        watched.released = true;
    }
    watched.release(block);
}

// Short strings (at most 40 characters) and long ones, whose first 32 characters are watched.
TEST(Memory, WipeOverwritesFreedStringsOfEveryLength) {
    const std::string texts[] = {"a short secret, 31 characters..",
                                 "a long secret of 300 characters" + std::string(269, '.')};
    for (const std::string &text : texts)
        for (bool wipe : {true, false}) {
            SCOPED_TRACE(testing::Message() << wipe << " " << text.size());
            kor_context *ctx =
                kor_init((RESET + (wipe ? "debug=0,memwipe=1" : "debug=0,memwipe=0")).c_str(),
                         nullptr, nullptr);
            ASSERT_NE(nullptr, ctx);
            lua_State *L = ctx->lua;
            watched =
                string_watch{lua_pushlstring(L, text.data(), text.size()), {}, false, MEM->release};
            lua_pop(L, 1);
            MEM->release = watching_release;
            lua_gc(L, LUA_GCCOLLECT, 0);
            MEM->release = watched.release;
            ASSERT_TRUE(watched.released);
            if (wipe)
                EXPECT_EQ(0, std::memcmp(watched.seen, runtime_random256 + 22, 31));
            else
                EXPECT_EQ(0, std::memcmp(watched.seen, text.data(), 31));
            kor_teardown(ctx);
        }
    SETTINGS.memwipe = 0;
}

// With wiping on, the manager overwrites every block it releases, and the old home of every
// block it moves, before the manager beneath takes it back.
struct inner_watch {
    int released = 0;
    bool held_marker = false;
} inner;

const char kMarker[] = "a block's content, to be gone";

void *inner_allocate(size_t size) {
    return std::malloc(size);
}
void *inner_reallocate(void *block, size_t size) {
    return std::realloc(block, size);
}
void inner_release(void *block) {
    inner.released++;
    const char *bytes = static_cast<const char *>(block);
    if (std::search(bytes, bytes + kor_memory_libc_block_size(block), kMarker,
                    kMarker + sizeof kMarker - 1) != bytes + kor_memory_libc_block_size(block))
        inner.held_marker = true;
    std::free(block);
}

// In a run the filler is the runtime random table; outside one (no context) zeros.
TEST(Memory, TheWipingManagerOverwritesWhatItReleasesAndMoves) {
    for (bool in_run : {true, false}) {
        SCOPED_TRACE(in_run);
        kor_context *ctx =
            in_run ? kor_init((RESET + "debug=0").c_str(), nullptr, nullptr) : nullptr;
        kor_memory record = {inner_allocate, inner_reallocate, inner_release};
        kor_memory_wipe_releases(&record, kor_memory_libc_block_size);
        inner = {};
        char *block = static_cast<char *>(record.allocate(64));
        std::memcpy(block, kMarker, sizeof kMarker);
        char *moved = static_cast<char *>(record.reallocate(block, 4096));
        ASSERT_NE(nullptr, moved);
        EXPECT_EQ(0, std::memcmp(moved, kMarker, sizeof kMarker));
        EXPECT_EQ(1, inner.released);  // the old home
        record.release(moved);
        EXPECT_EQ(2, inner.released);
        EXPECT_FALSE(inner.held_marker);
        if (ctx) kor_teardown(ctx);
    }
}

}  // namespace
