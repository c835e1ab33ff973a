// What a korrin run is made of: the native classes that require opens, the
// scripts compiled in, and the globals that need a byte string (RNGSEED and
// write), handed to the host with every context it creates.
#include "runtime/library.h"

#include <cstring>

#include "classes/cbor_codec.h"
#include "classes/classes.h"
#include "classes/json_codec.h"
#include "classes/octet.h"
#include "host/output.h"
#include "host/sandbox.h"
#include "lauxlib.h"
#include "lua.h"

const kor_native_class kor_native_classes[] = {
    {"octet", luaopen_octet},
    {"ecdh", luaopen_ecdh},
    {"aes", luaopen_aes},
    {"ecp", luaopen_ecp},
    {"ecp2", luaopen_ecp2},
    {"big", luaopen_big},
    {"fp12", luaopen_fp12},
    {"hash", luaopen_hash},
    {"json_codec", luaopen_json_codec},
    {"cbor_codec", luaopen_cbor_codec},
    {nullptr, nullptr},
};

namespace {

void push_byte_string(lua_State *L, const uint8_t *bytes, size_t n) {
    luaL_requiref(L, "octet", luaopen_octet, 0);
    lua_pop(L, 1);
    octet *o = o_new_bytes(L, n);
    std::memcpy(o->val, bytes, n);
    o->len = static_cast<int32_t>(n);
}

// write: the bytes of its first argument, which converts as every byte string
// argument does; into a caller's buffer, its arguments as texts.
int script_write(lua_State *L) {
    if (kor_output_buffered()) return kor_write_words(L);
    const octet *o = o_arg(L, 1);
    kor_write_stdout_bytes(o->val, static_cast<size_t>(o->len));
    return 0;
}

void declare_seed(lua_State *L, const kor_context *ctx) {
    push_byte_string(L, ctx->seed, KOR_SEED_SIZE);
    lua_setglobal(L, "RNGSEED");
}

}  // namespace

const kor_library kor_korrin_library = {kor_native_classes, kor_extensions, script_write,
                                        declare_seed};

kor_context *kor_init_configured(kor_input keys, kor_input data) {
    return kor_context_create(&kor_korrin_library, keys, data);
}

kor_context *kor_init(const char *conf, const char *keys, const char *data) {
    if (!kor_configure(conf)) return nullptr;
    kor_input k{keys, keys ? std::strlen(keys) : 0};
    kor_input d{data, data ? std::strlen(data) : 0};
    return kor_init_configured(k, d);
}
