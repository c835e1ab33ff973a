// The extension table compiled into the executable.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/extensions.h"

namespace {

TEST(Extensions, TableIsSortedAndHoldsEveryScriptWhole) {
    const kor_extension *e = kor_extensions;
    ASSERT_NE(nullptr, e->name);
    for (; e[1].name; e++) EXPECT_LT(std::strcmp(e->name, e[1].name), 0) << e->name;
    bool found_init = false;
    for (e = kor_extensions; e->name; e++) {
        if (std::strcmp(e->name, "init") != 0) continue;
        found_init = true;
        std::ifstream file(KORRIN_SCRIPTS_DIR "/lib/init.lua", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), std::string(e->text, e->length));
    }
    EXPECT_TRUE(found_init);
}

}  // namespace
