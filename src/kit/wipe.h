// Overwriting secrets: the one zeroiser of the code base, and the one way to hold a secret
// whose end wipes it. The stores are followed by a compiler barrier that claims to read the
// memory, so the compiler cannot drop them even when the memory is never read again (it is
// about to be freed, or goes out of scope).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

// Sets n bytes at p to zero.
void wipe_zero(void *p, size_t n);

// Sets byte i of the n bytes at p to pattern[(offset + i) % pattern_len]: random filler instead
// of zeros, for memory whose released blocks must not stand out. pattern_len must not be 0.
void wipe_pattern(void *p, size_t n, const uint8_t *pattern, size_t pattern_len, size_t offset);

// A value that is wiped however its scope is left (errors unwind through destructors): the way
// to hold a secret on the stack. `secret<big384> k;` starts zero; `k.value` is the secret.
template <typename T>
struct secret {
    T value{};
    secret() = default;
    explicit secret(const T &v) : value(v) {}
    ~secret() { wipe_zero(&value, sizeof value); }
    secret(const secret &) = delete;
    secret &operator=(const secret &) = delete;
};

// Wipes an object that already exists (an array, a buffer of a given length) when the scope
// ends: for secrets that a function's own variables hold.
class wipe_on_exit {
   public:
    wipe_on_exit(void *p, size_t n) : p_(p), n_(n) {}
    template <typename T>
    explicit wipe_on_exit(T &object) : p_(&object), n_(sizeof object) {}
    ~wipe_on_exit() { wipe_zero(p_, n_); }
    wipe_on_exit(const wipe_on_exit &) = delete;
    wipe_on_exit &operator=(const wipe_on_exit &) = delete;

   private:
    void *p_;
    size_t n_;
};

// Clears the bytes of stack just below the caller's frame: the dead frames of the functions it
// has called, libraries included, which may have left copies of a secret there (their spilled
// registers and locals are beyond the reach of any holder).
void wipe_stack_below();

// Clears the stack below its scope's frame however the scope is left: declared first in a
// function that hands secrets to a library.
struct wipe_stack_on_exit {
    wipe_stack_on_exit() = default;
    ~wipe_stack_on_exit() { wipe_stack_below(); }
    wipe_stack_on_exit(const wipe_stack_on_exit &) = delete;
    wipe_stack_on_exit &operator=(const wipe_stack_on_exit &) = delete;
};

}  // namespace kor::kit
