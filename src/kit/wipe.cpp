#include "kit/wipe.h"

namespace kor::kit {

void wipe_zero(void *p, size_t n) {
    volatile auto *bytes = static_cast<volatile uint8_t *>(p);
    for (size_t i = 0; i < n; i++) bytes[i] = 0;
}

void wipe_pattern(void *p, size_t n, const uint8_t *pattern, size_t pattern_len, size_t offset) {
    if (pattern_len == 0) {
        wipe_zero(p, n);
        return;
    }
    volatile auto *bytes = static_cast<volatile uint8_t *>(p);
    for (size_t i = 0; i < n; i++) bytes[i] = pattern[(offset + i) % pattern_len];
}

}  // namespace kor::kit
