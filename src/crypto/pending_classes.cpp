// Classes still being built answer with a clear error until they land.
#include "crypto/classes.h"
#include "lauxlib.h"
#include "lua.h"
#include "host/sandbox.h"

#define KOR_PENDING_CLASS(name)                                          \
    __attribute__((weak)) int luaopen_##name(lua_State *L) {             \
        return luaL_error(L, "%s", "native class not available: " #name); \
    }

__attribute__((weak)) int luaopen_octet(lua_State *) {
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    kor_add_class("octet", none, none);
    return 1;
}
KOR_PENDING_CLASS(ecdh)
KOR_PENDING_CLASS(aes)
KOR_PENDING_CLASS(ecp)
KOR_PENDING_CLASS(ecp2)
KOR_PENDING_CLASS(big)
KOR_PENDING_CLASS(fp12)
KOR_PENDING_CLASS(hash)

#include "crypto/octet.h"

__attribute__((weak)) octet *o_arg(lua_State *L, int) {
    luaL_error(L, "%s", "native class not available: octet");
    return nullptr;
}

__attribute__((weak)) octet *push_buffer_to_octet(lua_State *L, const char *bytes, int n) {
    lua_pushlstring(L, bytes, static_cast<size_t>(n));
    return nullptr;
}
