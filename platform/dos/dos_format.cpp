// Formatted printing for the DOS build: only the conversions the programs
// use, bounded, with the same results as the C library.
#include "dos.h"

size_t dos_format(char *out, size_t size, const char *format, va_list ap)
{
    size_t len = 0;
    for (const char *f = format; *f; f++) {
        // What each step appends: a string, a number's digits or one
        // character, the last two built backwards at the end of `text`.
        char text[12];
        char *s = text + sizeof text - 1;
        *s = 0;
        char c = *f;
        if (c == '%' && f[1] != 0) {
            c = *++f;
            if (c == 's') {
                s = va_arg(ap, char *);
            } else if (c == 'x' || c == 'u') {
                unsigned int base = c == 'x' ? 16 : 10;
                unsigned int value = va_arg(ap, unsigned int);
                do {
                    *--s = "0123456789abcdef"[value % base];
                    value /= base;
                } while (value != 0);
            } else {
                *--s = c;
            }
        } else {
            *--s = c;
        }
        for (; *s; s++)
            if (len + 1 < size)
                out[len++] = *s;
    }
    out[len] = 0;
    return len;
}
