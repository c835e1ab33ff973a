// Values that a constant-time function publishes by its contract: the length of a value's
// shortest form, a decoder's refusal, whether a sum outgrew its size. The function computes
// them without branching on the data, then passes them through declassify before it branches on
// them or hands them to code that does. Outside the constant-time check this does nothing (one
// test of a null hook); the check installs a hook that marks the bytes as no longer secret.
#pragma once

#include <cstddef>

namespace kor::kit {

using declassify_hook = void (*)(const void *p, size_t n);

// The hook of the constant-time check, or nullptr. Set once, before any run.
void declassify_install(declassify_hook hook);

namespace declassify_internal {
extern declassify_hook installed;
}

inline void declassify(const void *p, size_t n) {
    if (declassify_internal::installed) declassify_internal::installed(p, n);
}

// v, published.
template <typename T>
T declassified(T v) {
    declassify(&v, sizeof v);
    return v;
}

}  // namespace kor::kit
