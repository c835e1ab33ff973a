// The portable formatter agrees with the C library on what the system passes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "host/format.h"

namespace {

// Sends each format string and its arguments to both kor_portable_vsnprintf and std::vsnprintf
// through the wrappers portable and libc, and SAME compares the two texts. Where the portable
// formatter has results of its own, as for null strings, floats and %n, the expected text is
// written out literally. The truncation test goes through format_into, which exposes the buffer,
// its size and the returned length.
std::string portable(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string portable(const char *format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    int n = kor_portable_vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // The returned length equals the text's size only while the output stays under 256 characters
    // and contains no zero byte.
    EXPECT_EQ(static_cast<size_t>(n), std::string(buf).size());
    return buf;
}

std::string libc(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string libc(const char *format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

int format_into(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int format_into(char *buf, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_portable_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

// The arguments are expanded twice, so they must have no side effects.
#define SAME(...) EXPECT_EQ(libc(__VA_ARGS__), portable(__VA_ARGS__))

TEST(PortableFormatter, IntegersAndFlagsMatchTheCLibrary) {
    SAME("%d|%i|%u", 42, -42, 42u);
    SAME("%5d|%-5d|%05d|%+d|% d", 7, 7, -7, 7, 7);
    SAME("%x|%X|%#x|%#o|%o", 255u, 255u, 255u, 8u, 8u);
    // Precision pads digits and width pads the whole: -5 under %8.3d gives four spaces and -005,
    // while %.0d of 0 prints no digit.
    SAME("%.3d|%8.3d|%-8.3d|%.0d", 5, -5, 5, 0);
    SAME("%ld|%lu|%lld|%llx", LONG_MIN, ULONG_MAX, LLONG_MIN, 0x123456789abcdefULL);
    // The arguments are ints on purpose: h narrows them, as in the C library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    SAME("%hd|%hu", 70000, 70000u);
#pragma GCC diagnostic pop
    SAME("%*d|%-*d|%.*d", 6, 1, 6, 2, 4, 3);
    // The magnitude of INT_MIN does not fit in an int.
    SAME("%d", INT_MIN);
}

TEST(PortableFormatter, TextsCharactersPointersAndPercent) {
    SAME("%s|%10s|%-10s|%.2s", "abc", "abc", "abc", "abc");
    SAME("%c|%3c|%-3c|", 'x', 'y', 'z');
    SAME("100%%");
    int marker = 0;
    SAME("%p", static_cast<void *>(&marker));
    const char *volatile missing = nullptr;  // hidden from the compiler's format check
    EXPECT_EQ("<NULL>", portable("%s", missing));
}

TEST(PortableFormatter, CountsWhatItWroteWithN) {
    int written = 0;
    EXPECT_EQ("abcd", portable("ab%ncd", &written));
    EXPECT_EQ(2, written);
}

TEST(PortableFormatter, FloatsConsumeTheirArgumentAndPrintNothing) {
    // The double must be taken from the argument list, or %d would not find the 7.
    EXPECT_EQ("[] 7", portable("[%f] %d", 1.5, 7));
    EXPECT_EQ("[] 8", portable("[%.3e] %d", 2.5, 8));
}

TEST(PortableFormatter, CutsLikeTheCLibraryAndReportsTheFullLength) {
    char buf[8] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
    EXPECT_EQ(9, format_into(buf, 8, "%s", "abcdefgh\n"));
    EXPECT_STREQ("abcdefg", buf);
    buf[0] = 'Q';
    EXPECT_EQ(3, format_into(buf, 0, "abc"));
    EXPECT_EQ('Q', buf[0]);  // nothing stored with size 0
    // Size 1 has room for the terminator alone, which replaces the Q.
    EXPECT_EQ(3, format_into(buf, 1, "abc"));
    EXPECT_STREQ("", buf);
}

}  // namespace
