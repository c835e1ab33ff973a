// The scenarios a runner loads ahead for a Korscript program: those the head
// of the program names, read as the parser reads them, and none whenever the
// head holds anything the parser might read otherwise.
#include <gtest/gtest.h>

#include <string>

#include "runtime/warm_layers.h"

namespace {

struct head_case {
    const char *program;
    const char *scenarios;  // nullptr: none loaded ahead
};

const head_case cases[] = {
    {"Scenario 'ecdh': Alice makes keys\nGiven I am 'Alice'\n", "ecdh"},
    {"\n\n  Scenario 'ECDH'\nGiven nothing\n", "ecdh"},
    {"rule check version 1.0.0\nScenario 'credential': x\nRule input encoding hex\n"
     "Scenario petition\nGiven nothing\n",
     "credential,petition"},
    {"# a comment\n\nScenario 'ecdh' 'more words': x\nGiven nothing\n", "ecdh"},
    {"Scenario 'ecdh'\r\nGiven nothing\r\n", "ecdh"},
    {"Scenario 'ecdh'", "ecdh"},
    {"Scenario 'ecdh'\nScenario 'ecdh'\nGiven nothing\n", "ecdh,ecdh"},
    {"Given nothing\nScenario 'ecdh'\n", nullptr},
    {"Scenario\nGiven nothing\n", nullptr},
    {"Scenario:'ecdh'\nGiven nothing\n", nullptr},
    {"Scenario 'e-dh'\nGiven nothing\n", nullptr},
    {"Scenario ''\nGiven nothing\n", nullptr},
    {"Scenario 'ecdh'\n   \nGiven nothing\n", "ecdh"},
    {"Scenario 'a'\nScenario 'b'\nScenario 'c'\nScenario 'd'\nScenario 'e'\n", nullptr},
    {"Scenario 'averyveryveryveryveryverylongname1'\n", nullptr},
    {"", nullptr},
    {"x = 1", nullptr},
};

TEST(WarmLayers, TheHeadsScenariosAsTheParserReadsThem) {
    for (const head_case &c : cases) {
        char key[KOR_SCENARIO_KEY];
        const bool named = kor_program_scenarios(c.program, key);
        if (c.scenarios) {
            EXPECT_TRUE(named) << c.program;
            EXPECT_EQ(std::string(key), c.scenarios) << c.program;
        } else {
            EXPECT_FALSE(named) << c.program;
        }
    }
}

// Programs of other scenarios take other slots, the oldest one given up first;
// a program of the same scenarios finds its slot again.
TEST(WarmLayers, EachSetOfScenariosKeepsItsSlot) {
    kor_scenario_images images{};
    kor_arena *arena = kor_arena_new();
    kor_warm_layer layers[2];
    char preload[2 * KOR_SCENARIO_KEY];
    const char *names[] = {"a", "b", "c", "d", "e", "f", "g"};
    int slot_of_a = -1;
    for (const char *name : names) {
        const std::string program = std::string("Scenario '") + name + "'\nGiven nothing\n";
        ASSERT_EQ(kor_warm_layers(true, program.c_str(), &images, arena, layers, preload), 2);
        EXPECT_EQ(std::string(layers[1].preload), std::string("preload_scenario('") + name + "') ");
        if (slot_of_a < 0) slot_of_a = layers[1].slot;
        EXPECT_NE(layers[1].slot, layers[0].slot);
    }
    // Seven sets in six slots: the first went to the seventh.
    ASSERT_EQ(kor_warm_layers(true, "Scenario 'g'\n", &images, arena, layers, preload), 2);
    EXPECT_EQ(layers[1].slot, slot_of_a);
    EXPECT_EQ(kor_warm_layers(false, "Scenario 'g'\n", &images, arena, layers, preload), 1)
        << "a Lua run has no scenario layer";
    EXPECT_EQ(kor_warm_layers(true, "Given nothing\n", &images, arena, layers, preload), 1);
    kor_arena_free(arena);
}

}  // namespace
