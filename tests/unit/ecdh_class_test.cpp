// The ECDH class's log lines, read from whole runs.
#include <gtest/gtest.h>

#include <string>

#include "class_test_support.h"

namespace kor::test {
namespace {

TEST(EcdhClass, LogLines) {
    const struct {
        const char *script, *line;
    } cases[] = {
        {"require'ECDH'", "ECDH curve is SECP256K1"},  // opened again under a new name
        {"local E = require'korrin_ecdh' local k = E.keygen() "
         "pcall(E.verify, k.public, 'm', 'not a table')",
         "Error in ecdh_dsa_verify"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const std::string err = run_errors(c.script);
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace kor::test
