// Whole runs through the buffered entry point: logging, formatters, memory,
// the generator and the extension table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/kit/drbg.h"
#include "crypto/random.h"
#include "host/config.h"
#include "host/context.h"
#include "host/extensions.h"
#include "host/korrin.h"
#include "host/log.h"
#include "lua.h"

namespace {

// Drives complete script executions and compares the exit status and the captured text with
// expected results. Most tests go through run_lua, which puts RESET ahead of the caller's
// settings, lends the run two buffers and returns their contents as a result. The logging tests
// capture stderr instead, and the wipe test holds a context open between kor_init and kor_teardown
// so that it can watch a block being released. Verbosity, colour and the MEM->release hook are
// shared by the whole process, so the tests that set them directly put them back before they end.
struct result {
    int status;
    std::string out, err;
};

// Every run resets the process-wide settings it depends on.
const std::string RESET = "memmanager=sys,memwipe=0,print=mutt,color=0,";

// The caller's settings come after RESET and the tests rely on the later one winning:
// "memmanager=lw" replaces RESET's "memmanager=sys", and "print=stb" its "print=mutt".
result run_lua(const std::string &script, const std::string &conf = "debug=1",
               size_t out_size = 1 << 16) {
    // The strings are writable buffers of fixed size. One byte of out_size goes to the terminating
    // zero, so a size of 8 leaves room for 7 characters.
    std::string out(out_size, '\0'), err(1 << 16, '\0');
    int status = korrin_exec_tobuf(script.c_str(), (RESET + conf).c_str(), nullptr, nullptr,
                                   out.data(), out.size(), err.data(), err.size());
    // Going through c_str() drops the zero padding, but it also ends the text at the first zero
    // byte a script prints.
    return {status, out.c_str(), err.c_str()};
}

std::string seed_conf(const uint8_t seed[64]) {
    std::string conf = "rngseed=hex:";
    // Two hex digits and the zero that snprintf appends.
    char two[3];
    for (int i = 0; i < 64; i++) {
        // The leading zero matters: 10 has to become "0a", or the digits after it would shift and
        // the 64 bytes would no longer take 128 digits.
        std::snprintf(two, sizeof two, "%02x", seed[i]);
        conf += two;
    }
    return conf;
}

TEST(Logging, VerbosityFiltersEachKindOfLine) {
    struct level_case {
        int verbosity;
        bool notice, warning, debug;
    };
    // The levels add up: 1 lets notices through, 2 adds warnings and 3 adds debug lines. Errors
    // have no column because they are expected even at 0.
    const level_case cases[] = {
        {0, false, false, false},
        {1, true, false, false},
        {2, true, true, false},
        {3, true, true, true},
    };
    for (const level_case &c : cases) {
        set_debug(c.verbosity);
        testing::internal::CaptureStderr();
        error(nullptr, "%s", "e-line");
        warning(nullptr, "%s", "w-line");
        notice(nullptr, "%s", "n-line");
        act(nullptr, "%s", "a-line");
        func(nullptr, "%s", "d-line");
        std::string log = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.verbosity);
        EXPECT_NE(std::string::npos, log.find("[!] e-line\n"));
        EXPECT_EQ(c.notice, log.find("[*] n-line\n") != std::string::npos);
        // Action lines share the notice threshold and differ in their tag alone.
        EXPECT_EQ(c.notice, log.find(" .  a-line\n") != std::string::npos);
        EXPECT_EQ(c.warning, log.find("[W] w-line\n") != std::string::npos);
        EXPECT_EQ(c.debug, log.find("[D] d-line\n") != std::string::npos);
    }
    set_debug(1);
}

TEST(Logging, ColourWrapsTheTagAndTheFormatIsAppliedOnce) {
    set_color(1);
    testing::internal::CaptureStderr();
    // The second argument is itself "%d". If the finished message were used as a format again,
    // that text would be replaced instead of appearing as it is.
    error(nullptr, "value %d of %s", 7, "%d");
    std::string log = testing::internal::GetCapturedStderr();
    // The other log checks look for plain tags such as "[!] ", so colour goes off as soon as the
    // text is captured.
    set_color(0);
    EXPECT_EQ("\033[1;31m[!]\033[0m value 7 of %d\n", log);
}

TEST(Streams, EveryFormatterReportsACut) {
    for (const char *print : {"print=stb", "print=mutt", "print=sys"}) {
        SCOPED_TRACE(print);
        result r = run_lua("print('abcdefgh') exitcode(0)", std::string("debug=1,") + print, 8);
        EXPECT_EQ(0, r.status);
        // The 8-byte buffer keeps 7 letters and a terminating zero, and the cut does not turn the
        // exit status into a failure.
        EXPECT_EQ("abcdefg", r.out);
        // The 9 bytes are the eight letters plus the newline from print; the maximum quoted is the
        // whole buffer, terminator included.
        EXPECT_NE(std::string::npos,
                  r.err.find("Output buffer too small, data truncated: 9 bytes (max 8)"));
    }
}

TEST(Streams, WriteWithABufferEndsEachArgumentWithASpace) {
    result r = run_lua("write('a') write('b', 'c') exitcode(0)");
    // The first call gives "a ", the second "b ", a tab and "c ". The tab separates arguments
    // within one call, and no newline is added.
    EXPECT_EQ("a b \tc ", r.out);
}

TEST(Streams, ZeroBytesReachTheBufferWhole) {
    char out[16];
    // With the buffer full of 'X', a zero found at out[7] must have been written by the run.
    std::memset(out, 'X', sizeof out);
    char err[4096];
    int status = korrin_exec_tobuf("print('a\\0b', 'c') exitcode(0)", (RESET + "debug=0").c_str(),
                                   nullptr, nullptr, out, sizeof out, err, sizeof err);
    EXPECT_EQ(0, status);
    // The explicit length keeps the embedded zero: a, 0, b, newline, tab, c, newline make 7 bytes.
    EXPECT_EQ(std::string("a\0b\n\tc\n", 7), std::string(out, 7));
    EXPECT_EQ('\0', out[7]);
}

TEST(Streams, PrintedArgumentsGoThroughTheCurrentTostring) {
    result r = run_lua(
        "tostring = function(v) return '<' .. type(v) .. '>' end print(1, {}) "
        "exitcode(0)");
    EXPECT_EQ("<number>\n\t<table>\n", r.out);
    // A table is not a string, so print raises an error that nothing catches, and the run ends
    // with status 1.
    result bad = run_lua("tostring = function() return {} end print(1)");
    EXPECT_EQ(1, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("'tostring' must return a string to 'print'"));
}

TEST(Runs, ACaughtErrorLineRaisesSeverityAndShowsTheScript) {
    // A native error caught by the script still raised the severity.
    result r = run_lua("pcall(strcasecmp, string.rep('x', 2000), 'x') exitcode(0)");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Script successfully executed:"));
    // The same settings without the caught error: the script is not echoed, so the echo above came
    // from the raised severity.
    result quiet = run_lua("exitcode(0)");
    EXPECT_EQ(std::string::npos, quiet.err.find("Script successfully executed:"));
}

TEST(Generator, SeededRunsRepeatAndTheTableFollowsTheHashSeed) {
    uint8_t seed[64];
    for (int i = 0; i < 64; i++) seed[i] = static_cast<uint8_t>(255 - i);
    const std::string script =
        "local t = runtime_random256() local s = {} for i = 1, 256 do s[i] = t[i] end "
        "print(table.concat(s, ',')) print(random8()) exitcode(0)";
    result a = run_lua(script, "debug=0," + seed_conf(seed));
    result b = run_lua(script, "debug=0," + seed_conf(seed));
    ASSERT_EQ(0, a.status);
    EXPECT_EQ(a.out, b.out);

    // The stream: 4 bytes of hash seed, then the 256-byte table, then scripts.
    kor::kit::drbg g;
    kor::kit::drbg_seed(g, seed, 64);
    // 4 + 256 + 1 bytes: the last one is for the script's single random8 call.
    uint8_t stream[261];
    kor::kit::drbg_fill(g, stream, sizeof stream);
    std::ostringstream want;
    // Skips the 4 hash seed bytes and copies the layout of table.concat and print: commas up to
    // index 258, a newline after 259. Without the cast the bytes would print as characters.
    for (int i = 4; i < 260; i++) want << unsigned(stream[i]) << (i < 259 ? "," : "\n");
    want << unsigned(stream[260]) << "\n";
    EXPECT_EQ(want.str(), a.out);

    result fresh1 = run_lua(script, "debug=0");
    result fresh2 = run_lua(script, "debug=0");
    EXPECT_NE(fresh1.out, fresh2.out);
}

TEST(Memory, APoolRunEndsInAMemoryErrorAndTheNextRunsStartClean) {
    // Each new table holds the previous one, so the collector can free none of the strings, and
    // the loop would need about 100 million bytes to finish.
    const std::string bomb =
        "local keep = {} for i = 1, 100000 do keep = {keep, string.rep('x', 1000) .. i} end "
        "exitcode(0)";
    result r = run_lua(bomb, "debug=1,memmanager=lw");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("not enough memory"));
    EXPECT_NE(std::string::npos, r.err.find("Malloc out of memory, requested"));

    // About 1 MB of live strings, which both memory managers must be able to hold after the failed
    // run.
    const std::string fits =
        "local t = {} for i = 1, 1000 do t[i] = string.rep('y', 1000) .. i end exitcode(0)";
    EXPECT_EQ(0, run_lua(fits, "debug=0,memmanager=sys").status);
    EXPECT_EQ(0, run_lua(fits, "debug=0,memmanager=lw").status);
    EXPECT_EQ(1, run_lua(bomb, "debug=0,memmanager=lw").status);  // a new, empty pool each run
}

TEST(Korscript, TheWrapperKeepsTextsUpToItsLimitWhole) {
    // A comment line pads the program to an exact length.
    auto program_of_length = [](size_t n) {
        // The head is 15 bytes long, so n must be at least 15 or the unsigned subtraction wraps.
        std::string head = "Given nothing\n#";
        return head + std::string(n - head.size(), 'x');
    };
    auto run_program = [](const std::string &program) {
        std::string out(4096, '\0'), err(1 << 16, '\0');
        int status = korscript_exec_tobuf(program.c_str(), (RESET + "debug=1").c_str(), nullptr,
                                          nullptr, out.data(), out.size(), err.data(), err.size());
        return result{status, out.c_str(), err.c_str()};
    };
    result whole = run_program(program_of_length(16342));
    EXPECT_EQ(0, whole.status);
    EXPECT_EQ("[]\n", whole.out);
    // 16342 bytes run and 16344 fail; the length between them is not tested.
    result cut = run_program(program_of_length(16344));
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos, cut.err.find("Korscript execution error"));
}

// The characters of a short string freed by the collector, seen as the block is released.
struct string_watch {
    const char *chars = nullptr;
    char seen[32] = {};
    bool released = false;
    void (*release)(void *) = nullptr;
};
// The release hook receives nothing but the block's address, so what it looks for has to be
// global.
string_watch watched;

void watching_release(void *block) {
    // The characters follow the string's header in the same block.
    auto *start = static_cast<const char *>(block);
    // Picks out the watched block: its characters start 1 to 32 bytes after the block's start.
    if (watched.chars > start && watched.chars <= start + 32) {
        // The copy must come before the real release, after which the block may not be read.
        std::memcpy(watched.seen, watched.chars, sizeof watched.seen);
        watched.released = true;
    }
    // Blocks that are not watched pass through here too and still have to be freed.
    watched.release(block);
}

TEST(Memory, WipeOverwritesFreedShortStrings) {
    for (bool wipe : {true, false}) {
        SCOPED_TRACE(wipe);
        kor_context *ctx = kor_init(
            (RESET + (wipe ? "debug=0,memwipe=1" : "debug=0,memwipe=0")).c_str(), nullptr, nullptr);
        ASSERT_NE(nullptr, ctx);
        lua_State *L = ctx->lua;
        const char text[] = "a short secret, 32 characters..";
        // lua_pushstring returns the address of Lua's own copy. Its 31 characters keep it a short
        // string, and with the zero they fill the 32 bytes of seen.
        watched = string_watch{lua_pushstring(L, text), {}, false, MEM->release};
        lua_pop(L, 1);
        MEM->release = watching_release;
        lua_gc(L, LUA_GCCOLLECT, 0);
        // The hook comes out before the assertion, which can leave the test early.
        MEM->release = watched.release;
        ASSERT_TRUE(watched.released);
        const size_t length = sizeof text - 1;  // the characters, not the terminating zero
        if (wipe)
            EXPECT_EQ(0, std::memcmp(watched.seen, runtime_random256 + 22, length));
        else
            EXPECT_EQ(0, std::memcmp(watched.seen, text, length));
        kor_teardown(ctx);
    }
    SETTINGS.memwipe = 0;
}

TEST(Extensions, TableIsSortedAndHoldsEveryScriptWhole) {
    const kor_extension *e = kor_extensions;
    ASSERT_NE(nullptr, e->name);
    // Strictly less, so a duplicate name fails as well as a wrong order. The loop reads e[1],
    // which is why the table must not be empty.
    for (; e[1].name; e++) EXPECT_LT(std::strcmp(e->name, e[1].name), 0) << e->name;
    bool found_init = false;
    for (e = kor_extensions; e->name; e++) {
        if (std::strcmp(e->name, "init") != 0) continue;
        found_init = true;
        std::ifstream file(KORRIN_SCRIPTS_DIR "/lib/init.lua", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // Building the string from the stored length compares the full text, even past a zero
        // byte.
        EXPECT_EQ(text.str(), std::string(e->text, e->length));
    }
    EXPECT_TRUE(found_init);
}

}  // namespace
