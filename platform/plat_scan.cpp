// The programs' formatted scanning, the same code on every build: only
// the conversions the driver uses, "%x" and "%u" into unsigned int, with
// the results of the Linux C library (glibc): white space skipped, an
// optional sign, for "%x" an optional 0x or 0X; the number modulo 2^64,
// all ones past 64 bits, then its low 32 bits. Other C libraries differ
// (mingw-w64's saturates at 32 bits), so none of them is asked.
#include <stdarg.h>

#include "plat_console.h"

static int scan_is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns the value of the digit `c` in `base`, or -1.
static int scan_digit(char c, unsigned int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d;
}

// Returns 1 when the digits [p, end) in `base`, without leading zeros,
// stand for more than 64 bits: then the C library gives all ones.
static int scan_past_64_bits(const char *p, const char *end, unsigned int base)
{
    static const char max10[] = "18446744073709551615"; // 2^64 - 1
    while (p < end && *p == '0')
        p++;
    long digits = end - p;
    if (base == 16 || digits != 20)
        return digits > (base == 16 ? 16 : 20);
    for (int i = 0; i < 20; i++)
        if (p[i] != max10[i])
            return p[i] > max10[i];
    return 0;
}

// Scans one unsigned number at *text; returns 1 and stores it, or 0. The
// low 32 bits come out of 32-bit arithmetic as they would of 64-bit, and a
// negative number is their negation, as in the C library.
static int scan_number(const char **text, unsigned int base,
                       unsigned int *value)
{
    const char *s = *text;
    int negative = 0;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    int prefixed = 0;
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        prefixed = 1; // "0x" alone reads as 0
    }
    const char *digits = s;
    unsigned int low = 0;
    for (int d; (d = scan_digit(*s, base)) >= 0; s++)
        low = low * base + (unsigned int)d;
    if (s == digits && !prefixed)
        return 0;
    *text = s;
    if (scan_past_64_bits(digits, s, base))
        *value = 0xFFFFFFFFu;
    else
        *value = negative ? 0u - low : low;
    return 1;
}

// Returns the number of values stored, or -1 when the text ended before
// the first.
static int scan(const char *text, const char *format, va_list ap)
{
    int stored = 0;
    for (const char *f = format; *f; f++) {
        if (*f != '%') {
            if (*f != *text)
                break;
            text++;
            continue;
        }
        unsigned int base = f[1] == 'x' ? 16 : f[1] == 'u' ? 10 : 0;
        if (base == 0)
            break;
        f++;
        while (scan_is_space(*text))
            text++;
        if (*text == 0)
            return stored == 0 ? -1 : stored;
        if (!scan_number(&text, base, va_arg(ap, unsigned int *)))
            break;
        stored++;
    }
    return stored;
}

int plat_sscanf(const char *text, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = scan(text, format, ap);
    va_end(ap);
    return n;
}
