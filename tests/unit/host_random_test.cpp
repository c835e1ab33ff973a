// The run's random generator: seeded runs repeat, and the stream is drawn in its set order.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "host_test_support.h"
#include "kit/drbg.h"

namespace {

using host_test::result;
using host_test::run_lua;
using host_test::seed_conf;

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
    uint8_t stream[261];
    kor::kit::drbg_fill(g, stream, sizeof stream);
    std::ostringstream want;
    for (int i = 4; i < 260; i++) want << unsigned(stream[i]) << (i < 259 ? "," : "\n");
    want << unsigned(stream[260]) << "\n";
    EXPECT_EQ(want.str(), a.out);

    result fresh1 = run_lua(script, "debug=0");
    result fresh2 = run_lua(script, "debug=0");
    EXPECT_NE(fresh1.out, fresh2.out);
}

}  // namespace
