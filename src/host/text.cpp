// trim, trimq, strcasecmp and parse_prefix for the Korscript parser.
#include "host/text.h"

#include <cctype>
#include <cstring>

#include "host/context.h"
#include "host/memory.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

// Gives the script parser its string helpers: trimming, comparison without regard to case, and
// taking the first word of a line. Blanks are a fixed set of six characters, so trimming does not
// depend on the locale, while case folding goes through tolower. The helpers read their arguments
// from the Lua stack and push one result; only the comparison needs temporary copies, which it
// releases itself. kor_add_text_functions makes them global.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank_or_quote(char c) {
    return is_blank(c) || c == '\'';
}

int push_trimmed(lua_State *L, bool (*strip)(char)) {
    size_t n;
    const char *s = luaL_checklstring(L, 1, &n);
    size_t start = 0;
    while (start < n && strip(s[start])) start++;
    // Stopping at start keeps the length from going negative: a string of blanks alone gives an
    // empty result. For "  ab " start is 2 and end is 4, so two bytes are pushed.
    size_t end = n;
    while (end > start && strip(s[end - 1])) end--;
    lua_pushlstring(L, s + start, end - start);
    return 1;
}

int trim(lua_State *L) {
    return push_trimmed(L, is_blank);
}
int trimq(lua_State *L) {
    return push_trimmed(L, is_blank_or_quote);
}

// A copy of s without its leading white space, from the memory manager.
char *copy_without_leading_blanks(const char *s, size_t n) {
    size_t start = 0;
    while (start < n && is_blank(s[start])) start++;
    // The extra byte holds the terminator, so even a string of blanks alone asks for one byte and
    // not zero.
    auto *copy = static_cast<char *>(kor_memory_alloc(n - start + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, s + start, n - start);
    copy[n - start] = 0;
    return copy;
}

bool equal_ignoring_case(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the first terminator; the strings are equal only if both ended there.
    return *a == *b;
}

int script_strcasecmp(lua_State *L) {
    size_t na, nb;
    const char *a = luaL_checklstring(L, 1, &na);
    const char *b = luaL_checklstring(L, 2, &nb);
    // Both limits are checked before anything is allocated, so an error raised here leaves no copy
    // behind. A length of exactly 1024 is accepted.
    if (na > KOR_MAX_LINE) lerror(L, "%s", "strcasecmp: arg #1 MAX_LINE limit hit");
    if (nb > KOR_MAX_LINE) lerror(L, "%s", "strcasecmp: arg #2 MAX_LINE limit hit");
    char *ca = copy_without_leading_blanks(a, na);
    char *cb = copy_without_leading_blanks(b, nb);
    if (!ca || !cb) {
        // One copy may exist without the other. Both are released first because lerror does not
        // come back here.
        kor_memory_free(ca);
        kor_memory_free(cb);
        lerror(L, "NULL variable in %s", "strcasecmp");
    }
    // Only leading blanks were dropped, so " Given" matches "given" but "given " does not.
    bool same = std::strlen(ca) == std::strlen(cb) && equal_ignoring_case(ca, cb);
    kor_memory_free(ca);
    kor_memory_free(cb);
    lua_pushboolean(L, same);
    return 1;
}

int no_prefix(lua_State *L) {
    lua_pushnil(L);
    return 1;
}

int parse_prefix(lua_State *L) {
    size_t n;
    const char *line = luaL_checklstring(L, 1, &n);
    size_t i = 0;
    while (i < n && i < KOR_MAX_LINE && is_blank(line[i])) i++;
    if (i >= n || i >= KOR_MAX_LINE) return no_prefix(L);
    char word[KOR_MAX_LINE];
    size_t w = 0;
    for (;; i++) {
        // The word counts only when a blank follows it within the first 1024 bytes: "Given I"
        // gives "given", while "Given" alone gives nil.
        if (i >= n || i >= KOR_MAX_LINE) return no_prefix(L);
        if (is_blank(line[i])) break;
        // w never exceeds i, which is below KOR_MAX_LINE here, so the index stays inside word.
        word[w++] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    }
    lua_pushlstring(L, word, w);
    return 1;
}

}  // namespace

void kor_add_text_functions(lua_State *L) {
    lua_register(L, "trim", trim);
    lua_register(L, "trimq", trimq);
    lua_register(L, "strcasecmp", script_strcasecmp);
    lua_register(L, "parse_prefix", parse_prefix);
}
