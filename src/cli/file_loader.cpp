#include "cli/file_loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/log.h"

namespace {

constexpr size_t WORK_BUFFER = 20480;
constexpr size_t TEXT_CAP = TEXT_BUFFER - 1;

[[noreturn]] void fail() {
    std::exit(1);
}

long file_size(FILE *stream) {
    if (std::fseek(stream, 0, SEEK_END) != 0) {
        error(nullptr, "fseek(end) error in %s: %s", "load_file", std::strerror(errno));
        fail();
    }
    long size = std::ftell(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0) {
        error(nullptr, "fseek(start) error in %s: %s", "load_file", std::strerror(errno));
        fail();
    }
    func(nullptr, "size of file: %u", static_cast<unsigned>(size));
    return size;
}

size_t read_first_line(char *dest, FILE *stream, char *work) {
    errno = 0;
    if (!std::fgets(work, static_cast<int>(WORK_BUFFER), stream)) {
        if (errno)
            error(nullptr, "Error reading first line: %s", std::strerror(errno));
        else
            error(nullptr, "%s", "Error reading, file is empty");
        fail();
    }
    if (work[0] == '#' && work[1] == '!') {
        func(nullptr, "%s", "Skipping shebang");
        return 0;
    }
    size_t n = std::strlen(work);
    std::memcpy(dest, work, n);
    return n;
}

bool at_end(FILE *stream) {
    int c = std::fgetc(stream);
    if (c == EOF) return true;
    std::ungetc(c, stream);
    return false;
}

}  // namespace

void load_file(char *dest, FILE *stream) {
    if (!stream) {
        error(nullptr, "Error opening %s", std::strerror(errno));
        fail();
    }
    bool is_stdin = stream == stdin;
    long size = is_stdin ? 0 : file_size(stream);
    char *work = static_cast<char *>(std::malloc(WORK_BUFFER));
    if (!work) fail();
    size_t length = read_first_line(dest, stream, work);
    for (;;) {
        if (length >= TEXT_CAP && !at_end(stream)) {
            warning(nullptr, "%s", "File too big, truncated at maximum supported size");
            break;
        }
        size_t want = TEXT_CAP - length < WORK_BUFFER ? TEXT_CAP - length : WORK_BUFFER;
        size_t got = want ? std::fread(dest + length, 1, want, stream) : 0;
        length += got;
        if (want && got == want) continue;
        if (std::ferror(stream)) {
            error(nullptr, "Error in %s: %s", "load_file", std::strerror(errno));
            if (!is_stdin) std::fclose(stream);
            std::free(work);
            fail();
        }
        if (is_stdin || static_cast<long>(length) == size)
            func(nullptr, "EOF after %u bytes", static_cast<unsigned>(length));
        else
            warning(nullptr, "Incomplete file read (%u of %u bytes)", static_cast<unsigned>(length),
                    static_cast<unsigned>(size));
        break;
    }
    dest[length] = 0;
    if (!is_stdin) std::fclose(stream);
    if (get_debug() != 0) act(nullptr, "loaded file (%u bytes)", static_cast<unsigned>(length));
    std::free(work);
}
