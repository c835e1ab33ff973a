// Log lines: the verbosity that filters them and the colour that decorates them.
#include <gtest/gtest.h>

#include <string>

#include "host/log.h"

namespace {

// Captures stderr around calls to the log functions and searches the text for each tagged line.
// Errors appear even at verbosity 0, notices and acts from 1, warnings from 2 and debug lines from
// 3. Verbosity and colour outlast a call, so each test sets them back when it ends.
TEST(Logging, VerbosityFiltersEachKindOfLine) {
    struct level_case {
        int verbosity;
        bool notice, warning, debug;
    };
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
        EXPECT_EQ(c.notice, log.find(" .  a-line\n") != std::string::npos);
        EXPECT_EQ(c.warning, log.find("[W] w-line\n") != std::string::npos);
        EXPECT_EQ(c.debug, log.find("[D] d-line\n") != std::string::npos);
    }
    set_debug(1);
}

TEST(Logging, ColourWrapsTheTagAndTheFormatIsAppliedOnce) {
    set_color(1);
    testing::internal::CaptureStderr();
    // The second argument is itself a conversion: formatting the finished message again would try
    // to expand it instead of printing %d literally.
    error(nullptr, "value %d of %s", 7, "%d");
    std::string log = testing::internal::GetCapturedStderr();
    set_color(0);
    EXPECT_EQ("\033[1;31m[!]\033[0m value 7 of %d\n", log);
}

}  // namespace
