// Runs arbitrary Lua text in a fresh context: no input may crash the host. An instruction
// budget ends scripts that would run for ever.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"
#include "host/context.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

constexpr int kBudget = 2000000;

// Once the budget is spent the hook fires on every instruction, so a script that catches
// the error still stops at its next instruction outside the protected call.
void budget_spent(lua_State *L, lua_Debug *) {
    lua_sethook(L, budget_spent, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", "instruction budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzz::quiet_streams(), true);
    (void)quiet;
    std::string script(reinterpret_cast<const char *>(data), size);
    kor_context *ctx = kor_init("debug=0,memmanager=lw", nullptr, nullptr);
    if (!ctx) fuzz::fault("script_fuzz", "the context could not be created");
    lua_sethook(ctx->lua, budget_spent, LUA_MASKCOUNT, kBudget);
    kor_exec_script(ctx, script.c_str());
    kor_teardown(ctx);
    return 0;
}
