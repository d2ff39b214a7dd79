// DOS backend: formatted printing to standard output, for any program (the
// public runtime header) and for the driver's console
// (dos_plat_console.cpp). A file of its own, so that a program that only
// writes text does not take in the formatting.
#include "dos.h"
#include "ini/dosrt.h"

void dos_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    dos_vprintf(format, ap);
    va_end(ap);
}
