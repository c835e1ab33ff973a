// The portable formatter and thin adapters over the C library and stb.
#include "host/format.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#define STB_SPRINTF_IMPLEMENTATION
#define STB_SPRINTF_NOUNALIGNED  // no misaligned word stores
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#include <stb_sprintf.h>
#pragma GCC diagnostic pop

namespace {

// stb takes its count as an int; a plain cast of a size above INT_MAX could turn negative.
int clamp_count(size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// Collects characters into the caller's buffer while counting the full length.
struct sink {
    char *buf;
    size_t size;
    // Counts the characters that did not fit as well, since this becomes the formatter's return
    // value.
    size_t length = 0;

    void put(char c) {
        // The last byte is kept for the NUL: with size 4, "hello" stores "hel" while length
        // reaches 5. Size is tested first because size - 1 would wrap at 0.
        if (size && length < size - 1) buf[length] = c;
        length++;
    }
    void put(const char *s, size_t n) {
        for (size_t i = 0; i < n; i++) put(s[i]);
    }
    void fill(char c, long n) {
        for (; n > 0; n--) put(c);
    }
    void finish() {
        if (!size) return;
        // With size 4, "hi" is ended at index 2 and a cut "hello" at index 3.
        buf[length < size ? length : size - 1] = 0;
    }
};

struct spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    long width = 0;
    // -1 means no precision was given, which differs from 0: an explicit 0 prints no digits for
    // the value zero.
    long precision = -1;
    int length = 0;  // 'h', 'l', 'q' (ll), 'L'
};

// Without digits the result is 0, so "%.d" means precision 0.
const char *read_number(const char *p, long &out) {
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        // Once n reaches INT_MAX / 10, further digits are consumed but ignored, so the result
        // always fits an int.
        if (n < INT_MAX / 10) n = n * 10 + (*p - '0');
        p++;
    }
    out = n;
    return p;
}

// Digits come out lowest first and are then reversed: 26 in base 16 collects "a1" and yields "1a".
// The do-while gives zero its single "0".
size_t digits_of(uintmax_t v, unsigned base, bool upper, char *out) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[64];
    size_t n = 0;
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    for (size_t i = 0; i < n; i++) out[i] = tmp[n - 1 - i];
    return n;
}

// Emits spaces, sign, prefix, zeros, digits and trailing spaces in that order. "%+08d" with 42 has
// a body of 3 and a pad of 5, giving "+0000042": zero padding goes after the sign, space padding
// before it.
void emit_integer(sink &s, const spec &f, uintmax_t magnitude, bool negative, unsigned base,
                  bool upper, char conv) {
    char digits[64];
    size_t ndigits = digits_of(magnitude, base, upper, digits);
    if (f.precision == 0 && magnitude == 0) ndigits = 0;
    char sign = 0;
    if (negative)
        sign = '-';
    else if (conv == 'd' || conv == 'i')
        sign = f.plus ? '+' : (f.space ? ' ' : 0);
    const char *prefix = "";
    if (f.alt && base == 16 && magnitude) prefix = upper ? "0X" : "0x";
    long zeros =
        f.precision > static_cast<long>(ndigits) ? f.precision - static_cast<long>(ndigits) : 0;
    // The alternate octal form needs a leading zero, added only if none is there yet: 8 becomes
    // "010", while 0 stays "0". With precision 0 and value 0 there are no digits, and this
    // supplies the "0".
    if (f.alt && base == 8 && zeros == 0 && (ndigits == 0 || digits[0] != '0')) zeros = 1;
    long body = static_cast<long>(ndigits) + zeros + (sign ? 1 : 0) +
                static_cast<long>(std::strlen(prefix));
    long pad = f.width > body ? f.width - body : 0;
    // A precision or left alignment cancels the zero flag: "%08.3d" with 5 gives five spaces and
    // "005".
    bool zero_pad = f.zero && !f.left && f.precision < 0;
    if (!f.left && !zero_pad) s.fill(' ', pad);
    if (sign) s.put(sign);
    s.put(prefix, std::strlen(prefix));
    if (zero_pad) s.fill('0', pad);
    s.fill('0', zeros);
    s.put(digits, ndigits);
    if (f.left) s.fill(' ', pad);
}

void emit_text(sink &s, const spec &f, const char *text) {
    // The substitute obeys width and precision like other text: "%.3s" prints "<NU".
    if (!text) text = "<NULL>";
    size_t n = 0;
    while (text[n] && (f.precision < 0 || static_cast<long>(n) < f.precision)) n++;
    long pad = f.width > static_cast<long>(n) ? f.width - static_cast<long>(n) : 0;
    if (!f.left) s.fill(' ', pad);
    s.put(text, n);
    if (f.left) s.fill(' ', pad);
}

// The list is taken by reference so that the next conversion continues after the argument read
// here.
intmax_t signed_argument(const spec &f, va_list &args) {
    switch (f.length) {
        case 'h':
            // A short arrives promoted to int, so it is read as int and then narrowed: 70000
            // prints as 4464.
            return static_cast<short>(va_arg(args, int));
        case 'l':
            return va_arg(args, long);
        case 'q':
            return va_arg(args, long long);
        default:
            return va_arg(args, int);
    }
}

uintmax_t unsigned_argument(const spec &f, va_list &args) {
    switch (f.length) {
        case 'h':
            return static_cast<unsigned short>(va_arg(args, unsigned));
        case 'l':
            return va_arg(args, unsigned long);
        case 'q':
            return va_arg(args, unsigned long long);
        default:
            return va_arg(args, unsigned);
    }
}

// Expects p just past the '%' and returns the position of the conversion character, which is the
// NUL if the format ends early. Values for "*" are taken from args as they are met, ahead of the
// converted value.
const char *parse_spec(const char *p, spec &f, va_list &args) {
    for (;; p++) {
        if (*p == '-')
            f.left = true;
        else if (*p == '+')
            f.plus = true;
        else if (*p == ' ')
            f.space = true;
        else if (*p == '#')
            f.alt = true;
        else if (*p == '0')
            f.zero = true;
        else
            break;
    }
    if (*p == '*') {
        f.width = va_arg(args, int);
        // A negative "*" width means left alignment: -6 acts like "%-6".
        if (f.width < 0) {
            f.left = true;
            f.width = -f.width;
        }
        p++;
    } else {
        p = read_number(p, f.width);
    }
    if (*p == '.') {
        p++;
        if (*p == '*') {
            int precision = va_arg(args, int);
            f.precision = precision < 0 ? -1 : precision;
            p++;
        } else {
            p = read_number(p, f.precision);
        }
    }
    if (*p == 'h') {
        f.length = 'h';
        p++;
        if (*p == 'h') p++;
    } else if (*p == 'l') {
        f.length = 'l';
        p++;
        if (*p == 'l') {
            f.length = 'q';
            p++;
        }
    } else if (*p == 'L') {
        f.length = 'L';
        p++;
    }
    return p;
}

void emit_conversion(sink &s, const spec &f, char conv, va_list &args) {
    switch (conv) {
        case 'd':
        case 'i': {
            intmax_t v = signed_argument(f, args);
            // Negated as unsigned, because the most negative value has no positive counterpart in
            // the signed type.
            uintmax_t magnitude = v < 0 ? -static_cast<uintmax_t>(v) : static_cast<uintmax_t>(v);
            emit_integer(s, f, magnitude, v < 0, 10, false, conv);
            break;
        }
        case 'o':
            emit_integer(s, f, unsigned_argument(f, args), false, 8, false, conv);
            break;
        case 'u':
            emit_integer(s, f, unsigned_argument(f, args), false, 10, false, conv);
            break;
        case 'x':
            emit_integer(s, f, unsigned_argument(f, args), false, 16, false, conv);
            break;
        case 'X':
            emit_integer(s, f, unsigned_argument(f, args), false, 16, true, conv);
            break;
        case 'p': {
            // Works on a copy with the alternate form switched on, so addresses get "0x"; a null
            // pointer prints as plain "0".
            spec pointer = f;
            pointer.alt = true;
            emit_integer(s, pointer, reinterpret_cast<uintptr_t>(va_arg(args, void *)), false, 16,
                         false, conv);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            long pad = f.width > 1 ? f.width - 1 : 0;
            if (!f.left) s.fill(' ', pad);
            s.put(c);
            if (f.left) s.fill(' ', pad);
            break;
        }
        case 's':
            emit_text(s, f, va_arg(args, const char *));
            break;
        case 'n':
            *va_arg(args, int *) = static_cast<int>(s.length);
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            // The argument must be read with its exact type even though nothing is printed, or
            // later conversions would pick up the wrong values.
            if (f.length == 'L')
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            break;
        case '%':
            s.put('%');
            break;
        // An unknown conversion is echoed without its flags or width and takes no value: "%5y"
        // prints "%y".
        default:
            s.put('%');
            s.put(conv);
            break;
    }
}

}  // namespace

int kor_portable_vsnprintf(char *buf, size_t size, const char *format, va_list ap) {
    sink s{buf, size};
    va_list args;
    // The helpers take va_list by reference, which a va_list parameter cannot bind to where the
    // type is an array; the local copy can.
    va_copy(args, ap);
    for (const char *p = format; *p; p++) {
        if (*p != '%') {
            s.put(*p);
            continue;
        }
        spec f;
        p = parse_spec(p + 1, f, args);
        // A format ending inside a conversion stops here, before the loop's p++ would step past
        // the NUL: "50%" prints "50".
        if (!*p) break;
        emit_conversion(s, f, *p, args);
    }
    va_end(args);
    s.finish();
    // The count saturates at INT_MAX, as the result is an int.
    return s.length > INT_MAX ? INT_MAX : static_cast<int>(s.length);
}

int kor_stb_vsnprintf(char *buf, size_t size, const char *format, va_list args) {
    return stbsp_vsnprintf(buf, clamp_count(size), format, args);
}

int kor_stb_snprintf(char *buf, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = kor_stb_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

int kor_libc_vsnprintf(char *buf, size_t size, const char *format, va_list args) {
    // The C library takes a size_t, so the size needs no clamping here.
    return std::vsnprintf(buf, size, format, args);
}

int kor_libc_snprintf(char *buf, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}
