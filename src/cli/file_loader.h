// Reading scripts and inputs into the command line's text buffers.
#pragma once

#include <cstddef>

// Size of each text buffer; a text holds at most TEXT_BUFFER - 1 bytes.
constexpr size_t TEXT_BUFFER = 2048000;

// Reads the file name into dest (TEXT_BUFFER bytes) and returns its length;
// "-" names standard input. Pipes and other unseekable files are read like
// any other. A first "#!" line is blanked (its line end stays, so that line
// numbers keep counting it). A file that cannot be opened or read, an empty
// file and one above the size cap end the process with the usage status.
size_t load_file(char *dest, const char *name);

// As load_file, for a script or library: a text, which must not hold a zero
// byte. One is refused, with the line it is on, rather than let the text end
// there unseen.
size_t load_text_file(char *dest, const char *name);

// The name a file is known by in messages: "stdin" for "-".
const char *file_display_name(const char *name);
