// Base58 with the Bitcoin alphabet: leading zero bytes are written as "1"s,
// the rest of the bytes as one big-endian number in base 58, in the fewest
// digits. Both directions are quadratic in the length and work only in the
// caller's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

inline constexpr char base58_alphabet[] =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Value of a base58 digit, or -1 for any other byte (high-bit bytes included).
int base58_digit_value_vartime(unsigned char c);

// Writes the base58 text of len bytes of src into dst (no terminating zero)
// and stores its length in *text_len. Returns false, leaving dst unspecified,
// when the text would need more than capacity characters.
bool base58_encode_vartime(const uint8_t *src, size_t len, char *dst, size_t capacity,
                           size_t *text_len);

// Decodes len characters of text into dst and stores the byte count in
// *out_len: one zero byte per leading "1", then the number in the fewest
// bytes that hold it. Returns false, leaving dst unspecified, when a
// character is not a base58 digit or the result needs more than capacity
// bytes.
bool base58_decode_vartime(const char *text, size_t len, uint8_t *dst, size_t capacity,
                           size_t *out_len);

}  // namespace kor::kit
