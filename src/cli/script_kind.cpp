/*
 * Decides whether a script is Korscript or Lua. The name's ending settles it first; for other
 * names, the first line that is neither blank nor a comment must open with a block word used as a
 * statement.
 */
#include "cli/script_kind.h"

#include <strings.h>

#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The first line that holds something other than blanks or a comment.
const char *first_statement_line(const char *text) {
    const char *p = text;
    while (*p) {
        while (is_blank(*p)) p++;
        if (*p != '\n' && *p != '#' && *p) return p;
        const char *end = std::strchr(p, '\n');
        if (!end) return nullptr;
        p = end + 1;
    }
    return nullptr;
}

// The name must be longer than the suffix, which keeps n - k from wrapping around and means a bare
// ".kor" does not match.
bool ends_with(const char *name, const char *suffix) {
    size_t n = std::strlen(name), k = std::strlen(suffix);
    return n > k && strcasecmp(name + n - k, suffix) == 0;
}

}  // namespace

bool looks_like_korscript(const char *text) {
    static const char *const block_words[] = {"rule", "scenario", "given", "when", "then"};
    const char *line = first_statement_line(text);
    if (!line) return false;
    for (const char *word : block_words) {
        size_t n = std::strlen(word);
        // A blank must follow the word, so "whenever" and "given(x)" do not match, nor does "Rule"
        // alone on its line.
        if (strncasecmp(line, word, n) != 0 || !is_blank(line[n])) continue;
        const char *rest = line + n;
        while (is_blank(*rest)) rest++;
        // "when = 1" and "given (x)" are Lua.
        return *rest && *rest != '\n' && *rest != '=' && *rest != '(';
    }
    return false;
}

bool is_korscript(const char *name, const char *text) {
    if (ends_with(name, ".kor")) return true;
    if (ends_with(name, ".lua")) return false;
    return looks_like_korscript(text);
}
