// The command's authoring modes: the statement reference and the check of a
// Korscript program without running it.
#pragma once

#include "host/context.h"

enum class reference_form { text, json, markdown };

// Prints the reference of scenario (nullptr or "" for everything, "base"
// for the base statements) on standard output. Returns the exit status.
int print_reference(kor_context *ctx, const char *scenario, reference_form form);

// Reads script as Korscript without running it and writes every problem as
// "name:line:column: message" on the error stream. Returns the exit status:
// 0 for a clean program, 1 otherwise.
int check_program(kor_context *ctx, const char *script, const char *name);
