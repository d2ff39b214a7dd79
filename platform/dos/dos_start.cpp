// DOS backend: the .COM's entry and the memory routines that the compiler
// may call. DOS starts a .COM at 0x100 with CS = DS = ES = SS and SP at the
// top of the segment.
#include <stddef.h>

int main();

// The stub clears the high half of ESP (the compiled code addresses the
// stack through it), zeroes .bss, calls main with a 32-bit call as the
// compiled code returns, and exits through int 21h function 4Ch.
asm(".section .text.start, \"ax\"\n"
    ".code16\n"
    ".globl _start\n"
    "_start:\n"
    "    cld\n"
    "    movzwl %sp, %esp\n"
    "    movw $__bss_start, %di\n"
    "    movw $__bss_end, %cx\n"
    "    subw %di, %cx\n"
    "    xorb %al, %al\n"
    "    rep stosb\n"
    "    calll main\n"
    "    movw $0x4c00, %ax\n"
    "    int $0x21\n"
    ".code16gcc\n"
    ".text\n");

extern "C" {

void *memcpy(void *dst, const void *src, size_t n)
{
    char *d = (char *)dst;
    const char *s = (const char *)src;
    while (n--)
        *d++ = *s++;
    return dst;
}

void *memmove(void *dst, const void *src, size_t n)
{
    char *d = (char *)dst;
    const char *s = (const char *)src;
    if (d < s) {
        while (n--)
            *d++ = *s++;
    } else {
        while (n--)
            d[n] = s[n];
    }
    return dst;
}

void *memset(void *dst, int c, size_t n)
{
    char *d = (char *)dst;
    while (n--)
        *d++ = (char)c;
    return dst;
}

void *memchr(const void *p, int c, size_t n)
{
    const unsigned char *s = (const unsigned char *)p;
    for (; n--; s++)
        if (*s == (unsigned char)c)
            return (void *)s;
    return NULL;
}
}
