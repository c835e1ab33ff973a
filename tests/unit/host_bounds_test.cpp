// Bounded runs: the instruction count and the memory ceiling of the
// configuration string end a run with a clear error and status 1.
#include <gtest/gtest.h>

#include <string>

#include "host_test_support.h"

namespace {

using host_test::result;
using host_test::run_korscript;
using host_test::run_lua;

// Each test here starts a whole run from a script and a configuration string, then judges it by
// the exit status and the error text it leaves. A run stopped by a bound gives status 1 and names
// the bound in its errors; a run that calls exitcode(0) before any bound is reached gives 0. The
// table supplies scripts for the first test, which treats a null message as "must complete". The
// later tests cover what the table leaves out: Korscript programs, long input in DATA, finalizers
// run at teardown, and lifting a bound again.
struct bounded_case {
    const char *name;
    const char *script;
    const char *conf;
    const char *message;  // nullptr: the run completes
};

// Counting interpreter instructions alone would not stop many of these rows in reasonable time.
// string.rep('', 2147483647) is a single call that loops inside the library, and the s:upper()
// loop spends only a few instructions a pass, so 100000 of them would still allow tens of
// thousands of copies of 4000000 bytes. Work done inside library calls therefore has to use up the
// same count. The row with pcall adds another rule: catching the error once must not let the
// script carry on. Rows with a null message call exitcode(0) themselves to give status 0.
const bounded_case cases[] = {
    {"an endless loop", "while true do end", "maxinstructions=100000",
     "Instruction limit reached: 100000 (maxinstructions)"},
    {"a backtracking pattern", "string.find(string.rep('a', 5000), string.rep('a-', 8) .. 'b')",
     "maxinstructions=100000", "Instruction limit reached"},
    {"a loop that catches the bound's error",
     "while true do pcall(function() while true do end end) end", "maxinstructions=100000",
     "Instruction limit reached"},
    {"a loop inside a coroutine", "coroutine.wrap(function() while true do end end)()",
     "maxinstructions=100000", "Instruction limit reached"},
    {"a loop inside a finalizer",
     "setmetatable({}, {__gc = function() while true do end end}) "
     "collectgarbage()",
     "maxinstructions=100000", "Instruction limit reached"},
    {"a tree of short coroutines",
     "local function tree(d) if d > 0 then for i = 1, 2 do coroutine.wrap(tree)(d - 1) end end end "
     "tree(40)",
     "maxinstructions=100000", "Instruction limit reached"},
    {"a repetition of the empty text", "string.rep('', 2147483647)", "maxinstructions=100000",
     "Instruction limit reached"},
    {"a move of two billion elements", "table.move({}, 1, 2147483646, 2)", "maxinstructions=100000",
     "Instruction limit reached"},
    {"a plain find over a megabyte",
     "local s = string.rep('a', 1000000) s:find(string.rep('a', 500000) .. 'b', 1, true)",
     "maxinstructions=100000", "Instruction limit reached"},
    {"key derivation of 2^31 - 1 iterations",
     "HASH.new('sha256'):pbkdf2(OCTET.from_string('pw'), OCTET.from_string('salt'), "
     "2147483647, 32)",
     "maxinstructions=100000", "Instruction limit reached"},
    {"sorts of a large table",
     "local t = {} for i = 1, 100000 do t[i] = i end while true do table.sort(t) end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"copies of long texts", "local s = string.rep('x', 4000000) while true do s:upper() end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"lengths of long texts", "local s = string.rep('x', 4000000) while true do utf8.len(s) end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"decodes of a long document",
     "local doc = '[' .. string.rep('1,', 500000) .. '1]' while true do JSON.decode(doc) end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"products of many pairings",
     "local Q, P, t = ECP2.generator(), ECP.generator(), {} "
     "for i = 1, 2000 do t[2 * i - 1], t[2 * i] = Q, P end "
     "while true do ECP2.multipair(table.unpack(t)) end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"substitutions of a long text",
     "local big = string.rep('x', 1000000) string.rep('a', 4000):gsub('', big)",
     "maxinstructions=100000", "Instruction limit reached"},
    {"hashes of long byte strings",
     "local o = OCTET.zero(4000000) local h = HASH.new('sha512') while true do h:process(o) end",
     "maxinstructions=100000", "Instruction limit reached"},
    {"a long base58 text", "OCTET.from_base58(string.rep('2', 2000000))", "maxinstructions=100000",
     "Instruction limit reached"},
    {"start-up does not count", "exitcode(0)", "maxinstructions=20000", nullptr},
    {"a run of work within the bound", "local n = 0 for i = 1, 1000 do n = n + i end exitcode(0)",
     "maxinstructions=100000", nullptr},
    {"a table that keeps growing",
     "local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 100) .. i end", "maxmemory=20000000",
     "Memory limit reached: 20000000 bytes (maxmemory)"},
    {"byte strings that keep growing", "local t = {} for i = 1, 1e6 do t[i] = OCTET.zero(4096) end",
     "maxmemory=20000000", "Memory limit reached"},
    {"digests whose contexts the library keeps",
     "local t = {} for i = 1, 1e6 do t[i] = HASH.new('sha512') end", "maxmemory=20000000",
     "Memory limit reached"},
    {"a run within the ceiling",
     "local t = {} for i = 1, 100 do t[i] = OCTET.zero(4096) end "
     "exitcode(0)",
     "maxmemory=20000000", nullptr},
};

TEST(Bounds, ARunPastABoundEndsWithAClearError) {
    for (const bounded_case &c : cases) {
        SCOPED_TRACE(c.name);
        result r = run_lua(c.script, std::string("debug=1,") + c.conf);
        // The completing rows guard against bounds that strike too early, such as one that charges
        // start-up to the script. They skip the failure checks below, which would not apply.
        if (!c.message) {
            EXPECT_EQ(0, r.status) << r.err;
            continue;
        }
        EXPECT_EQ(1, r.status);
        // The message is matched as a substring. Most rows give only its beginning; the first row
        // of each bound also checks the configured number and the key's name.
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        // The closing line shows that the bound ended the run through the ordinary error path,
        // with the abort reported as well as the cause.
        EXPECT_NE(std::string::npos, r.err.find("Error detected. Execution aborted.")) << r.err;
    }
}

TEST(Bounds, AKorscriptRunIsBoundedToo) {
    // The limit is 1000 here, against 100000 in most table rows, because the program has two
    // statements and no loop. The work of handling those statements must be enough to pass it.
    result r = run_korscript("Given nothing\nWhen I create the random object of '64' bits\n",
                             "debug=1,maxinstructions=1000");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Instruction limit reached")) << r.err;
}

// DATA alone: a base58 value of two megabytes is refused at once under the bound, and beyond the
// text length base58 takes in reasonable time without one.
TEST(Bounds, ALongBase58ValueInDataIsRefused) {
    const std::string program = "Given I have a 'base58' named 'x'\nThen print 'x'\n";
    // '2' is a valid base58 digit with the value 1, so the text cannot be refused for its
    // alphabet. Nor is it a leading '1', which would stand for a plain zero byte. Converting
    // base58 takes time that grows with the square of the length, about 4 * 10^12 steps for
    // 2000000 digits, so the refusal has to come before or early in the conversion.
    const std::string data = "{\"x\":\"" + std::string(2000000, '2') + "\"}";
    for (const char *conf : {"debug=1,maxinstructions=100000", "debug=1"}) {
        SCOPED_TRACE(conf);
        std::string out(4096, '\0'), err(1 << 16, '\0');
        // The settings in conf follow RESET in the string, so they are read last. The null
        // argument before the data leaves DATA as the program's only input.
        int status =
            korscript_exec_tobuf(program.c_str(), (host_test::RESET + conf).c_str(), nullptr,
                                 data.c_str(), out.data(), out.size(), err.data(), err.size());
        EXPECT_EQ(1, status);
        // The same value is refused for different reasons: with maxinstructions in conf the count
        // runs out first, and without it the limit on the text's length answers.
        const bool bounded = std::string(conf).find("maxinstructions") != std::string::npos;
        EXPECT_NE(std::string::npos,
                  err.find(bounded ? "Instruction limit reached" : "base58 string too long"))
            << err.c_str();
    }
}

// A finalizer left for the teardown is still bounded: the teardown ends.
TEST(Bounds, AFinalizerLeftForTheTeardownIsBoundedToo) {
    // The table is garbage at once, but nothing forces a collection before exitcode(0), so its
    // finalizer waits until the interpreter closes. By then the script has already given its
    // status, which is why 0 is expected together with the logged limit.
    result r = run_lua("setmetatable({}, {__gc = function() while true do end end}) exitcode(0)",
                       "debug=1,maxinstructions=100000");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Instruction limit reached")) << r.err;
}

// Bounds are off by default and a later string can lift them.
TEST(Bounds, ZeroLiftsABound) {
    // This first run proves that the bound works before the next one lifts it. The second loop
    // makes 100000 passes of at least one instruction each, so it would fail if the limit of 1000
    // were still in force.
    ASSERT_EQ(1, run_lua("while true do end", "maxinstructions=1000").status);
    result r = run_lua("for i = 1, 100000 do end exitcode(0)", "maxinstructions=0");
    EXPECT_EQ(0, r.status) << r.err;
}

}  // namespace
