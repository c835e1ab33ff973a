// Feeds arbitrary text to the configuration parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/config.h"
#include "host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (set_debug(0), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    kor_conf_parse(text.c_str());
    SETTINGS = kor_settings{};
    set_debug(0);
    return 0;
}
