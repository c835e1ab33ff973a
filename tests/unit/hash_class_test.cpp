// The HASH class's log lines, read from whole runs.
#include <gtest/gtest.h>

#include <string>

#include "class_test_support.h"

namespace kor::test {
namespace {

// The class's debug line names the kind asked for, cut to 15 characters.
TEST(HashClass, NewLogsTheHashType) {
    const std::string err =
        run_errors("local H = require'korrin_hash' H.new('SHA3_512') H.new('sha512-and-then-some')",
                   "debug=3");
    EXPECT_NE(err.find("new hash type SHA3_512\n"), std::string::npos) << err;
    EXPECT_NE(err.find("new hash type sha512-and-then\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace kor::test
