// Formatted printing and scanning for the DOS build: only the conversions
// the program uses, bounded, with the same results as the C library.
#include "dos.h"

// Appends `c` to `out` unless it is full; `*len` counts what was kept.
static void dos_put(char *out, size_t size, size_t *len, char c)
{
    if (*len + 1 < size)
        out[(*len)++] = c;
}

// Appends `value` in base 16 or 10.
static void dos_put_number(char *out, size_t size, size_t *len,
                           unsigned int value, unsigned int base)
{
    char digits[12];
    int n = 0;
    do {
        unsigned int d = value % base;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0);
    while (n > 0)
        dos_put(out, size, len, digits[--n]);
}

size_t dos_format(char *out, size_t size, const char *format, va_list ap)
{
    size_t len = 0;
    for (const char *f = format; *f; f++) {
        if (*f != '%' || f[1] == 0) {
            dos_put(out, size, &len, *f);
            continue;
        }
        switch (*++f) {
        case 's':
            for (const char *s = va_arg(ap, const char *); *s; s++)
                dos_put(out, size, &len, *s);
            break;
        case 'x':
            dos_put_number(out, size, &len, va_arg(ap, unsigned int), 16);
            break;
        case 'u':
            dos_put_number(out, size, &len, va_arg(ap, unsigned int), 10);
            break;
        default:
            dos_put(out, size, &len, *f);
            break;
        }
    }
    out[len] = 0;
    return len;
}

static int dos_is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns the value of the digit `c` in `base`, or -1.
static int dos_digit(char c, unsigned int base)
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

// Scans one unsigned number at *text; returns 1 and stores it, or 0.
// The magnitude is kept in 64 bits so that it saturates where the C
// library's does; only shifts and adds, since a .COM has no 64-bit
// division or multiplication routines.
static int dos_scan_number(const char **text, unsigned int base,
                           unsigned int *value)
{
    const char *s = *text;
    int negative = 0;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    int digits = 0;
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        digits = 1; // "0x" alone reads as 0
    }
    uint64_t magnitude = 0;
    int overflow = 0;
    const uint64_t max10 = 1844674407370955161ULL; // (2^64 - 1) / 10
    for (int d; (d = dos_digit(*s, base)) >= 0; s++, digits++) {
        if (base == 16) {
            overflow |= (magnitude >> 60) != 0;
            magnitude = (magnitude << 4) + (unsigned)d;
        } else {
            overflow |= magnitude > max10 || (magnitude == max10 && d > 5);
            magnitude = (magnitude << 3) + (magnitude << 1) + (unsigned)d;
        }
    }
    if (digits == 0)
        return 0;
    *text = s;
    if (overflow)
        *value = 0xFFFFFFFFu;
    else
        *value = (unsigned int)(negative ? 0 - magnitude : magnitude);
    return 1;
}

int dos_scan(const char *text, const char *format, va_list ap)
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
        while (dos_is_space(*text))
            text++;
        if (*text == 0)
            return stored == 0 ? -1 : stored;
        if (!dos_scan_number(&text, base, va_arg(ap, unsigned int *)))
            break;
        stored++;
    }
    return stored;
}
