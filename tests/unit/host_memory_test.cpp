// The memory managers in whole runs: the pool's ceiling, a fresh pool per run, and the
// wiping of short strings that the collector frees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/config.h"
#include "host/context.h"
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
    char seen[32] = {};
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

TEST(Memory, WipeOverwritesFreedShortStrings) {
    for (bool wipe : {true, false}) {
        SCOPED_TRACE(wipe);
        kor_context *ctx = kor_init(
            (RESET + (wipe ? "debug=0,memwipe=1" : "debug=0,memwipe=0")).c_str(), nullptr, nullptr);
        ASSERT_NE(nullptr, ctx);
        lua_State *L = ctx->lua;
        const char text[] = "a short secret, 32 characters..";
        watched = string_watch{lua_pushstring(L, text), {}, false, MEM->release};
        lua_pop(L, 1);
        MEM->release = watching_release;
        lua_gc(L, LUA_GCCOLLECT, 0);
        MEM->release = watched.release;
        ASSERT_TRUE(watched.released);
        const size_t length = sizeof text - 1;  // the characters, not the terminating zero
        if (wipe)
            EXPECT_EQ(0, std::memcmp(watched.seen, runtime_random256 + 22, length));
        else
            EXPECT_EQ(0, std::memcmp(watched.seen, text, length));
        kor_teardown(ctx);
    }
    SETTINGS.memwipe = 0;
}

}  // namespace
