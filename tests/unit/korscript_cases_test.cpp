// Runs the Korscript case tables, tests/korscript/*.case, in this process
// through korscript_exec_tobuf with an output and an error buffer.
//
// Case file format
//   Lines before the first "=== " line are a free comment.
//   "=== <name>"     starts a case.
//   "--- <section>"  starts a section of the current case; its body is every
//                    following line up to the next "--- " or "=== " line.
//   Sections (each at most once per case):
//   program          the Korscript text. "<CR>" stands for a carriage
//                    return, so that line ends can be tested.
//   lua              instead of a program, a Lua script run through
//                    korrin_exec_tobuf: it reaches what programs cannot,
//                    such as registering a schema before running one. The
//                    helpers of tests/korscript/support.lua run first.
//   data, keys       the DATA and KEYS texts; absent means not given.
//   conf             configuration appended to the full reset string below.
//   output           the exact output stream: every body line followed by a
//                    line feed; an empty body means nothing may be printed.
//   Trailing empty lines of a section are dropped.
//   output-hex       the exact output stream as hexadecimal digits (blanks
//                    and line ends ignored), for binary documents.
//   status           the expected exit status; absent means 0.
//   stderr           fragments, one per line, that must each appear in the
//                    error stream.
//   stderr-absent    fragments that must not appear in the error stream.
//   Without output or output-hex the output stream is not checked.
//
// Settings of the configuration string and the exit status persist from run
// to run in one process, so every case starts from a full reset and from the
// exit status of a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/context.h"
#include "korrin.h"

namespace {

const char *const kReset =
    "debug=1,memmanager=sys,memwipe=0,print=mutt,color=0,seccomp=0,maxinstructions=0,maxmemory=0,";
constexpr size_t kOutSize = 1 << 16;
constexpr size_t kErrSize = 1 << 18;

struct korscript_case {
    std::string file;
    int line = 0;
    std::string name;
    std::map<std::string, std::string> sections;
    std::string format_error;

    const std::string *section(const std::string &key) const {
        auto it = sections.find(key);
        return it == sections.end() ? nullptr : &it->second;
    }
};

// What gtest shows of a parameter: where the case is written.
void PrintTo(const korscript_case &c, std::ostream *os) {
    *os << c.file << ":" << c.line << ": " << c.name;
}

const std::vector<std::string> &known_sections() {
    static const std::vector<std::string> names = {
        "program", "lua",        "data",   "keys",   "conf",
        "output",  "output-hex", "status", "stderr", "stderr-absent",
    };
    return names;
}

bool starts_with(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Collects the lines of one section body and stores it in the case.
struct section_reader {
    korscript_case *target = nullptr;
    std::string name;
    std::vector<std::string> lines;

    void flush() {
        if (!target || name.empty()) return;
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::string body;
        for (size_t i = 0; i < lines.size(); i++) body += (i ? "\n" : "") + lines[i];
        if (target->sections.count(name)) target->format_error = "section given twice: " + name;
        target->sections[name] = body;
        name.clear();
        lines.clear();
    }
};

std::vector<korscript_case> read_case_file(const std::filesystem::path &path) {
    std::vector<korscript_case> cases;
    std::ifstream in(path);
    std::string line;
    section_reader reader;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (starts_with(line, "=== ")) {
            reader.flush();
            cases.push_back({path.filename().string(), number, line.substr(4), {}, {}});
            reader.target = &cases.back();
        } else if (starts_with(line, "--- ") && reader.target) {
            reader.flush();
            reader.name = line.substr(4);
            const auto &known = known_sections();
            if (std::find(known.begin(), known.end(), reader.name) == known.end())
                reader.target->format_error = "unknown section: " + reader.name;
        } else if (reader.target && !reader.name.empty()) {
            reader.lines.push_back(line);
        } else if (reader.target && !line.empty()) {
            reader.target->format_error = "text outside a section: " + line;
        }
    }
    reader.flush();
    for (auto &c : cases)
        if (!c.section("program") == !c.section("lua") && c.format_error.empty())
            c.format_error = "a case needs either a program or a lua script";
    return cases;
}

std::filesystem::path cases_directory() {
    return std::filesystem::path(KORRIN_VECTORS_DIR).parent_path() / "korscript";
}

std::vector<korscript_case> all_cases() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(cases_directory(), ec))
        if (entry.path().extension() == ".case") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<korscript_case> cases;
    for (const auto &file : files) {
        auto more = read_case_file(file);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    if (cases.empty()) {
        korscript_case missing;
        missing.file = cases_directory().string();
        missing.name = "no cases";
        missing.format_error = "no .case file found";
        cases.push_back(missing);
    }
    return cases;
}

std::string test_name(const testing::TestParamInfo<korscript_case> &info) {
    std::string stem = std::filesystem::path(info.param.file).stem().string();
    std::string name = stem + "_" + std::to_string(info.index) + "_" + info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

struct run_result {
    int status;
    std::string out;
    std::string err;
};

const char *optional_text(const std::string *s) {
    return s ? s->c_str() : nullptr;
}

// The helpers of support.lua as one statement that runs them, to stand in front of a lua
// section's first line, so that the section keeps its line numbers.
std::string support_statement() {
    std::ifstream in(cases_directory() / "support.lua", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string quoted;
    for (char ch : text) {
        if (ch == '\\' || ch == '"')
            quoted += std::string("\\") + ch;
        else if (ch == '\n')
            quoted += "\\n";
        else
            quoted += ch;
    }
    return "assert(load(\"" + quoted + "\", '=support.lua'))() ";
}

run_result run_case(const korscript_case &c) {
    static const std::string support = support_statement();
    const std::string *program = c.section("program");
    auto exec = program ? korscript_exec_tobuf : korrin_exec_tobuf;
    std::string script =
        program ? replace_all(*program, "<CR>", "\r") : support + *c.section("lua");
    std::string conf = kReset + (c.section("conf") ? *c.section("conf") : std::string());
    std::vector<char> out(kOutSize, 0), err(kErrSize, 0);
    EXITCODE = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status =
        exec(script.c_str(), conf.c_str(), optional_text(c.section("keys")),
             optional_text(c.section("data")), out.data(), out.size(), err.data(), err.size());
    std::string process_out = testing::internal::GetCapturedStdout();
    std::string process_err = testing::internal::GetCapturedStderr();
    return {status, std::string(out.data()) + process_out, std::string(err.data()) + process_err};
}

std::string hex_of(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string expected_hex(const std::string &body) {
    std::string hex;
    for (char c : body)
        if (!std::isspace(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<std::string> fragments(const std::string *body) {
    std::vector<std::string> list;
    if (!body) return list;
    size_t start = 0;
    while (start <= body->size()) {
        size_t end = body->find('\n', start);
        if (end == std::string::npos) end = body->size();
        std::string line = body->substr(start, end - start);
        if (!line.empty()) list.push_back(line);
        start = end + 1;
    }
    return list;
}

std::optional<std::string> expected_output(const korscript_case &c) {
    const std::string *body = c.section("output");
    if (!body) return std::nullopt;
    return body->empty() ? *body : *body + "\n";
}

class KorscriptCase : public testing::TestWithParam<korscript_case> {};

TEST_P(KorscriptCase, Runs) {
    const korscript_case &c = GetParam();
    SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ": " + c.name);
    ASSERT_TRUE(c.format_error.empty()) << c.format_error;
    run_result r = run_case(c);
    std::string context = "\n--- output\n" + r.out + "\n--- stderr\n" + r.err;

    const std::string *status = c.section("status");
    EXPECT_EQ(status ? std::stoi(*status) : 0, r.status) << context;
    if (auto text = expected_output(c)) {
        EXPECT_EQ(*text, r.out) << context;
    }
    if (const std::string *hex = c.section("output-hex")) {
        EXPECT_EQ(expected_hex(*hex), hex_of(r.out)) << context;
    }
    for (const auto &fragment : fragments(c.section("stderr")))
        EXPECT_NE(std::string::npos, r.err.find(fragment)) << "missing: " << fragment << context;
    for (const auto &fragment : fragments(c.section("stderr-absent")))
        EXPECT_EQ(std::string::npos, r.err.find(fragment)) << "present: " << fragment << context;
}

INSTANTIATE_TEST_SUITE_P(Tables, KorscriptCase, testing::ValuesIn(all_cases()), test_name);

}  // namespace
