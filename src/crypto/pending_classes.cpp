// Classes still being built answer with a clear error until they land.
#include "crypto/classes.h"
#include "lauxlib.h"
#include "lua.h"

#define KOR_PENDING_CLASS(name)                                           \
    __attribute__((weak)) int luaopen_##name(lua_State *L) {              \
        return luaL_error(L, "%s", "native class not available: " #name); \
    }

KOR_PENDING_CLASS(ecdh)
KOR_PENDING_CLASS(aes)
KOR_PENDING_CLASS(ecp)
KOR_PENDING_CLASS(ecp2)
KOR_PENDING_CLASS(big)
KOR_PENDING_CLASS(fp12)
KOR_PENDING_CLASS(hash)
