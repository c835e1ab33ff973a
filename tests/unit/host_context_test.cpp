// Script runs in a context: the severity that the log raises and the Korscript wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/config.h"
#include "host/context.h"
#include "host_test_support.h"
#include "runtime/library.h"

namespace {

using host_test::result;
using host_test::run_korscript;
using host_test::run_lua;

TEST(Runs, ACaughtErrorLineRaisesSeverityAndShowsTheScript) {
    // A native error caught by the script still raised the severity.
    result r = run_lua("pcall(strcasecmp, string.rep('x', 2000), 'x') exitcode(0)");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Script successfully executed:"));
    result quiet = run_lua("exitcode(0)");
    EXPECT_EQ(std::string::npos, quiet.err.find("Script successfully executed:"));
}

TEST(Korscript, TheWrapperKeepsTextsUpToItsLimitWhole) {
    // A comment line pads the program to an exact length.
    auto program_of_length = [](size_t n) {
        std::string head = "Given nothing\n#";
        return head + std::string(n - head.size(), 'x');
    };
    for (size_t n : {16342u, 16344u, 2047999u}) {
        SCOPED_TRACE(n);
        result whole = run_korscript(program_of_length(n));
        EXPECT_EQ(0, whole.status);
        EXPECT_EQ("[]\n", whole.out);
    }
    // Long brackets in the text choose a longer one for the wrapper.
    result bracketed = run_korscript("Given nothing\n# ]] ]=] ]==] " + std::string(40000, 'x'));
    EXPECT_EQ(0, bracketed.status);
    EXPECT_EQ("[]\n", bracketed.out);
    result cut = run_korscript(program_of_length(64 * 1024 * 1024 + 1));
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos,
              cut.err.find("Korscript program too long: 67108865 bytes (at most 67108864)"))
        << cut.err.substr(0, 200);
}

// A program handed to the engine from Lua is text too: a zero byte in it is refused with its
// line, and nothing after it is taken for the end of the program.
TEST(Korscript, AZeroByteInAProgramIsRefusedWithItsLine) {
    result r = run_lua(
        "KOR:begin() KOR:parse('Given nothing\\nThen print data\\0 and more\\nThen x') "
        "KOR:run() exitcode(0)");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find(":2: Then print data and more: zero byte in the program"))
        << r.err;
}

// The parser refuses such a seed; set behind its back, it stops the context
// instead of seeding the generator from zeros.
TEST(Runs, ASeedSettingThatDoesNotDecodeStopsTheContext) {
    ASSERT_EQ(0, run_lua("exitcode(0)", "debug=0").status);  // settings of a plain run
    std::memset(SETTINGS.rngseed, 'g', 128);
    SETTINGS.rngseed[128] = 0;
    testing::internal::CaptureStderr();
    kor_context *ctx = kor_init_configured({nullptr, 0}, {nullptr, 0});
    std::string log = testing::internal::GetCapturedStderr();
    SETTINGS.rngseed[0] = 0;
    EXPECT_EQ(nullptr, ctx);
    EXPECT_EQ(nullptr, Z);
    EXPECT_NE(std::string::npos, log.find("Invalid rngseed data (must be 128 hexadecimal digits)"));
}

// A run with no configuration string, into buffers.
result run_unconfigured(const char *script) {
    std::string out(4096, '\0'), err(1 << 16, '\0');
    int status = korrin_exec_tobuf(script, nullptr, nullptr, nullptr, out.data(), out.size(),
                                   err.data(), err.size());
    return {status, out.c_str(), err.c_str()};
}

// Debug lines can show secrets: the verbosity that a configuration string
// sets ends with its run, accepted or refused.
TEST(Runs, AVerbosityFromAConfigurationEndsWithItsRun) {
    ASSERT_EQ(0, run_lua("exitcode(0)", "debug=1").status);
    const char *configurations[] = {"debug=3", "debug=3,no_such_key"};
    for (const char *conf : configurations) {
        SCOPED_TRACE(conf);
        std::string err(1 << 16, '\0');
        korrin_exec_tobuf("exitcode(0)", conf, nullptr, "{}", nullptr, 0, err.data(), err.size());
        result later = run_unconfigured("exitcode(0)");
        EXPECT_EQ(0, later.status);
        EXPECT_EQ(std::string::npos, later.err.find("[D] ")) << later.err;
        EXPECT_NE(std::string::npos, later.err.find("[*] ")) << "the earlier verbosity holds";
    }
    result shown = run_lua("exitcode(0)", "debug=3");
    EXPECT_NE(std::string::npos, shown.err.find("[D] ")) << "the run itself shows debug lines";
}

// What script finalizers do while the context is torn down: the run keeps the
// status it completed with, and its process lives on.
struct teardown_case {
    const char *name;
    const char *finalizer;  // the body of a finalizer left for the teardown
    const char *out;        // what the run prints
    const char *err;        // nullptr: nothing expected on the error stream
};

const teardown_case teardown_cases[] = {
    {"a raising finalizer", "error('boom')", "",
     "kor_teardown: error in __gc metamethod ([string \"setmetatable({}, {__gc = function() "},
    {"a finalizer that draws from the generator",
     "print(#O.random(8), #BIG.random():octet() > 0, #ECDH.keygen().public)", "8\n\ttrue\n\t65\n",
     nullptr},
};

TEST(Teardown, ScriptFinalizersRunWithoutEndingTheProcess) {
    for (const teardown_case &c : teardown_cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string("setmetatable({}, {__gc = function() ") + c.finalizer +
                             " end}) exitcode(0)";
        result r = run_lua(script);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.out, r.out);
        if (c.err) {
            EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        }
    }
}

}  // namespace
