#include "kit/wipe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kor::kit {

namespace {

// Tells the compiler that the bytes at p are read here, so the stores before it stay.
inline void keep_stores(void *p) {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : : "r"(p) : "memory");
#else
    volatile auto *sink = static_cast<volatile uint8_t *>(p);
    (void)*sink;
#endif
}

}  // namespace

void wipe_zero(void *p, size_t n) {
    if (n == 0) return;
    std::memset(p, 0, n);
    keep_stores(p);
}

namespace {

// True when the n bytes at p share a byte with the pattern (a block that holds the pattern itself,
// as the record of a run that is being released does).
bool overlaps(const uint8_t *p, size_t n, const uint8_t *pattern, size_t pattern_len) {
    const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(pattern);
    return a < b + pattern_len && b < a + n;
}

// One byte at a time, each read from the pattern as it stands when it is written.
void pattern_bytes(uint8_t *bytes, size_t n, const uint8_t *pattern, size_t pattern_len,
                   size_t at) {
    for (size_t i = 0; i < n; i++) {
        bytes[i] = pattern[at];
        if (++at == pattern_len) at = 0;
    }
}

// The pattern from at to its end, then whole copies of it: a megabyte block is a few thousand
// copies rather than a million single stores.
void pattern_runs(uint8_t *bytes, size_t n, const uint8_t *pattern, size_t pattern_len, size_t at) {
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(n - done, pattern_len - at);
        std::memcpy(bytes + done, pattern + at, piece);
        done += piece;
        at = 0;
    }
}

}  // namespace

void wipe_pattern(void *p, size_t n, const uint8_t *pattern, size_t pattern_len, size_t offset) {
    if (pattern_len == 0) {
        wipe_zero(p, n);
        return;
    }
    auto *bytes = static_cast<uint8_t *>(p);
    const size_t at = offset % pattern_len;
    if (overlaps(bytes, n, pattern, pattern_len))
        pattern_bytes(bytes, n, pattern, pattern_len, at);
    else
        pattern_runs(bytes, n, pattern, pattern_len, at);
    if (n) keep_stores(p);
}

// Deeper than libsecp256k1's signing and Diffie-Hellman frames go.
constexpr size_t kStackBytes = 16 * 1024;

[[gnu::noinline]] void wipe_stack_below() {
    uint8_t area[kStackBytes];
    wipe_zero(area, sizeof area);
}

}  // namespace kor::kit
