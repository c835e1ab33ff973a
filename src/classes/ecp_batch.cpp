// ECP.octets, the batch form of ECP:octet() for public points: a table of n points costs one
// field inversion and a few multiplications per point instead of n inversions, which makes
// tables of many multiples of a point cheap to build.
#include "classes/ecp_batch.h"

#include <cstring>

#include "classes/ecp.h"
#include "classes/octet.h"
#include "host/bounds.h"
#include "host/context.h"
#include "host/memory.h"
#include "kit/g1_batch.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;

// Room for the points and the inversion's running products, released however the call ends
// (an error raised through lerror unwinds the stack).
struct batch_buffer {
    kit::G1 *points = nullptr;
    kit::Fp *scratch = nullptr;
    ~batch_buffer() {
        kor_memory_free(points);
        kor_memory_free(scratch);
    }
};

// The point at position i of the table at index 1, or an error naming the position.
const ecp *element_at(lua_State *L, lua_Integer i) {
    lua_rawgeti(L, 1, i);
    const ecp *e = ecp_test(L, -1);
    if (!e) lerror(L, "ECP.octets: element %d is not an ECP point", static_cast<int>(i));
    return e;
}

// The size of one octet of the result, as ECP:octet() makes it (the serialised length plus 15).
constexpr int kOctetSize = 112;

}  // namespace

int ecp_octets(lua_State *L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, 1));
    // A few field multiplications and an encoding per point: the work grows with the table.
    kor_count_work(L, static_cast<unsigned long long>(n) * 4);
    batch_buffer buffer;
    if (n > 0) {
        const size_t count = static_cast<size_t>(n);
        buffer.points = static_cast<kit::G1 *>(kor_memory_alloc_gc(L, count * sizeof(kit::G1)));
        buffer.scratch = static_cast<kit::Fp *>(kor_memory_alloc_gc(L, count * sizeof(kit::Fp)));
        if (!buffer.points || !buffer.scratch)
            lerror(L, "Error allocating new ecp in %s", "ecp_octets");
    }
    for (lua_Integer i = 1; i <= n; ++i) {
        buffer.points[i - 1] = element_at(L, i)->val;
        lua_pop(L, 1);
    }
    kit::g1_batch_affine_vartime(buffer.points, static_cast<size_t>(n), buffer.scratch);
    lua_createtable(L, n > 0 ? static_cast<int>(n) : 0, 0);
    for (lua_Integer i = 1; i <= n; ++i) {
        octet *o = o_new(L, kOctetSize);
        uint8_t bytes[kit::kG1CompressedBytes];
        const size_t len = kit::g1_affine_to_bytes(bytes, buffer.points[i - 1]);
        std::memcpy(o->val, bytes, len);
        o->len = static_cast<int32_t>(len);
        lua_rawseti(L, -2, i);
    }
    return 1;
}
