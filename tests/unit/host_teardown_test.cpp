// Nothing of a run outlives it: whatever a script does to the classes' collectors and to its own
// finalizers, many runs in one process keep its resident size flat.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host_test_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps freed memory aside, so sizes say nothing there; its leak
// checker does the job instead, over fewer runs.
constexpr int kRuns = 200;
constexpr bool kMeasure = false;
#else
constexpr int kRuns = 10000;
constexpr bool kMeasure = true;
#endif
constexpr int kWarmUp = 1000;
// Generous: one run of any of the scripts below used to leave tens of kilobytes behind.
constexpr long kGrowthKb = 16 * 1024;

long resident_kb() {
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * 4;
}

void expect_flat(const char *script, const char *conf = "debug=0") {
    long after_warm_up = 0;
    for (int i = 0; i < kRuns; i++) {
        host_test::result r = host_test::run_lua(script, conf, 256);
        ASSERT_EQ(0, r.status) << r.err.c_str();
        if (i + 1 == kWarmUp) after_warm_up = resident_kb();
    }
    if (!kMeasure) return;
    const long growth = resident_kb() - after_warm_up;
    EXPECT_LT(growth, kGrowthKb) << "resident size grew by " << growth << " KB over "
                                 << kRuns - kWarmUp << " runs";
}

TEST(Teardown, ByteStringsWithoutTheirCollectorAreReleased) {
    expect_flat(
        "getmetatable(OCTET.zero(1)).__gc = nil "
        "for i = 1, 20 do local x = OCTET.zero(1000) local b = BIG.new(i) end "
        "getmetatable(BIG.new(1)).__gc = nil "
        "for i = 1, 20 do local b = BIG.new(i) * BIG.new(3) end exitcode(0)");
}

TEST(Teardown, DigestsWithoutTheirCollectorAreReleased) {
    expect_flat(
        "getmetatable(HASH.new('sha256')).__gc = nil "
        "for i = 1, 20 do HASH.new('sha512'):feed(OCTET.zero(100)) end exitcode(0)");
}

TEST(Teardown, FinalizersThatRaiseDuringNativeAllocationsLoseNothing) {
    expect_flat(
        "for i = 1, 20 do pcall(function() "
        "setmetatable({}, {__gc = function() error('boom') end}) collectgarbage('step', 0) "
        "local x = OCTET.zero(3000) .. OCTET.zero(1000) local b = BIG.new(i) "
        "HASH.new('sha256'):process(x) end) end exitcode(0)");
}

TEST(Teardown, ObjectsMadeByFinalizersAtTheCloseAreReleased) {
    expect_flat(
        "setmetatable({}, {__gc = function() "
        "for i = 1, 10 do _G[i] = {OCTET.zero(1000), HASH.new('sha512'), BIG.new(i)} end end}) "
        "exitcode(0)");
}

}  // namespace
