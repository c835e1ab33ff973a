#include "kit/codec.h"

#include <array>
#include <cstring>

#include "kit/base58.h"

namespace kor::kit {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using value_table = std::array<int8_t, 256>;

constexpr value_table make_table(const char *alphabet, int count) {
    value_table table{};
    for (auto &v : table) v = -1;
    for (int i = 0; i < count; i++) table[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
    return table;
}

constexpr value_table make_hex_table() {
    value_table table = make_table(kHexDigits, 16);
    for (int i = 10; i < 16; i++) table['A' + i - 10] = int8_t(i);
    return table;
}

constexpr value_table make_url64_table() {
    value_table table = make_table(kUrl64Alphabet, 64);
    table['/'] = 63;  // read like "_"
    return table;
}

constexpr value_table kHexValues = make_hex_table();
constexpr value_table kBase64Values = make_table(kBase64Alphabet, 64);
constexpr value_table kUrl64Values = make_url64_table();

int8_t value_of(const value_table &table, char c) {
    return table[static_cast<unsigned char>(c)];
}

bool all_in(const value_table &table, const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (value_of(table, text[i]) < 0) return false;
    return true;
}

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
        uint32_t v = uint32_t(value_of(table, text[i])) << 18 |
                     uint32_t(value_of(table, text[i + 1])) << 12 |
                     uint32_t(value_of(table, text[i + 2])) << 6 |
                     uint32_t(value_of(table, text[i + 3]));
        dst[out++] = uint8_t(v >> 16);
        dst[out++] = uint8_t(v >> 8);
        dst[out++] = uint8_t(v);
    }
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
        dst[out++] = alphabet[v >> 18];
        dst[out++] = alphabet[(v >> 12) & 63];
        dst[out++] = alphabet[(v >> 6) & 63];
        dst[out++] = alphabet[v & 63];
    }
    size_t rest = len - i;
    if (rest) {
        uint32_t v = uint32_t(src[i]) << 16 | (rest == 2 ? uint32_t(src[i + 1]) << 8 : 0);
        dst[out++] = alphabet[v >> 18];
        dst[out++] = alphabet[(v >> 12) & 63];
        if (rest == 2) dst[out++] = alphabet[(v >> 6) & 63];
        if (pad)
            while (out % 4) dst[out++] = '=';
    }
    dst[out] = 0;
    return out;
}

// Padding is one or two "=" closing a text of whole four-character groups.
bool base64_shape(const char *text, size_t len, size_t *data_chars) {
    if (len % 4) return false;
    size_t pad = 0;
    while (pad < len && text[len - 1 - pad] == '=') pad++;
    if (pad > 2) return false;
    *data_chars = len - pad;
    return all_in(kBase64Values, text, *data_chars);
}

}  // namespace

long hex2buf(void *dst, const char *text) {
    return hex2buf(dst, text, std::strlen(text));
}

long hex2buf(void *dst, const char *text, size_t len) {
    if (len % 2 || !all_in(kHexValues, text, len)) return -1;
    auto *out = static_cast<uint8_t *>(dst);
    for (size_t i = 0; i < len; i += 2)
        out[i / 2] =
            uint8_t(value_of(kHexValues, text[i]) << 4 | value_of(kHexValues, text[i + 1]));
    return static_cast<long>(len / 2);
}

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

long base64_decode(void *dst, const char *text, size_t len) {
    size_t data_chars = 0;
    if (!base64_shape(text, len, &data_chars)) return -1;
    return static_cast<long>(
        decode_groups(static_cast<uint8_t *>(dst), text, data_chars, kBase64Values));
}

bool base64_is_decodable(const char *text, size_t len) {
    size_t data_chars = 0;
    return base64_shape(text, len, &data_chars);
}

size_t U64encode(char *dst, const void *src, size_t len) {
    return encode_groups(dst, static_cast<const uint8_t *>(src), len, kUrl64Alphabet, false);
}

long U64decode(void *dst, const char *text) {
    return U64decode(dst, text, std::strlen(text));
}

long U64decode(void *dst, const char *text, size_t len) {
    if (!all_in(kUrl64Values, text, len)) return -1;
    return static_cast<long>(decode_groups(static_cast<uint8_t *>(dst), text, len, kUrl64Values));
}

size_t is_hex(const char *text) {
    return is_hex(text, std::strlen(text));
}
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
        if (base58_digit_value_vartime(static_cast<unsigned char>(text[i])) < 0) return 0;
    return len;
}

size_t is_bin(const char *text) {
    return is_bin(text, std::strlen(text));
}
size_t is_bin(const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        if (!is_bin_char(text[i])) return 0;
    return len;
}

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

void bin_encode(char *dst, const void *src, size_t len) {
    const auto *in = static_cast<const uint8_t *>(src);
    for (size_t i = 0; i < len; i++)
        for (int b = 0; b < 8; b++) dst[8 * i + b] = (in[i] >> (7 - b)) & 1 ? '1' : '0';
    dst[8 * len] = 0;
}

}  // namespace kor::kit
