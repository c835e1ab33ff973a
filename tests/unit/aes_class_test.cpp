// The AES class's errors, read from whole runs.
#include <gtest/gtest.h>

#include <string>

#include "class_test_support.h"

namespace kor::test {
namespace {

// Runs calls with wrong key or iv sizes, one Lua run per row, and looks for the size message in
// the run's error output. The gcm names must report under the aead names, and ctr under
// ctr_process. The 24-byte key shows a difference: ctr refuses it, while gcm_decrypt takes it and
// reports the 5-byte iv instead.
TEST(AesClass, SizeErrorsNameTheFunctionAndTheSize) {
    const struct {
        const char *call, *line;
    } cases[] = {
        {"ECDH.aead_encrypt(O.random(20), 'x', O.random(11), 'h')",
         "ECDH.aead_encrypt accepts only keys of 16,24,32, this is 20"},
        {"AES.gcm_encrypt(O.random(32), 'x', O.random(11), 'h')",
         "ECDH.aead_encrypt accepts an iv of 12 bytes minimum, this is 11"},
        {"ECDH.aead_decrypt(O.random(15), 'x', O.random(12), 'h')",
         "ECDH.aead_decrypt accepts only keys of 16,24,32, this is 15"},
        {"AES.gcm_decrypt(O.random(24), 'x', O.random(5), 'h')",
         "ECDH.aead_decrypt accepts an iv of 12 bytes minimum, this is 5"},
        {"AES.ctr(O.random(24), 'x', O.random(11))",
         "AES.ctr_process accepts only keys of 16 or 32 bytes, this is 24"},
        {"AES.ctr_process(O.random(16), 'x', O.random(11))",
         "AES.ctr_process accepts an iv of 12 bytes minimum, this is 11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // The pcall keeps the Lua error from ending the script, so the message has to reach the
        // error output even for an error that the script catches.
        const std::string err =
            run_errors(std::string("local O = require'octet' local ECDH = require'korrin_ecdh' "
                                   "local AES = require'korrin_aes' pcall(function() ") +
                       c.call + " end)");
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        // The key is checked first: a call wrong in both reports only the key.
        EXPECT_EQ(err.find("accepts an iv") != std::string::npos,
                  std::string(c.line).find("accepts an iv") != std::string::npos)
            << err;
    }
}

}  // namespace
}  // namespace kor::test
