// The plain text codecs of byte strings: hex, base64 (RFC 4648 with "=" padding), url64 (the
// URL-safe alphabet, no padding) and binary, with their recognisers; base58 is in base58.h.
// Below both the host and the classes, since both need them.
//
// They work on caller buffers and never allocate. They keep the names the rest of the system
// knows them by. Hex, base64 and url64, which carry keys in and out, are constant time in the
// values of the bytes and characters, in both directions and in their recognisers: no branch
// or memory index depends on them, only on lengths. What they reveal besides is what they
// return: a refusal, and a base64 text's padding (which the decoded length gives away anyway).
// The binary codec is not constant time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

// Hexadecimal. hex2buf decodes the digit pairs of a NUL-terminated text
// (either letter case) into dst in one pass and returns the number of bytes
// written, or -1 when the text holds an odd number of digits (nothing is
// written) or a non-digit (dst then holds zeros). buf2hex writes 2 * len
// lower-case digits and a NUL.
long hex2buf(void *dst, const char *text);
long hex2buf(void *dst, const char *text, size_t len);
void buf2hex(char *dst, const void *src, size_t len);

// Characters base64 needs for n bytes, plus one for the terminating NUL; and
// the bytes that n base64 characters can hold at most (also used to size the
// url64 and base58 decoders' work space).
constexpr size_t B64encoded_len(size_t n) {
    return (n + 2) / 3 * 4 + 1;
}
constexpr size_t B64decoded_len(size_t n) {
    return (n + 3) / 4 * 3;
}

// Base64 of RFC 4648 section 4. The encoder writes B64encoded_len(len) - 1
// characters and a NUL, and returns the number of characters. The decoder
// takes groups of four characters, "=" only as the last one or two of the
// text, and no other character outside the alphabet; in one pass it writes
// and returns the number of bytes, base64_decoded_len(text, len), or returns
// -1 when it refuses the text (dst then holds zeros). base64_decoded_len is
// the exact byte count of a text of whole groups (0 for any other length).
size_t base64_encode(char *dst, const void *src, size_t len);
long base64_decode(void *dst, const char *text, size_t len);
size_t base64_decoded_len(const char *text, size_t len);
// True when base64_decode takes the text (the same test, without decoding).
bool base64_is_decodable(const char *text, size_t len);

// Url64: the base64 alphabet with "-" and "_", no padding; the decoder also
// reads "/" as "_". A final group of 2, 3 or 4 characters gives 1, 2 or 3
// bytes, a final single character is ignored. U64encode writes a NUL after
// the text and returns its length; U64decode returns the byte count,
// U64decoded_len(len), or -1 when a character is outside the alphabet (dst
// then holds zeros).
size_t U64encode(char *dst, const void *src, size_t len);
// Characters U64encode writes for n bytes, without the NUL.
constexpr size_t U64encoded_len(size_t n) {
    return n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0);
}
// Bytes that U64decode writes for n characters.
constexpr size_t U64decoded_len(size_t n) {
    return n / 4 * 3 + (n % 4 > 1 ? n % 4 - 1 : 0);
}
long U64decode(void *dst, const char *text);
long U64decode(void *dst, const char *text, size_t len);

// Recognisers: the text's length when it is in the encoding, 0 otherwise.
// is_base64 asks for a length that is a multiple of 4 (at least 4) and looks
// at the characters from the fifth on only; is_bin accepts "0", "1" and white
// space.
size_t is_hex(const char *text);
size_t is_hex(const char *text, size_t len);
size_t is_base64(const char *text);
size_t is_base64(const char *text, size_t len);
size_t is_url64(const char *text);
size_t is_url64(const char *text, size_t len);
size_t is_base58(const char *text);
size_t is_base58(const char *text, size_t len);
size_t is_bin(const char *text);
size_t is_bin(const char *text, size_t len);

// Binary: bin_decode reads one bit per "0" or "1" (highest bit first),
// skipping white space, drops a final incomplete byte and returns the byte
// count; the text must have passed is_bin. bin_encode writes 8 * len
// characters and a NUL.
size_t bin_decode(void *dst, const char *text, size_t len);
void bin_encode(char *dst, const void *src, size_t len);

}  // namespace kor::kit
