// The writers of the output and error streams: the standard streams, or the
// caller's buffers of the current context.
#include "host/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/context.h"
#include "host/log.h"

namespace {

// Sends each write to the first destination present: the caller's fixed buffer in the current
// context, then a sink, then the standard stream. A fixed buffer keeps the part that fits and
// drops all later writes, whereas a sink grows up to its limit and refuses an oversized write
// whole. The buffer writers reach the context's position and full mark through the references held
// here, so their changes last beyond the call. While no context is current, the sinks are those
// that kor_bind_sinks set for the thread.
struct stream {
    char *&buf;
    size_t &size;
    size_t &pos;
    size_t &full;
};

// Says that a write did not fit the caller's buffer: on the error stream for the
// output buffer, on standard error for the error buffer itself.
void report_truncated(bool is_output, size_t n, size_t room) {
    if (is_output)
        error(nullptr, "Output buffer too small, data truncated: %u bytes (max %u)",
              static_cast<unsigned>(n), static_cast<unsigned>(room));
    else
        std::fprintf(stderr, "Error buffer too small, log truncated: %u bytes (max %u)\n",
                     static_cast<unsigned>(n), static_cast<unsigned>(room));
}

// Writes into a caller buffer; returns the formatter's length or -1.
int write_buffer(stream s, bool is_output, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// After the first write that does not fit, later ones return 0 and store nothing. A formatter
// error sets the exit code to -1 and leaves position and full mark unchanged.
int write_buffer(stream s, bool is_output, const char *format, va_list args) {
    if (s.full) {
        if (is_output) error(nullptr, "%s", "Output buffer full, result data lost");
        return 0;
    }
    size_t room = s.size - s.pos;
    int n = Z->vsnprintf(s.buf + s.pos, room, format, args);
    if (n < 0) {
        if (is_output)
            error(nullptr, "Fatal error writing output buffer: %s", std::strerror(errno));
        else
            std::fprintf(stderr, "Fatal error writing error buffer: %s\n", std::strerror(errno));
        kor_set_exitcode(-1);
        return -1;
    }
    // The formatter's length leaves out the closing NUL, so a length equal to room is already cut:
    // with room 10, a text of 10 keeps 9 characters.
    if (static_cast<size_t>(n) >= room) {
        s.full = 1;
        s.pos = s.size;
        report_truncated(is_output, static_cast<size_t>(n), room);
        return n;
    }
    s.pos += static_cast<size_t>(n);
    return n;
}

// The byte-for-byte counterpart of write_buffer.
int write_buffer_bytes(stream s, bool is_output, const char *bytes, size_t n) {
    if (s.full) {
        if (is_output) error(nullptr, "%s", "Output buffer full, result data lost");
        return 0;
    }
    size_t room = s.size - s.pos;
    if (n >= room) {
        // A buffer of size 0 has no room even for the NUL, and room - 1 would wrap around.
        // Otherwise, with size 8 and position 3, five bytes store four at 3 to 6 and the NUL at 7.
        if (room) {
            std::memcpy(s.buf + s.pos, bytes, room - 1);
            s.buf[s.size - 1] = 0;
        }
        s.full = 1;
        s.pos = s.size;
        report_truncated(is_output, static_cast<size_t>(n), room);
        return static_cast<int>(n);
    }
    std::memcpy(s.buf + s.pos, bytes, n);
    s.pos += n;
    s.buf[s.pos] = 0;
    return static_cast<int>(n);
}

// Consulted only while Z is null; a current context answers with its own sinks, even when those
// are null.
thread_local kor_sink *bound_out = nullptr;
thread_local kor_sink *bound_err = nullptr;
thread_local kor_sink *bound_failure = nullptr;

// needed includes the closing NUL. Capacity starts at 256 and doubles, so 700 bytes lead to 1024.
// If realloc fails, the old bytes and capacity remain valid.
bool grow(kor_sink *sink, size_t needed) {
    if (needed <= sink->capacity) return true;
    size_t capacity = sink->capacity ? sink->capacity : 256;
    while (capacity < needed) capacity *= 2;
    auto *bytes = static_cast<char *>(std::realloc(sink->bytes, capacity));
    if (!bytes) return false;
    sink->bytes = bytes;
    sink->capacity = capacity;
    return true;
}

int sink_write(kor_sink *sink, const char *bytes, size_t n) {
    return kor_sink_append(sink, bytes, n) ? static_cast<int>(n) : 0;
}

int sink_vprintf(kor_sink *sink, const char *format, va_list args)
    __attribute__((format(printf, 2, 0)));

int sink_vprintf(kor_sink *sink, const char *format, va_list args) {
    char small[512];
    va_list again;
    // The first formatting uses up args, so a second pass for a long text needs its own copy,
    // which every way out must end.
    va_copy(again, args);
    int n = Z ? Z->vsnprintf(small, sizeof small, format, args)
              : std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return -1;
    }
    const auto length = static_cast<size_t>(n);
    // Up to 511 characters fit beside the NUL; longer texts are formatted again into memory of
    // exactly the measured length.
    if (length < sizeof small) {
        va_end(again);
        return sink_write(sink, small, length);
    }
    auto *text = static_cast<char *>(std::malloc(length + 1));
    if (!text) {
        va_end(again);
        // The lost text counts as an overflow, so that later writes are refused too and the sink
        // holds no gap.
        sink->overflowed = 1;
        return 0;
    }
    if (Z)
        Z->vsnprintf(text, length + 1, format, again);
    else
        std::vsnprintf(text, length + 1, format, again);
    va_end(again);
    int written = sink_write(sink, text, length);
    std::free(text);
    return written;
}

}  // namespace

void kor_sink_clear(kor_sink *sink) {
    sink->length = 0;
    sink->overflowed = 0;
    if (sink->bytes) sink->bytes[0] = 0;
}

// The limit is kept, so the sink can be filled again; releasing it twice does no harm, as free
// accepts null.
void kor_sink_release(kor_sink *sink) {
    std::free(sink->bytes);
    sink->bytes = nullptr;
    sink->length = sink->capacity = 0;
    sink->overflowed = 0;
}

// Once an append is refused, shorter ones are refused as well until the sink is cleared, so its
// content is an unbroken beginning of what was written.
bool kor_sink_append(kor_sink *sink, const char *bytes, size_t n) {
    if (sink->overflowed) return false;
    // Subtracting avoids an overflow of length + n and relies on length never passing limit, which
    // this check maintains. The NUL is not counted: with limit 100 and length 90, ten bytes are
    // taken and eleven refused.
    if (n > sink->limit - sink->length || !grow(sink, sink->length + n + 1)) {
        sink->overflowed = 1;
        return false;
    }
    std::memcpy(sink->bytes + sink->length, bytes, n);
    sink->length += n;
    sink->bytes[sink->length] = 0;
    return true;
}

void kor_bind_sinks(kor_sink *out, kor_sink *err, kor_sink *failure) {
    bound_out = out;
    bound_err = err;
    bound_failure = failure;
}

void kor_note_failure(const char *text, size_t n) {
    kor_sink *sink = kor_failure_sink();
    // The first non-empty text wins. One too long for the sink marks it as overflowed, and later
    // texts are then ignored as well.
    if (!sink || sink->length || sink->overflowed) return;
    kor_sink_append(sink, text, n);
}

kor_sink *kor_out_sink() {
    return Z ? Z->out_sink : bound_out;
}

kor_sink *kor_err_sink() {
    return Z ? Z->err_sink : bound_err;
}

kor_sink *kor_failure_sink() {
    return Z ? Z->failure_sink : bound_failure;
}

// The result is n even when a fixed buffer cut the data, but 0 when that buffer was already full
// or a sink refused the write.
int kor_write_out_bytes(const char *bytes, size_t n) {
    if (Z && Z->out_buf)
        return write_buffer_bytes({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, bytes,
                                  n);
    if (kor_sink *sink = kor_out_sink()) return sink_write(sink, bytes, n);
    return static_cast<int>(std::fwrite(bytes, 1, n, stdout));
}

int kor_write_err_bytes(const char *bytes, size_t n) {
    if (Z && Z->err_buf)
        return write_buffer_bytes({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, bytes,
                                  n);
    if (kor_sink *sink = kor_err_sink()) return sink_write(sink, bytes, n);
    return static_cast<int>(std::fwrite(bytes, 1, n, stderr));
}

int kor_write_out_va(const char *format, va_list args) {
    if (Z && Z->out_buf)
        return write_buffer({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, format, args);
    if (kor_sink *sink = kor_out_sink()) return sink_vprintf(sink, format, args);
    return std::vfprintf(stdout, format, args);
}

int kor_write_err_va(const char *format, va_list args) {
    if (Z && Z->err_buf)
        return write_buffer({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, format,
                            args);
    if (kor_sink *sink = kor_err_sink()) return sink_vprintf(sink, format, args);
    return std::vfprintf(stderr, format, args);
}

int kor_write_out(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_write_out_va(format, args);
    va_end(args);
    return n;
}

int kor_write_err(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_write_err_va(format, args);
    va_end(args);
    return n;
}
