/*
 * Carries scalars, coordinates, byte forms and hashes between Lua arguments and the pairing kit,
 * and handles the wiping of dead pairing objects. Byte views borrow the OCTET's memory, so the
 * OCTET must stay reachable while a view is in use. The memory-wiping setting is read when a class
 * is opened, when an object is reported to the pacing and at collection: opening decides whether
 * finalisers exist, collection whether the body is handed back for overwriting.
 */
#include "classes/pairing_class.h"

#include <array>
#include <cstring>

#include "classes/big.h"
#include "classes/octet.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;

constexpr size_t kHashBytes = 64;
constexpr size_t kWipeOffset = 96;

}  // namespace

big_scalar::big_scalar(lua_State *L, int i, const char *double_refusal) : value{} {
    const big *k = big_arg(L, i);
    // Refused before any limb is copied: a raise from inside the constructor would not run this
    // object's destructor.
    if (k->doublesize) lerror(L, "%s", double_refusal);
    std::memcpy(value.limb, k->val->limb, sizeof value.limb);
}

big_scalar::~big_scalar() {
    kit::wipe_zero(&value, sizeof value);
}

void push_fp_to_big(lua_State *L, const kit::Fp &a) {
    const std::array<uint64_t, 6> limbs = kit::fp_to_limbs(a);
    kit::big384 value;
    std::memcpy(value.limb, limbs.data(), sizeof value.limb);
    *big_init(L, big_new(L)) = value;
}

point_bytes point_bytes_of(const octet *o) {
    return {reinterpret_cast<const uint8_t *>(o->val),
            o->len > 0 ? static_cast<size_t>(o->len) : 0};
}

bool is_infinity_form(point_bytes b) {
    return b.len == kit::kInfinityBytes && b.data[0] == 0x7F && b.data[1] == 0x7F;
}

point_bytes hash_arg(lua_State *L, int i, const char *class_name) {
    const point_bytes h = point_bytes_of(o_arg(L, i));
    if (h.len != kHashBytes) {
        error(L, "octet length is %u instead of 64 (need to use sha512)",
              static_cast<unsigned>(h.len));
        lerror(L, "Invalid argument to %s.mapit(), not an hash", class_name);
    }
    return h;
}

int point_bytes_to_octet(octet *o, const uint8_t *bytes, size_t len) {
    if (!o || !o->val) return 1;
    // The sign is tested before the cast: a capacity of -1 would become a huge size_t and pass for
    // room enough.
    if (o->max < 0 || static_cast<size_t>(o->max) < len) return 1;
    std::memcpy(o->val, bytes, len);
    o->len = static_cast<int32_t>(len);
    return 0;
}

void push_point_hex(lua_State *L, const uint8_t *bytes, size_t len) {
    octet view{static_cast<int32_t>(len), static_cast<int32_t>(len),
               reinterpret_cast<char *>(const_cast<uint8_t *>(bytes))};
    push_octet_to_hex_string(L, &view);
}

void pairing_wipe(void *value, size_t size) {
    const kit::Fp filler = kit::fp_from_bytes_reduce(runtime_random256 + kWipeOffset);
    kit::wipe_pattern(value, size, reinterpret_cast<const uint8_t *>(filler.limb), sizeof filler,
                      0);
}

void pairing_class_collector(lua_State *L, const char *type_name) {
    // Lua looks for __gc when it sets a metatable on an object, so the field has to go before the
    // first object is made.
    if (SETTINGS.memwipe) return;
    luaL_getmetatable(L, type_name);
    lua_pushnil(L);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

void pace_wiped_objects(lua_State *L, size_t size) {
    if (!SETTINGS.memwipe) return;
    kor_memory_pace_collector(L, size);
}

int open_pairing_class(lua_State *L, const kor_class &c, const luaL_Reg *class_functions,
                       const luaL_Reg *methods) {
    kor_add_class(L, c.module, class_functions, methods);
    pairing_class_collector(L, c.type_name);
    return 1;
}

void *pairing_collected(lua_State *L, const kor_class &c, size_t size) {
    void *body = object_test(L, 1, c, size);
    // object_collect comes before the setting in this chain, so it is called for a matching object
    // even when nothing will be wiped.
    if (!body || !object_collect(L, body, c) || !SETTINGS.memwipe) return nullptr;
    return body;
}
