// The CBOR codec's encoder and decoder in native code, behind the script module `cbor`.
//
// The encoder writes the shortest length forms and map entries in the canonical order of
// their encoded keys (shorter first, then byte order); texts are written as byte strings.
// The decoder reads definite and indefinite lengths and half, single and double floats.
// What the script module owns, simple and tagged values and the encoders of metatables,
// it hands in as functions; the rest is done here on the interpreter's own values.
#include "classes/cbor_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "classes/codec_path.h"
#include "classes/lua_buffer.h"
#include "host/bounds.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

[[noreturn]] void raise_text(lua_State *L, const char *message) {
    codec_raise(L, message);
}

// ---------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------

void append_head(lua_buffer &out, unsigned major, uint64_t n) {
    unsigned char bytes[9];
    unsigned base = major << 5;
    size_t count;
    if (n < 24) {
        bytes[0] = static_cast<unsigned char>(base + n);
        count = 1;
    } else if (n < 256) {
        bytes[0] = static_cast<unsigned char>(base + 24);
        bytes[1] = static_cast<unsigned char>(n);
        count = 2;
    } else if (n < 65536) {
        bytes[0] = static_cast<unsigned char>(base + 25);
        count = 3;
    } else if (n < 4294967296ULL) {
        bytes[0] = static_cast<unsigned char>(base + 26);
        count = 5;
    } else {
        bytes[0] = static_cast<unsigned char>(base + 27);
        count = 9;
    }
    for (size_t i = count - 1; i >= 1 && count > 2; i--) {
        bytes[i] = static_cast<unsigned char>(n & 0xFF);
        n >>= 8;
    }
    out.append(reinterpret_cast<const char *>(bytes), count);
}

struct encoder {
    lua_State *L;
    lua_buffer &out;
    int convert;  // stack index of convert(value, top_key), or 0
    int custom;   // stack index of custom(value): the encoder of its metatable, or nil
    int top_key;  // stack index of the top-level key the value sits under
    codec_path path;
};

void encode_value(encoder &e, int index);

void append_number(encoder &e, int index) {
    lua_State *L = e.L;
    if (lua_isinteger(L, index)) {
        lua_Integer v = lua_tointeger(L, index);
        if (v >= 0)
            append_head(e.out, 0, static_cast<uint64_t>(v));
        else
            append_head(e.out, 1, static_cast<uint64_t>(-1 - static_cast<int64_t>(v)));
        return;
    }
    lua_Number v = lua_tonumber(L, index);
    unsigned char bytes[9] = {0xFB, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0};
    if (!std::isnan(v)) {
        double d = static_cast<double>(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 8; i >= 1; i--) {
            bytes[i] = static_cast<unsigned char>(bits & 0xFF);
            bits >>= 8;
        }
    }
    e.out.append(reinterpret_cast<const char *>(bytes), 9);
}

// Calls the script's encoder of the value's metatable, if it has one, and appends what it
// gives; returns false when the value has none.
bool append_custom(encoder &e, int index) {
    lua_State *L = e.L;
    if (!lua_getmetatable(L, index)) return false;
    lua_pop(L, 1);
    lua_pushvalue(L, e.custom);
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    size_t n = 0;
    const char *bytes = lua_tolstring(L, -1, &n);
    if (!bytes) raise_text(L, "invalid value (a custom encoder gave no bytes)");
    e.out.append(bytes, n);
    lua_pop(L, 1);
    return true;
}

void append_function(encoder &e, int index) {
    size_t n = 0;
    const char *word = codec_function_address(e.L, index, &n);
    append_head(e.out, 2, n);
    e.out.append(word, n);
    lua_pop(e.L, 1);
}

// Whether the keys of the table at t are exactly 1 .. count; gives count.
bool array_length(lua_State *L, int t, lua_Integer &count) {
    lua_Integer largest = 0;
    count = 0;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1) {
            lua_pop(L, 1);
            return false;
        }
        count++;
        largest = std::max(largest, lua_tointeger(L, -1));
    }
    return largest == count;
}

void set_top_key(encoder &e, int key) {
    if (e.path.depth != 1) return;
    lua_pushvalue(e.L, key);
    lua_replace(e.L, e.top_key);
}

void append_array(encoder &e, int t, lua_Integer count) {
    lua_State *L = e.L;
    append_head(e.out, 4, static_cast<uint64_t>(count));
    for (lua_Integer i = 1; i <= count; i++) {
        if (e.path.depth == 1) {
            lua_pushinteger(L, i);
            lua_replace(L, e.top_key);
        }
        lua_rawgeti(L, t, i);
        encode_value(e, lua_gettop(L));
        lua_pop(L, 1);
    }
}

// A map entry: the encodings of its key and value, kept in the scratch buffer.
struct entry {
    size_t key_at, key_length, value_at, value_length;
};

struct entry_order {
    const char *bytes;
    // Canonical order of encoded keys: shorter first, then by bytes; equal keys (two equal
    // tables) are ordered by their values, so the order never depends on memory addresses.
    static bool before(const char *base, size_t a_at, size_t a_len, size_t b_at, size_t b_len,
                       int &order) {
        if (a_len != b_len) {
            order = a_len < b_len ? -1 : 1;
            return true;
        }
        order = std::memcmp(base + a_at, base + b_at, a_len);
        return order != 0;
    }
    bool operator()(const entry &a, const entry &b) const {
        int order = 0;
        if (before(bytes, a.key_at, a.key_length, b.key_at, b.key_length, order)) return order < 0;
        before(bytes, a.value_at, a.value_length, b.value_at, b.value_length, order);
        return order < 0;
    }
};

// The encoding of the value at index into out, with the encoder's state but its own buffer.
void encode_into(encoder &e, lua_buffer &out, int index) {
    encoder inner{e.L, out, e.convert, e.custom, e.top_key, {}};
    inner.path.follow(e.path);
    encode_value(inner, index);
}

// Keys that are not all texts: each key is encoded on its own, as a separate document
// without conversion, and entries are sorted by their encoded bytes. The keys are taken first,
// into an anchor table: encoding runs the script's encoders, which may change the table, and
// the entries never outnumber the keys taken.
void append_mixed_map(encoder &e, int t, lua_Integer count) {
    lua_State *L = e.L;
    lua_createtable(L, static_cast<int>(std::min<lua_Integer>(count, 1 << 20)), 0);
    int anchor = lua_gettop(L);
    lua_Integer taken = 0;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawseti(L, anchor, ++taken);
    }
    lua_buffer scratch(L), index_storage(L);
    auto *entries = static_cast<entry *>(index_storage.reserve(sizeof(entry) * size_t(taken)));
    for (lua_Integer i = 0; i < taken; i++) {
        lua_rawgeti(L, anchor, i + 1);
        int key = lua_gettop(L);
        entry &en = entries[i];
        en.key_at = scratch.size();
        encoder key_encoder{L, scratch, 0, e.custom, e.top_key, {}};
        encode_value(key_encoder, key);
        en.key_length = scratch.size() - en.key_at;
        set_top_key(e, key);
        lua_pushvalue(L, key);
        lua_rawget(L, t);
        en.value_at = scratch.size();
        encode_into(e, scratch, lua_gettop(L));
        en.value_length = scratch.size() - en.value_at;
        lua_pop(L, 2);
    }
    std::sort(entries, entries + taken, entry_order{scratch.data()});
    for (lua_Integer i = 0; i < taken; i++) {
        e.out.append(scratch.data() + entries[i].key_at, entries[i].key_length);
        e.out.append(scratch.data() + entries[i].value_at, entries[i].value_length);
    }
    lua_pop(L, 1);
}

struct text_key {
    const char *text;  // kept alive by the anchor table on the stack
    size_t length;
    lua_Integer slot;
};

bool text_key_before(const text_key &a, const text_key &b) {
    if (a.length != b.length) return a.length < b.length;
    return std::memcmp(a.text, b.text, a.length) < 0;
}

void append_text_map(encoder &e, int t, lua_Integer count) {
    lua_State *L = e.L;
    lua_createtable(L, static_cast<int>(std::min<lua_Integer>(count, 1 << 20)), 0);
    int anchor = lua_gettop(L);
    lua_buffer storage(L);
    auto *keys = static_cast<text_key *>(storage.reserve(sizeof(text_key) * size_t(count)));
    lua_Integer filled = 0;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawseti(L, anchor, ++filled);
        size_t n = 0;
        const char *text = lua_tolstring(L, -1, &n);
        keys[filled - 1] = {text, n, filled};
    }
    std::sort(keys, keys + filled, text_key_before);
    for (lua_Integer i = 0; i < filled; i++) {
        append_head(e.out, 2, keys[i].length);
        e.out.append(keys[i].text, keys[i].length);
        lua_rawgeti(L, anchor, keys[i].slot);
        set_top_key(e, lua_gettop(L));
        lua_rawget(L, t);
        encode_value(e, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void append_map(encoder &e, int t) {
    lua_State *L = e.L;
    lua_Integer count = 0;
    bool all_texts = true;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        count++;
        if (lua_type(L, -1) != LUA_TSTRING) all_texts = false;
    }
    append_head(e.out, 5, static_cast<uint64_t>(count));
    if (all_texts)
        append_text_map(e, t, count);
    else
        append_mixed_map(e, t, count);
}

void append_table(encoder &e, int t) {
    luaL_checkstack(e.L, 16, "document nested too deeply");
    if (append_custom(e, t)) return;
    e.path.enter(e.L, t);
    lua_Integer count = 0;
    if (array_length(e.L, t, count))
        append_array(e, t, count);
    else
        append_map(e, t);
    e.path.leave();
}

void append_userdata(encoder &e, int index) {
    lua_State *L = e.L;
    if (e.convert) {
        lua_pushvalue(L, e.convert);
        lua_pushvalue(L, index);
        lua_pushvalue(L, e.top_key);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TUSERDATA) {
            encode_value(e, lua_gettop(L));
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    if (append_custom(e, index)) return;
    raise_text(L, "can't encode userdata");
}

void encode_value(encoder &e, int index) {
    lua_State *L = e.L;
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t n = 0;
            const char *bytes = lua_tolstring(L, index, &n);
            append_head(e.out, 2, n);
            e.out.append(bytes, n);
            return;
        }
        case LUA_TNUMBER:
            append_number(e, index);
            return;
        case LUA_TTABLE:
            append_table(e, index);
            return;
        case LUA_TBOOLEAN:
            e.out.push(lua_toboolean(L, index) ? '\xF5' : '\xF4');
            return;
        case LUA_TNIL:
        case LUA_TNONE:
            e.out.push('\xF6');
            return;
        case LUA_TUSERDATA:
            append_userdata(e, index);
            return;
        case LUA_TFUNCTION:
            append_function(e, index);
            return;
        default:
            lua_pushfstring(L, "can't encode %s", luaL_typename(L, index));
            lua_error(L);
    }
}

// encode(value, custom [, convert [, form]]): the CBOR bytes of value. custom(v) gives the
// bytes of a value whose metatable has an encoder (nil otherwise); convert(v, top_key), when
// given, replaces a userdata value found under the top-level key top_key; form "array" or
// "map" writes the table value in that form, whatever its metatable or keys say.
int cbor_encode(lua_State *L) {
    lua_settop(L, 4);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    if (!lua_isnil(L, 3)) luaL_checktype(L, 3, LUA_TFUNCTION);
    const char *form = luaL_optstring(L, 4, nullptr);
    lua_pushnil(L);  // 5: the top-level key
    lua_buffer out(L);
    encoder e{L, out, lua_isnil(L, 3) ? 0 : 3, 2, 5, {}};
    if (form) {
        luaL_checktype(L, 1, LUA_TTABLE);
        if (std::strcmp(form, "array") == 0)
            append_array(e, 1, static_cast<lua_Integer>(lua_rawlen(L, 1)));
        else
            append_map(e, 1);
    } else {
        encode_value(e, 1);
    }
    kor_count_work(L, out.size() / 64);  // one unit per few values written
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// ---------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------

struct decoder {
    lua_State *L;
    const unsigned char *s;
    size_t n;
    int helpers;  // stack index of the table of the script module's values and makers
    int more;     // stack index of more(count), which supplies more input, or 0
    lua_buffer &scratch;
    lua_buffer &input;  // the text and what more() supplied, when more is given
};

// Asks more() for the missing count of bytes, as often as it takes; it must give a
// non-empty text each time.
void supply(decoder &d, size_t pos, uint64_t count) {
    lua_State *L = d.L;
    if (d.input.size() == 0) d.input.append(reinterpret_cast<const char *>(d.s), d.n);
    while (count > d.n - pos) {
        lua_pushvalue(L, d.more);
        uint64_t missing = count - (d.n - pos);
        if (missing < 0x80000000ULL)
            lua_pushinteger(L, static_cast<lua_Integer>(missing));
        else
            lua_pushnumber(L, static_cast<lua_Number>(missing));
        lua_call(L, 1, 1);
        size_t n = 0;
        const char *chunk = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
        if (!chunk || n == 0) raise_text(L, "input too short");
        d.input.append(chunk, n);
        lua_pop(L, 1);
        d.s = reinterpret_cast<const unsigned char *>(d.input.data());
        d.n = d.input.size();
    }
}

// Bytes still unread are compared with count, never pos + count, which a length near the
// integers' limit would wrap.
void ensure(decoder &d, size_t pos, uint64_t count) {
    if (count <= d.n - pos) return;
    if (!d.more) raise_text(d.L, "input too short");
    supply(d, pos, count);
}

// An unsigned argument, as the interpreter's number model holds it: an integer when it
// fits, otherwise the nearest float, computed as the script codec computes it.
struct argument {
    uint64_t value;
    bool fits;  // below 2^31
};

uint32_t read_be(decoder &d, size_t pos, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; i++) v = (v << 8) | d.s[pos + static_cast<size_t>(i)];
    return v;
}

lua_Number uint32_number(uint32_t v) {
    if (v < 0x80000000u) return static_cast<lua_Number>(v);
    return static_cast<lua_Number>(static_cast<lua_Number>(v >> 24) *
                                       static_cast<lua_Number>(16777216.0) +
                                   static_cast<lua_Number>(v & 0xFFFFFF));
}

argument read_argument(decoder &d, size_t &pos, int ai) {
    if (ai < 24) return {static_cast<uint64_t>(ai), true};
    if (ai > 27) raise_text(d.L, "invalid length");
    int width = 1 << (ai - 24);
    ensure(d, pos, static_cast<uint64_t>(width));
    uint64_t v;
    if (width <= 4) {
        v = read_be(d, pos, width);
    } else {
        v = (static_cast<uint64_t>(read_be(d, pos, 4)) << 32) | read_be(d, pos + 4, 4);
    }
    pos += static_cast<size_t>(width);
    return {v, v < 0x80000000ULL};
}

// Pushes an argument as the script codec reads it: the high and low halves of an eight
// byte argument are each a number, summed in the interpreter's float when the high one is
// not zero.
void push_argument(lua_State *L, argument a) {
    if (a.fits) {
        lua_pushinteger(L, static_cast<lua_Integer>(a.value));
        return;
    }
    uint32_t high = static_cast<uint32_t>(a.value >> 32), low = static_cast<uint32_t>(a.value);
    if (high == 0) {
        lua_pushnumber(L, uint32_number(low));
        return;
    }
    lua_Number sum =
        static_cast<lua_Number>(uint32_number(high) * static_cast<lua_Number>(4294967296.0));
    lua_Integer low_integer = static_cast<lua_Integer>(low);
    if (low < 0x80000000u)
        lua_pushnumber(L, sum + static_cast<lua_Number>(low_integer));
    else
        lua_pushnumber(L, sum + uint32_number(low));
}

void read_item(decoder &d, size_t &pos, int depth);

bool at_break(decoder &d, size_t pos) {
    ensure(d, pos, 1);
    return d.s[pos] == 0xFF;
}

// Appends the bytes of a definite string to scratch, or pushes them when push is set.
void read_definite_string(decoder &d, size_t &pos, uint64_t length, bool push) {
    ensure(d, pos, length);
    const char *bytes = reinterpret_cast<const char *>(d.s + pos);
    if (push)
        lua_pushlstring(d.L, bytes, static_cast<size_t>(length));
    else
        d.scratch.append(bytes, static_cast<size_t>(length));
    pos += static_cast<size_t>(length);
}

void read_string(decoder &d, size_t &pos, int ai, int major) {
    if (ai != 31) {
        argument length = read_argument(d, pos, ai);
        read_definite_string(d, pos, length.value, true);
        return;
    }
    d.scratch.clear();
    while (!at_break(d, pos)) {
        int ib = d.s[pos];
        if ((ib >> 5) != major || (ib & 31) == 31)
            raise_text(d.L, "invalid chunk in indefinite-length string");
        pos++;
        argument length = read_argument(d, pos, ib & 31);
        read_definite_string(d, pos, length.value, false);
    }
    lua_pushlstring(d.L, d.scratch.data(), d.scratch.size());
    pos++;
}

void read_array(decoder &d, size_t &pos, int ai, int depth) {
    lua_State *L = d.L;
    if (ai == 31) {
        lua_newtable(L);
        lua_Integer count = 0;
        while (!at_break(d, pos)) {
            read_item(d, pos, depth);
            lua_rawseti(L, -2, ++count);
        }
        pos++;
        return;
    }
    argument length = read_argument(d, pos, ai);
    // Every element takes at least one byte: no table larger than the input.
    uint64_t room = std::min<uint64_t>(length.value, d.n - std::min(pos, d.n));
    lua_createtable(L, static_cast<int>(std::min<uint64_t>(room, 1u << 24)), 0);
    for (uint64_t i = 1; i <= length.value; i++) {
        read_item(d, pos, depth);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i));
    }
}

void read_map(decoder &d, size_t &pos, int ai, int depth) {
    lua_State *L = d.L;
    lua_newtable(L);
    if (ai == 31) {
        while (!at_break(d, pos)) {
            read_item(d, pos, depth);
            read_item(d, pos, depth);
            lua_rawset(L, -3);
        }
        pos++;
        return;
    }
    argument length = read_argument(d, pos, ai);
    for (uint64_t i = 0; i < length.value; i++) {
        read_item(d, pos, depth);
        read_item(d, pos, depth);
        lua_rawset(L, -3);
    }
}

// A tag goes to the script module's maker, with the argument's own bytes when it does not
// fit the interpreter's integers, so that it keeps its exact form.
void read_tagged(decoder &d, size_t &pos, int ai, int depth) {
    lua_State *L = d.L;
    if (ai > 27) raise_text(L, "invalid length");
    size_t start = pos;
    argument tag = read_argument(d, pos, ai);
    lua_getfield(L, d.helpers, "tagged");
    push_argument(L, tag);
    if (tag.fits)
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char *>(d.s + start), pos - start);
    read_item(d, pos, depth);
    lua_call(L, 3, 1);
}

void push_simple(decoder &d, int value) {
    lua_State *L = d.L;
    switch (value) {
        case 20:
            lua_pushboolean(L, 0);
            return;
        case 21:
            lua_pushboolean(L, 1);
            return;
        case 22:
            lua_getfield(L, d.helpers, "null");
            return;
        case 23:
            lua_getfield(L, d.helpers, "undefined");
            return;
        default:
            lua_getfield(L, d.helpers, "simple");
            lua_pushinteger(L, value);
            lua_call(L, 1, 1);
    }
}

lua_Number half_float(uint32_t half) {
    int exponent = static_cast<int>((half >> 10) & 31);
    auto fraction = static_cast<lua_Number>(half & 1023);
    lua_Number value;
    if (exponent == 0)
        value = fraction * static_cast<lua_Number>(5.9604644775390625e-08);
    else if (exponent == 31)
        value = fraction == 0 ? static_cast<lua_Number>(HUGE_VAL) : static_cast<lua_Number>(NAN);
    else
        value = (fraction + 1024) * static_cast<lua_Number>(std::ldexp(1.0, exponent - 25));
    return half >= 0x8000 ? -value : value;
}

void read_major7(decoder &d, size_t &pos, int ai) {
    lua_State *L = d.L;
    if (ai < 24) {
        push_simple(d, ai);
    } else if (ai == 24) {
        ensure(d, pos, 1);
        push_simple(d, d.s[pos++]);
    } else if (ai == 25) {
        ensure(d, pos, 2);
        lua_pushnumber(L, half_float(read_be(d, pos, 2)));
        pos += 2;
    } else if (ai == 26) {
        ensure(d, pos, 4);
        uint32_t bits = read_be(d, pos, 4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        lua_pushnumber(L, static_cast<lua_Number>(f));
        pos += 4;
    } else if (ai == 27) {
        ensure(d, pos, 8);
        uint64_t bits = (static_cast<uint64_t>(read_be(d, pos, 4)) << 32) | read_be(d, pos + 4, 4);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        lua_pushnumber(L, static_cast<lua_Number>(v));
        pos += 8;
    } else if (ai == 31) {
        lua_getfield(L, d.helpers, "break_marker");
    } else {
        raise_text(L, "invalid length");
    }
}

void read_integer(decoder &d, size_t &pos, int ai, bool negative) {
    lua_State *L = d.L;
    if (ai > 27) raise_text(L, "invalid length");
    argument a = read_argument(d, pos, ai);
    if (!negative) {
        push_argument(L, a);
        return;
    }
    if (a.fits) {
        lua_pushinteger(L, static_cast<lua_Integer>(-1 - static_cast<int64_t>(a.value)));
        return;
    }
    push_argument(L, a);
    lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(-1) - n);
}

void read_item(decoder &d, size_t &pos, int depth) {
    luaL_checkstack(d.L, 16, "document nested too deeply");
    ensure(d, pos, 1);
    int ib = d.s[pos++];
    // A break is read only where an indefinite length awaits it; anywhere else it is stray.
    if (ib == 0xFF) raise_text(d.L, "unexpected break");
    int major = ib >> 5, ai = ib & 31;
    if (major >= 4 && major <= 6) {
        if (depth >= kCodecMaxDepth) codec_too_deep(d.L);
        depth++;
    }
    switch (major) {
        case 0:
            read_integer(d, pos, ai, false);
            return;
        case 1:
            read_integer(d, pos, ai, true);
            return;
        case 2:
        case 3:
            read_string(d, pos, ai, major);
            return;
        case 4:
            read_array(d, pos, ai, depth);
            return;
        case 5:
            read_map(d, pos, ai, depth);
            return;
        case 6:
            read_tagged(d, pos, ai, depth);
            return;
        default:
            read_major7(d, pos, ai);
            return;
    }
}

// decode(text, helpers [, more]): the first item of text. helpers holds null, undefined and
// break_marker, simple(value) and tagged(tag, value, wide_bytes); more(count), when given,
// is asked for more input when the text runs short.
int cbor_decode(lua_State *L) {
    size_t n = 0;
    const char *text = luaL_checklstring(L, 1, &n);
    kor_count_work(L, n / 64);  // a document of one-byte items makes a value per byte
    luaL_checktype(L, 2, LUA_TTABLE);
    if (!lua_isnoneornil(L, 3)) luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 3);
    lua_buffer scratch(L), input(L);
    decoder d{
        L,    reinterpret_cast<const unsigned char *>(text), n, 2, lua_isnil(L, 3) ? 0 : 3, scratch,
        input};
    size_t pos = 0;
    read_item(d, pos, 0);
    return 1;
}

}  // namespace

int luaopen_cbor_codec(lua_State *L) {
    static const luaL_Reg functions[] = {
        {"encode", cbor_encode},
        {"decode", cbor_decode},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    lua_pushinteger(L, kCodecMaxDepth);
    lua_setfield(L, -2, "MAX_DEPTH");
    return 1;
}
