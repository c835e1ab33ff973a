// The configuration string: accepted forms, settings and rejections.
#include <gtest/gtest.h>

#include <string>

#include "host/config.h"
#include "host/log.h"

namespace {

// Each test hands a text to the parser and checks three things: its result (1 for accepted, 0 for
// rejected), the settings it left in the process-wide SETTINGS, and what it wrote to the error
// stream. The parse helper runs the parser and keeps that output in log for the checks that
// follow. As the settings outlive a test, the fixture puts them back both before and after, so
// that no test depends on the order of running.
class ConfigTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // This replaces the whole structure, so the setters for verbosity and colour must come
        // after it.
        SETTINGS = kor_settings{};
        set_debug(1);
        set_color(0);
    }
    void TearDown() override {
        SETTINGS = kor_settings{};
        set_debug(1);
        set_color(0);
    }
    // Parses text with the error stream captured.
    int parse(const std::string &text) {
        // The capture has to be closed before returning, since the test library allows only one at
        // a time. Fetching the text closes it.
        testing::internal::CaptureStderr();
        int ok = kor_conf_parse(text.c_str());
        log = testing::internal::GetCapturedStderr();
        return ok;
    }
    // Holds the output of the latest parse only; a second call in the same test replaces it.
    std::string log;
};

// A seed of the right length, so a case that uses it with a wrong prefix can fail only for the
// prefix.
const std::string hex128(128, 'a');

TEST_F(ConfigTest, AcceptsTheDocumentedKeys) {
    ASSERT_EQ(1, parse("debug=3,color=1,memmanager=lw,print=sys"));
    EXPECT_EQ(3, get_debug());
    EXPECT_EQ(1, SETTINGS.color);
    EXPECT_EQ(kor_memmanager::lightweight, SETTINGS.memmanager);
    EXPECT_EQ(kor_print::sys, SETTINGS.print);
    EXPECT_EQ(0, SETTINGS.lwpoolsize);  // the pool keeps its default size
    // 65536 and 1073741824 are the smallest and largest sizes accepted; the rejection table tries
    // the numbers just outside them.
    ASSERT_EQ(1, parse("memmanager=lw,lwpoolsize=65536"));
    EXPECT_EQ(65536, SETTINGS.lwpoolsize);
    ASSERT_EQ(1, parse("LWPOOLSIZE=1073741824"));
    EXPECT_EQ(1073741824, SETTINGS.lwpoolsize);
}

TEST_F(ConfigTest, KeysSwitchWithoutCommasAndEqualsIsOptional) {
    ASSERT_EQ(1, parse("debug=3 color=0"));
    EXPECT_EQ(3, get_debug());
    EXPECT_EQ(0, SETTINGS.color);
    // A switch given as a number is stored as 0 or 1, so seccomp 7 reads back as 1. The key
    // verbose sets the same level as debug.
    ASSERT_EQ(1, parse("verbose 2 memwipe 1 seccomp 7"));
    EXPECT_EQ(2, get_debug());
    EXPECT_EQ(1, SETTINGS.memwipe);
    EXPECT_EQ(1, SETTINGS.seccomp);
}

TEST_F(ConfigTest, KeysIgnoreCaseAndVerbosityIsClamped) {
    // Only numbers above the range are clamped, here 9 to 3. A negative one is rejected, as the
    // table below shows with debug=-1.
    ASSERT_EQ(1, parse("DEBUG=9"));
    EXPECT_EQ(3, get_debug());
}

TEST_F(ConfigTest, CommentsRunToTheLineEnd) {
    // The commented part would be rejected if it were read, and memwipe shows that parsing resumes
    // after the newline.
    ASSERT_EQ(1, parse("debug=2 # print=nonsense\nmemwipe=1"));
    EXPECT_EQ(2, get_debug());
    EXPECT_EQ(1, SETTINGS.memwipe);
}

TEST_F(ConfigTest, MemmanagerJeBehavesAsSystem) {
    ASSERT_EQ(1, parse("memmanager=je"));
    EXPECT_NE(kor_memmanager::lightweight, SETTINGS.memmanager);
}

TEST_F(ConfigTest, RejectionsAndTheirMessages) {
    struct rejection {
        std::string text;
        std::string message;
    };
    // Neighbouring cases separate the checks. In bin:00 both prefix and length are wrong and the
    // prefix is reported, so it is checked first. The seed of 127 digits and a 'g' has the full
    // 128 characters, so only its content can fail. The last case is a single word of 512
    // characters, too long for the parser to take.
    const rejection cases[] = {
        {"debug=-1", "kor_conf_parse: Invalid string in configuration: -"},
        {"print=printf", "Invalid print function: printf"},
        {"memmanager=big", "Invalid memory manager: big"},
        {"abc", "Invalid configuration: abc is not a key (debug,"},
        {"= 3", "Invalid integer configuration: 3 is not a key"},
        {"print=3", "Invalid integer configuration: print expects mutt, stb or sys, not 3"},
        {"debug=high", "Invalid configuration: debug expects a verbosity from 0 to 3, not high"},
        {"memwipe=yes", "Invalid configuration: memwipe expects 0 or 1, not yes"},
        {"lwpoolsize=65535",
         "lwpoolsize expects a number of bytes from 65536 to 1073741824, not "
         "65535"},
        {"lwpoolsize=1073741825", "lwpoolsize expects a number of bytes from 65536 to"},
        {"lwpoolsize=0", "lwpoolsize expects a number of bytes from 65536 to 1073741824, not 0"},
        {"lwpoolsize=big", "Invalid configuration: lwpoolsize expects a number of bytes"},
        {"rngseed=1234", "rngseed expects hex: followed by 128 hexadecimal digits, not 1234"},
        {"rngseed=hex:00", "Invalid length of random seed: 2 hexadecimal digits (must be 128"},
        {"rngseed=hex:" + std::string(126, 'a'), "random seed: 126 hexadecimal digits"},
        {"rngseed=bin:" + hex128, "Invalid rngseed data prefix (must be hex:)"},
        {"rngseed=bin:00", "Invalid rngseed data prefix (must be hex:)"},
        {"rngseed=hex:" + std::string(127, 'a') + "g", "Invalid rngseed data"},
        {"debug=1," + std::string(512, 'x'), "error parsing configuration"},
    };
    for (const rejection &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(0, parse(c.text));
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
    }
}

// A text the parser gives up on is shown in the log, but never a seed in it.
TEST_F(ConfigTest, AnUnparsedTextIsShownWithoutItsSeed) {
    const std::string seed(128, 'c');
    // The seed is valid and comes first, so the parser has already passed it when the long word
    // makes it give up and log the text. Searching for eight digits in a row also catches a seed
    // shown only in part.
    EXPECT_EQ(0, parse("rngseed=hex:" + seed + ",debug=1," + std::string(512, 'x')));
    EXPECT_NE(std::string::npos, log.find("error parsing configuration: rngseed=hex:<hidden>,"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("cccccccc")) << log;
}

TEST_F(ConfigTest, ShortTextsAreRejectedSilently) {
    EXPECT_EQ(0, parse("ab"));
    EXPECT_EQ("", log);
    // Called directly, because the helper takes a std::string, which cannot be built from a null
    // pointer.
    EXPECT_EQ(0, kor_conf_parse(nullptr));
}

TEST_F(ConfigTest, SeedIsTakenInAnyPrefixCaseAndClearedByTheNextParse) {
    std::string digits;
    // 64 pairs make the 128 digits required.
    for (int i = 0; i < 64; i++) digits += "0f";
    ASSERT_EQ(1, parse("rngseed=HEX:" + digits));
    EXPECT_EQ(digits, SETTINGS.rngseed);
    ASSERT_EQ(1, parse("debug=1"));
    EXPECT_STREQ("", SETTINGS.rngseed);
}

TEST_F(ConfigTest, UndefinedVariableIsAWarning) {
    // Warnings need verbosity 2, one above the fixture's level, and the text itself sets none.
    set_debug(2);
    EXPECT_EQ(0, parse("= 3"));
    EXPECT_NE(std::string::npos, log.find("[W] Undefined config variable"));
    EXPECT_NE(std::string::npos, log.find("Invalid integer configuration"));
}

TEST_F(ConfigTest, SettingsBeforeAFaultStayApplied) {
    // Settings take effect as they are read and are not rolled back, so a caller that gets 0 may
    // find some of them changed.
    EXPECT_EQ(0, parse("memwipe=1,print=bogus"));
    EXPECT_EQ(1, SETTINGS.memwipe);
}

}  // namespace
