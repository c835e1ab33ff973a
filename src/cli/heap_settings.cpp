// How the command's process keeps the C library's heap.
#include "cli/heap_settings.h"

#include <malloc.h>

// The C library maps each large block afresh and gives it back to the system
// when it is freed, and trims the heap's end as soon as it is free. Blocks up
// to 4 MiB (the largest OCTET with its record) come from the heap instead,
// which keeps up to 32 MiB free at its end.
void keep_large_blocks_in_heap() {
#if defined(__GLIBC__)
    constexpr int kHeapBlockMax = 4 << 20;
    constexpr int kKeptTop = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kHeapBlockMax);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
#endif
}
