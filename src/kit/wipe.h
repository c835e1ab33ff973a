// Overwriting secrets: the one way the kit and the classes above it clear memory that held a
// secret. The stores go through a volatile pointer, so the compiler cannot drop them even when
// the memory is never read again (it is about to be freed, or goes out of scope).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

// Sets n bytes at p to zero.
void wipe_zero(void *p, size_t n);

// Sets byte i of the n bytes at p to pattern[(offset + i) % pattern_len]: random filler instead
// of zeros, for memory whose released blocks must not stand out. pattern_len must not be 0.
void wipe_pattern(void *p, size_t n, const uint8_t *pattern, size_t pattern_len, size_t offset);

}  // namespace kor::kit
