// The writers of the output and error streams.
#pragma once

#include <cstdarg>
#include <cstddef>

// A growing byte buffer that takes the place of a standard stream for a caller
// that owns it (a runner's output and log lines). It holds length bytes,
// NUL-terminated once anything was appended; an append that would pass limit
// (or find no memory) is refused whole and marks the sink as overflowed. Its
// memory is the caller's, not the run's: it outlives the context.
struct kor_sink {
    char *bytes;
    size_t length;
    size_t capacity;
    size_t limit;
    int overflowed;
};

// Empties a sink and keeps its memory; releasing frees it.
void kor_sink_clear(kor_sink *sink);
void kor_sink_release(kor_sink *sink);
bool kor_sink_append(kor_sink *sink, const char *bytes, size_t n);

// Binds sinks in place of standard output and standard error on this thread:
// while no context is current, and for the next context created here, which
// keeps them (see kor_context). failure, when given, receives the text of the
// first error line (kor_note_failure). nullptr for all unbinds.
void kor_bind_sinks(kor_sink *out, kor_sink *err, kor_sink *failure);
// Keeps text as the failure of the run when none was kept yet and a failure
// sink is bound; the log keeps every error line here.
void kor_note_failure(const char *text, size_t n);
// The sink in place of standard output or standard error now, or nullptr.
kor_sink *kor_out_sink();
kor_sink *kor_err_sink();
kor_sink *kor_failure_sink();

// Write formatted text to the output or error stream: the standard streams,
// a sink in their place, or the caller's buffer of the current context. Return the formatter's
// length, or -1 after a formatter error.
int kor_write_out(const char *format, ...) __attribute__((format(printf, 1, 2)));
int kor_write_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes n bytes as they are, zero bytes included, under the same rules.
int kor_write_out_bytes(const char *bytes, size_t n);
int kor_write_err_bytes(const char *bytes, size_t n);
int kor_write_out_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
int kor_write_err_va(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
