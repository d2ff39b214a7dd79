// DOS backend: formatted printing to standard output, for the driver
// (plat.h) and for any program (the public runtime header). A file of its
// own, so that a program that only writes text does not take in the
// formatting.
#include "dos.h"
#include "ini/dosrt.h"
#include "plat.h"

// Formats into a bounded buffer and writes it to standard output.
void dos_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char text[256];
    size_t len = dos_format(text, sizeof text, format, ap);
    va_end(ap);
    dos_write_text(DOS_STDOUT, text, len);
}

// The driver's printing is the runtime's, under the platform's name.
void plat_printf(const char *format, ...) __attribute__((alias("dos_printf")));
