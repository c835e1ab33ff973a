// The script output functions and the buffered stream writers under them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_test_support.h"

namespace {

using host_test::RESET;
using host_test::result;
using host_test::run_lua;

// Runs short Lua scripts and compares the bytes that print and write leave in an output buffer or
// on descriptor 1. Most tests use run_lua, which returns status, output and errors together. The
// tests for unbuffered output and embedded zeros call the korrin_exec functions directly.
TEST(Streams, EveryFormatterReportsACut) {
    for (const char *print : {"print=stb", "print=mutt", "print=sys"}) {
        SCOPED_TRACE(print);
        result r = run_lua("print('abcdefgh') exitcode(0)", std::string("debug=1,") + print, 8);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("abcdefg", r.out);
        // The newline that print adds makes 9 bytes; a buffer of 8 keeps 7 of them and the
        // terminator.
        EXPECT_NE(std::string::npos,
                  r.err.find("Output buffer too small, data truncated: 9 bytes (max 8)"));
    }
}

TEST(Streams, WriteWithABufferEndsEachArgumentWithASpace) {
    result r = run_lua("write('a') write('b', 'c') exitcode(0)");
    // Arguments after the first in one call get a leading tab, hence the tab before c but not
    // before b.
    EXPECT_EQ("a b \tc ", r.out);
}

// Without an output buffer, write puts the bytes of its first argument on
// descriptor 1 unchanged, through the byte string conversion of arguments.
TEST(Streams, WriteWithoutABufferPutsTheRawBytesOfItsFirstArgument) {
    struct write_case {
        const char *script;
        int status;
        std::string out, err;
    };
    // Hex 610062 is a, zero, b; with cd that makes 5 bytes, a length given explicitly because a C
    // string would end at the zero.
    const write_case cases[] = {
        {"write(OCTET.from_hex('610062')) write('cd', 'ignored') exitcode(0)", 0,
         std::string("a\0bcd", 5), ""},
        {"write('')", 1, "", "failed implicit conversion from string to octet"},
        {"write({})", 1, "", "cannot convert table to korin.octet"},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.script);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = korrin_exec(c.script, (RESET + "debug=0").c_str(), nullptr, nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.out, out);
        EXPECT_NE(std::string::npos, err.find(c.err));
    }
}

TEST(Streams, ZeroBytesReachTheBufferWhole) {
    char out[16];
    // Filling with X first proves that the zero found later at out[7] was written by the run.
    std::memset(out, 'X', sizeof out);
    char err[4096];
    int status = korrin_exec_tobuf("print('a\\0b', 'c') exitcode(0)", (RESET + "debug=0").c_str(),
                                   nullptr, nullptr, out, sizeof out, err, sizeof err);
    EXPECT_EQ(0, status);
    EXPECT_EQ(std::string("a\0b\n\tc\n", 7), std::string(out, 7));
    EXPECT_EQ('\0', out[7]);
}

TEST(Streams, PrintedArgumentsGoThroughTheCurrentTostring) {
    // The script replaces the global tostring before printing, so print must look it up when
    // called.
    result r = run_lua(
        "tostring = function(v) return '<' .. type(v) .. '>' end print(1, {}) "
        "exitcode(0)");
    EXPECT_EQ("<number>\n\t<table>\n", r.out);
    result bad = run_lua("tostring = function() return {} end print(1)");
    EXPECT_EQ(1, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("'tostring' must return a string to 'print'"));
}

}  // namespace
