// The formatter families behind log lines and buffered output.
#pragma once

#include <cstdarg>
#include <cstddef>

// Portable bounded formatter: returns the length the whole text would have,
// stores at most size - 1 characters and a NUL (nothing when size is 0).
// Supports flags "-+ #0", width and precision (number or "*"), the length
// modifiers h, l, ll, L and the conversions d i o u x X c s p n %. Floating
// point conversions consume their argument and produce nothing.
int kor_portable_vsnprintf(char *buf, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

int kor_stb_snprintf(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int kor_stb_vsnprintf(char *buf, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int kor_libc_snprintf(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int kor_libc_vsnprintf(char *buf, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
