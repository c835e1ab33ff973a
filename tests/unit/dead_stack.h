// The stack below a test's frame, as the functions it called left it: for the tests that a
// secret leaves no copy there. clear_dead_stack and dead_stack must be called from the same
// frame, the test's own.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Under AddressSanitizer frames carry redzones and locals live elsewhere: the dead stack says
// nothing there, and the tests that read it skip.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOR_TEST_SANITIZED_STACK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KOR_TEST_SANITIZED_STACK 1
#endif

namespace dead_stack_test {

constexpr size_t kDeadStack = 64 * 1024;

// Clears the stack below the caller's frame, so that only what comes next can leave bytes there.
[[gnu::noinline]] inline void clear_dead_stack() {
    char area[kDeadStack];
    std::memset(area, 0, kDeadStack);
    asm volatile("" : : "r"(area) : "memory");
}

// An array as large as the cleared area, which the compiler is told has been written by someone
// else, copied out before anything else runs: the bytes the returned functions left.
[[gnu::noinline]] [[gnu::no_sanitize_address]] inline std::vector<char> dead_stack() {
    char area[kDeadStack];
    asm volatile("" : : "r"(area) : "memory");
    std::vector<char> copy(kDeadStack);
    std::memcpy(copy.data(), area, kDeadStack);
    return copy;
}

// Whether the bytes hold a 12-byte window of the value (windows of mostly zeros, which a cleared
// stack holds anyway, are left out).
inline bool holds_window_of(const std::vector<char> &bytes, const std::string &value) {
    for (size_t i = 0; i + 12 <= value.size(); i++) {
        const std::string window = value.substr(i, 12);
        if (std::count(window.begin(), window.end(), '\0') > 6) continue;
        if (std::search(bytes.begin(), bytes.end(), window.begin(), window.end()) != bytes.end())
            return true;
    }
    return false;
}

}  // namespace dead_stack_test
