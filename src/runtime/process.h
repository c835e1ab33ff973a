// What the exported entry points share across the process.
#pragma once

#include <mutex>

// Guards the process-wide state of the old entry points (the settings that
// persist between runs, EXITCODE, the verbosity): a caller holds it for a
// whole run, so that runs on several threads go one after another instead of
// corrupting it.
std::mutex &kor_process_mutex();
