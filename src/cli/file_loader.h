// Reading scripts and inputs into the command line's text buffers.
#pragma once

#include <cstddef>
#include <cstdio>

// Size of each text buffer; a text holds at most TEXT_BUFFER - 1 bytes.
constexpr size_t TEXT_BUFFER = 2048000;

// Reads stream into dest (TEXT_BUFFER bytes), skipping a first "#!" line.
// A missing stream, a failing seek or read, or an empty text end the process
// with status 1. Closes the stream unless it is standard input.
void load_file(char *dest, FILE *stream);
