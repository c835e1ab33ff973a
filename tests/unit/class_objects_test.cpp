// The objects of the native classes inside a live interpreter: values dressed in a class's
// metatable without being its objects are refused, and what the collector of a pairing class
// leaves in a value it finalised.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classes/big.h"
#include "classes/ecp.h"
#include "classes/ecp2.h"
#include "classes/fp12.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "host/config.h"
#include "host/context.h"
#include "host/random.h"
#include "kit/fp.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

namespace kit = kor::kit;

// Settings persist in the process: every context starts from the same ones.
const std::string RESET = "debug=0,memmanager=sys,memwipe=0,print=mutt,color=0,";

// Runs chunk with the value on top of the stack as its argument; returns its text or the error.
std::string call_with(lua_State *L, const char *chunk) {
    if (luaL_loadstring(L, chunk) != LUA_OK) return "load failed";
    lua_insert(L, -2);
    std::string result = lua_pcall(L, 1, 1, 0) == LUA_OK ? "" : "error: ";
    result += lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return result;
}

// Pushes the value that chunk returns.
void push_result(lua_State *L, const char *chunk) {
    ASSERT_EQ(LUA_OK, luaL_loadstring(L, chunk));
    ASSERT_EQ(LUA_OK, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
}

// What the debug library's setmetatable does: a value of one class, or a plain userdata of
// arbitrary bytes, given the metatable of another class, then used through a method of that
// class. Every case is refused with the class's argument error; none reads the bytes as the
// class's (the plain userdata have the size of the class's objects, so only the type tag tells
// them apart).
TEST(ClassObjects, ValuesDressedInAForeignMetatableAreRefused) {
    const struct {
        const char *make;  // nullptr: a plain userdata of the class's object size, bytes 0xA5
        size_t plain_size;
        const char *dressed_as, *use, *refusal;
    } cases[] = {
        {"return require'ecp'.generator()", 0, "korrin.octet", "return (...):hex()",
         "cannot convert userdata to korin.octet"},
        {"return require'octet'.from_hex('0102')", 0, "korrin.big", "return (...):hex()",
         "big class expected"},
        {"return require'big'.new(5)", 0, "korrin.ecp", "return (...):octet()",
         "malformed korrin.ecp"},
        {"return require'ecp2'.generator()", 0, "korrin.fp12", "return (...):octet()",
         "malformed korrin.fp12"},
        {"return require'hash'.new()", 0, "korrin.octet", "return #(...)",
         "cannot convert userdata to korin.octet"},
        {nullptr, sizeof(object_header) + sizeof(octet), "korrin.octet", "return (...):hex()",
         "cannot convert userdata to korin.octet"},
        {nullptr, sizeof(object_header) + sizeof(big), "korrin.big", "return (...):hex()",
         "big class expected"},
        {nullptr, sizeof(object_header) + sizeof(ecp), "korrin.ecp", "return (...):octet()",
         "malformed korrin.ecp"},
        {nullptr, sizeof(object_header) + sizeof(fp12), "korrin.fp12", "return (...):octet()",
         "malformed korrin.fp12"},
    };
    kor_context *ctx = kor_init(RESET.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, ctx);
    lua_State *L = ctx->lua;
    push_result(L,
                "require'octet' require'big' require'ecp' require'ecp2' require'fp12' "
                "require'hash'");
    lua_pop(L, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.make ? c.make : "plain userdata") + " as " + c.dressed_as);
        if (c.make) {
            push_result(L, c.make);
        } else {
            std::memset(lua_newuserdata(L, c.plain_size), 0xA5, c.plain_size);
        }
        luaL_setmetatable(L, c.dressed_as);
        const std::string result = call_with(L, c.use);
        EXPECT_NE(result.find(c.refusal), std::string::npos) << result;
    }
    kor_teardown(ctx);
}

// With wiping on, the collector overwrites every stored coordinate of a collected ECP, ECP2 or
// FP12 with one filler value: bytes 96 to 143 of the runtime random table, read big-endian and
// reduced modulo p. The collector frees a finalised object only in its next cycle, so the
// memory can be read right after one full collection.
TEST(PairingClasses, CollectorWipesEveryCoordinate) {
    kor_context *ctx = kor_init((RESET + "memwipe=1").c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, ctx);
    lua_State *L = ctx->lua;
    ecp *p = ecp_new(L);
    p->val = kit::g1_generator();
    ecp2 *q = ecp2_new(L);
    q->val = kit::g2_generator();
    fp12 *f = fp12_new(L);
    lua_pop(L, 3);
    lua_gc(L, LUA_GCCOLLECT, 0);

    const kit::Fp filler = kit::fp_from_bytes_reduce(runtime_random256 + 96);
    const auto all_filler = [&filler](const void *value, size_t size) {
        std::vector<uint8_t> expected;
        for (size_t at = 0; at < size; at += sizeof filler) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(filler.limb);
            expected.insert(expected.end(), bytes, bytes + sizeof filler);
        }
        return std::memcmp(value, expected.data(), size) == 0;
    };
    EXPECT_TRUE(all_filler(&p->val, sizeof p->val)) << "ECP";
    EXPECT_EQ(0, p->in_subgroup);
    EXPECT_TRUE(all_filler(&q->val, sizeof q->val)) << "ECP2";
    EXPECT_TRUE(all_filler(&f->val, sizeof f->val)) << "FP12";
    EXPECT_EQ(0, f->in_gt);
    kor_teardown(ctx);
    SETTINGS.memwipe = 0;
}

}  // namespace
