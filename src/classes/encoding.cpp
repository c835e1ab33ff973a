#include "classes/encoding.h"

#include <cstring>

#include "classes/octet.h"
#include "host/bounds.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/table_leaves.h"
#include "kit/base58.h"
#include "kit/codec.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

using kor::kit::B64decoded_len;
using kor::kit::B64encoded_len;
using kor::kit::base58_decode_vartime;
using kor::kit::base58_digit_value_vartime;
using kor::kit::base58_encode_vartime;
using kor::kit::base64_decode;
using kor::kit::base64_decoded_len;
using kor::kit::base64_encode;
using kor::kit::bin_decode;
using kor::kit::bin_encode;
using kor::kit::buf2hex;
using kor::kit::hex2buf;
using kor::kit::is_base58;
using kor::kit::is_base64;
using kor::kit::is_bin;
using kor::kit::is_hex;
using kor::kit::is_url64;
using kor::kit::U64decode;
using kor::kit::U64encode;
using kor::kit::U64encoded_len;

namespace {

constexpr size_t kMaxBinaryText = 2048000;
// Base58 is positional over the whole text, so its work grows with the square of the length:
// texts and byte strings beyond these (some 11 KB) are refused rather than left to run for
// minutes, and the work below them counts against the run's instruction bound.
constexpr size_t kMaxBase58Text = 16384;
constexpr size_t kMaxBase58Bytes = 11000;

unsigned long long base58_work(size_t len) {
    return static_cast<unsigned long long>(len) * len / 65536;
}

// Work space of the memory manager, wiped and released however the function
// leaves (script errors unwind through destructors).
class scratch {
   public:
    scratch(lua_State *L, size_t size, const char *owner)
        : data_(static_cast<char *>(kor_memory_alloc(size))), size_(size) {
        if (!data_) lerror(L, "NULL variable in %s", owner);
    }
    ~scratch() {
        kor::kit::wipe_zero(data_, size_);
        kor_memory_free(data_);
    }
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
    if (!lua_isstring(L, 1)) luaL_argerror(L, 1, expected);
    const char *text = lua_tolstring(L, 1, len);
    kor_count_work(L, *len / 1024);
    return text;
}

bool recognised(lua_State *L, size_t len, size_t minimum, const char *refusal) {
    bool yes = len > 0 && len >= minimum;
    if (!yes) func(L, "%s", refusal);
    return yes;
}

size_t recognised_base58(lua_State *L, const char *text, size_t len) {
    size_t n = is_base58(text, len);
    if (n) return n;
    for (size_t i = 0; i < len; i++) {
        auto c = static_cast<unsigned char>(text[i]);
        if (base58_digit_value_vartime(c) >= 0) continue;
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
    luaL_Buffer b;
    char *p = luaL_buffinitsize(L, &b, room);
    luaL_pushresultsize(&b, encode(p));
    return 1;
}

// The recognisers' verdicts on a text whose work is counted.
bool judged_hex(lua_State *L, const char *text, size_t len) {
    return recognised(L, is_hex(text, len), 1, "string is not a valid hex sequence");
}

bool judged_base64(lua_State *L, const char *text, size_t len) {
    return recognised(L, is_base64(text, len), 4, "string is not a valid base64 sequence");
}

bool judged_url64(lua_State *L, const char *text, size_t len) {
    return recognised(L, is_url64(text, len), 3, "string is not a valid url64 sequence");
}

bool judged_base58(lua_State *L, const char *text, size_t len) {
    return recognised(L, recognised_base58(L, text, len), 1,
                      "string is not a valid base58 sequence");
}

bool judged_bin(lua_State *L, const char *text, size_t len) {
    return recognised(L, is_bin(text, len), 1, "string is not a valid binary sequence");
}

template <bool (*Judge)(lua_State *, const char *, size_t)>
int o_is(lua_State *L) {
    size_t len = 0;
    const char *text = text_arg(L, &len, "string expected");
    lua_pushboolean(L, Judge(L, text, len));
    return 1;
}

// Refusals answer false after an error line instead of raising.
void from_hex_text(lua_State *L, const char *text, size_t len);

int o_from_hex(lua_State *L) {
    if (!lua_isstring(L, 1)) {
        error(L, "%s :: invalid argument", "from_hex");
        return push_false(L);
    }
    size_t len = 0;
    const char *text = lua_tolstring(L, 1, &len);
    from_hex_text(L, text, len);
    return 1;
}

void from_hex_text(lua_State *L, const char *text, size_t len) {
    // A text of the right shape is read once, checked as it is decoded; any other is only
    // recognised, for the message.
    if (len == 0 || len % 2 || len > static_cast<size_t>(MAX_OCTET)) {
        const size_t digits = is_hex(text, len);
        func(L, "hex string sequence length: %u", static_cast<unsigned>(digits));
        if (!digits)
            error(L, "%s :: string is not a valid hex sequence", "from_hex");
        else if (digits % 2)
            error(L, "%s", "hex sequence has an odd number of digits");
        else
            error(L, "hex sequence too long: %u bytes", static_cast<unsigned>(digits / 2));
        push_false(L);
        return;
    }
    octet *o = o_new_bytes(L, len / 2);
    const long bytes = hex2buf(o->val, text, len);
    func(L, "hex string sequence length: %u", static_cast<unsigned>(bytes < 0 ? 0 : len));
    if (bytes < 0) {
        error(L, "%s :: string is not a valid hex sequence", "from_hex");
        lua_pop(L, 1);
        push_false(L);
        return;
    }
    o->len = static_cast<int32_t>(bytes);
}

// The decoders that read their argument as a text, from the text on; the work of reading it
// is counted before.
template <void (*Decode)(lua_State *, const char *, size_t)>
int o_from(lua_State *L, const char *expected) {
    size_t len = 0;
    const char *text = text_arg(L, &len, expected);
    Decode(L, text, len);
    return 1;
}

template <void (*Decode)(lua_State *, const char *, size_t)>
void counted_leaf(lua_State *L, const char *text, size_t len) {
    kor_count_work(L, len / 1024);
    Decode(L, text, len);
}

template <bool (*Judge)(lua_State *, const char *, size_t)>
bool counted_verdict(lua_State *L, const char *text, size_t len) {
    kor_count_work(L, len / 1024);
    return Judge(L, text, len);
}

// One pass over the text, into an OCTET of exactly the decoded length.
void from_base64_text(lua_State *L, const char *text, size_t len) {
    const size_t bytes = base64_decoded_len(text, len);
    if (bytes == 0) lerror(L, "%s", "base64 string contains invalid characters");
    octet *o = o_new_bytes(L, bytes);
    if (base64_decode(o->val, text, len) < 0)
        lerror(L, "%s", "base64 string contains invalid characters");
    o->len = static_cast<int32_t>(bytes);
}

void from_url64_text(lua_State *L, const char *text, size_t len) {
    // A final group of one character holds six bits, no whole byte: the text was cut short.
    if (len % 4 == 1) {
        if (!is_url64(text, len)) lerror(L, "%s", "url64 string contains invalid characters");
        lerror(L, "url64 string cannot be decoded whole: %u characters",
               static_cast<unsigned>(len));
    }
    if (len == 0) lerror(L, "%s", "url64 string contains invalid characters");
    octet *o = o_new_bytes(L, B64decoded_len(len));
    const long bytes = U64decode(o->val, text, len);
    if (bytes < 0) lerror(L, "%s", "url64 string contains invalid characters");
    o->len = static_cast<int32_t>(bytes);
}

// Every character gives at most one byte (a leading "1" exactly one), so the
// text's length is room enough.
void from_base58_text(lua_State *L, const char *text, size_t len) {
    if (!recognised_base58(L, text, len))
        lerror(L, "%s", "base58 string contains invalid characters");
    kor_count_work(L, base58_work(len));
    if (len > kMaxBase58Text)
        lerror(L, "base58 string too long: %u characters, at most %u", static_cast<unsigned>(len),
               static_cast<unsigned>(kMaxBase58Text));
    scratch work(L, len, "from_base58");
    size_t bytes = 0;
    if (!base58_decode_vartime(text, len, reinterpret_cast<uint8_t *>(work.data()), work.size(),
                               &bytes)) {
        // The text may be a mistyped secret: show it only at the highest verbosity.
        if (get_debug() > 2) lerror(L, "Error in conversion from base58 for string: %s", text);
        lerror(L, "Error in conversion from base58 for string: (%u characters)",
               static_cast<unsigned>(len));
    }
    push_buffer_to_octet(L, work.data(), static_cast<int>(bytes));
}

void from_bin_text(lua_State *L, const char *text, size_t len) {
    size_t counted = is_bin(text, len);
    if (counted == 0 || counted > kMaxBinaryText) {
        error(L, "invalid binary sequence size: %u", static_cast<unsigned>(counted));
        lerror(L, "%s", "operation aborted");
    }
    octet *o = o_new_bytes(L, counted + 4);
    o->len = static_cast<int32_t>(bin_decode(o->val, text, len));
}

void from_string_text(lua_State *L, const char *text, size_t len) {
    size_t used = strnlen(text, len);
    // A text is never cut short at a zero byte: it is refused.
    if (used < len)
        lerror(L, "%s: zero byte in the text at byte %u", "from_string",
               static_cast<unsigned>(used + 1));
    if (used == 0 || used > static_cast<size_t>(MAX_OCTET)) {
        error(L, "%s: invalid string size: %u", "from_string", static_cast<unsigned>(used));
        lerror(L, "%s", "operation aborted");
    }
    push_buffer_to_octet(L, text, static_cast<int>(used));
}

int o_is_hex(lua_State *L) {
    return o_is<judged_hex>(L);
}
int o_is_base64(lua_State *L) {
    return o_is<judged_base64>(L);
}
int o_is_url64(lua_State *L) {
    return o_is<judged_url64>(L);
}
int o_is_base58(lua_State *L) {
    return o_is<judged_base58>(L);
}
int o_is_bin(lua_State *L) {
    return o_is<judged_bin>(L);
}
int o_from_base64(lua_State *L) {
    return o_from<from_base64_text>(L, "base64 string expected");
}
int o_from_url64(lua_State *L) {
    return o_from<from_url64_text>(L, "url64 string expected");
}
int o_from_base58(lua_State *L) {
    return o_from<from_base58_text>(L, "base58 string expected");
}
int o_from_bin(lua_State *L) {
    return o_from<from_bin_text>(L, "binary string sequence expected");
}
int o_from_string(lua_State *L) {
    return o_from<from_string_text>(L, "string expected");
}

}  // namespace

void push_octet_to_hex_string(lua_State *L, const octet *o) {
    auto len = static_cast<size_t>(o->len);
    push_encoded(L, 2 * len + 1, [&](char *p) {
        buf2hex(p, o->val, len);
        return 2 * len;
    });
}

namespace {

void to_hex_text(lua_State *L, const octet *o) {
    push_octet_to_hex_string(L, o);
}

void to_base64_text(lua_State *L, const octet *o) {
    if (o->len == 0) lerror(L, "%s", "base64 cannot encode an empty string");
    auto len = static_cast<size_t>(o->len);
    push_encoded(L, B64encoded_len(len), [&](char *p) { return base64_encode(p, o->val, len); });
}

void to_url64_text(lua_State *L, const octet *o) {
    if (o->len == 0) lerror(L, "%s", "url64 cannot encode an empty string");
    auto len = static_cast<size_t>(o->len);
    push_encoded(L, U64encoded_len(len) + 1, [&](char *p) { return U64encode(p, o->val, len); });
}

// Twice the byte count is room for any input of three bytes or more.
void to_base58_text(lua_State *L, const octet *o) {
    if (o->len == 0) lerror(L, "%s", "base58 cannot encode an empty string");
    if (o->len < 3) lerror(L, "%s", "base58 cannot encode octets smaller than 3 bytes");
    auto len = static_cast<size_t>(o->len);
    kor_count_work(L, base58_work(len));
    if (len > kMaxBase58Bytes)
        lerror(L, "base58 cannot encode octets larger than %u bytes",
               static_cast<unsigned>(kMaxBase58Bytes));
    luaL_Buffer b;
    char *p = luaL_buffinitsize(L, &b, 2 * len);
    size_t text_len = 0;
    if (!base58_encode_vartime(reinterpret_cast<const uint8_t *>(o->val), len, p, 2 * len,
                               &text_len))
        lerror(L, "%s: base58 encoding failed", "to_base58");
    luaL_pushresultsize(&b, text_len);
}

void to_string_text(lua_State *L, const octet *o) {
    lua_pushlstring(L, o->val, strnlen(o->val, static_cast<size_t>(o->len)));
}

void to_bin_text(lua_State *L, const octet *o) {
    auto len = static_cast<size_t>(o->len);
    push_encoded(L, 8 * len + 1, [&](char *p) {
        bin_encode(p, o->val, len);
        return 8 * len;
    });
}

template <void (*Encode)(lua_State *, const octet *)>
int o_to(lua_State *L) {
    Encode(L, o_arg(L, 1));
    return 1;
}

// An OCTET leaf that o_arg takes as it is goes to the encoder directly, its bytes counted as
// o_arg counts them; any other leaf is left to the class function.
template <void (*Encode)(lua_State *, const octet *)>
bool encoded_leaf(lua_State *L, int index) {
    const octet *o = o_live(L, index);
    if (!o) return false;
    kor_count_work(L, static_cast<unsigned long long>(o->len) / 1024);
    Encode(L, o);
    return true;
}

}  // namespace

int o_to_hex(lua_State *L) {
    return o_to<to_hex_text>(L);
}
int o_to_base64(lua_State *L) {
    return o_to<to_base64_text>(L);
}
int o_to_url64(lua_State *L) {
    return o_to<to_url64_text>(L);
}
int o_to_base58(lua_State *L) {
    return o_to<to_base58_text>(L);
}
int o_to_string(lua_State *L) {
    return o_to<to_string_text>(L);
}
int o_to_bin(lua_State *L) {
    return o_to<to_bin_text>(L);
}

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

const kor_leaf_body octet_leaf_bodies[] = {
    {o_is_hex, nullptr, counted_verdict<judged_hex>, nullptr},
    {o_is_base64, nullptr, counted_verdict<judged_base64>, nullptr},
    {o_is_url64, nullptr, counted_verdict<judged_url64>, nullptr},
    {o_is_base58, nullptr, counted_verdict<judged_base58>, nullptr},
    {o_is_bin, nullptr, counted_verdict<judged_bin>, nullptr},
    {o_from_hex, from_hex_text, nullptr, nullptr},
    {o_from_base64, counted_leaf<from_base64_text>, nullptr, nullptr},
    {o_from_url64, counted_leaf<from_url64_text>, nullptr, nullptr},
    {o_from_base58, counted_leaf<from_base58_text>, nullptr, nullptr},
    {o_from_bin, counted_leaf<from_bin_text>, nullptr, nullptr},
    {o_from_string, counted_leaf<from_string_text>, nullptr, nullptr},
    {o_to_hex, nullptr, nullptr, encoded_leaf<to_hex_text>},
    {o_to_base64, nullptr, nullptr, encoded_leaf<to_base64_text>},
    {o_to_url64, nullptr, nullptr, encoded_leaf<to_url64_text>},
    {o_to_base58, nullptr, nullptr, encoded_leaf<to_base58_text>},
    {o_to_string, nullptr, nullptr, encoded_leaf<to_string_text>},
    {o_to_bin, nullptr, nullptr, encoded_leaf<to_bin_text>},
    {nullptr, nullptr, nullptr, nullptr},
};
