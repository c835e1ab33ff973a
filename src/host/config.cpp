// The configuration string: a small tokenizer and the keys it sets.
#include "host/config.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/conf_display.h"
#include "host/context.h"
#include "host/log.h"

// Reads a text of keys and values and stores what it finds in the settings in force. The scanner
// cuts the text into tokens, and kor_conf_parse remembers the last key seen and hands each number
// or other word to apply_number or apply_identifier under that key. Values take effect as they are
// read, so a text refused halfway leaves its earlier values set. Which settings are written
// depends on the thread's state at that moment, so lent settings must be bound before parsing.
kor_settings kor_process_settings;

namespace {

thread_local kor_settings *lent_settings = nullptr;

}  // namespace

void kor_bind_settings(kor_settings *settings) {
    lent_settings = settings;
}

bool kor_settings_lent() {
    return lent_settings != nullptr;
}

// The current run's settings come first, then those lent to this thread, then the process-wide
// ones. Lent settings therefore have no effect here while a run is current.
kor_settings &kor_settings_in_force() {
    if (Z) return *Z->settings;
    return lent_settings ? *lent_settings : kor_process_settings;
}

namespace {

constexpr size_t MAX_IDENTIFIER = 511;

enum class token_kind { end, identifier, number, character, too_long };

// The kind tells which fields hold: text and length for an identifier, number for a number,
// character for a character. One token is reused for the whole text, so the other fields keep old
// values.
struct token {
    token_kind kind;
    char text[MAX_IDENTIFIER + 1];
    size_t length;
    long number;
    char character;
};

bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The colon counts as a letter so that a seed such as hex:12ab arrives as one token. The argument
// is unsigned because isalpha does not accept negative char values.
bool starts_identifier(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == ':' || c >= 128;
}

bool continues_identifier(unsigned char c) {
    return starts_identifier(c) || std::isdigit(c);
}

struct scanner {
    const char *p;

    void skip_blanks_and_comments() {
        // A comment stops before its line break, which the next pass skips as a blank, so runs of
        // blank and comment lines are all passed over.
        for (;;) {
            while (*p && is_space(static_cast<unsigned char>(*p))) p++;
            if (*p != '#') return;
            while (*p && *p != '\n' && *p != '\r') p++;
        }
    }

    // The end leaves p on the terminating NUL, so a further call gives the end again. A minus sign
    // is a plain character here, so numbers are never negative.
    void next(token &t) {
        skip_blanks_and_comments();
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) {
            t.kind = token_kind::end;
        } else if (starts_identifier(c)) {
            read_identifier(t);
        } else if (std::isdigit(c)) {
            read_number(t);
        } else {
            t.kind = token_kind::character;
            t.character = *p++;
        }
    }

    void read_identifier(token &t) {
        const char *start = p;
        while (*p && continues_identifier(static_cast<unsigned char>(*p))) p++;
        t.length = static_cast<size_t>(p - start);
        // Checked before the copy: 511 characters and the NUL just fill text, and a longer word is
        // passed over without being stored.
        if (t.length > MAX_IDENTIFIER) {
            t.kind = token_kind::too_long;
            return;
        }
        std::memcpy(t.text, start, t.length);
        t.text[t.length] = 0;
        t.kind = token_kind::identifier;
    }

    void read_number(token &t) {
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            int digit = *p++ - '0';
            // A number too large for a long becomes the largest long and stays there through later
            // digits, since this test then keeps failing. It cannot wrap to a negative value.
            if (value < (__LONG_MAX__ - digit) / 10)
                value = value * 10 + digit;
            else
                value = __LONG_MAX__;
        }
        t.number = value;
        t.kind = token_kind::number;
    }
};

enum class key {
    none,
    debug,
    color,
    seccomp,
    memwipe,
    memmanager,
    print,
    rngseed,
    maxinstructions,
    maxmemory,
    lwpoolsize
};

struct key_entry {
    const char *name;
    key value;
    const char *expects;  // what the key takes, for the message of a value it refuses
};

const key_entry KEYS[] = {
    {"debug", key::debug, "a verbosity from 0 to 3"},
    {"verbose", key::debug, "a verbosity from 0 to 3"},
    {"color", key::color, "0 or 1"},
    {"seccomp", key::seccomp, "0 or 1"},
    {"memwipe", key::memwipe, "0 or 1"},
    {"memmanager", key::memmanager, "sys, lw or je"},
    {"print", key::print, "mutt, stb or sys"},
    {"rngseed", key::rngseed, "hex: followed by 128 hexadecimal digits"},
    {"maxinstructions", key::maxinstructions, "a count, 0 for no limit"},
    {"maxmemory", key::maxmemory, "a number of bytes, 0 for no limit"},
    {"lwpoolsize", key::lwpoolsize, "a number of bytes from 65536 to 1073741824"},
};

// Gives the first entry for a key, so a value refused after verbose is reported under the name
// debug. The key none has no entry and gives nullptr.
const key_entry *entry_of(key k) {
    for (const key_entry &e : KEYS)
        if (e.value == k) return &e;
    return nullptr;
}

key key_of(const char *name) {
    for (const key_entry &e : KEYS)
        if (strcasecmp(name, e.name) == 0) return e.value;
    return key::none;
}

// "HEAD: KEY expects WHAT, not VALUE", or for a value that follows no key,
// the keys there are.
void refuse_value(const char *head, key current, const char *value) {
    const key_entry *e = entry_of(current);
    if (e)
        error(nullptr, "%s: %s expects %s, not %s", head, e->name, e->expects, value);
    else
        error(nullptr,
              "%s: %s is not a key (debug, color, seccomp, memwipe, memmanager, print, rngseed, "
              "maxinstructions, maxmemory, lwpoolsize)",
              head, value);
}

// The pool must hold the interpreter's start-up; a gigabyte bounds what one run may take.
constexpr long kMinPoolSize = 65536;
constexpr long kMaxPoolSize = 1073741824;

bool apply_pool_size(long n) {
    // Both ends are allowed: 65536 passes and 65535 is refused, leaving the earlier pool size in
    // place.
    if (n < kMinPoolSize || n > kMaxPoolSize) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%ld", n);
        refuse_value("Invalid integer configuration", key::lwpoolsize, shown);
        return false;
    }
    SETTINGS.lwpoolsize = n;
    return true;
}

bool apply_number(key current, long n) {
    // Cut to 3 before the narrowing, so a huge count cannot turn into some other int: 7 and the
    // largest long both give 3.
    int clamped = n > 3 ? 3 : static_cast<int>(n);
    int flag = n != 0;
    switch (current) {
        case key::debug:
            set_debug(clamped);
            return true;
        case key::color:
            SETTINGS.color = flag;
            set_color(flag);
            return true;
        case key::seccomp:
            SETTINGS.seccomp = flag;
            return true;
        case key::memwipe:
            SETTINGS.memwipe = flag;
            return true;
        case key::maxinstructions:
            SETTINGS.maxinstructions = n;
            return true;
        case key::maxmemory:
            SETTINGS.maxmemory = n;
            return true;
        case key::lwpoolsize:
            return apply_pool_size(n);
        // Reached by keys that take words and by a number with no key: memmanager=3 is told what
        // memmanager expects, while a lone 3 is reported as not a key.
        default: {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%ld", n);
            refuse_value("Invalid integer configuration", current, shown);
            return false;
        }
    }
}

bool is_hex_text(const char *s) {
    for (; *s; s++)
        if (!std::isxdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

bool apply_seed(const token &t) {
    constexpr size_t prefix = 4, digits = 128;
    if (t.length < prefix || strncasecmp(t.text, "hex:", prefix) != 0) {
        error(nullptr, "%s", "Invalid rngseed data prefix (must be hex:)");
        return false;
    }
    // The length counts the digits after the prefix, the seed's own bytes.
    if (t.length != prefix + digits) {
        error(nullptr,
              "Invalid length of random seed: %u hexadecimal digits (must be %u, for %u bytes)",
              static_cast<unsigned>(t.length - prefix), static_cast<unsigned>(digits), 64u);
        return false;
    }
    // A seed that is not hexadecimal would seed the generator from garbage.
    if (!is_hex_text(t.text + 4)) {
        error(nullptr, "%s", "Invalid rngseed data (must be 128 hexadecimal digits)");
        return false;
    }
    std::memcpy(SETTINGS.rngseed, t.text + 4, 128);
    // The array holds 128 digits and this NUL; the digits are kept as text, not decoded into
    // bytes.
    SETTINGS.rngseed[128] = 0;
    return true;
}

// Sees only words that are not key names, since kor_conf_parse tries those first. With no key
// current, the word ends in refuse_value as an unknown key.
bool apply_identifier(key current, const token &t) {
    const char *v = t.text;
    switch (current) {
        case key::memmanager:
            if (strcasecmp(v, "sys") == 0)
                SETTINGS.memmanager = kor_memmanager::system;
            else if (strcasecmp(v, "lw") == 0)
                SETTINGS.memmanager = kor_memmanager::lightweight;
            else if (strcasecmp(v, "je") == 0)
                SETTINGS.memmanager = kor_memmanager::system_alternative;
            else {
                error(nullptr, "Invalid memory manager: %s", v);
                return false;
            }
            return true;
        case key::print:
            if (strcasecmp(v, "stb") == 0)
                SETTINGS.print = kor_print::stb;
            else if (strcasecmp(v, "sys") == 0)
                SETTINGS.print = kor_print::sys;
            else if (strcasecmp(v, "mutt") == 0)
                SETTINGS.print = kor_print::mutt;
            else {
                error(nullptr, "Invalid print function: %s", v);
                return false;
            }
            return true;
        case key::rngseed:
            return apply_seed(t);
        default:
            refuse_value("Invalid configuration", current, v);
            return false;
    }
}

// The text of a configuration that could not be parsed, with a seed's value
// hidden: the seed decides every key the run would have made.
void log_unparsed(const char *text) {
    char shown[4096];
    conf_without_seed(shown, sizeof shown, text);
    error(nullptr, "%s: error parsing configuration: %s", "kor_conf_parse", shown);
}

}  // namespace

int kor_conf_parse(const char *text) {
    // A text of two characters or fewer is turned down without a message and before any setting is
    // touched.
    if (!text || std::strlen(text) <= 2) return 0;
    // Clears a seed left by an earlier text; the other settings keep their values unless this text
    // names them.
    SETTINGS.rngseed[0] = 0;
    key current = key::none;
    scanner s{text};
    token t;
    for (;;) {
        s.next(t);
        switch (t.kind) {
            case token_kind::end:
                return 1;
            case token_kind::too_long:
                log_unparsed(text);
                return 0;
            case token_kind::character:
                if (t.character == ',') {
                    // The comma makes the next value need a key of its own. Without it the key
                    // stays current, so in "debug=1 2" the 2 is applied to debug as well.
                    current = key::none;
                } else if (t.character == '=') {
                    // Only a warning: parsing goes on, and a value that follows is then refused
                    // because it has no key.
                    if (current == key::none) warning(nullptr, "%s", "Undefined config variable");
                } else {
                    error(nullptr, "%s: Invalid string in configuration: %c", "kor_conf_parse",
                          t.character);
                    return 0;
                }
                break;
            case token_kind::number:
                // A number ends at its first non-digit, so lwpoolsize=70000k first sets 70000 and
                // then fails on the word k.
                if (!apply_number(current, t.number)) return 0;
                break;
            case token_kind::identifier: {
                // Key names win wherever they stand, even after an equals sign, so no key's value
                // can be spelled like a key.
                key k = key_of(t.text);
                if (k != key::none) {
                    current = k;
                } else if (!apply_identifier(current, t)) {
                    return 0;
                }
                break;
            }
        }
    }
}
