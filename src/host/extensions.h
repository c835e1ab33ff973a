// The scripts compiled into the executable, sorted by name, ended by a null name.
#pragma once

#include <cstdint>

struct kor_extension {
    const char *name;
    uint32_t length;
    const char *text;  // not NUL-terminated; length is authoritative
};

extern const kor_extension kor_extensions[];
