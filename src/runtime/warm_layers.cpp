// Which start-up images a runner's run comes from.
#include "runtime/warm_layers.h"

#include <cctype>
#include <cstring>

#include "host/text.h"

namespace {

constexpr int kLuaSlot = 0;
constexpr int kKorscriptSlot = 1;
constexpr int kFirstScenarioSlot = 2;
constexpr size_t kMaxName = 32;
constexpr int kMaxScenarios = 4;

// What each kind's start-up image holds ready beyond start-up: globals that
// load when a script first reads them, which a script cannot tell from
// globals there at start-up (and the engine's registries, which a script
// that reads them finds complete). A Korscript run has the engine with its
// registries and data model; either kind has the classes.
const char korscript_preload[] =
    "local _ = KOR.get, KOR.given_steps, KOR.when_steps, KOR.then_steps, MACHINE, "
    "JSON, OCTET, ECDH, ECP, ECP2, BIG, HASH, AES";
const char lua_preload[] = "local _ = JSON, OCTET, ECDH, ECP, ECP2, BIG, HASH, AES";

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The line's first word, lower-cased, when a blank follows it.
bool first_word(const char *line, size_t n, char *word, size_t cap) {
    size_t i = 0, w = 0;
    while (i < n && blank(line[i])) i++;
    for (; i < n && !blank(line[i]); i++) {
        if (w + 1 >= cap) return false;
        word[w++] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    }
    word[w] = 0;
    return w > 0 && i < n;
}

// The name a Scenario line loads: the second word of the line up to its
// first colon, without quotes, lower-cased; only plain names are taken.
bool scenario_name(const char *line, size_t n, char *name) {
    const char *colon = static_cast<const char *>(std::memchr(line, ':', n));
    const size_t head = colon ? static_cast<size_t>(colon - line) : n;
    size_t i = 0;
    while (i < head && blank(line[i])) i++;
    while (i < head && !blank(line[i])) i++;
    while (i < head && blank(line[i])) i++;
    size_t end = i;
    while (end < head && !blank(line[end])) end++;
    while (i < end && line[i] == '\'') i++;
    while (end > i && line[end - 1] == '\'') end--;
    if (end == i || end - i > kMaxName) return false;
    for (size_t k = i; k < end; k++) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[k])));
        if (!std::islower(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
        name[k - i] = c;
    }
    name[end - i] = 0;
    return true;
}

void add_name(char *key, const char *name) {
    if (*key) std::strcat(key, ",");
    std::strcat(key, name);
}

int slot_for(kor_scenario_images *images, kor_arena *arena, const char *key) {
    int oldest = 0;
    for (int i = 0; i < KOR_SCENARIO_IMAGES; i++) {
        if (std::strcmp(images->keys[i], key) == 0) {
            images->used[i] = ++images->clock;
            return kFirstScenarioSlot + i;
        }
        if (images->used[i] < images->used[oldest]) oldest = i;
    }
    kor_arena_drop_image(arena, kFirstScenarioSlot + oldest);
    std::strcpy(images->keys[oldest], key);
    images->used[oldest] = ++images->clock;
    return kFirstScenarioSlot + oldest;
}

// Appends n bytes of text at *at (the buffer has room: names and their count are bounded).
void put(char *&at, const char *text, size_t n) {
    std::memcpy(at, text, n);
    at += n;
}

// Every scenario loaded ahead, in the program's order, as the parser would
// load them.
void write_preload(const char *key, char *preload) {
    static const char open[] = "preload_scenario('", close[] = "') ";
    char *at = preload;
    for (const char *name = key; *name;) {
        const char *comma = std::strchr(name, ',');
        const size_t n = comma ? static_cast<size_t>(comma - name) : std::strlen(name);
        put(at, open, sizeof open - 1);
        put(at, name, n);
        put(at, close, sizeof close - 1);
        name += n + (comma ? 1 : 0);
    }
    *at = 0;
}

}  // namespace

bool kor_program_scenarios(const char *program, char *key) {
    key[0] = 0;
    if (!program) return false;
    const char *p = program;
    while (blank(*p)) p++;
    int found = 0;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        const char *line = p;
        p += n + (end ? 1 : 0);
        if (n == 0 || line[0] == '#') continue;
        char word[16];
        if (n > static_cast<size_t>(KOR_MAX_LINE) || !first_word(line, n, word, sizeof word)) break;
        if (std::strcmp(word, "rule") == 0) continue;
        if (std::strcmp(word, "scenario") != 0) break;
        char name[kMaxName + 1];
        if (found == kMaxScenarios || !scenario_name(line, n, name)) {
            key[0] = 0;
            return false;
        }
        add_name(key, name);
        found++;
    }
    return found > 0;
}

int kor_warm_layers(bool korscript, const char *program, kor_scenario_images *images,
                    kor_arena *arena, kor_warm_layer layers[2], char *preload) {
    layers[0] = {korscript ? kKorscriptSlot : kLuaSlot,
                 korscript ? korscript_preload : lua_preload};
    char key[KOR_SCENARIO_KEY];
    if (!korscript || !images || !kor_program_scenarios(program, key)) return 1;
    write_preload(key, preload);
    layers[1] = {slot_for(images, arena, key), preload};
    return 2;
}
