// Every holder of a secret is cleared when its life ends, with memory wiping off: the bytes of a
// collected OCTET, BIG, ECP, ECP2 or FP12, of the generator and of the seed are zero when the
// manager releases the block that held them; and the stack copies that native functions make of
// a secret are gone once they return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classes/big.h"
#include "classes/octet.h"
#include "dead_stack.h"
#include "host/arena.h"
#include "host/config.h"
#include "host/context.h"
#include "host/memory.h"
#include "host/random.h"
#include "host_test_support.h"
#include "kit/drbg.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

using host_test::RESET;

// The bytes of a holder, read when the manager releases the block that contains them.
struct range_watch {
    const char *start = nullptr;
    size_t len = 0;
    bool released = false;
    std::string seen;
    void (*release)(void *) = nullptr;
} watched;

void range_release(void *block) {
    const auto *b = static_cast<const char *>(block);
    const size_t n = kor_memory_libc_block_size(block);
    if (block && watched.start >= b && watched.start + watched.len <= b + n) {
        watched.seen.assign(watched.start, watched.len);
        watched.released = true;
    }
    watched.release(block);
}

void watch_range(const void *start, size_t len) {
    kor_memory *record = kor_memory_beneath(MEM);
    watched = range_watch{static_cast<const char *>(start), len, false, {}, record->release};
    record->release = range_release;
}

bool all_zero(const std::string &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

kor_context *start(const char *wipe = "memwipe=0") {
    return kor_init((RESET + "debug=0,memmanager=sys," + wipe).c_str(), nullptr, nullptr);
}

const char kKey[] =
    "53 1b 95 66 be 2e 36 52 d1 d6 8b fd b8 c5 3b 2e"
    " c7 d7 05 06 06 a6 3d cd 9e c9 8c 33 66 80 d7 20";

std::string key_hex() {
    std::string hex(kKey);
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    return hex;
}

std::string key_bytes() {
    const std::string hex = key_hex();
    std::string raw;
    for (size_t i = 0; i < hex.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return raw;
}

// The script leaves the holder in the global x; where its secret lies in memory.
struct holder_case {
    const char *name;
    const char *script;  // %s is the key's hexadecimal text
    void (*where)(lua_State *L, const void **start, size_t *len);
};

void octet_content(lua_State *L, const void **start, size_t *len) {
    const octet *o = o_arg(L, -1);
    *start = o->val;
    *len = static_cast<size_t>(o->max);
}

void big_limbs(lua_State *L, const void **start, size_t *len) {
    const big *b = big_arg(L, -1);
    *start = b->doublesize ? static_cast<const void *>(b->dval) : b->val;
    *len = b->doublesize ? sizeof(kor::kit::dbig384) : sizeof(kor::kit::big384);
}

void userdata_body(lua_State *L, const void **start, size_t *len) {
    *start = lua_touserdata(L, -1);
    *len = lua_rawlen(L, -1);
}

std::string with_key(const char *script) {
    std::string s(script);
    const size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, key_hex());
    return s;
}

TEST(ClassWipe, CollectedHoldersAreClearedWithoutMemoryWiping) {
    const holder_case cases[] = {
        {"OCTET", "x = OCTET.from_hex('%s')", octet_content},
        {"BIG", "x = BIG.new(OCTET.from_hex('%s'))", big_limbs},
        {"double BIG", "x = BIG.new(OCTET.from_hex('%s')):sqr()", big_limbs},
        {"ECP", "x = ECP.generator() * BIG.new(OCTET.from_hex('%s'))", userdata_body},
        {"ECP2", "x = ECP2.generator() * BIG.new(OCTET.from_hex('%s'))", userdata_body},
        {"FP12", "x = PAIR.ate(ECP2.generator(), ECP.generator() * BIG.new(OCTET.from_hex('%s')))",
         userdata_body},
    };
    for (const holder_case &c : cases) {
        SCOPED_TRACE(c.name);
        kor_context *ctx = start();
        ASSERT_NE(nullptr, ctx);
        ASSERT_EQ(0, kor_exec_script(ctx, with_key(c.script).c_str()));
        lua_State *L = ctx->lua;
        lua_getglobal(L, "x");
        const void *at = nullptr;
        size_t len = 0;
        c.where(L, &at, &len);
        const std::string before(static_cast<const char *>(at), len);
        EXPECT_FALSE(all_zero(before));
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setglobal(L, "x");
        watch_range(at, len);
        kor_memory_collect_twice(L);
        kor_memory_beneath(MEM)->release = watched.release;
        EXPECT_TRUE(watched.released);
        EXPECT_TRUE(all_zero(watched.seen));
        kor_teardown(ctx);
    }
}

// A runner's arena takes the blocks of a closed interpreter back at once, without each being
// released: the holders still alive at teardown are cleared all the same. The arena keeps its
// chunks until it is freed, so their bytes can be read after the teardown.
TEST(ClassWipe, HoldersAliveAtTeardownInARunnersArenaAreCleared) {
    const holder_case cases[] = {
        {"OCTET", "x = OCTET.from_hex('%s')", octet_content},
        {"BIG", "x = BIG.new(OCTET.from_hex('%s'))", big_limbs},
        {"ECP", "x = ECP.generator() * BIG.new(OCTET.from_hex('%s'))", userdata_body},
        {"FP12", "x = PAIR.ate(ECP2.generator(), ECP.generator() * BIG.new(OCTET.from_hex('%s')))",
         userdata_body},
    };
    kor_arena *arena = kor_arena_new();
    ASSERT_NE(nullptr, arena);
    for (const holder_case &c : cases) {
        SCOPED_TRACE(c.name);
        kor_bind_arena(arena);
        kor_context *ctx = start();
        ASSERT_NE(nullptr, ctx);
        EXPECT_EQ(1, ctx->release_in_bulk);
        ASSERT_EQ(0, kor_exec_script(ctx, with_key(c.script).c_str()));
        lua_State *L = ctx->lua;
        lua_getglobal(L, "x");
        const void *at = nullptr;
        size_t len = 0;
        c.where(L, &at, &len);
        EXPECT_FALSE(all_zero(std::string(static_cast<const char *>(at), len)));
        lua_pop(L, 1);
        kor_teardown(ctx);
        kor_bind_arena(nullptr);
        EXPECT_TRUE(all_zero(std::string(static_cast<const char *>(at), len)));
    }
    kor_arena_free(arena);
}

// With wiping on, the collector first overwrites the content: byte i takes byte 11 + i of the
// runtime random table. It is read after the collection that finalizes the OCTET, before the
// one that frees it.
TEST(ClassWipe, WipingOverwritesACollectedOctetWithTheRandomTable) {
    kor_context *ctx = start("memwipe=1");
    ASSERT_NE(nullptr, ctx);
    ASSERT_EQ(0, kor_exec_script(ctx, with_key("x = OCTET.from_hex('%s')").c_str()));
    lua_State *L = ctx->lua;
    lua_getglobal(L, "x");
    const octet *o = o_arg(L, -1);
    const auto *content = reinterpret_cast<const uint8_t *>(o->val);
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "x");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, std::memcmp(content, runtime_random256 + 11, 32));
    kor_teardown(ctx);
    SETTINGS.memwipe = 0;
}

TEST(ClassWipe, TheGeneratorAndTheSeedAreClearedAtTeardown) {
    for (int part = 0; part < 2; part++) {
        kor_context *ctx = start();
        ASSERT_NE(nullptr, ctx);
        const void *at = part == 0 ? static_cast<const void *>(ctx->rng) : ctx->seed;
        const size_t len = part == 0 ? sizeof(kor::kit::drbg) : sizeof ctx->seed;
        EXPECT_FALSE(all_zero(std::string(static_cast<const char *>(at), len)));
        watch_range(at, len);
        kor_teardown(ctx);
        EXPECT_TRUE(watched.released) << part;
        EXPECT_TRUE(all_zero(watched.seen)) << part;
    }
}

// ---- Stack copies ----

using dead_stack_test::clear_dead_stack;
using dead_stack_test::dead_stack;

// Whether the bytes hold a 12-byte window of the secret, in either byte order.
bool holds(const std::vector<char> &bytes, const std::string &secret) {
    return dead_stack_test::holds_window_of(bytes, secret) ||
           dead_stack_test::holds_window_of(bytes, std::string(secret.rbegin(), secret.rend()));
}

TEST(ClassWipe, NativeFunctionsLeaveNoCopyOfASecretOnTheStack) {
#ifdef KOR_TEST_SANITIZED_STACK
    GTEST_SKIP() << "under AddressSanitizer frames carry redzones and locals live elsewhere: "
                    "the dead stack is not the product's";
#endif
    const struct {
        const char *name;
        const char *script;
    } cases[] = {
        {"ECDH.pubgen", "ECDH.pubgen(k)"},
        {"ECDH.session", "ECDH.session(k, ECDH.keygen().public)"},
        {"ECDH.sign", "ECDH.sign(k, 'a message')"},
        {"ECP * BIG", "local p = ECP.generator() * BIG.new(k)"},
        {"ECP2 * BIG", "local p = ECP2.generator() * BIG.new(k)"},
        {"BIG:octet", "local o = BIG.new(k):octet()"},
        {"BIG:hex", "local h = #BIG.new(k):hex()"},
        {"BIG .. BIG", "local o = BIG.new(k) .. BIG.new(k)"},
        {"BIG:modmul", "local b = BIG.new(k):modmul(BIG.new(k))"},
        {"BIG + BIG", "local b = BIG.new(k) + BIG.new(k)"},
        {"BIG:modsqr", "local b = BIG.new(k):modsqr(ECP.order())"},
        {"BIG:sqr", "local b = BIG.new(k):sqr()"},
        {"BIG == BIG", "local b = BIG.new(k) == BIG.new(k)"},
        {"OCTET == OCTET", "local b = k == OCTET.from_hex('%s')"},
        {"HASH:hmac", "local h = HASH.new('sha256'):hmac(k, 'a message')"},
        {"AES.gcm_encrypt", "local c = AES.gcm_encrypt(k, 'a message', OCTET.random(12), 'h')"},
        {"OCTET:base64", "local t = #OCTET.from_hex('%s'):base64()"},
        {"OCTET:hex", "local t = #OCTET.from_hex('%s'):hex()"},
        {"OCTET:url64", "local t = #OCTET.from_hex('%s'):url64()"},
    };
    const std::string secret = key_bytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kor_context *ctx = start();
        ASSERT_NE(nullptr, ctx);
        ASSERT_EQ(0, kor_exec_script(ctx, with_key("k = OCTET.from_hex('%s')").c_str()));
        const std::string script = with_key(c.script);
        clear_dead_stack();  // called from this frame, as dead_stack is
        ASSERT_EQ(0, kor_exec_script(ctx, script.c_str()));
        EXPECT_FALSE(holds(dead_stack(), secret));
        kor_teardown(ctx);
    }
}

}  // namespace
