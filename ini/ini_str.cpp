#include "ini_str.h"
#include "ini_refusal.h"

size_t ini_length(const char *text)
{
    size_t n = 0;
    while (text[n])
        n++;
    return n;
}

const char *ini_token(const char *text, const char *delims, int n, size_t *len)
{
    const char *p = text;
    for (;;) {
        while (*p && ini_is_delim(*p, delims))
            p++;
        if (!*p)
            return NULL;
        const char *start = p;
        while (*p && !ini_is_delim(*p, delims))
            p++;
        // For "key = val" over "= \n\t" with n = 2, "key" brings n to 1 and "val" to 0, so *len is
        // 3.
        if (--n == 0) {
            *len = (size_t)(p - start);
            return start;
        }
    }
}

int ini_span_ieq(const char *span, size_t len, const char *name)
{
    for (size_t i = 0; i < len; i++, name++)
        if (!*name || ini_upper_char(span[i]) != ini_upper_char(*name))
            return 0;
    return *name == 0;
}

void ini_copy_upper(char *dst, size_t size, const char *src, size_t len)
{
    if (len > size - 1)
        len = size - 1;
    for (size_t i = 0; i < len; i++)
        dst[i] = ini_upper_char(src[i]);
    dst[len] = 0;
}

int16_t ini_holds(const char *text, const char *set, int16_t argument)
{
    for (; *text; text++)
        if (ini_is_delim(*text, set))
            return INI_REFUSAL(argument, *text);
    return 0;
}
