// What the native classes offer the host: the table that require searches and
// the byte string (OCTET) behind RNGSEED and write.
#include "classes/classes.h"

#include <cstring>

#include "classes/octet.h"
#include "host/classes.h"
#include "host/context.h"
#include "host/sandbox.h"
#include "lua.h"

const kor_native_class kor_native_classes[] = {
    {"octet", luaopen_octet}, {"ecdh", luaopen_ecdh}, {"aes", luaopen_aes},
    {"ecp", luaopen_ecp},     {"ecp2", luaopen_ecp2}, {"big", luaopen_big},
    {"fp12", luaopen_fp12},   {"hash", luaopen_hash}, {nullptr, nullptr},
};

void kor_push_byte_string(lua_State *L, const char *bytes, size_t n) {
    if (!bytes) lerror(L, "NULL variable in %s", "kor_push_byte_string");
    kor_open_class(L, "octet", luaopen_octet, 0);
    lua_pop(L, 1);
    octet *o = o_new_bytes(L, n);
    std::memcpy(o->val, bytes, n);
    o->len = static_cast<int32_t>(n);
}

const char *kor_byte_string_arg(lua_State *L, int i, size_t *length) {
    if (!length) lerror(L, "NULL variable in %s", "kor_byte_string_arg");
    const octet *o = o_arg(L, i);
    *length = static_cast<size_t>(o->len);
    return o->val;
}
