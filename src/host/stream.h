// The writers of the output and error streams.
#pragma once

#include <cstdarg>
#include <cstddef>

// Write formatted text to the output or error stream: the standard streams,
// or the caller's buffer of the current context. Return the formatter's
// length, or -1 after a formatter error.
int kor_write_out(const char *format, ...) __attribute__((format(printf, 1, 2)));
int kor_write_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes n bytes as they are, zero bytes included, under the same rules.
int kor_write_out_bytes(const char *bytes, size_t n);
int kor_write_err_bytes(const char *bytes, size_t n);
int kor_write_out_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
int kor_write_err_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
