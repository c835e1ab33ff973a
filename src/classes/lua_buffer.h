// A growable byte buffer in the interpreter's memory, for native code that builds a text
// while it walks script values (which a luaL_Buffer, tied to the stack top, cannot do). Its
// memory is the run's, so the run's bound holds; it is wiped and released when the buffer
// goes, also when an error unwinds past it, since what it held may have been a secret.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

class lua_buffer {
   public:
    explicit lua_buffer(lua_State *L) : L_(L) { alloc_ = lua_getallocf(L, &ud_); }
    ~lua_buffer() { release(); }
    lua_buffer(const lua_buffer &) = delete;
    lua_buffer &operator=(const lua_buffer &) = delete;

    void append(const char *bytes, size_t n) {
        if (n == 0) return;
        ensure(n);
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
    }
    void push(char c) {
        ensure(1);
        data_[size_++] = c;
    }
    // Room for n bytes from the start, for use as plain storage; the content is undefined.
    void *reserve(size_t n) {
        size_ = 0;
        ensure(n ? n : 1);
        return data_;
    }
    void clear() {
        high_ = std::max(high_, size_);
        size_ = 0;
    }
    // Drops what follows the first n bytes.
    void truncate(size_t n) {
        high_ = std::max(high_, size_);
        if (n < size_) size_ = n;
    }
    const char *data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }

   private:
    void ensure(size_t n) {
        if (capacity_ - size_ >= n) return;
        if (n > (static_cast<size_t>(-1) >> 2) - size_) luaL_error(L_, "%s", "not enough memory");
        size_t wanted = size_ + n;
        size_t capacity = capacity_ ? capacity_ : 256;
        while (capacity < wanted) capacity *= 2;
        auto *grown = static_cast<char *>(alloc_(ud_, nullptr, 0, capacity));
        if (!grown) luaL_error(L_, "%s", "not enough memory");
        if (size_) std::memcpy(grown, data_, size_);
        release();
        data_ = grown;
        capacity_ = capacity;
    }
    // Every byte that was ever written lies below the high mark.
    void release() {
        if (!data_) return;
        kor::kit::wipe_zero(data_, std::max(high_, size_));
        alloc_(ud_, data_, capacity_, 0);
        data_ = nullptr;
        capacity_ = 0;
        high_ = 0;
    }

    lua_State *L_;
    lua_Alloc alloc_;
    void *ud_ = nullptr;
    char *data_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
    size_t high_ = 0;
};
