/*
 * Converts bytes to and from hex, base64, url64, base58 and binary text, first as plain functions
 * on buffers the caller supplies, then as Lua functions over OCTET values. For hex, base64 and
 * url64, one table per alphabet gives a character's value, or -1, and serves both the recognisers
 * and the decoders. The plain functions receive no size for their destination, so the caller must
 * make it large enough beforehand. The from_ functions recognise the text first, then create the
 * octet, decode into it and set its length. The to_ functions hand Lua a string, most often
 * written straight into a Lua buffer by push_encoded.
 */
#include "crypto/encoding.h"

#include <array>
#include <cstring>

#include "crypto/kit/base58.h"
#include "crypto/octet.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Compared with the whole text length, whitespace included, so from_bin yields at most 2048000 / 8
// = 256000 bytes.
constexpr size_t kMaxBinaryText = 2048000;

using value_table = std::array<int8_t, 256>;

// Every entry starts at -1, because 0 is a real value (that of the first character of the
// alphabet); the largest value, 63, fits int8_t.
constexpr value_table make_table(const char *alphabet, int count) {
    value_table table{};
    for (auto &v : table) v = -1;
    for (int i = 0; i < count; i++) table[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
    return table;
}

// kHexDigits has only the lower-case letters, so the loop adds the upper-case ones: i = 10 sets
// 'A' and i = 15 sets 'F'. Both cases can be read, while buf2hex writes lower case.
constexpr value_table make_hex_table() {
    value_table table = make_table(kHexDigits, 16);
    for (int i = 10; i < 16; i++) table['A' + i - 10] = int8_t(i);
    return table;
}

// "+" and "=" keep the value -1, so standard base64 text that uses either is refused; "/" is the
// one character accepted beyond the url64 alphabet.
constexpr value_table make_url64_table() {
    value_table table = make_table(kUrl64Alphabet, 64);
    table['/'] = 63;  // read like "_"
    return table;
}

constexpr value_table kHexValues = make_hex_table();
constexpr value_table kBase64Values = make_table(kBase64Alphabet, 64);
constexpr value_table kUrl64Values = make_url64_table();

// The cast matters where char is signed: the byte 0xE9 would otherwise be the index -23, outside
// the table.
int8_t value_of(const value_table &table, char c) {
    return table[static_cast<unsigned char>(c)];
}

// An empty text passes, so each caller decides for itself what length 0 means.
bool all_in(const value_table &table, const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (value_of(table, text[i]) < 0) return false;
    return true;
}

// The whitespace is listed by hand rather than asked of isspace, so the answer does not depend on
// the locale.
bool is_bin_char(char c) {
    switch (c) {
        case '0':
        case '1':
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return true;
        default:
            return false;
    }
}

// Groups of four characters give three bytes; a final group of 2 or 3
// characters gives 1 or 2 bytes and a final single character is dropped. The
// characters must all have been checked against the table.
size_t decode_groups(uint8_t *dst, const char *text, size_t len, const value_table &table) {
    size_t out = 0, i = 0;
    for (; i + 4 <= len; i += 4) {
        // "TWFu" has the values 19, 22, 5 and 46, which pack into 0x4D616E, the bytes of "Man". An
        // unchecked character would bring in -1, which as uint32_t has all bits set and would
        // spoil the group.
        uint32_t v = uint32_t(value_of(table, text[i])) << 18 |
                     uint32_t(value_of(table, text[i + 1])) << 12 |
                     uint32_t(value_of(table, text[i + 2])) << 6 |
                     uint32_t(value_of(table, text[i + 3]));
        dst[out++] = uint8_t(v >> 16);
        dst[out++] = uint8_t(v >> 8);
        dst[out++] = uint8_t(v);
    }
    // Two characters carry 12 bits and give one byte, three carry 18 and give two; the 4 or 2 bits
    // left over are ignored. "TWE" gives the two bytes of "Ma".
    size_t rest = len - i;
    if (rest < 2) return out;
    uint32_t v = uint32_t(value_of(table, text[i])) << 18 | uint32_t(value_of(table, text[i + 1]))
                                                                << 12;
    if (rest == 3) v |= uint32_t(value_of(table, text[i + 2])) << 6;
    dst[out++] = uint8_t(v >> 16);
    if (rest == 3) dst[out++] = uint8_t(v >> 8);
    return out;
}

// Writes four characters per three bytes; a final one or two bytes give two or
// three characters, followed by "=" up to four when padding. Returns the
// number of characters; a NUL follows them.
size_t encode_groups(char *dst, const uint8_t *src, size_t len, const char *alphabet, bool pad) {
    size_t out = 0, i = 0;
    for (; i + 3 <= len; i += 3) {
        uint32_t v = uint32_t(src[i]) << 16 | uint32_t(src[i + 1]) << 8 | src[i + 2];
        // No mask is needed here, since v has 24 bits and the shift leaves six.
        dst[out++] = alphabet[v >> 18];
        dst[out++] = alphabet[(v >> 12) & 63];
        dst[out++] = alphabet[(v >> 6) & 63];
        dst[out++] = alphabet[v & 63];
    }
    size_t rest = len - i;
    if (rest) {
        // The missing bytes count as zero: the single byte 0x4D becomes 0x4D0000, which gives
        // "TQ", or "TQ==" with padding. Reading src[i + 1] when only one byte is left would pass
        // the end of the input.
        uint32_t v = uint32_t(src[i]) << 16 | (rest == 2 ? uint32_t(src[i + 1]) << 8 : 0);
        dst[out++] = alphabet[v >> 18];
        dst[out++] = alphabet[(v >> 12) & 63];
        if (rest == 2) dst[out++] = alphabet[(v >> 6) & 63];
        if (pad)
            while (out % 4) dst[out++] = '=';
    }
    // The terminator is not part of the returned count, so dst needs one more character than the
    // text.
    dst[out] = 0;
    return out;
}

// Padding is one or two "=" closing a text of whole four-character groups.
bool base64_shape(const char *text, size_t len, size_t *data_chars) {
    if (len % 4) return false;
    size_t pad = 0;
    while (pad < len && text[len - 1 - pad] == '=') pad++;
    // With a length divisible by four and at most two "=", the data characters leave a remainder
    // of 0, 2 or 3, so decode_groups has no lone final character to drop. "TQ==" has two data
    // characters.
    if (pad > 2) return false;
    *data_chars = len - pad;
    return all_in(kBase64Values, text, *data_chars);
}

// Length without padding or terminator: 4 bytes give 4 + 2 = 6 characters, 5 bytes give 4 + 3 = 7.
size_t url64_text_len(size_t len) {
    return len / 3 * 4 + (len % 3 ? len % 3 + 1 : 0);
}

}  // namespace

// This form ends at the first NUL; the one that takes a length refuses a NUL inside the text as it
// would any other character that is not a digit.
long hex2buf(void *dst, const char *text) {
    return hex2buf(dst, text, std::strlen(text));
}

// Checks the whole text before writing, so dst is untouched when the result is -1. An empty text
// gives 0, and dst needs len / 2 bytes.
long hex2buf(void *dst, const char *text, size_t len) {
    if (len % 2 || !all_in(kHexValues, text, len)) return -1;
    auto *out = static_cast<uint8_t *>(dst);
    for (size_t i = 0; i < len; i += 2)
        out[i / 2] =
            uint8_t(value_of(kHexValues, text[i]) << 4 | value_of(kHexValues, text[i + 1]));
    return static_cast<long>(len / 2);
}

// dst needs 2 * len + 1 characters, the last for the terminator.
void buf2hex(char *dst, const void *src, size_t len) {
    const auto *in = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < len; i++) {
        dst[2 * i] = kHexDigits[in[i] >> 4];
        dst[2 * i + 1] = kHexDigits[in[i] & 15];
    }
    dst[2 * len] = 0;
}

size_t base64_encode(char *dst, const void *src, size_t len) {
    return encode_groups(dst, static_cast<const uint8_t *>(src), len, kBase64Alphabet, true);
}

// Returns -1 before anything is written when the length, the padding or a character is wrong; an
// empty text is accepted and gives 0 bytes.
long base64_decode(void *dst, const char *text, size_t len) {
    size_t data_chars = 0;
    if (!base64_shape(text, len, &data_chars)) return -1;
    return static_cast<long>(
        decode_groups(static_cast<uint8_t *>(dst), text, data_chars, kBase64Values));
}

size_t U64encode(char *dst, const void *src, size_t len) {
    return encode_groups(dst, static_cast<const uint8_t *>(src), len, kUrl64Alphabet, false);
}

long U64decode(void *dst, const char *text) {
    return U64decode(dst, text, std::strlen(text));
}

// A lone final character is dropped without a refusal: five characters give three bytes. Callers
// for whom that is an error must test the length first, as o_from_url64 does.
long U64decode(void *dst, const char *text, size_t len) {
    if (!all_in(kUrl64Values, text, len)) return -1;
    return static_cast<long>(decode_groups(static_cast<uint8_t *>(dst), text, len, kUrl64Values));
}

size_t is_hex(const char *text) {
    return is_hex(text, std::strlen(text));
}
// Returns 0 both for a bad character and for an empty text. Parity is not tested: "abc" gives 3,
// so a caller about to decode must check for an odd count.
size_t is_hex(const char *text, size_t len) {
    return all_in(kHexValues, text, len) ? len : 0;
}

size_t is_base64(const char *text) {
    return is_base64(text, std::strlen(text));
}
size_t is_base64(const char *text, size_t len) {
    if (len < 4 || len % 4) return 0;
    for (size_t i = 4; i < len; i++)
        if (text[i] != '=' && value_of(kBase64Values, text[i]) < 0) return 0;
    return len;
}

size_t is_url64(const char *text) {
    return is_url64(text, std::strlen(text));
}
size_t is_url64(const char *text, size_t len) {
    return all_in(kUrl64Values, text, len) ? len : 0;
}

size_t is_base58(const char *text) {
    return is_base58(text, std::strlen(text));
}
size_t is_base58(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (kor::kit::base58_digit_value(static_cast<unsigned char>(text[i])) < 0) return 0;
    return len;
}

size_t is_bin(const char *text) {
    return is_bin(text, std::strlen(text));
}
// The result counts whitespace as well as digits: "0100 0001" gives 9, not 8.
size_t is_bin(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (!is_bin_char(text[i])) return 0;
    return len;
}

// Bits are gathered most significant first and whitespace is skipped, so "0100 0001" gives the one
// byte 0x41. A final run of fewer than eight bits is dropped. A character that is neither a digit
// nor whitespace would count as a 0 bit, so the text must pass is_bin first.
size_t bin_decode(void *dst, const char *text, size_t len) {
    auto *out = static_cast<uint8_t *>(dst);
    size_t bytes = 0;
    unsigned bits = 0, acc = 0;
    for (size_t i = 0; i < len; i++) {
        if (text[i] != '0' && text[i] != '1' && is_bin_char(text[i])) continue;
        acc = acc << 1 | (text[i] == '1');
        if (++bits == 8) {
            out[bytes++] = uint8_t(acc);
            bits = acc = 0;
        }
    }
    return bytes;
}

// Writes the highest bit of each byte first, the order bin_decode reads; dst needs 8 * len + 1
// characters.
void bin_encode(char *dst, const void *src, size_t len) {
    const auto *in = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < len; i++)
        for (int b = 0; b < 8; b++) dst[8 * i + b] = (in[i] >> (7 - b)) & 1 ? '1' : '0';
    dst[8 * len] = 0;
}

// ---- OCTET class functions ----

namespace {

// Work space of the memory manager, wiped and released however the function
// leaves (script errors unwind through destructors).
class scratch {
   public:
    // When the allocation fails the error leaves the constructor, so the destructor does not run,
    // and there is no block for it to wipe or free.
    scratch(lua_State *L, size_t size, const char *owner)
        : data_(static_cast<char *>(kor_memory_alloc(size))), size_(size) {
        if (!data_) lerror(L, "NULL variable in %s", owner);
    }
    ~scratch() {
        // The wipe must come before the release, while the block still belongs to this object.
        kor_memory_wipe(data_, size_);
        kor_memory_free(data_);
    }
    // A copy would hold the same pointer, and the block would be released twice.
    scratch(const scratch &) = delete;
    scratch &operator=(const scratch &) = delete;
    char *data() const { return data_; }
    size_t size() const { return size_; }

   private:
    char *data_;
    size_t size_;
};

// Argument 1 read as a text (a number as its decimal text), or the
// interpreter's argument error with the given message.
const char *text_arg(lua_State *L, size_t *len, const char *expected) {
    // lua_isstring also accepts numbers, which lua_tolstring then converts in place on the stack.
    // The returned text belongs to Lua and stays valid while argument 1 remains there;
    // luaL_argerror does not return.
    if (!lua_isstring(L, 1)) luaL_argerror(L, 1, expected);
    return lua_tolstring(L, 1, len);
}

// Answers with a boolean and logs the refusal. The minimum can turn down a text whose characters
// are all valid: "ab" passes is_url64 with length 2, but o_is_url64 asks for 3 and gives false.
int push_recognised(lua_State *L, size_t len, size_t minimum, const char *refusal) {
    bool yes = len > 0 && len >= minimum;
    if (!yes) func(L, "%s", refusal);
    lua_pushboolean(L, yes);
    return 1;
}

// Logs the reason for the first bad character only, telling bytes of 0x80 and above (as in UTF-8
// letters) from plain characters outside the alphabet. An empty text gives 0 with no line logged.
size_t recognised_base58(lua_State *L, const char *text, size_t len) {
    size_t n = is_base58(text, len);
    if (n) return n;
    for (size_t i = 0; i < len; i++) {
        auto c = static_cast<unsigned char>(text[i]);
        if (kor::kit::base58_digit_value(c) >= 0) continue;
        func(L, "%s", c & 0x80 ? "high-bit set on invalid digit" : "invalid base58 digit");
        break;
    }
    return 0;
}

int push_false(lua_State *L) {
    lua_pushboolean(L, 0);
    return 1;
}

// Pushes the text that encode writes into a buffer of room bytes; encode
// returns the text's length.
template <typename Encode>
int push_encoded(lua_State *L, size_t room, Encode encode) {
    // The room must include the terminator an encoder writes, though the length it returns leaves
    // that out. Lua may keep the buffer's storage on its stack, so encode must leave the stack as
    // it found it.
    luaL_Buffer b;
    char *p = luaL_buffinitsize(L, &b, room);
    luaL_pushresultsize(&b, encode(p));
    return 1;
}

int o_is_hex(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    return push_recognised(L, is_hex(text, len), 1, "string is not a valid hex sequence");
}

int o_is_base64(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    return push_recognised(L, is_base64(text, len), 4, "string is not a valid base64 sequence");
}

int o_is_url64(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    return push_recognised(L, is_url64(text, len), 3, "string is not a valid url64 sequence");
}

int o_is_base58(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    return push_recognised(L, recognised_base58(L, text, len), 1,
                           "string is not a valid base58 sequence");
}

int o_is_bin(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    return push_recognised(L, is_bin(text, len), 1, "string is not a valid binary sequence");
}

// Refusals answer false after an error line instead of raising.
int o_from_hex(lua_State *L) {
    // A wrong argument type is answered with false here, where the other from_ functions raise
    // through text_arg.
    if (!lua_isstring(L, 1)) {
        error(L, "%s :: invalid argument", "from_hex");
        return push_false(L);
    }
    size_t len = 0;
    const char *text = lua_tolstring(L, 1, &len);
    size_t digits = is_hex(text, len);
    func(L, "hex string sequence length: %u", static_cast<unsigned>(digits));
    if (!digits) {
        error(L, "%s :: string is not a valid hex sequence", "from_hex");
        return push_false(L);
    }
    if (digits > static_cast<size_t>(MAX_OCTET)) {
        error(L, "hex sequence too long: %u bytes", static_cast<unsigned>(digits / 2));
        return push_false(L);
    }
    if (digits % 2) {
        error(L, "%s", "hex sequence has an odd number of digits");
        return push_false(L);
    }
    // The digits and their even count are settled by now, so hex2buf cannot return -1 into the
    // octet's length.
    octet *o = o_new_bytes(L, digits / 2);
    o->len = static_cast<int32_t>(hex2buf(o->val, text, len));
    return 1;
}

int o_from_base64(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "base64 string expected");
    size_t data_chars = 0;
    // is_base64 turns away texts under four characters, the empty one included, which base64_shape
    // alone would accept; base64_shape checks all the data characters and the place of the
    // padding.
    if (!is_base64(text, len) || !base64_shape(text, len, &data_chars))
        lerror(L, "%s", "base64 string contains invalid characters");
    octet *o = o_new_bytes(L, 3 * len);
    o->len = static_cast<int32_t>(base64_decode(o->val, text, len));
    return 1;
}

int o_from_url64(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "url64 string expected");
    if (!is_url64(text, len)) lerror(L, "%s", "url64 string contains invalid characters");
    // A final group of one character holds six bits, no whole byte: the text was cut short.
    if (len % 4 == 1)
        lerror(L, "url64 string cannot be decoded whole: %u characters",
               static_cast<unsigned>(len));
    octet *o = o_new_bytes(L, B64decoded_len(len));
    o->len = static_cast<int32_t>(U64decode(o->val, text, len));
    return 1;
}

// Every character gives at most one byte (a leading "1" exactly one), so the
// text's length is room enough.
int o_from_base58(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "base58 string expected");
    if (!recognised_base58(L, text, len))
        lerror(L, "%s", "base58 string contains invalid characters");
    scratch work(L, len, "from_base58");
    size_t bytes = 0;
    if (!kor::kit::base58_decode(text, len, reinterpret_cast<uint8_t *>(work.data()), work.size(),
                                 &bytes)) {
        // The text may be a mistyped secret: show it only at the highest verbosity.
        if (get_debug() > 2) lerror(L, "Error in conversion from base58 for string: %s", text);
        lerror(L, "Error in conversion from base58 for string: (%u characters)",
               static_cast<unsigned>(len));
    }
    push_buffer_to_octet(L, work.data(), static_cast<int>(bytes));
    return 1;
}

int o_from_bin(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "binary string sequence expected");
    // The count is 0 for an empty text as well as for a bad character, so both end in the error
    // below.
    size_t counted = is_bin(text, len);
    if (counted == 0 || counted > kMaxBinaryText) {
        error(L, "invalid binary sequence size: %u", static_cast<unsigned>(counted));
        lerror(L, "%s", "operation aborted");
    }
    octet *o = o_new_bytes(L, counted + 4);
    o->len = static_cast<int32_t>(bin_decode(o->val, text, len));
    return 1;
}

int o_from_string(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    // A Lua string may contain NUL bytes, and only the part before the first is taken: "ab", NUL,
    // "cd" gives two bytes. A string that starts with NUL counts as empty and is refused.
    size_t used = strnlen(text, len);
    if (used == 0 || used > static_cast<size_t>(MAX_OCTET)) {
        error(L, "%s: invalid string size: %u", "from_string", static_cast<unsigned>(used));
        lerror(L, "%s", "operation aborted");
    }
    push_buffer_to_octet(L, text, static_cast<int>(used));
    return 1;
}

}  // namespace

// An empty octet gives an empty string here, whereas the base64, url64 and base58 encoders raise
// an error for it.
void push_octet_to_hex_string(lua_State *L, const octet *o) {
    auto len = static_cast<size_t>(o->len);
    push_encoded(L, 2 * len + 1, [&](char *p) {
        buf2hex(p, o->val, len);
        return 2 * len;
    });
}

int o_to_hex(lua_State *L) {
    push_octet_to_hex_string(L, o_arg(L, 1));
    return 1;
}

int o_to_base64(lua_State *L) {
    const octet *o = o_arg(L, 1);
    if (o->len == 0) lerror(L, "%s", "base64 cannot encode an empty string");
    auto len = static_cast<size_t>(o->len);
    return push_encoded(L, B64encoded_len(len),
                        [&](char *p) { return base64_encode(p, o->val, len); });
}

int o_to_url64(lua_State *L) {
    const octet *o = o_arg(L, 1);
    if (o->len == 0) lerror(L, "%s", "url64 cannot encode an empty string");
    auto len = static_cast<size_t>(o->len);
    // url64_text_len is exactly what U64encode returns, and the extra character holds its
    // terminator.
    return push_encoded(L, url64_text_len(len) + 1,
                        [&](char *p) { return U64encode(p, o->val, len); });
}

// Twice the byte count is room for any input of three bytes or more.
int o_to_base58(lua_State *L) {
    const octet *o = o_arg(L, 1);
    if (o->len == 0) lerror(L, "%s", "base58 cannot encode an empty string");
    if (o->len < 3) lerror(L, "%s", "base58 cannot encode octets smaller than 3 bytes");
    auto len = static_cast<size_t>(o->len);
    luaL_Buffer b;
    char *p = luaL_buffinitsize(L, &b, 2 * len);
    size_t text_len = 0;
    if (!kor::kit::base58_encode(reinterpret_cast<const uint8_t *>(o->val), len, p, 2 * len,
                                 &text_len))
        lerror(L, "%s: base58 encoding failed", "to_base58");
    luaL_pushresultsize(&b, text_len);
    return 1;
}

int o_to_string(lua_State *L) {
    const octet *o = o_arg(L, 1);
    // The string ends at the first NUL byte: the octet 61 00 62 gives "a". The octet's length
    // bounds the search, since its bytes need not contain a NUL.
    lua_pushlstring(L, o->val, strnlen(o->val, static_cast<size_t>(o->len)));
    return 1;
}

int o_to_bin(lua_State *L) {
    const octet *o = o_arg(L, 1);
    auto len = static_cast<size_t>(o->len);
    return push_encoded(L, 8 * len + 1, [&](char *p) {
        bin_encode(p, o->val, len);
        return 8 * len;
    });
}

// Several names share one function, such as "from_hex" and "hex", so a change to it reaches each
// of them. The null pair ends the list, which carries no count.
const luaL_Reg octet_encoding_functions[] = {
    {"is_hex", o_is_hex},
    {"is_base64", o_is_base64},
    {"is_url64", o_is_url64},
    {"is_base58", o_is_base58},
    {"is_bin", o_is_bin},
    {"from_hex", o_from_hex},
    {"from_base64", o_from_base64},
    {"from_url64", o_from_url64},
    {"from_base58", o_from_base58},
    {"from_string", o_from_string},
    {"from_str", o_from_string},
    {"from_bin", o_from_bin},
    {"hex", o_from_hex},
    {"base64", o_from_base64},
    {"url64", o_from_url64},
    {"base58", o_from_base58},
    {"string", o_from_string},
    {"str", o_from_string},
    {"bin", o_from_bin},
    {"to_hex", o_to_hex},
    {"to_base64", o_to_base64},
    {"to_url64", o_to_url64},
    {"to_base58", o_to_base58},
    {"to_string", o_to_string},
    {"to_str", o_to_string},
    {"to_bin", o_to_bin},
    {nullptr, nullptr},
};
