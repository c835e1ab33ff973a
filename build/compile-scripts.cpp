// Turns every script into one entry of the extension table: its name (the
// file name without ".lua"), its exact text, and the chunk the interpreter
// compiles from that text under that name, dumped with its debug
// information so that messages and tracebacks read as when the text is
// compiled at run time. The tool links the interpreter built for korrin,
// so the chunks carry the same number configuration.
//
// Usage: korrin_compile_scripts OUTPUT.cpp SCRIPT.lua...
// Entries are sorted by name in byte order; two scripts with one name, an
// unreadable script or one that does not compile fail the build.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"

// The interpreter's hooks into the host; compiling needs none of them.
unsigned int kor_lua_hash_seed(void) {
    return 0;
}
void kor_lua_wipe_string(char *, size_t) {}
void kor_lua_wipe_userdata(void *, size_t) {}
void kor_lua_count_finalized(void) {}
int kor_lua_release_in_bulk(void) {
    return 0;
}
void kor_lua_match_step(lua_State *) {}
void kor_lua_tracked_write(void) {}
void kor_count_work(lua_State *, unsigned long long) {}
int kor_lua_count_instructions(unsigned long long) {
    return 0;
}
unsigned int kor_lua_pointer_hash(size_t p) {
    return static_cast<unsigned int>(p);
}
const void *kor_lua_visible_pointer(const void *p) {
    return p;
}

namespace {

struct script {
    std::string name;
    std::string text;
    std::string chunk;
};

bool read_file(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int append_chunk(lua_State *, const void *p, size_t size, void *ud) {
    static_cast<std::string *>(ud)->append(static_cast<const char *>(p), size);
    return 0;
}

bool compile(lua_State *L, script &s) {
    if (luaL_loadbufferx(L, s.text.data(), s.text.size(), s.name.c_str(), "t") != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    const int strip = 0;  // keep line information and the names of locals and upvalues
    int status = lua_dump(L, append_chunk, &s.chunk, strip);
    lua_pop(L, 1);
    return status == 0;
}

void write_bytes(std::ostringstream &out, const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); i++) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        out << "0x" << digits[byte >> 4] << digits[byte & 15] << ',';
        if (i % 16 == 15) out << '\n';
    }
    out << "0";
}

std::string table_source(const std::vector<script> &scripts) {
    std::ostringstream out;
    out << "// Generated from scripts/**/*.lua; do not edit.\n"
        << "#include \"runtime/library.h\"\n\nnamespace {\n";
    for (size_t i = 0; i < scripts.size(); i++) {
        out << "const unsigned char text_" << i << "[" << scripts[i].text.size() << " + 1] = {\n";
        write_bytes(out, scripts[i].text);
        out << "};\nconst unsigned char chunk_" << i << "[" << scripts[i].chunk.size()
            << " + 1] = {\n";
        write_bytes(out, scripts[i].chunk);
        out << "};\n";
    }
    out << "}  // namespace\n\nconst kor_extension kor_extensions[] = {\n";
    for (size_t i = 0; i < scripts.size(); i++) {
        out << "    {\"" << scripts[i].name << "\", " << scripts[i].text.size()
            << "u, reinterpret_cast<const char *>(text_" << i << "), " << scripts[i].chunk.size()
            << "u, reinterpret_cast<const char *>(chunk_" << i << ")},\n";
    }
    out << "    {nullptr, 0u, nullptr, 0u, nullptr},\n};\n";
    return out.str();
}

// Writes only when the table changed, so that an unchanged table does not
// rebuild what depends on it.
bool write_if_changed(const std::string &path, const std::string &body) {
    std::string old;
    if (read_file(path, old) && old == body) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << body;
    return static_cast<bool>(out);
}

// A name becomes a text in the generated source: letters, digits and
// underscores only.
bool valid_name(const std::string &name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

bool load_scripts(int count, char **paths, std::vector<script> &scripts) {
    for (int i = 0; i < count; i++) {
        script s;
        s.name = std::filesystem::path(paths[i]).stem().string();
        if (!valid_name(s.name)) {
            std::fprintf(stderr, "script name not made of letters, digits and _: %s\n", paths[i]);
            return false;
        }
        if (!read_file(paths[i], s.text)) {
            std::fprintf(stderr, "cannot read %s\n", paths[i]);
            return false;
        }
        scripts.push_back(std::move(s));
    }
    std::sort(scripts.begin(), scripts.end(),
              [](const script &a, const script &b) { return a.name < b.name; });
    for (size_t i = 1; i < scripts.size(); i++) {
        if (scripts[i].name == scripts[i - 1].name) {
            std::fprintf(stderr, "two scripts are named %s\n", scripts[i].name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp SCRIPT.lua...\n", argv[0]);
        return 2;
    }
    std::vector<script> scripts;
    if (!load_scripts(argc - 2, argv + 2, scripts)) return 1;
    lua_State *L = luaL_newstate();
    if (!L) return 1;
    bool ok = true;
    for (script &s : scripts) ok = ok && compile(L, s);
    lua_close(L);
    if (!ok) return 1;
    return write_if_changed(argv[1], table_source(scripts)) ? 0 : 1;
}
