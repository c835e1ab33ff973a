/*
 * Reads a whole named file or standard input into the caller's buffer and leaves it
 * zero-terminated. load_file opens the stream, fills the buffer, blanks a shebang line and returns
 * the length that remains; load_text_file then searches that result for zero bytes. Failures are
 * logged and end the process instead of being returned, so callers have no error value to test.
 */
#include "cli/file_loader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/exit_status.h"
#include "host/log.h"

namespace {

// Leaves the buffer's last byte for the terminating zero that load_file writes.
constexpr size_t TEXT_CAP = TEXT_BUFFER - 1;

[[noreturn]] void fail(FILE *stream) {
    if (stream && stream != stdin) std::fclose(stream);
    std::exit(EXIT_USAGE);
}

bool is_stdin_name(const char *name) {
    return std::strcmp(name, "-") == 0;
}

FILE *open_named(const char *name) {
    if (is_stdin_name(name)) return stdin;
    FILE *stream = std::fopen(name, "rb");
    if (!stream) {
        error(nullptr, "cannot open %s: %s", name, std::strerror(errno));
        fail(nullptr);
    }
    struct stat st;
    if (fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode))
        func(nullptr, "size of file: %lu", static_cast<unsigned long>(st.st_size));
    return stream;
}

// Reads to the end of the stream, up to the cap; one byte more than the cap
// means the file is too big, which is refused rather than cut.
size_t read_all(char *dest, FILE *stream, const char *name) {
    size_t length = 0;
    while (length < TEXT_CAP) {
        size_t got = std::fread(dest + length, 1, TEXT_CAP - length, stream);
        length += got;
        // Zero bytes means end of input or an error; ferror below tells them apart, so a failed
        // read is not taken for a short file.
        if (got == 0) break;
    }
    if (std::ferror(stream)) {
        error(nullptr, "cannot read %s: %s", file_display_name(name), std::strerror(errno));
        fail(stream);
    }
    // The loop stops at the cap without having seen the end, so one more byte is tried: exactly
    // 2047999 bytes pass.
    if (length == TEXT_CAP && std::fgetc(stream) != EOF) {
        error(nullptr, "%s is too big: the limit is %u bytes", file_display_name(name),
              static_cast<unsigned>(TEXT_CAP));
        fail(stream);
    }
    return length;
}

// The shebang line becomes an empty line, so the script's line numbers stay.
size_t blank_shebang(char *text, size_t length) {
    if (length < 2 || text[0] != '#' || text[1] != '!') return length;
    func(nullptr, "%s", "Skipping shebang");
    char *end = static_cast<char *>(std::memchr(text, '\n', length));
    size_t cut = end ? static_cast<size_t>(end - text) : length;
    // The ranges overlap, hence memmove. "#!/x\nprint(1)" has 13 bytes and a cut of 4, which
    // leaves the 9 bytes "\nprint(1)"; without a line end nothing is left.
    std::memmove(text, text + cut, length - cut);
    return length - cut;
}

}  // namespace

const char *file_display_name(const char *name) {
    return is_stdin_name(name) ? "stdin" : name;
}

size_t load_file(char *dest, const char *name) {
    FILE *stream = open_named(name);
    errno = 0;
    size_t length = read_all(dest, stream, name);
    // Tested before blanking, so a lone "#!/x" without a line end passes and returns length 0.
    if (length == 0) {
        error(nullptr, "Error reading, file is empty: %s", file_display_name(name));
        fail(stream);
    }
    func(nullptr, "EOF after %u bytes", static_cast<unsigned>(length));
    length = blank_shebang(dest, length);
    dest[length] = 0;
    if (stream != stdin) std::fclose(stream);
    if (get_debug() != 0) act(nullptr, "loaded file (%u bytes)", static_cast<unsigned>(length));
    return length;
}

size_t load_text_file(char *dest, const char *name) {
    size_t length = load_file(dest, name);
    const char *zero = static_cast<const char *>(std::memchr(dest, 0, length));
    if (!zero) return length;
    unsigned line = 1;
    for (const char *p = dest; p < zero; p++)
        if (*p == '\n') line++;
    error(nullptr, "%s:%u: zero byte in the text (byte %u): a script is text",
          file_display_name(name), line, static_cast<unsigned>(zero - dest + 1));
    std::exit(EXIT_REFUSED);
}
