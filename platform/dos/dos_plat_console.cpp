// DOS backend: the programs' console (plat_console.h), over the runtime's
// printing and the scanning of dos_scan.cpp.
#include "dos.h"
#include "plat_console.h"

void plat_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    dos_vprintf(format, ap);
    va_end(ap);
}

int plat_sscanf(const char *text, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = dos_scan(text, format, ap);
    va_end(ap);
    return n;
}
