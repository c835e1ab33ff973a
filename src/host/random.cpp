// The run's random generator, its seeding and the random globals.
#include "host/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/context.h"
#include "host/log.h"
#include "host/sandbox.h"
#include "kit/drbg.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

struct kor_rng {
    kor::kit::drbg g;
};

#ifdef __EMSCRIPTEN__
// In WebAssembly the platform's source is the page's or Node's
// crypto.getRandomValues, which getentropy reads, at most 256 bytes a call.
int randombytes(void *buf, size_t n) {
    auto *p = static_cast<uint8_t *>(buf);
    while (n) {
        size_t chunk = n > 256 ? 256 : n;
        if (getentropy(p, chunk) != 0) return -1;
        p += chunk;
        n -= chunk;
    }
    return 0;
}
#else
int randombytes(void *buf, size_t n) {
    constexpr size_t max_chunk = 33554431;
    auto *p = static_cast<uint8_t *>(buf);
    while (n) {
        size_t chunk = n > max_chunk ? max_chunk : n;
        ssize_t got = getrandom(p, chunk, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return 0;
}
#endif

namespace {

// In WebAssembly the clock of a page says nothing that the secure source does not: the whole
// seed comes from that source there. Elsewhere the last four bytes are the time in seconds.
#ifdef __EMSCRIPTEN__
constexpr size_t kDrawnSeedBytes = KOR_SEED_SIZE;
#else
constexpr size_t kDrawnSeedBytes = 60;
#endif

bool fill_system_seed(uint8_t seed[KOR_SEED_SIZE]) {
    if (randombytes(seed, kDrawnSeedBytes) != 0) {
        kor::kit::wipe_zero(seed, KOR_SEED_SIZE);
        return false;
    }
    if constexpr (kDrawnSeedBytes == 60) {
        uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        seed[60] = uint8_t(now >> 24);
        seed[61] = uint8_t(now >> 16);
        seed[62] = uint8_t(now >> 8);
        seed[63] = uint8_t(now);
    }
    return true;
}

}  // namespace

kor_rng *rng_alloc() {
    auto *rng = static_cast<kor_rng *>(kor_memory_alloc(sizeof(kor_rng)));
    if (!rng) {
        error(nullptr, "Error allocating new random number generator in %s", "rng_alloc");
        return nullptr;
    }
    if (Z->seed_external) {
        // Shown at the default verbosity: under one seed every key, nonce and iv repeats.
        caution(nullptr, "%s",
                "Random seed is external: the generator is deterministic, for tests only "
                "(every key, nonce and iv repeats from run to run)");
    } else if (!fill_system_seed(Z->seed)) {
        // A partly filled seed would make the run's secrets guessable: stop instead.
        error(nullptr, "%s", "System random source failed, cannot seed the random generator");
        kor_memory_free(rng);
        return nullptr;
    }
    kor::kit::drbg_seed(rng->g, Z->seed, KOR_SEED_SIZE);
    return rng;
}

bool rng_renew(kor_rng *rng, uint8_t seed[KOR_SEED_SIZE]) {
    if (!fill_system_seed(seed)) return false;
    kor::kit::drbg_seed(rng->g, seed, KOR_SEED_SIZE);
    return true;
}

void rng_free(kor_rng *rng) {
    if (!rng) return;
    // Wiped before the release, while the block still belongs to the generator.
    kor::kit::drbg_wipe(rng->g);
    kor_memory_free(rng);
}

uint8_t rng_byte(kor_rng *rng) {
    return kor::kit::drbg_byte(rng->g);
}

void rng_fill(kor_rng *rng, void *buf, size_t n) {
    kor::kit::drbg_fill(rng->g, static_cast<uint8_t *>(buf), n);
}

namespace {

uint32_t draw(int bytes) {
    uint32_t v = 0;
    // The first byte drawn is the lowest: 0x34 followed by 0x12 gives 0x1234.
    for (int i = 0; i < bytes; i++) v |= uint32_t(rng_byte(Z->rng)) << (8 * i);
    return v;
}

int random_int8(lua_State *L) {
    lua_pushinteger(L, static_cast<lua_Integer>(draw(1)));
    return 1;
}

int random_int16(lua_State *L) {
    lua_pushinteger(L, static_cast<lua_Integer>(draw(2)));
    return 1;
}

int random_int32(lua_State *L) {
    // The cast through int32_t makes this draw signed, so 0xffffffff reaches the script as -1; the
    // 8 and 16 bit draws are never negative.
    lua_pushinteger(L, static_cast<lua_Integer>(static_cast<int32_t>(draw(4))));
    return 1;
}

int push_runtime_random256(lua_State *L) {
    lua_createtable(L, 256, 0);
    for (int i = 0; i < 256; i++) {
        lua_pushinteger(L, runtime_random256[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

}  // namespace

void kor_add_random(lua_State *L) {
    rng_fill(Z->rng, runtime_random256, sizeof runtime_random256);
    kor_add_function(L, random_int8, "random_int8");
    kor_add_function(L, random_int16, "random_int16");
    kor_add_function(L, random_int32, "random_int32");
    kor_add_function(L, random_int8, "random8");
    kor_add_function(L, random_int16, "random16");
    kor_add_function(L, random_int32, "random32");
    // The plain name is the 16 bit draw, so scripts get an integer from 0 to 65535.
    kor_add_function(L, random_int16, "random");
    kor_add_function(L, push_runtime_random256, "runtime_random256");
}
