// The run's random generator, the runtime random table and the random globals of scripts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/context.h"

struct lua_State;
struct kor_rng;

// Creates and seeds the generator of the current context (Z).
kor_rng *rng_alloc();
// Seeds rng afresh from the operating system, the seed drawn into seed; false
// (seed cleared) when the system's source fails.
bool rng_renew(kor_rng *rng, uint8_t seed[KOR_SEED_SIZE]);
void rng_free(kor_rng *rng);
// Next byte of the current run's generator stream.
uint8_t rng_byte(kor_rng *rng);
// Fills n bytes from the current run's generator, in stream order.
void rng_fill(kor_rng *rng, void *buf, size_t n);

// Fills n bytes from the operating system; 0 on success, -1 on failure.
int randombytes(void *buf, size_t n);

// The 256 bytes drawn at the start-up of the current context, used for
// wiping freed memory: an array of the context, so sizeof gives 256.
#define runtime_random256 (Z->random256)

// Installs the random globals and fills the runtime random table.
void kor_add_random(lua_State *L);
