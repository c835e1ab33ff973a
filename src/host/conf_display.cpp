/*
 * Copies a configuration string byte by byte and masks the value that follows a seed key, so that
 * "rngseed=hex:ab12,debug=1" comes out as "rngseed=hex:<hidden>,debug=1".
 */
#include "host/conf_display.h"

#include <strings.h>

#include <cstring>

namespace {

const char SEED_KEY[] = "rngseed";
const char SEED_PREFIX[] = "hex:";
const char HIDDEN[] = "<hidden>";

// The bytes the configuration parser reads as part of an identifier.
bool identifier_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c >= 128;
}

bool separator_byte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '=';
}

}  // namespace

void conf_without_seed(char *dest, size_t size, const char *conf) {
    if (!size) return;
    size_t out = 0;
    auto put = [&](const char *bytes, size_t n) {
        // Stopping one byte short of size keeps room for the final NUL; longer output is cut
        // without notice.
        for (size_t i = 0; i < n && out + 1 < size; i++) dest[out++] = bytes[i];
    };
    const size_t key_length = sizeof SEED_KEY - 1;
    const char *p = conf;
    while (*p) {
        // The key must stand alone as a word, in either case: "myrngseed" and "rngseed2" are
        // copied as they are. The name is matched first, so reading p[key_length] stays within the
        // string.
        bool at_key = strncasecmp(p, SEED_KEY, key_length) == 0 &&
                      (p == conf || !identifier_byte(static_cast<unsigned char>(p[-1]))) &&
                      !identifier_byte(static_cast<unsigned char>(p[key_length]));
        if (!at_key) {
            put(p++, 1);
            continue;
        }
        put(p, key_length);
        p += key_length;
        const char *value = p;
        while (separator_byte(*value)) value++;
        put(p, static_cast<size_t>(value - p));
        p = value;
        // A key with no value after it, as in "rngseed,", gets no mask.
        if (!identifier_byte(static_cast<unsigned char>(*p))) continue;
        // The prefix says what kind of value it is, and is no secret.
        if (strncasecmp(p, SEED_PREFIX, sizeof SEED_PREFIX - 1) == 0) {
            put(p, sizeof SEED_PREFIX - 1);
            p += sizeof SEED_PREFIX - 1;
        }
        while (identifier_byte(static_cast<unsigned char>(*p))) p++;
        put(HIDDEN, sizeof HIDDEN - 1);
    }
    dest[out] = 0;
}
