// The steps of creating a context, shared by a usual start and a start from
// an image (see kor_context_create_warm).
#pragma once

#include "host/context.h"

// A new context current on this thread, its generator seeded and its
// interpreter through start-up; nullptr (everything released) on failure.
kor_context *kor_start_interpreter(const kor_library *library);
// Declares the run's inputs and globals and sets the run's instruction bound.
kor_context *kor_finish_start(kor_context *ctx, kor_input keys, kor_input data);
// Releases a context that did not start; always nullptr.
kor_context *kor_fail_start(kor_context *ctx);
// Makes ctx current on this thread with what the caller lends the run: the
// library, the settings, the exit status, the sinks, the manager record (MEM).
void kor_lend_to_context(kor_context *ctx, const kor_library *library);
