// The composition of a korrin run: the classes and scripts that the host is
// handed, and the start of a context with them.
#pragma once

#include "host/context.h"
#include "host/extensions.h"
#include "host/library.h"

// The scripts compiled into the executable (generated), sorted by name, ended by a null name.
extern const kor_extension kor_extensions[];
// The classes that require opens, in the order it tries them; a null name ends the table.
extern const kor_native_class kor_native_classes[];
// Both, with the globals that need a class: what every korrin context is created with.
extern const kor_library kor_korrin_library;

// Parses conf when given; without it the settings of earlier runs apply,
// except the random seed, which a run takes from the system unless its own
// configuration names one.
kor_context *kor_init(const char *conf, const char *keys, const char *data);
// Creates a korrin context under the settings as they stand: the caller has
// parsed this run's configuration (or cleared the seed) itself.
kor_context *kor_init_configured(kor_input keys, kor_input data);
