/*
 * Holds the one hook pointer that each inline declassify call tests.
 */
#include "kit/declassify.h"

namespace kor::kit {

namespace declassify_internal {
declassify_hook installed = nullptr;
}

void declassify_install(declassify_hook hook) {
    declassify_internal::installed = hook;
}

}  // namespace kor::kit
