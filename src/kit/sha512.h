// SHA-512 (FIPS 180-4) of a whole message, for the generator's seed: the
// kit derives the run's first secret without starting a library's provider
// machinery, which only scripts that hash need.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

constexpr size_t kSha512DigestSize = 64;

// Writes the 64-byte digest of the n bytes at message into digest and wipes
// its working state before returning.
void sha512(const uint8_t *message, size_t n, uint8_t digest[kSha512DigestSize]);

}  // namespace kor::kit
