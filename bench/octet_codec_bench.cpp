// OCTET.from_base64 and OCTET.from_hex as scripts call them, on 10^6 bytes (1.33 MB of base64,
// 2 MB of hex): the text is a global of a live context, and each iteration decodes it into a new
// OCTET, which the collector then takes back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/context.h"
#include "kit/codec.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

std::string text_of(bool hex) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(1000000);
    for (auto &b : bytes) b = static_cast<uint8_t>(rng());
    std::string text(hex ? 2 * bytes.size() + 1 : kor::kit::B64encoded_len(bytes.size()), '\0');
    if (hex)
        kor::kit::buf2hex(text.data(), bytes.data(), bytes.size());
    else
        kor::kit::base64_encode(text.data(), bytes.data(), bytes.size());
    text.resize(text.size() - 1);
    return text;
}

void BM_octet_decode_1mb(benchmark::State &state, const char *decoder) {
    kor_context *ctx = kor_init("debug=0,memmanager=sys", nullptr, nullptr);
    lua_State *L = ctx->lua;
    const std::string text = text_of(std::string(decoder) == "from_hex");
    lua_pushlstring(L, text.data(), text.size());
    lua_setglobal(L, "T");
    const std::string chunk = std::string("return OCTET.") + decoder + "(T)";
    luaL_loadstring(L, chunk.c_str());
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
        state.PauseTiming();
        lua_gc(L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    lua_pop(L, 1);
    kor_teardown(ctx);
}

BENCHMARK_CAPTURE(BM_octet_decode_1mb, base64, "from_base64")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_octet_decode_1mb, hex, "from_hex")->Unit(benchmark::kMillisecond);

}  // namespace
