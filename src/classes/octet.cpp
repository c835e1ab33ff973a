// OCTET: creation, argument conversion, byte operations and the class opener.
// The text encodings live in classes/encoding.cpp.
#include "classes/octet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classes/encoding.h"
#include "classes/object.h"
#include "host/bounds.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "host/table_leaves.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

// Blocks of 16 bytes that the kit processes whole may run past the capacity.
constexpr size_t kSpareBytes = 15;
// OCTETs from this size on are paced (see new_octet).
constexpr long long kPacedOctet = 64 * 1024;
// Freed content is overwritten from this byte of the runtime random table on.
constexpr size_t kWipeOffset = 11;
constexpr const char *kPointTypes[] = {"korrin.big", "korrin.ecp", "korrin.ecp2"};
constexpr kor_class kOctetClass = {OCTET_TYPE_NAME, "octet", luaopen_octet, object_tag("OCT1")};

unsigned as_unsigned(long long n) {
    return n < 0 ? 0u : n > 0xffffffffLL ? 0xffffffffu : static_cast<unsigned>(n);
}

// The content of an OCTET lives in its userdata, right behind the record: it lasts exactly as
// long as anything can reach the object, whatever a script does to the class's collector, and it
// never moves. Script code can run while a native function allocates (a finaliser, a method that
// o_arg calls) and fill an operand to a greater length, so a function takes an operand's length
// once and sizes and copies from that one value: the bytes it reads stay inside the buffer.
size_t buffer_bytes(long long size) {
    return static_cast<size_t>(size) + kSpareBytes;
}

octet *octet_test(lua_State *L, int index) {
    auto *o = static_cast<octet *>(object_test_sized(L, index, kOctetClass, sizeof(octet)));
    if (!o) return nullptr;
    const size_t body = lua_rawlen(L, index) - sizeof(object_header) - sizeof(octet);
    if (o->val && (o->val != reinterpret_cast<char *>(o + 1) || o->max < 1 || o->max > MAX_OCTET ||
                   body != buffer_bytes(o->max) || o->len < 0 || o->len > o->max))
        return nullptr;
    return o;
}

// Argument index as a live OCTET, or the interpreter's argument error.
octet *octet_check(lua_State *L, int index) {
    luaL_checkudata(L, index, OCTET_TYPE_NAME);
    octet *o = octet_test(L, index);
    if (!o) luaL_argerror(L, index, "malformed korrin.octet");
    object_refuse_destroyed(L, index, o, kOctetClass);
    return o;
}

// (buffer bytes, leading bytes the caller writes) -> the object; the rest starts zeroed.
int push_octet_object(lua_State *L) {
    auto size = static_cast<size_t>(lua_tointeger(L, 1));
    auto written = static_cast<size_t>(lua_tointeger(L, 2));
    object_push_unzeroed(L, kOctetClass, sizeof(octet) + size, sizeof(octet), written,
                         "Error allocating new userdata for octet");
    return 1;
}

// The object, with its buffer, is created in protected mode so that a buffer the memory cannot
// give is reported like any other failure of the class; errors of finalisers that the
// allocation ran go on as they were raised.
octet *new_octet(lua_State *L, long long size, long long written = 0) {
    if (size <= 0) {
        error(L, "%s", "Cannot create octet, size zero or less");
        lerror(L, "%s", "execution aborted");
    }
    if (size > MAX_OCTET) {
        error(L, "Cannot create octet, size too big: %u", as_unsigned(size));
        lerror(L, "%s", "execution aborted");
    }
    kor_count_work(L, static_cast<unsigned long long>(size) / 1024);
    kor_memory_make_room(L);
    // The memory of a dead OCTET comes back a cycle late, once its finalizer has run, and the
    // collector's pause lets the heap double before each cycle: a script that makes and drops
    // large OCTETs grew the heap by each (a 1 MiB cipher loop to 100 MB, every block on fresh
    // pages). A large one reports eight times its size to the pacer, more than the pause leaves
    // to a heap made mostly of such blocks: such a loop runs a cycle for each and keeps within
    // three of its blocks, reused while they are warm (at four times, a cycle came every other
    // block and six were in use, each a megabyte of fresh pages at first).
    if (size >= kPacedOctet) kor_memory_pace_collector(L, 8 * buffer_bytes(size));
    lua_pushcfunction(L, push_octet_object);
    lua_pushinteger(L, static_cast<lua_Integer>(buffer_bytes(size)));
    lua_pushinteger(L, static_cast<lua_Integer>(written < 0 || written > size ? 0 : written));
    int status = lua_pcall(L, 2, 1, 0);
    if (status == LUA_ERRMEM) {
        lua_pop(L, 1);
        lerror(L, "Error allocating new octet of %u bytes", as_unsigned(size));
    }
    if (status != LUA_OK) lua_error(L);
    auto *o = static_cast<octet *>(lua_touserdata(L, -1));
    o = reinterpret_cast<octet *>(reinterpret_cast<object_header *>(o) + 1);
    o->val = reinterpret_cast<char *>(o + 1);  // zeroed with the body, but for what is written
    o->max = static_cast<int32_t>(size);
    return o;
}

// The function that takes the argument reads its bytes: their work counts against the bound.
octet *checked_octet(lua_State *L, octet *o, int index) {
    if (!o->val) lerror(L, "NULL variable in %s", "o_arg");
    if (o->len > MAX_OCTET) {
        error(L, "argument %u octet too long: %u bytes", as_unsigned(index), as_unsigned(o->len));
        lerror(L, "%s", "operation aborted");
    }
    kor_count_work(L, static_cast<unsigned long long>(o->len) / 1024);
    return o;
}

[[noreturn]] void conversion_error(lua_State *L, int index) {
    error(L, "Error in argument #%u", as_unsigned(index));
    lerror(L, "%s: cannot convert %s to korin.octet", "o_arg", luaL_typename(L, index));
}

// A text is never cut short at a zero byte: one that holds a zero byte is refused (bytes that
// may be zero travel as OCTETs).
[[noreturn]] void zero_byte_refused(lua_State *L, size_t at) {
    lerror(L, "zero byte in the text at byte %u: failed implicit conversion from string to octet",
           as_unsigned(static_cast<long long>(at + 1)));
}

// A string, or a number as its decimal text.
octet *octet_from_text(lua_State *L, int index) {
    lua_pushvalue(L, index);  // converting a number in place would change the caller's value
    size_t len = 0;
    const char *text = lua_tolstring(L, -1, &len);
    if (len == 0 || len > static_cast<size_t>(MAX_OCTET)) {
        if (len == 0)
            error(L, "%s", "invalid NULL string (zero size)");
        else
            error(L, "invalid string size: %u", as_unsigned(static_cast<long long>(len)));
        lerror(L, "%s", "failed implicit conversion from string to octet");
    }
    size_t used = strnlen(text, len);
    if (used < len) zero_byte_refused(L, used);
    octet *o = o_new_bytes(L, len + 1);
    std::memcpy(o->val, text, used);
    o->len = static_cast<int32_t>(used);
    lua_replace(L, index);
    lua_pop(L, 1);
    return o;
}

bool is_point_or_big(lua_State *L, int index) {
    for (const char *type : kPointTypes)
        if (luaL_testudata(L, index, type)) return true;
    return false;
}

// BIG, ECP and ECP2 values know their own byte form: ask them.
octet *octet_from_method(lua_State *L, int index) {
    if (luaL_getmetafield(L, index, "octet") == LUA_TNIL) conversion_error(L, index);
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    auto *o = octet_test(L, -1);
    if (!o || !o->val) {
        lua_pop(L, 1);
        conversion_error(L, index);
    }
    lua_replace(L, index);
    return o;
}

// Reads one side of a concatenation: an OCTET, or a string (a number as its
// decimal text) up to its first zero byte.
struct byte_span {
    const char *data;
    size_t len;
};

byte_span concat_side(lua_State *L, int index) {
    if (auto *o = octet_test(L, index)) {
        object_refuse_destroyed(L, index, o, kOctetClass);
        checked_octet(L, o, index);
        return {o->val, static_cast<size_t>(o->len)};
    }
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t len = 0;
        const char *text = lua_tolstring(L, index, &len);
        size_t used = strnlen(text, len);
        if (used < len) zero_byte_refused(L, used);
        return {text, used};
    }
    luaL_argerror(L, index, "octet or string expected in concat");
    return {nullptr, 0};
}

// A size argument read as a number and truncated toward zero; values beyond
// any capacity are kept large so that creation reports them as too big.
long long truncated_size(lua_Number n) {
    if (std::isnan(n)) return 0;
    if (n >= 4294967295.0f) return 4294967295LL;
    if (n <= -1.0f) return -1;
    return static_cast<long long>(n);
}

void count_bytes(const octet *o, unsigned counts[256]) {
    std::fill(counts, counts + 256, 0u);
    for (int32_t i = 0; i < o->len; i++) counts[static_cast<unsigned char>(o->val[i])]++;
}

int lua_new_octet(lua_State *L) {
    o_dup(L, o_arg(L, 1));
    return 1;
}

int o_zero(lua_State *L) {
    lua_Integer size = luaL_optinteger(L, 1, MAX_OCTET);
    if (size <= 0) lerror(L, "%s", "Cannot create a zero length octet");
    func(L, "Creating a zero filled octet of %u bytes", as_unsigned(size));
    octet *o = o_new(L, size);
    o->len = o->max;  // the buffer starts zeroed
    return 1;
}

int o_concat(lua_State *L) {
    byte_span a = concat_side(L, 1);
    byte_span b = concat_side(L, 2);
    octet *o = o_new_bytes(L, a.len + b.len);
    std::memcpy(o->val, a.data, a.len);
    std::memcpy(o->val + a.len, b.data, b.len);
    o->len = static_cast<int32_t>(a.len + b.len);
    return 1;
}

int o_xor(lua_State *L) {
    const octet_view a = o_view(o_arg(L, 1));
    const octet_view b = o_view(o_arg(L, 2));
    octet *o = o_new(L, std::max(a.len, b.len));
    std::memcpy(o->val, a.val, a.len);
    for (int32_t i = 0; i < std::min(a.len, b.len); i++) o->val[i] ^= b.val[i];
    o->len = a.len;
    return 1;
}

int o_chop(lua_State *L) {
    const octet_view src = o_view(o_arg(L, 1));
    lua_Integer at = luaL_optinteger(L, 2, 0);
    if (at < 0) lerror(L, "cannot chop octet at negative position %i", static_cast<int>(at));
    if (at >= src.len)
        lerror(L, "cannot chop octet of size %i to higher length %i", src.len,
               static_cast<int>(at));
    octet *head = o_new_bytes(L, static_cast<size_t>(src.len) + 1);
    std::memcpy(head->val, src.val, at);
    head->len = at;
    octet *tail = o_new(L, src.len - at);
    std::memcpy(tail->val, src.val + at, src.len - at);
    tail->len = src.len - at;
    return 2;
}

// Eight zero bytes, then the integer big-endian in 64 bits after a trip
// through the interpreter's float, so large values keep only float precision.
int o_from_number(lua_State *L) {
    int is_number = 0;
    lua_Integer n = lua_tointegerx(L, 1, &is_number);
    if (!is_number) lerror(L, "%s", "O.from_number input is not a number");
    auto value = static_cast<uint64_t>(static_cast<int64_t>(static_cast<lua_Number>(n)));
    octet *o = o_new(L, 16);
    for (int i = 0; i < 8; i++) o->val[8 + i] = static_cast<char>(value >> (56 - 8 * i));
    o->len = 16;
    return 1;
}

int o_to_array(lua_State *L) {
    const octet *o = o_arg(L, 1);
    if (o->len == 0) lerror(L, "%s", "array cannot encode an empty octet");
    lua_createtable(L, o->len, 0);
    for (int32_t i = 0; i < o->len; i++) {
        lua_pushinteger(L, static_cast<signed char>(o->val[i]));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int o_random(lua_State *L) {
    int is_number = 0;
    lua_Number n = lua_tonumberx(L, 1, &is_number);
    if (!is_number || n == 0 || !Z || !Z->rng) lerror(L, "NULL variable in %s", "new_random");
    octet *o = new_octet(L, truncated_size(n));
    rng_fill(Z->rng, o->val, static_cast<size_t>(o->max));
    o->len = o->max;
    return 1;
}

// Shannon entropy of the byte values: normalised, the maximum for the number
// of distinct values, and the raw value in bits.
int o_entropy(lua_State *L) {
    const octet *o = o_arg(L, 1);
    unsigned counts[256];
    count_bytes(o, counts);
    float entropy = 0;
    int distinct = 0;
    for (unsigned count : counts) {
        if (!count) continue;
        distinct++;
        float p = static_cast<float>(count) / static_cast<float>(o->len);
        entropy = static_cast<float>(entropy - p * std::log2(static_cast<double>(p)));
    }
    double max_bits = std::log2(static_cast<double>(distinct));
    lua_pushnumber(L, static_cast<lua_Number>(entropy / max_bits));
    lua_pushnumber(L, static_cast<lua_Number>(max_bits));
    lua_pushnumber(L, entropy);
    return 3;
}

int o_bytefreq(lua_State *L) {
    const octet *o = o_arg(L, 1);
    unsigned counts[256];
    count_bytes(o, counts);
    lua_createtable(L, 256, 0);
    for (int i = 0; i < 256; i++) {
        lua_pushinteger(L, static_cast<lua_Integer>(counts[i]));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int o_hamming(lua_State *L) {
    const octet *a = o_arg(L, 1);
    const octet *b = o_arg(L, 2);
    if (a->len != b->len) {
        error(L, "%s", "Cannot measure hamming distance of octets of different lengths");
        lerror(L, "%s", "execution aborted");
    }
    lua_Integer distance = 0;
    for (int32_t i = 0; i < a->len; i++)
        distance += __builtin_popcount(static_cast<unsigned char>(a->val[i] ^ b->val[i]));
    lua_pushinteger(L, distance);
    return 1;
}

// Counts whole 8-byte words only: a tail shorter than a word is not compared.
int o_popcount_hamming(lua_State *L) {
    const octet *a = o_arg(L, 1);
    const octet *b = o_arg(L, 2);
    int32_t words = std::min(a->len, b->len) / 8;
    lua_Integer distance = 0;
    for (int32_t w = 0; w < words; w++) {
        uint64_t x, y;
        std::memcpy(&x, a->val + 8 * w, 8);
        std::memcpy(&y, b->val + 8 * w, 8);
        distance += __builtin_popcountll(x ^ y);
    }
    lua_pushinteger(L, distance);
    return 1;
}

// Repeats the source over the whole capacity, in place. The source may be the
// target itself: its first len bytes are left as they are.
int o_fill(lua_State *L) {
    octet_check(L, 1);
    const octet *src = o_arg(L, 2);
    // The target is taken after the source's conversion, which may allocate.
    octet *o = octet_check(L, 1);
    checked_octet(L, o, 1);
    kor_count_work(L, static_cast<unsigned long long>(o->max) / 1024);  // every byte is written
    int32_t period = src->len;
    if (period == 0) lerror(L, "%s", "cannot fill an octet from an empty source");
    for (int32_t i = 0; i < o->max; i++) o->val[i] = src->val[i % period];
    o->len = o->max;
    return 0;
}

// Compares every byte even after a difference, so the time depends only on
// the lengths.
int o_eq(lua_State *L) {
    const octet *a = o_arg(L, 1);
    const octet *b = o_arg(L, 2);
    if (a->len != b->len) {
        lua_pushboolean(L, 0);
        return 1;
    }
    unsigned char diff = 0;
    for (int32_t i = 0; i < a->len; i++) diff |= static_cast<unsigned char>(a->val[i] ^ b->val[i]);
    lua_pushboolean(L, diff == 0);
    return 1;
}

int o_pad(lua_State *L) {
    const octet *given = o_arg(L, 1);
    const octet_view src = o_view(given);
    lua_Integer size = luaL_optinteger(L, 2, given->max);
    octet *o = o_new(L, size);
    if (size >= src.len)
        std::memcpy(o->val + (size - src.len), src.val, src.len);
    else
        std::memcpy(o->val, src.val, size);
    o->len = size;
    return 1;
}

int o_max(lua_State *L) {
    lua_pushinteger(L, o_arg(L, 1)->max);
    return 1;
}

int o_len(lua_State *L) {
    lua_pushinteger(L, o_arg(L, 1)->len);
    return 1;
}

// The collector: overwrite the content with the runtime random table when wiping is on. The
// buffer goes with the userdata, which the interpreter clears whole before releasing it, with
// or without wiping (whatever a script does to this collector): that is the one clearing of
// the content, not a second pass here over a block of up to four megabytes.
int o_destroy(lua_State *L) {
    auto *o = octet_test(L, 1);
    if (!o || !object_collect(L, o, kOctetClass) || !o->val) return 0;
    if (SETTINGS.memwipe)
        kor::kit::wipe_pattern(o->val, static_cast<size_t>(o->len), runtime_random256,
                               sizeof runtime_random256, kWipeOffset);
    *o = {0, 0, nullptr};
    return 0;
}

const luaL_Reg class_functions[] = {
    {"new", lua_new_octet},   {"zero", o_zero},       {"concat", o_concat},
    {"xor", o_xor},           {"chop", o_chop},       {"from_number", o_from_number},
    {"to_array", o_to_array}, {"random", o_random},   {"entropy", o_entropy},
    {"bytefreq", o_bytefreq}, {"hamming", o_hamming}, {"popcount_hamming", o_popcount_hamming},
    {nullptr, nullptr},
};

const luaL_Reg methods[] = {
    {"fill", o_fill},        {"hex", o_to_hex},
    {"base64", o_to_base64}, {"url64", o_to_url64},
    {"base58", o_to_base58}, {"string", o_to_string},
    {"str", o_to_string},    {"bin", o_to_bin},
    {"array", o_to_array},   {"eq", o_eq},
    {"pad", o_pad},          {"max", o_max},
    {"entropy", o_entropy},  {"bytefreq", o_bytefreq},
    {"hamming", o_hamming},  {"popcount_hamming", o_popcount_hamming},
    {"__len", o_len},        {"__concat", o_concat},
    {"__bxor", o_xor},       {"__eq", o_eq},
    {"__gc", o_destroy},     {"__tostring", o_to_base64},
    {nullptr, nullptr},
};

}  // namespace

octet *o_new(lua_State *L, int size) {
    return new_octet(L, size);
}

octet *o_new_output(lua_State *L, int size, int written) {
    return new_octet(L, size, written);
}

octet *o_new_bytes(lua_State *L, size_t size) {
    return new_octet(L, size > 0xffffffffu ? 0xffffffffLL : static_cast<long long>(size));
}

octet *o_arg(lua_State *L, int i) {
    int index = lua_absindex(L, i);
    if (auto *o = octet_test(L, index)) {
        object_refuse_destroyed(L, index, o, kOctetClass);
        return checked_octet(L, o, index);
    }
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return octet_from_text(L, index);
    if (is_point_or_big(L, index)) return octet_from_method(L, index);
    conversion_error(L, index);
}

octet *o_live(lua_State *L, int index) {
    octet *o = octet_test(L, index);
    if (!o || !o->val || object_header_of(o)->state == object_state::destroyed) return nullptr;
    return o;
}

octet *o_dup(lua_State *L, const octet *o) {
    if (!o || !o->val) lerror(L, "NULL variable in %s", "o_dup");
    const octet_view src = o_view(o);
    octet *copy = o_new_bytes(L, static_cast<size_t>(src.len) + 1);
    std::memcpy(copy->val, src.val, src.len);
    copy->len = src.len;
    return copy;
}

octet *push_buffer_to_octet(lua_State *L, const char *bytes, int n) {
    octet *o = o_new(L, n);
    std::memcpy(o->val, bytes, n);
    o->len = n;
    return o;
}

int luaopen_octet(lua_State *L) {
    kor_add_class(L, "octet", class_functions, methods);
    luaL_setfuncs(L, octet_encoding_functions, 0);
    kor_set_leaf_bodies(octet_leaf_bodies);
    return 1;
}
