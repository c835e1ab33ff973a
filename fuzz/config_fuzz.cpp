// Feeds arbitrary text to the configuration parser, then resets what it set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"
#include "host/config.h"
#include "host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzz::quiet_streams(), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    kor_conf_parse(text.c_str());
    SETTINGS = kor_settings{};
    set_debug(0);
    return 0;
}
