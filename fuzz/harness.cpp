// Shared pieces of the fuzz targets.
#include "harness.h"

#include <cstdio>
#include <cstdlib>

#include "host/context.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace fuzz {

namespace {

// The stream that fault writes to, still the original one after quiet_streams has replaced stderr.
FILE *real_stderr = stderr;

}  // namespace

void quiet_streams() {
    static FILE *null_device = std::fopen("/dev/null", "w");
    if (!null_device) fault("quiet_streams", "cannot open /dev/null");
    // On a repeated call stderr already is the null device; saving it again would send later fault
    // reports there too.
    if (stderr != null_device) {
        real_stderr = stderr;
        stderr = null_device;
        stdout = null_device;
    }
}

void fault(const char *what, const char *detail) {
    std::fprintf(real_stderr, "fuzz fault in %s: %s\n", what, detail ? detail : "(no detail)");
    // abort need not flush stdio buffers, so the report is pushed out first.
    std::fflush(real_stderr);
    std::abort();
}

lua_State *session(const char *conf, const char *script) {
    static lua_State *L = nullptr;
    // Only the first call's conf and script count; later arguments are ignored.
    if (L) return L;
    quiet_streams();
    kor_context *ctx = kor_init(conf, nullptr, nullptr);
    if (!ctx) fault("session", "the context could not be created");
    if (kor_exec_script(ctx, script) != 0) fault("session", "the check script does not run");
    L = ctx->lua;
    lua_getglobal(L, "check");
    if (!lua_isfunction(L, -1)) fault("session", "the check script defines no function check");
    lua_pop(L, 1);
    return L;
}

void check_bytes(lua_State *L, const uint8_t *data, size_t size) {
    lua_getglobal(L, "check");
    // The explicit length keeps zero bytes in the input.
    lua_pushlstring(L, reinterpret_cast<const char *>(data), size);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) fault("check", lua_tostring(L, -1));
    lua_settop(L, 0);
}

}  // namespace fuzz
