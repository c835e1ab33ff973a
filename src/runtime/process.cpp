// What the exported entry points share across the process.
#include "runtime/process.h"

std::mutex &kor_process_mutex() {
    static std::mutex mutex;
    return mutex;
}
