#include "kit/wipe.h"

#include <algorithm>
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

void wipe_pattern(void *p, size_t n, const uint8_t *pattern, size_t pattern_len, size_t offset) {
    if (pattern_len == 0) {
        wipe_zero(p, n);
        return;
    }
    // The pattern from its byte at offset to its end, then whole copies of it: a megabyte
    // block is a few thousand copies rather than a million single stores.
    auto *bytes = static_cast<uint8_t *>(p);
    size_t at = offset % pattern_len;
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(n - done, pattern_len - at);
        std::memcpy(bytes + done, pattern + at, piece);
        done += piece;
        at = 0;
    }
    if (n) keep_stores(p);
}

// Deeper than libsecp256k1's signing and Diffie-Hellman frames go.
constexpr size_t kStackBytes = 16 * 1024;

[[gnu::noinline]] void wipe_stack_below() {
    uint8_t area[kStackBytes];
    wipe_zero(area, sizeof area);
}

}  // namespace kor::kit
