#include "kit/base58.h"

#include <array>
#include <cstring>

namespace kor::kit {

namespace {

// Both directions keep the number as 32-bit limbs, least significant first,
// stored little-endian in the caller's buffer. The most significant limb stays
// in a register so that storage never runs ahead of the bytes the result needs.
constexpr size_t kDigitsPerLimb = 5;
constexpr uint64_t kBase58Limb = 656356768;  // 58^5, the largest power of 58 below 2^32
constexpr size_t kBytesPerChunk = 4;

constexpr std::array<int8_t, 256> make_digit_table() {
    std::array<int8_t, 256> table{};
    for (auto &v : table) v = -1;
    for (int i = 0; i < 58; i++) table[static_cast<unsigned char>(base58_alphabet[i])] = int8_t(i);
    return table;
}

constexpr std::array<int8_t, 256> kDigitTable = make_digit_table();

uint32_t load_limb(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void store_limb(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void reverse_bytes(uint8_t *p, size_t n) {
    for (size_t i = 0, j = n; i + 1 < j; i++, j--) {
        uint8_t t = p[i];
        p[i] = p[j - 1];
        p[j - 1] = t;
    }
}

size_t significant_bytes(uint32_t v) {
    size_t n = 0;
    for (; v; v >>= 8) n++;
    return n;
}

size_t significant_digits(uint32_t v) {
    size_t n = 0;
    for (; v; v /= 58) n++;
    return n;
}

// number = number * 58^k + value over the base-2^32 limbs; false when a new
// limb would not fit in room bytes (the result then cannot fit either).
bool decode_step(uint8_t *limbs, size_t &stored, uint32_t &top, size_t room, uint64_t scale,
                 uint64_t carry) {
    for (size_t j = 0; j < stored; j++) {
        uint64_t x = uint64_t(load_limb(limbs + 4 * j)) * scale + carry;
        store_limb(limbs + 4 * j, uint32_t(x));
        carry = x >> 32;
    }
    uint64_t x = uint64_t(top) * scale + carry;
    top = uint32_t(x);
    carry = x >> 32;
    if (!carry) return true;
    if (4 * (stored + 1) > room) return false;
    store_limb(limbs + 4 * stored, top);
    stored++;
    top = uint32_t(carry);  // below 58^5
    return true;
}

// number = number * 256^k + value over the base-58^5 limbs.
bool encode_step(uint8_t *limbs, size_t &stored, uint32_t &top, size_t room, uint64_t scale,
                 uint64_t carry) {
    for (size_t j = 0; j < stored; j++) {
        uint64_t x = uint64_t(load_limb(limbs + 4 * j)) * scale + carry;
        store_limb(limbs + 4 * j, uint32_t(x % kBase58Limb));
        carry = x / kBase58Limb;
    }
    uint64_t x = uint64_t(top) * scale + carry;
    top = uint32_t(x % kBase58Limb);
    carry = x / kBase58Limb;
    while (carry) {
        if (4 * (stored + 1) > room) return false;
        store_limb(limbs + 4 * stored, top);
        stored++;
        top = uint32_t(carry % kBase58Limb);
        carry /= kBase58Limb;
    }
    return true;
}

// Spreads the limbs into base-58 digits, least significant first, in place:
// limb i becomes digits 5i to 5i+4, which lie at or above its own bytes, so
// going from the top down never overwrites a limb that is still to be read.
void expand_limbs_to_digits(uint8_t *buf, size_t stored, uint32_t top) {
    for (uint8_t *d = buf + kDigitsPerLimb * stored; top; top /= 58) *d++ = uint8_t(top % 58);
    for (size_t i = stored; i-- > 0;) {
        uint32_t v = load_limb(buf + 4 * i);
        for (size_t k = 0; k < kDigitsPerLimb; k++, v /= 58)
            buf[kDigitsPerLimb * i + k] = uint8_t(v % 58);
    }
}

}  // namespace

int base58_digit_value_vartime(unsigned char c) {
    return kDigitTable[c];
}

bool base58_encode_vartime(const uint8_t *src, size_t len, char *dst, size_t capacity,
                           size_t *text_len) {
    size_t zeros = 0;
    while (zeros < len && src[zeros] == 0) zeros++;
    if (zeros > capacity) return false;
    auto *limbs = reinterpret_cast<uint8_t *>(dst) + zeros;
    size_t room = capacity - zeros, stored = 0;
    uint32_t top = 0;
    for (size_t pos = zeros; pos < len;) {
        size_t take = len - pos < kBytesPerChunk ? len - pos : kBytesPerChunk;
        uint64_t value = 0;
        for (size_t i = 0; i < take; i++) value = value << 8 | src[pos + i];
        pos += take;
        if (!encode_step(limbs, stored, top, room, uint64_t(1) << (8 * take), value)) return false;
    }
    size_t digits = kDigitsPerLimb * stored + significant_digits(top);
    if (digits > room) return false;
    expand_limbs_to_digits(limbs, stored, top);
    reverse_bytes(limbs, digits);
    for (size_t i = 0; i < digits; i++) limbs[i] = uint8_t(base58_alphabet[limbs[i]]);
    if (zeros) std::memset(dst, '1', zeros);
    *text_len = zeros + digits;
    return true;
}

bool base58_decode_vartime(const char *text, size_t len, uint8_t *dst, size_t capacity,
                           size_t *out_len) {
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    size_t zeros = 0;
    while (zeros < len && t[zeros] == '1') zeros++;
    for (size_t i = zeros; i < len; i++)
        if (kDigitTable[t[i]] < 0) return false;
    if (zeros > capacity) return false;
    uint8_t *limbs = dst + zeros;
    size_t room = capacity - zeros, stored = 0;
    uint32_t top = 0;
    for (size_t pos = zeros; pos < len;) {
        size_t take = len - pos < kDigitsPerLimb ? len - pos : kDigitsPerLimb;
        uint64_t value = 0, scale = 1;
        for (size_t i = 0; i < take; i++, scale *= 58)
            value = value * 58 + uint64_t(kDigitTable[t[pos + i]]);
        pos += take;
        if (!decode_step(limbs, stored, top, room, scale, value)) return false;
    }
    size_t bytes = 4 * stored + significant_bytes(top);
    if (bytes > room) return false;
    for (uint8_t *p = limbs + 4 * stored; top; top >>= 8) *p++ = uint8_t(top);
    reverse_bytes(limbs, bytes);
    if (zeros) std::memset(dst, 0, zeros);
    *out_len = zeros + bytes;
    return true;
}

}  // namespace kor::kit
