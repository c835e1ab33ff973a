// The JSON codec's encoder and decoder in native code, behind the script module `json`.
//
// The encoder writes canonical compact text: no white space, object keys in byte order,
// class values replaced through the caller's conversion function. The decoder is one pass
// over the text; the line and column of an error are counted only when the error is raised.
// Both build the interpreter's own values in its allocator, so a run's memory bound holds,
// and raise their errors as plain messages without a position, as the codec always has.
#include "classes/json_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classes/codec_path.h"
#include "classes/lua_buffer.h"
#include "host/bounds.h"
#include "host/table_layout.h"
#include "host/table_leaves.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

// Raises the message on top of the stack as it stands.
[[noreturn]] void raise_top(lua_State *L) {
    lua_error(L);
    __builtin_unreachable();
}

[[noreturn]] void raise_text(lua_State *L, const char *message) {
    codec_raise(L, message);
}

// Pushes prefix, the n bytes of word and suffix as one text.
void push_quoted_word(lua_State *L, const char *prefix, const char *word, size_t n,
                      const char *suffix) {
    lua_pushstring(L, prefix);
    lua_pushlstring(L, word, n);
    lua_pushstring(L, suffix);
    lua_concat(L, 3);
}

// ---------------------------------------------------------------------------------------
// Text checks and escapes
// ---------------------------------------------------------------------------------------

[[noreturn]] void not_utf8(lua_State *L, size_t at) {
    lua_pushfstring(L, "cannot encode text that is not valid UTF-8 (byte %d)",
                    static_cast<int>(at + 1));
    raise_top(L);
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not one that the interpreter's
// utf8 library accepts: at most four bytes, no overlong form, nothing above U+10FFFF. The
// forms of surrogate codes pass here; the caller deals with them.
size_t utf8_sequence(const unsigned char *s, size_t n, size_t i) {
    unsigned c = s[i];
    if (c < 0x80) return 1;
    size_t count = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (count == 0 || i + count >= n) return 0;
    uint32_t code = c & (0x3Fu >> count);
    for (size_t k = 1; k <= count; k++) {
        unsigned cc = s[i + k];
        if ((cc & 0xC0) != 0x80) return 0;
        code = (code << 6) | (cc & 0x3F);
    }
    static const uint32_t kLargestShorter[] = {0xFF, 0x7F, 0x7FF, 0xFFFF};
    if (code > 0x10FFFF || code <= kLargestShorter[count]) return 0;
    return count + 1;
}

bool is_surrogate_form(const unsigned char *s, size_t n, size_t i) {
    return i + 2 < n && s[i] == 0xED && s[i + 1] >= 0xA0 && s[i + 2] >= 0x80 && s[i + 2] <= 0xBF;
}

bool is_surrogate_pair(const unsigned char *s, size_t n, size_t i) {
    return is_surrogate_form(s, n, i) && s[i + 1] <= 0xAF && is_surrogate_form(s, n, i + 3) &&
           s[i + 4] >= 0xB0;
}

// JSON text is UTF-8: a text that is not is refused rather than written as bytes that no
// reader takes. A byte from F8 on is reported before any other fault, wherever it is.
[[noreturn]] void refuse_text(lua_State *L, const unsigned char *s, size_t n, size_t bad) {
    for (size_t i = 0; i < n; i++)
        if (s[i] >= 0xF8) not_utf8(L, i);
    not_utf8(L, bad);
}

// The one exception is the three-byte form of a lone surrogate code, which the decoder
// makes of a lone \u escape; it goes back out as that escape. A high form directly followed
// by a low one would read back as another character, and is refused.
void refuse_surrogate_pairs(lua_State *L, const unsigned char *s, size_t n) {
    for (size_t i = 0; i + 5 < n; i++)
        if (is_surrogate_pair(s, n, i)) not_utf8(L, i);
}

void append_unicode_escape(lua_buffer &out, unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", code);
    out.append(text, 6);
}

void append_escaped_byte(lua_buffer &out, unsigned char c) {
    switch (c) {
        case '\\':
            out.append("\\\\", 2);
            return;
        case '"':
            out.append("\\\"", 2);
            return;
        case '\b':
            out.append("\\b", 2);
            return;
        case '\f':
            out.append("\\f", 2);
            return;
        case '\n':
            out.append("\\n", 2);
            return;
        case '\r':
            out.append("\\r", 2);
            return;
        case '\t':
            out.append("\\t", 2);
            return;
        default:
            append_unicode_escape(out, c);
    }
}

// Writes the checked text between quotes, its surrogate forms as \u escapes.
void append_with_surrogates(lua_buffer &out, const char *text, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    out.push('"');
    size_t plain_from = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = s[i];
        bool lone = is_surrogate_form(s, n, i);
        if (!lone && c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text + plain_from, i - plain_from);
        if (lone) {
            append_unicode_escape(out, 0xD000 + ((s[i + 1] & 0x3Fu) << 6) + (s[i + 2] & 0x3Fu));
            i += 2;
        } else {
            append_escaped_byte(out, c);
        }
        plain_from = i + 1;
    }
    out.append(text + plain_from, n - plain_from);
    out.push('"');
}

bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// Eight bytes of a text at once: the common text has no byte that either codec must look
// at, and goes eight bytes a step. The tests below are exact for the presence of such a byte.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t zero_byte_in(uint64_t w) {
    return (w - kEachByte) & ~w & kHighBits;
}

// True when none of the eight bytes at p is below 0x20, a quote or a backslash, nor, with
// ascii_only, from 0x80 on.
bool plain_word(const unsigned char *p, bool ascii_only) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    uint64_t special = ((w - 0x20 * kEachByte) & ~w & kHighBits) |
                       zero_byte_in(w ^ ('"' * kEachByte)) | zero_byte_in(w ^ ('\\' * kEachByte));
    if (ascii_only) special |= w & kHighBits;
    return special == 0;
}

// How many of the bytes at p, up to sixteen, come before the first that plain_word looks
// for; there must be sixteen bytes to read. 0 where vector compares are not built in.
size_t plain_run(const unsigned char *p, bool ascii_only) {
#if defined(__SSE2__)
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i control =
        _mm_cmpeq_epi8(_mm_max_epu8(c, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    const __m128i quote = _mm_cmpeq_epi8(c, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(c, _mm_set1_epi8('\\'));
    unsigned special = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
    if (ascii_only) special |= static_cast<unsigned>(_mm_movemask_epi8(c));
    return special ? static_cast<size_t>(__builtin_ctz(special)) : 16;
#else
    (void)p;
    (void)ascii_only;
    return 0;
#endif
}

// Checks the text and writes it between quotes with its escapes, in one pass; the rare
// text with a surrogate form is checked for pairs first and written a second time.
void append_quoted(lua_State *L, lua_buffer &out, const char *text, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t start = out.size();
    out.push('"');
    size_t plain_from = 0;
    bool surrogate = false;
    for (size_t i = 0; i < n;) {
        const size_t plain = i + 16 <= n ? plain_run(s + i, true) : 0;
        if (plain) {
            i += plain;
            continue;
        }
        if (i + 8 <= n && plain_word(s + i, true)) {
            i += 8;
            continue;
        }
        unsigned char c = s[i];
        if (c < 0x80) {
            if (needs_escape(c)) {
                out.append(text + plain_from, i - plain_from);
                append_escaped_byte(out, c);
                plain_from = i + 1;
            }
            i++;
            continue;
        }
        size_t width = c >= 0xF8 ? 0 : utf8_sequence(s, n, i);
        if (width == 0) refuse_text(L, s, n, i);
        if (width == 3 && is_surrogate_form(s, n, i)) surrogate = true;
        i += width;
    }
    if (surrogate) {
        refuse_surrogate_pairs(L, s, n);
        out.truncate(start);
        append_with_surrogates(out, text, n);
        return;
    }
    out.append(text + plain_from, n - plain_from);
    out.push('"');
}

// ---------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------

struct encoder {
    lua_State *L;
    lua_buffer &out;
    int convert;           // stack index of the conversion function, or 0
    int anchor;            // stack index of the sequence that holds the keys being written
    lua_Integer anchored;  // its length
    codec_path path;
};

void encode_value(encoder &e, int index);

// The decimal text of v, as the interpreter writes an integer.
int format_integer(char *text, lua_Integer v) {
    char digits[24];
    int n = 0;
    auto magnitude = static_cast<unsigned long long>(v < 0 ? -(static_cast<long long>(v)) : v);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (v < 0) text[length++] = '-';
    while (n) text[length++] = digits[--n];
    return length;
}

// No JSON reader takes the interpreter's words for infinities and NaN. Other numbers are
// written in the interpreter's own text form: integers in decimal, floats as "%.7g" with
// ".0" after a text that would read as an integer.
void append_number(encoder &e, int index) {
    lua_State *L = e.L;
    char text[64];
    int n;
    if (lua_isinteger(L, index)) {
        n = format_integer(text, lua_tointeger(L, index));
    } else {
        lua_Number v = lua_tonumber(L, index);
        if (std::isnan(v)) raise_text(L, "cannot encode a non-finite number: nan");
        if (std::isinf(v))
            raise_text(L, v > 0 ? "cannot encode a non-finite number: inf"
                                : "cannot encode a non-finite number: -inf");
        n = std::snprintf(text, sizeof text, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(v));
        if (text[std::strspn(text, "-0123456789")] == '\0') {
            text[n++] = '.';
            text[n++] = '0';
        }
    }
    e.out.append(text, static_cast<size_t>(n));
}

// The address text of a function: the second word of its text form.
void append_function(encoder &e, int index) {
    size_t n = 0;
    const char *word = codec_function_address(e.L, index, &n);
    append_quoted(e.L, e.out, word, n);
    lua_pop(e.L, 1);
}

[[noreturn]] void unexpected_type(lua_State *L, int index) {
    lua_getglobal(L, "type");  // the system's type, which names the classes
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, index);
        lua_call(L, 1, 1);
    } else {
        lua_pop(L, 1);
        lua_pushstring(L, luaL_typename(L, index));
    }
    const char *name = lua_tostring(L, -1);
    lua_pushfstring(L, "unexpected type '%s'", name ? name : "?");
    raise_top(L);
}

// Pushes what the conversion function gives for the value at index; returns false, pushing
// nothing, when there is no conversion or it gives nothing usable in the value's place.
bool push_converted(encoder &e, int index) {
    lua_State *L = e.L;
    if (!e.convert) return false;
    lua_pushvalue(L, e.convert);
    lua_pushvalue(L, index);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1) || lua_type(L, -1) == LUA_TUSERDATA) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void append_array(encoder &e, int t) {
    lua_State *L = e.L;
    lua_Integer count = 0;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TNUMBER)
            raise_text(L, "invalid table: mixed or invalid key types");
        count++;
    }
    if (count != static_cast<lua_Integer>(lua_rawlen(L, t)))
        raise_text(L, "invalid table: sparse array");
    e.out.push('[');
    for (lua_Integer i = 1; i <= count; i++) {
        if (i > 1) e.out.push(',');
        lua_rawgeti(L, t, i);
        encode_value(e, lua_gettop(L));
        lua_pop(L, 1);
    }
    e.out.push(']');
}

// Class values used as keys become their exported texts before the keys are sorted: pushes
// a copy of the table at t with its keys converted and returns its index.
int push_with_converted_keys(encoder &e, int t) {
    lua_State *L = e.L;
    lua_newtable(L);
    int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        int value = lua_gettop(L);
        lua_pushvalue(L, value - 1);
        if (lua_type(L, -1) == LUA_TUSERDATA && push_converted(e, value - 1)) lua_remove(L, -2);
        lua_pushvalue(L, value);
        lua_rawset(L, copy);
        lua_pop(L, 1);
    }
    return copy;
}

// Keys that are not all texts are sorted as the interpreter compares them, which fails for
// values of different kinds; numbers alone sort, and are then refused as object keys.
[[noreturn]] void refuse_keys(encoder &e, lua_Integer first, lua_Integer count) {
    lua_State *L = e.L;
    for (lua_Integer i = first; i + 1 < first + count; i++) {
        int a = lua_rawgeti(L, e.anchor, i), b = lua_rawgeti(L, e.anchor, i + 1);
        bool comparable = a == b && (a == LUA_TNUMBER || a == LUA_TSTRING);
        if (comparable) {
            lua_pop(L, 2);
            continue;
        }
        if (a == b)
            lua_pushfstring(L, "attempt to compare two %s values", lua_typename(L, a));
        else
            lua_pushfstring(L, "attempt to compare %s with %s", lua_typename(L, a),
                            lua_typename(L, b));
        raise_top(L);
    }
    raise_text(L, "invalid table: mixed or invalid key types");
}

struct key_text {
    const char *text;  // kept alive by the anchor sequence
    size_t length;
    lua_Integer slot;
};

bool key_before(const key_text &a, const key_text &b) {
    int order = std::memcmp(a.text, b.text, std::min(a.length, b.length));
    return order != 0 ? order < 0 : a.length < b.length;
}

// The keys of an object as they are written: up to 32 on the stack, more in run memory.
class key_list {
   public:
    explicit key_list(lua_State *L) : storage_(L) {}
    void add(const key_text &key) {
        if (count_ < kFew) {
            few_[count_++] = key;
            return;
        }
        if (count_ == kFew) storage_.append(reinterpret_cast<const char *>(few_), sizeof few_);
        storage_.append(reinterpret_cast<const char *>(&key), sizeof key);
        count_++;
    }
    key_text *keys() {
        return count_ <= kFew ? few_
                              : reinterpret_cast<key_text *>(const_cast<char *>(storage_.data()));
    }
    size_t count() const { return count_; }
    void clear() {
        count_ = 0;
        storage_.clear();
    }

   private:
    static constexpr size_t kFew = 32;
    key_text few_[kFew];
    size_t count_ = 0;
    lua_buffer storage_;
};

// Appends the keys of the table at t to the anchor sequence, which keeps them alive
// whatever a conversion function does to the table, and to the list with their texts;
// answers in all_text whether each is a text, and in class_key whether one is a class value.
void anchor_keys(encoder &e, int t, key_list &keys, bool &all_text, bool &class_key) {
    lua_State *L = e.L;
    all_text = true;
    class_key = false;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING) all_text = false;
        if (type == LUA_TUSERDATA) class_key = true;
        size_t n = 0;
        const char *text = type == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
        lua_pushvalue(L, -1);
        lua_rawseti(L, e.anchor, ++e.anchored);
        keys.add({text, n, e.anchored});
    }
}

void release_keys(encoder &e, lua_Integer first) {
    for (lua_Integer i = e.anchored; i >= first; i--) {
        lua_pushnil(e.L);
        lua_rawseti(e.L, e.anchor, i);
    }
    e.anchored = first - 1;
}

// Writes the object at t whose keys, all texts, are on the stack from slot first on: they
// stay alive there whatever a conversion function does to the table.
void append_text_keyed(encoder &e, int t, int first, int count) {
    lua_State *L = e.L;
    key_list keys(L);
    for (int i = 0; i < count; i++) {
        size_t n = 0;
        const char *text = lua_tolstring(L, first + i, &n);
        keys.add({text, n, first + i});
    }
    key_text *order = keys.keys();
    std::sort(order, order + count, key_before);
    e.out.push('{');
    for (int i = 0; i < count; i++) {
        if (i > 0) e.out.push(',');
        append_quoted(L, e.out, order[i].text, order[i].length);
        e.out.push(':');
        lua_pushvalue(L, static_cast<int>(order[i].slot));
        lua_rawget(L, t);
        encode_value(e, lua_gettop(L));
        lua_pop(L, 1);
    }
    e.out.push('}');
}

// Whether the count values from slot first on are all texts.
bool all_texts(lua_State *L, int first, int count) {
    for (int i = 0; i < count; i++)
        if (lua_type(L, first + i) != LUA_TSTRING) return false;
    return true;
}

void append_object(encoder &e, int t) {
    lua_State *L = e.L;
    int top = lua_gettop(L);
    // The common object, whose keys are all texts, keeps them on the stack; any other, or one
    // with more keys than the stack has room for, keeps them in the anchor.
    const int stacked = kor_push_keys(L, t);
    if (stacked >= 0 && all_texts(L, top + 1, stacked)) {
        append_text_keyed(e, t, top + 1, stacked);
        lua_settop(L, top);
        return;
    }
    lua_settop(L, top);
    lua_Integer first = e.anchored + 1;
    bool all_text = true, class_key = false;
    key_list keys(L);
    anchor_keys(e, t, keys, all_text, class_key);
    if (e.convert && class_key) {
        // Class values used as keys become their exported texts before the keys are sorted.
        release_keys(e, first);
        keys.clear();
        t = push_with_converted_keys(e, t);
        anchor_keys(e, t, keys, all_text, class_key);
    }
    const auto count = static_cast<lua_Integer>(keys.count());
    if (!all_text) refuse_keys(e, first, count);
    key_text *order = keys.keys();
    std::sort(order, order + count, key_before);
    e.out.push('{');
    for (lua_Integer i = 0; i < count; i++) {
        if (i > 0) e.out.push(',');
        append_quoted(L, e.out, order[i].text, order[i].length);
        e.out.push(':');
        lua_rawgeti(L, e.anchor, order[i].slot);
        lua_rawget(L, t);
        encode_value(e, lua_gettop(L));
        lua_pop(L, 1);
    }
    e.out.push('}');
    release_keys(e, first);
    lua_settop(L, top);
}

void append_table(encoder &e, int t) {
    lua_State *L = e.L;
    luaL_checkstack(L, 16, "document nested too deeply");
    e.path.enter(L, t);
    bool array = lua_rawgeti(L, t, 1) != LUA_TNIL;
    lua_pop(L, 1);
    if (!array) {
        lua_pushnil(L);
        array = lua_next(L, t) == 0;
        if (!array) lua_pop(L, 2);
    }
    if (array)
        append_array(e, t);
    else
        append_object(e, t);
    e.path.leave();
}

void encode_value(encoder &e, int index) {
    lua_State *L = e.L;
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t n = 0;
            const char *text = lua_tolstring(L, index, &n);
            append_quoted(L, e.out, text, n);
            return;
        }
        case LUA_TNUMBER:
            append_number(e, index);
            return;
        case LUA_TTABLE:
            append_table(e, index);
            return;
        case LUA_TBOOLEAN:
            if (lua_toboolean(L, index))
                e.out.append("true", 4);
            else
                e.out.append("false", 5);
            return;
        case LUA_TNIL:
        case LUA_TNONE:
            e.out.append("null", 4);
            return;
        case LUA_TFUNCTION:
            append_function(e, index);
            return;
        case LUA_TUSERDATA:
            if (push_converted(e, index)) {
                encode_value(e, lua_gettop(L));
                lua_pop(L, 1);
                return;
            }
            break;
        default:
            break;
    }
    unexpected_type(L, index);
}

// encode(value [, convert]): the JSON text of value. convert turns a class value, key or
// value, into the value written in its place (nil: none).
int json_encode(lua_State *L) {
    lua_settop(L, 2);
    if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_newtable(L);  // the anchor of the keys being written
    lua_buffer out(L);
    encoder e{L, out, lua_isnil(L, 2) ? 0 : 2, 3, 0, {}};
    encode_value(e, 1);
    kor_count_work(L, out.size() / 64);  // one unit per few values written
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// ---------------------------------------------------------------------------------------
// Decoding. Positions are 0-based inside and reported 1-based.
// ---------------------------------------------------------------------------------------

struct decoder {
    lua_State *L;
    const char *text;
    size_t n;
    int check;        // stack index of the exact-number check, or 0
    bool show_words;  // a malformed word may be a secret without its quotes
    lua_buffer &scratch;
    kor_layout_memo memo = {};  // of the last small object laid out
};

// Raises the message on top of the stack (which may hold any byte) at the 1-based position
// pos, as "<message> at line L col C".
[[noreturn]] void fail_with_top(decoder &d, size_t pos) {
    int line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i + 1 < pos && i < d.n; i++) {
        if (d.text[i] == '\n') {
            line++;
            line_start = i + 1;
        }
    }
    lua_pushfstring(d.L, " at line %d col %d", line, static_cast<int>(pos - line_start));
    lua_concat(d.L, 2);
    raise_top(d.L);
}

[[noreturn]] void fail_at(decoder &d, size_t pos, const char *message) {
    lua_pushstring(d.L, message);
    fail_with_top(d, pos);
}

// The word is shown only at the highest verbosity; below, the message names the kind of
// token and its position.
[[noreturn]] void fail_with_word(decoder &d, size_t pos, const char *kind, const char *word,
                                 size_t n) {
    if (!d.show_words) fail_at(d, pos, kind);
    lua_pushstring(d.L, kind);
    push_quoted_word(d.L, " '", word, n, "'");
    lua_concat(d.L, 2);
    fail_with_top(d, pos);
}

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_delimiter(int c) {
    return is_space(c) || c == ',' || c == ']' || c == '}';
}

// The byte at pos, or -1 past the end.
int byte_at(const decoder &d, size_t pos) {
    return pos < d.n ? static_cast<unsigned char>(d.text[pos]) : -1;
}

size_t skip_space(const decoder &d, size_t pos) {
    while (pos < d.n && is_space(static_cast<unsigned char>(d.text[pos]))) pos++;
    return pos;
}

size_t word_end(const decoder &d, size_t pos) {
    while (pos < d.n && !is_delimiter(static_cast<unsigned char>(d.text[pos]))) pos++;
    return pos;
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the four hexadecimal digits at pos, or -1.
long hex4(const decoder &d, size_t pos) {
    if (pos + 4 > d.n) return -1;
    long code = 0;
    for (size_t i = 0; i < 4; i++) {
        int digit = hex_digit(static_cast<unsigned char>(d.text[pos + i]));
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

// The interpreter's UTF-8 form of a code point, surrogate codes included.
void append_utf8(lua_buffer &out, unsigned long code) {
    char bytes[4];
    size_t n = 0;
    if (code < 0x80) {
        bytes[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    out.append(bytes, n);
}

// Decodes the \u escape whose backslash is at pos and returns the position after it. A high
// surrogate joins a directly following low surrogate into one code point; any other
// surrogate is kept as the three-byte form of its own code, so no input byte is lost.
size_t unicode_escape(decoder &d, size_t pos) {
    long code = hex4(d, pos + 2);
    if (code < 0) fail_at(d, pos + 1, "invalid unicode escape in string");
    size_t next = pos + 6;
    if (code >= 0xD800 && code <= 0xDBFF && byte_at(d, next) == '\\' &&
        byte_at(d, next + 1) == 'u') {
        long low = hex4(d, next + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            code = (code - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
            next += 6;
        }
    }
    append_utf8(d.scratch, static_cast<unsigned long>(code));
    return next;
}

char simple_escape(int c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '/':
            return '/';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// Pushes the string whose opening quote is at open; returns the position after it.
size_t decode_string(decoder &d, size_t open) {
    d.scratch.clear();
    bool escaped = false;
    size_t pos = open + 1, chunk = pos;
    const auto *bytes = reinterpret_cast<const unsigned char *>(d.text);
    for (;;) {
        const size_t plain = pos + 16 <= d.n ? plain_run(bytes + pos, false) : 0;
        if (plain) {
            pos += plain;
            continue;
        }
        if (pos + 8 <= d.n && plain_word(bytes + pos, false)) {
            pos += 8;
            continue;
        }
        int c = byte_at(d, pos);
        if (c < 0) fail_at(d, open + 1, "expected closing quote for string");
        if (c == '"') break;
        if (c < 0x20) fail_at(d, pos + 1, "control character in string");
        if (c != '\\') {
            pos++;
            continue;
        }
        escaped = true;
        d.scratch.append(d.text + chunk, pos - chunk);
        int e = byte_at(d, pos + 1);
        if (e == 'u') {
            pos = unicode_escape(d, pos);
        } else {
            char replacement = simple_escape(e);
            if (!replacement) {
                push_quoted_word(d.L, "invalid escape char '", d.text + pos + 1, e < 0 ? 0 : 1,
                                 "' in string");
                fail_with_top(d, pos + 1);
            }
            d.scratch.push(replacement);
            pos += 2;
        }
        chunk = pos;
    }
    if (!escaped) {
        lua_pushlstring(d.L, d.text + open + 1, pos - open - 1);
    } else {
        d.scratch.append(d.text + chunk, pos - chunk);
        lua_pushlstring(d.L, d.scratch.data(), d.scratch.size());
    }
    return pos + 1;
}

// Asks the script-level check whether the number on top, read from the word, prints back as
// the word wrote it: it returns nothing when it does, and the message otherwise.
void check_exact(decoder &d, size_t pos, const char *word, size_t n) {
    if (!d.check) return;
    lua_State *L = d.L;
    lua_pushvalue(L, d.check);
    lua_pushlstring(L, word, n);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    fail_with_top(d, pos + 1);
}

// Whether the word is an optional minus sign and decimal digits: read as an integer, such a
// word always prints back as itself.
bool is_decimal_word(const char *word, size_t n) {
    size_t i = (n > 0 && word[0] == '-') ? 1 : 0;
    if (i == n) return false;
    for (; i < n; i++)
        if (word[i] < '0' || word[i] > '9') return false;
    return true;
}

// The interpreter's own text-to-number conversion, which is more lenient than JSON (leading
// zeros, hexadecimal forms). It reads up to a zero byte, so a word holding one is refused.
size_t decode_number(decoder &d, size_t pos) {
    size_t stop = word_end(d, pos), n = stop - pos;
    const char *word = d.text + pos;
    d.scratch.clear();
    d.scratch.append(word, n);
    d.scratch.push('\0');
    if (std::memchr(word, '\0', n) || lua_stringtonumber(d.L, d.scratch.data()) != n + 1)
        fail_with_word(d, pos + 1, "invalid number", word, n);
    if (!lua_isinteger(d.L, -1) || !is_decimal_word(word, n)) check_exact(d, pos, word, n);
    return stop;
}

size_t decode_literal(decoder &d, size_t pos) {
    size_t stop = word_end(d, pos), n = stop - pos;
    const char *word = d.text + pos;
    if (n == 4 && std::memcmp(word, "true", 4) == 0)
        lua_pushboolean(d.L, 1);
    else if (n == 5 && std::memcmp(word, "false", 5) == 0)
        lua_pushboolean(d.L, 0);
    else if (n == 4 && std::memcmp(word, "null", 4) == 0)
        lua_pushnil(d.L);
    else
        fail_with_word(d, pos + 1, "invalid literal", word, n);
    return stop;
}

size_t decode_value(decoder &d, size_t pos, int depth);

// A null still takes its position in an array, leaving a hole. The test for the closing
// bracket comes first at each step, so a comma before it is accepted.
size_t decode_array(decoder &d, size_t pos, int depth) {
    lua_State *L = d.L;
    lua_newtable(L);
    lua_Integer count = 0;
    pos++;
    for (;;) {
        pos = skip_space(d, pos);
        if (byte_at(d, pos) == ']') return pos + 1;
        pos = decode_value(d, pos, depth);
        count++;
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            lua_rawseti(L, -2, count);
        pos = skip_space(d, pos);
        int c = byte_at(d, pos++);
        if (c == ']') return pos;
        if (c != ',') fail_at(d, pos + 1, "expected ']' or ','");
    }
}

// Objects of up to this many keys are built at once from their pairs on the stack; a larger
// one takes the rest by assignment (the stack holds the pairs of every object still open).
constexpr int kGatheredKeys = 4096;

// The pairs of an object read so far: gathered on the stack (host/table_layout.h), or once
// there are many, assigned to the table they made. Keys whose value is null are absent
// from the result, so they are kept apart, in a table below the pairs.
struct object_entries {
    lua_State *L;
    int null_keys;
    kor_text_table pairs;
    int result = 0;
    bool has_null_keys = false;

    object_entries(lua_State *L_, kor_layout_memo *memo)
        : L(L_), null_keys(push_slot(L_)), pairs(L_, null_keys + 1, memo) {}
    static int push_slot(lua_State *L) {
        lua_pushnil(L);
        return lua_gettop(L);
    }

    // Whether the key on top was read before.
    bool seen() {
        bool seen = false;
        if (result) {
            lua_pushvalue(L, -1);
            seen = lua_rawget(L, result) != LUA_TNIL;
            lua_pop(L, 1);
        } else {
            seen = pairs.has(-1);
        }
        if (seen || !has_null_keys) return seen;
        lua_pushvalue(L, -1);
        seen = lua_rawget(L, null_keys) != LUA_TNIL;
        lua_pop(L, 1);
        return seen;
    }

    // The key and the value on top join the object.
    void add() {
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            if (!has_null_keys) {
                lua_newtable(L);
                lua_replace(L, null_keys);
                has_null_keys = true;
            }
            lua_pushboolean(L, 1);
            lua_rawset(L, null_keys);
        } else if (result) {
            lua_rawset(L, result);
        } else {
            pairs.add();
            if (pairs.count() == kGatheredKeys) {
                pairs.push();
                result = lua_gettop(L);
            }
        }
    }

    // Leaves the object alone on top, where the slot of the null keys was.
    void finish() {
        if (!result) pairs.push();
        lua_remove(L, null_keys);
    }
};

// A key may appear once in an object: readers that keep the first of two and readers that
// keep the last would otherwise see different documents.
size_t decode_object(decoder &d, size_t pos, int depth) {
    lua_State *L = d.L;
    object_entries entries(L, &d.memo);
    pos++;
    for (;;) {
        pos = skip_space(d, pos);
        int c = byte_at(d, pos);
        if (c == '}') {
            pos++;
            break;
        }
        if (c != '"') fail_at(d, pos + 1, "expected string for key");
        size_t key_pos = pos;
        pos = decode_string(d, pos);
        if (entries.seen()) {
            push_quoted_word(L, "duplicate key '", lua_tostring(L, -1), lua_rawlen(L, -1), "'");
            fail_with_top(d, key_pos + 1);
        }
        pos = skip_space(d, pos);
        if (byte_at(d, pos) != ':') fail_at(d, pos + 1, "expected ':' after key");
        pos = decode_value(d, skip_space(d, pos + 1), depth);
        entries.add();
        pos = skip_space(d, pos);
        c = byte_at(d, pos++);
        if (c == '}') break;
        if (c != ',') fail_at(d, pos + 1, "expected '}' or ','");
    }
    entries.finish();
    return pos;
}

// Reads the value at pos, pushes it and returns the position after it.
size_t decode_value(decoder &d, size_t pos, int depth) {
    luaL_checkstack(d.L, 16, "document nested too deeply");
    int c = byte_at(d, pos);
    if (c == '"') return decode_string(d, pos);
    if (c == '-' || (c >= '0' && c <= '9')) return decode_number(d, pos);
    if (c == '{' || c == '[') {
        if (depth >= kCodecMaxDepth) {
            lua_pushfstring(d.L, "nesting deeper than %d levels", kCodecMaxDepth);
            fail_with_top(d, pos + 1);
        }
        return c == '{' ? decode_object(d, pos, depth + 1) : decode_array(d, pos, depth + 1);
    }
    if (c == 't' || c == 'f' || c == 'n') return decode_literal(d, pos);
    push_quoted_word(d.L, "unexpected character '", d.text + (c < 0 ? 0 : pos), c < 0 ? 0 : 1, "'");
    fail_with_top(d, pos + 1);
}

// decode(text [, check [, show_words]]): the value of one JSON document. check(word, value),
// when given, is asked about every number that is not an integer.
int json_decode(lua_State *L) {
    size_t n = 0;
    const char *text = luaL_checklstring(L, 1, &n);
    kor_count_work(L, n / 64);  // a document of one-byte values makes a value per byte or two
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 3);
    lua_buffer scratch(L);
    decoder d{L, text, n, lua_isnil(L, 2) ? 0 : 2, lua_toboolean(L, 3) != 0, scratch, {}};
    size_t pos = decode_value(d, skip_space(d, 0), 0);
    pos = skip_space(d, pos);
    if (pos < d.n) fail_at(d, pos + 1, "trailing garbage");
    return 1;
}

}  // namespace

int luaopen_json_codec(lua_State *L) {
    static const luaL_Reg functions[] = {
        {"encode", json_encode},
        {"decode", json_decode},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    lua_pushinteger(L, kCodecMaxDepth);
    lua_setfield(L, -2, "MAX_DEPTH");
    return 1;
}
