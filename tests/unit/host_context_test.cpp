// Script runs in a context: the severity that the log raises and the Korscript wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/config.h"
#include "host/context.h"
#include "host_test_support.h"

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
    result whole = run_korscript(program_of_length(16342));
    EXPECT_EQ(0, whole.status);
    EXPECT_EQ("[]\n", whole.out);
    result cut = run_korscript(program_of_length(16344));
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos, cut.err.find("Korscript execution error"));
}

// The parser refuses such a seed; set behind its back, it stops the context
// instead of seeding the generator from zeros.
TEST(Runs, ASeedSettingThatDoesNotDecodeStopsTheContext) {
    ASSERT_EQ(0, run_lua("exitcode(0)", "debug=0").status);  // settings of a plain run
    std::memset(SETTINGS.rngseed, 'g', 128);
    SETTINGS.rngseed[128] = 0;
    testing::internal::CaptureStderr();
    kor_context *ctx = kor_init(nullptr, nullptr, nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    SETTINGS.rngseed[0] = 0;
    EXPECT_EQ(nullptr, ctx);
    EXPECT_EQ(nullptr, Z);
    EXPECT_NE(std::string::npos, log.find("Invalid rngseed data (must be 128 hexadecimal digits)"));
}

}  // namespace
