// Hooks woven into the interpreter: its string-hash seed, the wiping of freed
// short strings and the count of objects handed to their finalizers.
#include <cstddef>

#include "host/config.h"
#include "host/context.h"
#include "host/random.h"

// The hash seed is the generator's next four bytes, the first in the lowest
// eight bits, so one configured seed gives one traversal order of tables.
unsigned int kor_lua_hash_seed(void) {
    if (!Z || !Z->rng) return 0;
    unsigned int seed = 0;
    for (int i = 0; i < 4; i++) seed |= static_cast<unsigned int>(rng_byte(Z->rng)) << (8 * i);
    return seed;
}

void kor_lua_wipe_short_string(char *s, size_t len) {
    if (!SETTINGS.memwipe) return;
    volatile char *p = s;
    for (size_t i = 0; i < len && 22 + i < sizeof runtime_random256; i++)
        p[i] = static_cast<char>(runtime_random256[22 + i]);
}

// Objects the collector has handed to their finalizers in this process.
unsigned long kor_lua_finalized_objects = 0;

void kor_lua_count_finalized(void) {
    kor_lua_finalized_objects++;
}
