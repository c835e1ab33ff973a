// OpenSSL's contexts under the lightweight pool: they live in the run's pool,
// and runs with and without the pool follow each other in one process.
#include <gtest/gtest.h>

#include <string>

#include "host_test_support.h"

namespace {

using host_test::result;
using host_test::run_lua;

// Every OpenSSL path the classes take, with live digests left for teardown.
const char *const kEveryPath = R"(
local live = {}
for _, kind in ipairs({'sha256', 'sha384', 'sha512', 'sha3_256', 'sha3_512'}) do
    local h = HASH.new(kind)
    h:feed('abc')
    live[#live + 1] = h
    assert(#h:kdf2('z') > 0)
end
assert(#HASH.new('sha256'):hmac('key', 'message') == 32)
assert(#HASH.new('sha512'):pbkdf2('pw', {salt = 'salt', iterations = 3, length = 20}) == 20)
for _, size in ipairs({16, 24, 32}) do
    local key, iv = OCTET.random(size), OCTET.random(16)
    local c, tag = ECDH.aead_encrypt(key, 'plain text', iv, 'header')
    assert(ECDH.aead_decrypt(key, c, iv, 'header', tag):string() == 'plain text')
    assert(not pcall(ECDH.aead_decrypt, key, c, iv, 'other header', tag))
end
assert(#AES.ctr(OCTET.random(32), OCTET.zero(20), OCTET.random(16)) == 20)
exitcode(0)
)";

TEST(OpensslPool, RunsWithAndWithoutThePoolFollowEachOther) {
    const char *managers[] = {"memmanager=lw", "memmanager=sys", "memmanager=lw", "memmanager=lw"};
    for (const char *conf : managers) {
        SCOPED_TRACE(conf);
        result r = run_lua(kEveryPath, std::string("debug=0,") + conf);
        EXPECT_EQ(0, r.status) << r.err;
    }
}

TEST(OpensslPool, LiveDigestContextsCountAgainstThePool) {
    const char *script =
        "local t = {} for i = 1, 32768 do t[i] = HASH.new('sha512') end exitcode(0)";
    result pooled = run_lua(script, "debug=0,memmanager=lw");
    EXPECT_EQ(1, pooled.status) << "the pool holds the contexts";
    result system = run_lua(script, "debug=0,memmanager=sys");
    EXPECT_EQ(0, system.status) << system.err;
}

}  // namespace
