// Hexadecimal digits to bytes, for secrets too: the time taken depends on the
// length only, never on the digits. Defined with the other text codecs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

// Decodes the 2 * n digits of text (either case) into n bytes of out, the
// first digit of each pair the high half. Returns false when a character is
// not a hexadecimal digit; out then holds zeros.
bool hex_decode(uint8_t *out, const char *text, size_t n);

}  // namespace kor::kit
