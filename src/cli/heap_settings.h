// How the command's process keeps the C library's heap.
#pragma once

// Large blocks come from the heap and the heap's free end stays, so that a
// script making and dropping megabyte values does not fault on every page of
// every block. The command's own process only: a program embedding the
// library keeps its heap as it set it.
void keep_large_blocks_in_heap();
