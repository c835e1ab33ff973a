// The layers of a runner's start-up images for one run: the start-up of its
// kind, and for a Korscript program that names scenarios in its head, those
// scenarios loaded, kept for the last programs' scenarios.
#pragma once

#include <cstddef>

#include "host/arena.h"
#include "host/context.h"

constexpr int KOR_SCENARIO_IMAGES = KOR_ARENA_SLOTS - 2;
constexpr size_t KOR_SCENARIO_KEY = 160;

// Which scenario layer each slot holds, and when it was last used.
struct kor_scenario_images {
    char keys[KOR_SCENARIO_IMAGES][KOR_SCENARIO_KEY];
    unsigned long used[KOR_SCENARIO_IMAGES];
    unsigned long clock;
};

// The layers of a run of the kind on program, written to layers (room for
// two) with the preload text of a scenario layer in preload (room for
// KOR_SCENARIO_KEY * 2 bytes); the count. A slot given to other scenarios
// loses its image in arena first.
int kor_warm_layers(bool korscript, const char *program, kor_scenario_images *images,
                    kor_arena *arena, kor_warm_layer layers[2], char *preload);

// The scenarios the head of a Korscript program names, as the parser reads
// them ("ecdh,petition"), into key (KOR_SCENARIO_KEY bytes); false when it
// names none or when the head holds anything the parser might read otherwise.
bool kor_program_scenarios(const char *program, char *key);
