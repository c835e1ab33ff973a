// The configuration string as the command shows it in its log.
#pragma once

#include <cstddef>

// Copies conf into dest (size bytes, NUL-terminated), with the value of every
// rngseed key, after its "hex:" prefix, replaced by "<hidden>": the seed
// decides every key a run makes.
void conf_without_seed(char *dest, size_t size, const char *conf);
