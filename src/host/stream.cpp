// The writers of the output and error streams: the standard streams, or the
// caller's buffers of the current context.
#include "host/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/log.h"

namespace {

// Writes text and bytes to the standard streams, or to the context's buffer when Z has one for
// that stream. Both buffer writers keep a terminating zero after the data, cut the first write
// that does not fit, mark the buffer full and drop what follows. The struct is passed by value but
// holds references, so their updates reach the size, position and full fields of Z itself. Trouble
// with the error buffer is reported on standard error, as a report through the same buffer would
// be lost.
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

int write_buffer(stream s, bool is_output, const char *format, va_list args) {
    // Once full, a buffer accepts nothing more, not even a text short enough to fit. Each lost
    // output write is reported; lost error text is dropped silently.
    if (s.full) {
        if (is_output) error(nullptr, "%s", "Output buffer full, result data lost");
        return 0;
    }
    // The room includes the byte for the terminating zero.
    size_t room = s.size - s.pos;
    int n = Z->vsnprintf(s.buf + s.pos, room, format, args);
    if (n < 0) {
        if (is_output)
            error(nullptr, "Fatal error writing output buffer: %s", std::strerror(errno));
        else
            std::fprintf(stderr, "Fatal error writing error buffer: %s\n", std::strerror(errno));
        // A formatter failure also changes the run's exit code, so it shows even if the caller
        // ignores the -1.
        EXITCODE = -1;
        return -1;
    }
    // The formatter returns the length it wanted, without the zero. A length equal to the room is
    // therefore already cut: 9 bytes into a room of 8 keep 7 characters and the zero.
    if (static_cast<size_t>(n) >= room) {
        s.full = 1;
        s.pos = s.size;
        report_truncated(is_output, static_cast<size_t>(n), room);
        return n;
    }
    // The position now points at the zero, which the next write overwrites, so the pieces join
    // into one string.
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
        // With no room at all, room - 1 would wrap to a huge count and the last byte would lie
        // before the buffer.
        if (room) {
            std::memcpy(s.buf + s.pos, bytes, room - 1);
            s.buf[s.size - 1] = 0;
        }
        s.full = 1;
        s.pos = s.size;
        report_truncated(is_output, static_cast<size_t>(n), room);
        // The full length is returned even after a cut, as in write_buffer, so callers cannot
        // detect the cut from it.
        return static_cast<int>(n);
    }
    std::memcpy(s.buf + s.pos, bytes, n);
    s.pos += n;
    s.buf[s.pos] = 0;
    return static_cast<int>(n);
}

}  // namespace

int kor_write_out_bytes(const char *bytes, size_t n) {
    // Without a context or a buffer the bytes go straight to the standard stream, and the result
    // is the count fwrite accepted.
    if (!Z || !Z->out_buf) return static_cast<int>(std::fwrite(bytes, 1, n, stdout));
    return write_buffer_bytes({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, bytes, n);
}

int kor_write_err_bytes(const char *bytes, size_t n) {
    if (!Z || !Z->err_buf) return static_cast<int>(std::fwrite(bytes, 1, n, stderr));
    return write_buffer_bytes({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, bytes, n);
}

int kor_write_out_va(const char *format, va_list args) {
    if (!Z || !Z->out_buf) return std::vfprintf(stdout, format, args);
    return write_buffer({Z->out_buf, Z->out_size, Z->out_pos, Z->out_full}, true, format, args);
}

int kor_write_err_va(const char *format, va_list args) {
    if (!Z || !Z->err_buf) return std::vfprintf(stderr, format, args);
    return write_buffer({Z->err_buf, Z->err_size, Z->err_pos, Z->err_full}, false, format, args);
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
