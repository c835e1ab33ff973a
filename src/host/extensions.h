// An entry of the table of scripts compiled into the executable.
#pragma once

#include <cstdint>

// Each entry carries the script's text and the chunk compiled from it at
// build time under the entry's name, with its debug information.
struct kor_extension {
    const char *name;
    uint32_t length;
    const char *text;  // not NUL-terminated; length is authoritative
    uint32_t chunk_length;
    const char *chunk;  // precompiled chunk of text; none when not compiled
};
