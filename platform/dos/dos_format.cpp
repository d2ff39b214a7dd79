// Formatted printing for the DOS build: only the conversions the programs
// use, bounded, with the same results as the C library.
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
