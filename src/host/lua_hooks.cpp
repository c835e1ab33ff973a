// Hooks woven into the interpreter: its string-hash seed, the wiping of
// freed strings and userdata, the count of objects handed to their finalizers, and
// how objects hash as keys and show when printed.
#include <cstddef>
#include <cstdint>

#include "host/config.h"
#include "host/context.h"
#include "host/memory.h"
#include "host/random.h"
#include "kit/wipe.h"

// The hash seed is the generator's next four bytes, the first in the lowest
// eight bits, so one configured seed gives one traversal order of tables.
unsigned int kor_lua_hash_seed(void) {
    if (!Z || !Z->rng) return 0;
    unsigned int seed = 0;
    for (int i = 0; i < 4; i++) seed |= static_cast<unsigned int>(rng_byte(Z->rng)) << (8 * i);
    return seed;
}

// With memory wiping on, a string the collector frees takes the runtime random table from
// byte 22 on (byte 22 + i at index i, wrapping past the end of the table).
void kor_lua_wipe_string(char *s, size_t len) {
    if (!Z || !SETTINGS.memwipe) return;
    kor::kit::wipe_pattern(s, len, runtime_random256, sizeof runtime_random256, 22);
}

// Always: native objects keep secrets inline in their userdata.
void kor_lua_wipe_userdata(void *p, size_t len) {
    kor::kit::wipe_zero(p, len);
}

unsigned int kor_lua_pointer_hash(size_t p);
const void *kor_lua_visible_pointer(const void *p);

namespace {

// An address as an offset that repeats from process to process: into the
// run's pool, or else from a function of the executable (code and static
// data move together). Heap blocks of the system manager still move.
uintptr_t stable_offset(const void *p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t pool = reinterpret_cast<uintptr_t>(kor_pool_region());
    if (pool && a >= pool && a - pool < kor_pool_size()) return a - pool;
    return a - reinterpret_cast<uintptr_t>(&kor_lua_pointer_hash);
}

bool in_pool(const void *p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t pool = reinterpret_cast<uintptr_t>(kor_pool_region());
    return pool && a >= pool && a - pool < kor_pool_size();
}

// A bijection of 64-bit words (the splitmix64 finalizer): distinct objects
// keep distinct texts, and without the key the address cannot be recovered.
uint64_t mix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t draw_process_key() {
    uint64_t key = 0;
    if (randombytes(&key, sizeof key) != 0) key = 0;
    return key;
}

uint64_t process_key() {
    static const uint64_t key = draw_process_key();
    return key;
}

}  // namespace

unsigned int kor_lua_pointer_hash(size_t p) {
    return static_cast<unsigned int>(stable_offset(reinterpret_cast<const void *>(p)));
}

// Objects in the pool print as their offset into it, which is no host
// address; anything else prints as a keyed mix of its address.
const void *kor_lua_visible_pointer(const void *p) {
    uint64_t shown =
        in_pool(p) ? stable_offset(p) : mix(reinterpret_cast<uintptr_t>(p) ^ process_key());
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(shown));
}

// Objects the collector has handed to their finalizers on this thread.
thread_local unsigned long kor_lua_finalized_objects = 0;

// Whether closing the interpreter may leave its objects' memory to the
// manager instead of freeing them one by one.
int kor_lua_release_in_bulk(void) {
    return Z && Z->release_in_bulk;
}

// A table the heap guard found whole was written: its next walk is whole.
void kor_lua_tracked_write(void) {
    if (Z) Z->guard_changed = 1;
}

void kor_lua_count_finalized(void) {
    kor_lua_finalized_objects++;
}
