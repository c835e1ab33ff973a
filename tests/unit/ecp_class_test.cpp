// The pairing classes through whole runs: their results against the independent known answers
// of tests/vectors/bls383.json, points on the curves but outside the subgroup of order r refused
// with the reason logged, and the debug lines of the hash map and the collector's wiping.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/curve.h"
#include "kit/fp2.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/scalar.h"
#include "korrin.h"

namespace {

namespace kit = kor::kit;

// Settings persist in the process: every run starts from the same ones.
const std::string RESET = "debug=0,memmanager=sys,memwipe=0,print=mutt,color=0,";

// Both texts stop at the first zero byte of their buffers, because run_lua builds them from
// c_str().
struct run_result {
    int status;
    std::string out, err;
};

// A script that completes gives the status 0; one that fails gives 1. What start-up logs before
// the buffers are in place goes to the process's error stream, which is kept out of the way.
run_result run_lua(const std::string &script, const std::string &conf = "") {
    // The buffers start filled with zeros, so the part that a run leaves untouched does not end up
    // in the returned texts.
    std::string out(1 << 20, '\0'), err(1 << 20, '\0');
    // The call goes on a line of its own, so a script that ends in a comment still reaches it. An
    // error raised earlier skips it, which is how a failed script shows in the status.
    const std::string completed = script + "\nexitcode(0)\n";
    // The capture has to be closed by GetCapturedStderr before another one starts, as googletest
    // allows one at a time. Its text is dropped: the tests read the err buffer.
    testing::internal::CaptureStderr();
    // conf follows RESET in the same string, so a key given in both takes the later value: debug=0
    // from RESET gives way to debug=3 from a test.
    const int status = korrin_exec_tobuf(completed.c_str(), (RESET + conf).c_str(), nullptr,
                                         nullptr, out.data(), out.size(), err.data(), err.size());
    testing::internal::GetCapturedStderr();
    return {status, out.c_str(), err.c_str()};
}

// A final newline adds no empty line: "a\nb\n" gives two lines. The known-answer test relies on
// this when it compares the number of lines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "name": "text" entries of the flat JSON object of known answers (texts without escapes).
std::map<std::string, std::string> known_answers() {
    // A file that cannot be opened reads as empty text and gives an empty map; the lookup of the
    // first key then fails the test with that key's name.
    std::ifstream in(std::string(KORRIN_VECTORS_DIR) + "/bls383.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    // Skips blanks from the given position, stores the text between the next two quotes and
    // returns the position after the closing one. It returns npos when the next character is not a
    // quote or the text is not closed.
    const auto quoted = [&json](size_t from, std::string &out) {
        const size_t start = json.find_first_not_of(" \t\r\n", from);
        if (start == std::string::npos || json[start] != '"') return std::string::npos;
        const size_t end = json.find('"', start + 1);
        if (end == std::string::npos) return end;
        out = json.substr(start + 1, end - start - 1);
        return end + 1;
    };
    std::map<std::string, std::string> answers;
    // at stands on the brace or comma before an entry. For {"a": "b"} it goes from 0 to 4 after
    // the name, and to 9 after the value; no comma follows, so the loop ends. Searching for the
    // comma after the closing quote keeps commas inside a value from splitting it.
    size_t at = json.find('{');
    while (at != std::string::npos) {
        std::string name, value;
        at = quoted(at + 1, name);
        if (at == std::string::npos) break;
        at = json.find(':', at);
        if (at == std::string::npos) break;
        at = quoted(at + 1, value);
        if (at == std::string::npos) break;
        answers[name] = value;
        at = json.find(',', at);
    }
    return answers;
}

// N is deduced from the array, while len says how many of its bytes count. len must not exceed N;
// nothing here checks it.
template <size_t N>
std::string hex_of(const uint8_t (&bytes)[N], size_t len) {
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < len; i++) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// What a script computes for each known answer, and the class that reads its bytes back.
struct known_case {
    const char *key;
    const char *expression;
    const char *reader;
};

const known_case kKnownCases[] = {
    {"g1_generator", "ECP.generator()", "ECP.new"},
    {"g2_generator", "ECP2.generator()", "ECP2.new"},
    {"g1_hashtopoint_abc", "ECP.hashtopoint('abc')", "ECP.new"},
    {"g2_hashtopoint_abc", "ECP2.hashtopoint('abc')", "ECP2.new"},
    {"g1_generator_times_2", "ECP.generator() * BIG.new(2)", "ECP.new"},
    {"pairing_g2_g1", "ECP2.miller(ECP2.generator(), ECP.generator())", "fp12.new"},
    {"pairing_hash_abc", "PAIR.ate(ECP2.hashtopoint('abc'), ECP.hashtopoint('abc'))", "fp12.new"},
};

TEST(EcpClass, ResultsMatchTheIndependentKnownAnswers) {
    const std::map<std::string, std::string> answers = known_answers();
    std::string script;
    for (const known_case &c : kKnownCases) {
        ASSERT_TRUE(answers.count(c.key)) << c.key << " missing from the vectors";
        // The do block ends the scope of v, so the cases can share one script and one variable
        // name.
        script += "do local v = " + std::string(c.expression) + "\n";
        script += "print(v:octet():hex())\n";
        script += "print(tostring(" + std::string(c.reader) + "(OCTET.from_hex('" +
                  answers.at(c.key) + "')) == v)) end\n";
    }
    const run_result run = run_lua(script);
    ASSERT_EQ(0, run.status) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // Seven cases print two lines each, so 14 are expected. The assertion stops the test before
    // the loop below could index past the end.
    ASSERT_EQ(2 * std::size(kKnownCases), lines.size()) << run.out;
    for (size_t i = 0; i < std::size(kKnownCases); i++) {
        SCOPED_TRACE(kKnownCases[i].key);
        EXPECT_EQ(answers.at(kKnownCases[i].key), lines[2 * i]);
        EXPECT_EQ("true", lines[2 * i + 1]) << "the known bytes read back as the same value";
    }
}

// ---- Points outside the subgroup ----

// The first point (x, even y) of E(Fp) with a small x that lies outside the subgroup.
kit::G1 curve_point_outside_subgroup() {
    // There is no upper limit on x: the search ends when a point is found. The subgroup test runs
    // after g1_from_x has succeeded, so p is set by then.
    for (uint64_t x = 1;; x++) {
        kit::G1 p;
        if (kit::g1_from_x(p, kit::fp_from_u64(x)) && !kit::g1_in_subgroup_vartime(p)) return p;
    }
}

// The first point (1 + t·i, √(x³ + b)) of the twist that lies outside its subgroup.
kit::G2 twist_point_outside_subgroup() {
    for (uint64_t t = 1;; t++) {
        const kit::Fp2 x{kit::fp_one(), kit::fp_from_u64(t)};
        const kit::Fp2 s = kit::fp2_add(kit::fp2_mul(kit::fp2_sqr(x), x), kit::curve::kB2);
        kit::Fp2 y;
        // Skips an x for which x³ + b has no square root, since no point of the twist has that x.
        // y is used after fp2_sqrt has succeeded.
        if (!kit::fp2_is_square(s) || !kit::fp2_sqrt(y, s)) continue;
        const kit::G2 q{x, y, kit::fp2_one()};
        if (kit::g2_on_curve(q) && !kit::g2_in_subgroup_vartime(q)) return q;
    }
}

// Copies the order as a plain 384-bit integer, limb by limb, so that it can serve as the
// multiplier for g1_mul_any.
kit::big384 order_r() {
    kit::big384 r;
    for (int i = 0; i < 6; i++) r.limb[i] = kit::curve::kR[i];
    return r;
}

// The encoder's return value is the length passed on. hex_of takes the array by reference and
// reads it in its body, after both arguments are evaluated, so the bytes are already written.
std::string g1_hex(const kit::G1 &p) {
    uint8_t bytes[kit::kG1CompressedBytes];
    return hex_of(bytes, kit::g1_to_bytes(bytes, p));
}

std::string g2_hex(const kit::G2 &q) {
    uint8_t bytes[kit::kG2Bytes];
    return hex_of(bytes, kit::g2_to_bytes(bytes, q));
}

TEST(EcpClass, PointsOutsideTheSubgroupAreRefusedWithTheReason) {
    const kit::G1 outside = curve_point_outside_subgroup();
    // The curve's group has h·r points, so multiplying by r leaves a point whose order divides h.
    // It is not the infinity, because r times a point gives the infinity just when the point lies
    // in the subgroup.
    const kit::G1 small_order = kit::g1_mul_any(outside, order_r());
    ASSERT_FALSE(kit::g1_is_infinity(small_order));
    struct refusal {
        const char *what;
        std::string script;
        const char *error_line;
        const char *message;
    } cases[] = {
        {"G1, outside the subgroup", "ECP.new(OCTET.from_hex('" + g1_hex(outside) + "'))",
         "ECP point validation returns -6", "Octet is not a valid ECP"},
        {"G1, of small order", "ECP.new(OCTET.from_hex('" + g1_hex(small_order) + "'))",
         "ECP point validation returns -5", "Octet is not a valid ECP"},
        {"G2, outside the subgroup",
         "ECP2.new(OCTET.from_hex('" + g2_hex(twist_point_outside_subgroup()) + "'))",
         "ECP2 point is not in the subgroup of order r", "Octet doesn't contains a valid ECP2"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.what);
        const run_result run = run_lua(c.script);
        EXPECT_NE(0, run.status);
        EXPECT_NE(std::string::npos, run.err.find(c.error_line)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    }
    // The same two points go through validate, which answers false instead of raising. The script
    // therefore completes, and the status is 0 where ECP.new gave a failure.
    const std::string validate = "print(ECP.validate(OCTET.from_hex('" + g1_hex(outside) +
                                 "')))\nprint(ECP.validate(OCTET.from_hex('" + g1_hex(small_order) +
                                 "')))";
    const run_result run = run_lua(validate);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("false\nfalse\n", run.out);
}

// ---- Points from an x coordinate ----

TEST(EcpClass, CoordinateOffTheCurveWarnsAndGivesTheInfinity) {
    // Goes up while a point exists for x and stops at the first x that has none.
    uint64_t x = 1;
    for (kit::G1 p; kit::g1_from_x(p, kit::fp_from_u64(x));) x++;
    // The constructor does not raise for such an x, so the warning is the sign that tells this
    // infinity from one that was asked for.
    const run_result run =
        run_lua("print(ECP.new(BIG.new(" + std::to_string(x) + ")):isinf())", "debug=2");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("true\n", run.out);
    EXPECT_NE(std::string::npos,
              run.err.find("[W] new ECP value out of curve (points to infinity)\n"))
        << run.err;
}

// ---- The collector ----

size_t count_of(const std::string &text, const std::string &line) {
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        count++;
    return count;
}

TEST(EcpClass, CollectorWipesEveryObjectOnlyWhenAsked) {
    // The locals must be set to nil, since the running chunk would otherwise keep the three
    // objects alive through both collections.
    const char *script =
        "local P, Q = ECP.generator() * BIG.new(3), ECP2.generator() * BIG.new(3)\n"
        "local e = ECP2.miller(Q, P)\n"
        "P, Q, e = nil, nil, nil\n"
        "collectgarbage('collect') collectgarbage('collect')\n";
    for (const char *wipe : {"0", "1"}) {
        SCOPED_TRACE(std::string("memwipe=") + wipe);
        const run_result run = run_lua(script, std::string("debug=3,memwipe=") + wipe);
        ASSERT_EQ(0, run.status) << run.err;
        const bool wiping = wipe[0] == '1';
        // Compares two truth values: with wiping on, at least one such line must appear, and with
        // it off, none. The leading spaces and the newline are part of the match.
        for (const char *line : {"[D]    ecp wipe\n", "[D]    ecp2 wipe\n", "[D]    fp12 wipe\n"})
            EXPECT_EQ(wiping, count_of(run.err, line) > 0) << line;
        // Expected under both settings. It shows that debug lines do reach the buffer, so missing
        // wipe lines mean no wiping and not a silent log. It also fixes the object's size.
        EXPECT_NE(std::string::npos, run.err.find("[D] new fp12 (724 bytes)\n")) << run.err;
    }
}

// The G1 map logs the length of the hash it reads; the G2 map logs nothing.
TEST(EcpClass, OnlyTheG1MapLogsTheHashLength) {
    const run_result g1 = run_lua("ECP.mapit(OCTET.zero(64))", "debug=3");
    ASSERT_EQ(0, g1.status) << g1.err;
    EXPECT_EQ(1, count_of(g1.err, "[D] mapit on o->len 64\n")) << g1.err;
    const run_result g2 = run_lua("ECP2.mapit(OCTET.zero(64))", "debug=3");
    ASSERT_EQ(0, g2.status) << g2.err;
    EXPECT_EQ(0, count_of(g2.err, "mapit on")) << g2.err;
}

}  // namespace
