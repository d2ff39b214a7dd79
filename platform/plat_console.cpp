// The programs' console on Linux and Windows: the C library's formatted
// printing (on Windows mingw-w64's own, which the build asks for with
// __USE_MINGW_ANSI_STDIO: the same code on every Windows, with the C
// library's results elsewhere; standard output is in text mode there,
// every LF going out as CR LF, as on DOS), and the filling of the copy of
// standard input that both backends make. The scanning is every build's
// own (plat_scan.cpp).
#include <stdarg.h>
#include <stdio.h>

#include "plat_console.h"

void plat_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
}

enum plat_copy plat_stdin_fill(int (*put)(const char *buf, long len))
{
    char buf[65536];
    for (;;) {
        long got = plat_in(buf, sizeof buf);
        if (got == 0)
            return PLAT_COPY_MADE;
        if (got < 0)
            return PLAT_COPY_NO_READ;
        if (put(buf, got) != 0)
            return PLAT_COPY_FAILED;
    }
}
