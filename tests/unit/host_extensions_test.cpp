// The extension table compiled into the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/extensions.h"
#include "korrin.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

// Lua calls this writer once for each piece of the dump, so the pieces are appended in order;
// returning 0 lets the dump go on, while any other value would stop it.
int append_chunk(lua_State *, const void *p, size_t size, void *ud) {
    static_cast<std::string *>(ud)->append(static_cast<const char *>(p), size);
    return 0;
}

// What compiling the text under the entry's name at run time would give,
// dumped with its debug information.
std::string compiled_at_run_time(const kor_extension &e) {
    // A bare state without libraries is enough, since the chunk is compiled and dumped but not
    // run.
    lua_State *L = luaL_newstate();
    std::string chunk;
    // Mode "t" accepts source text only. If loading fails, the result stays empty.
    if (luaL_loadbufferx(L, e.text, e.length, e.name, "t") == LUA_OK)
        lua_dump(L, append_chunk, &chunk, 0);
    lua_close(L);
    return chunk;
}

// Binary mode keeps the bytes as they are on disk; a file that can't be opened gives an empty
// string.
std::string read_script(const char *path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int line_of(const std::string &text, const std::string &needle) {
    size_t at = text.find(needle);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(Extensions, TableIsSortedAndHoldsEveryScriptWhole) {
    const kor_extension *e = kor_extensions;
    ASSERT_NE(nullptr, e->name);
    // Looks one entry ahead, hence the check above that the first exists. Strict order also rules
    // out duplicate names.
    for (; e[1].name; e++) EXPECT_LT(std::strcmp(e->name, e[1].name), 0) << e->name;
    bool found_init = false;
    for (e = kor_extensions; e->name; e++) {
        if (std::strcmp(e->name, "init") != 0) continue;
        found_init = true;
        EXPECT_EQ(read_script(KORRIN_SCRIPTS_DIR "/lib/init.lua"), std::string(e->text, e->length));
    }
    EXPECT_TRUE(found_init);
}

// The precompiled chunks are the ones the text compiles to, line information
// and names included, so every message and traceback reads the same.
TEST(Extensions, EveryChunkIsItsTextCompiledUnderItsName) {
    for (const kor_extension *e = kor_extensions; e->name; e++) {
        // Stops here on null, from which no string can be built below.
        ASSERT_NE(nullptr, e->chunk) << e->name;
        EXPECT_EQ(compiled_at_run_time(*e), std::string(e->chunk, e->chunk_length)) << e->name;
    }
}

TEST(Extensions, FunctionsOfEmbeddedScriptsReportTheirScriptAndLine) {
    std::string common = read_script(KORRIN_SCRIPTS_DIR "/lib/korrin_common.lua");
    int line = line_of(common, "function deepmap(");
    ASSERT_GT(line, 0);
    // The number 1 as second argument makes deepmap raise; pcall catches it, so the script still
    // reaches exitcode(0).
    const char *script =
        "local info = debug.getinfo(deepmap, 'S')\n"
        "local ok, err = pcall(deepmap, deepmap, 1)\n"
        "print(info.short_src .. ':' .. info.linedefined)\n"
        "print(err)\n"
        "exitcode(0)\n";
    char out[512] = {0};
    char err[8192] = {0};
    // The size passed leaves out the last byte, which stays zero and ends the text.
    ASSERT_EQ(0, korrin_exec_tobuf(script, "debug=0", nullptr, nullptr, out, sizeof out - 1, err,
                                   sizeof err - 1));
    std::string expected = "[string \"korrin_common\"]:" + std::to_string(line) + "\n";
    EXPECT_EQ(0u, std::string(out).find(expected)) << out;
    EXPECT_NE(std::string::npos, std::string(out).find("deepmap 2nd argument is not a table"))
        << out;
}

}  // namespace
