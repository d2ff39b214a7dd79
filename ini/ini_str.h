// ini_str.h - the module's own string helpers: nothing of the C library,
// no state between calls, and bounded copies.
#ifndef INI_STR_H
#define INI_STR_H

#include <stddef.h>

// Delimiters between the key and the value of a key line, and around the
// name of a section header.
#define KEY_DELIMITERS "= \n\t"
#define SECTION_DELIMITERS "[]"

// Returns `c` with 'a'..'z' turned into 'A'..'Z'.
static inline char ini_upper_char(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// Returns `c` with 'A'..'Z' turned into 'a'..'z'.
static inline char ini_lower_char(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// Returns the length of the zero-terminated `text`.
size_t ini_length(const char *text);

// Finds the n-th token (n >= 1) of `text` over the delimiter set `delims`:
// runs of delimiters separate tokens and a leading run is skipped. Returns
// the token's start and stores its length in *len, or returns NULL when
// the text has fewer tokens.
const char *ini_token(const char *text, const char *delims, int n, size_t *len);

// Returns 1 when `c` is one of the characters of `delims`.
static inline int ini_is_delim(char c, const char *delims)
{
    for (; *delims; delims++)
        if (*delims == c)
            return 1;
    return 0;
}

// Returns 1 when the `len` bytes at `span` equal the zero-terminated
// `name` without regard to ASCII letter case, else 0.
int ini_span_ieq(const char *span, size_t len, const char *name);

// Copies `len` bytes of `src`, upper-cased, into `dst` of `size` bytes
// (size >= 1), cutting them to size - 1, and terminates it.
void ini_copy_upper(char *dst, size_t size, const char *src, size_t len);

#endif
