// DOS backend: console output and scanning for the driver.
#include "dos.h"
#include "plat_raw.h"

enum { DOS_STDOUT = 1 };

// Writes `text` to standard output, every LF as CR LF: the one place
// that knows the console's newline.
static void dos_write_console(const char *text, size_t len)
{
    char buf[128];
    size_t n = 0;
    for (size_t i = 0; i <= len; i++) {
        if (i == len || n + 2 > sizeof buf) {
            plat_raw_write(DOS_STDOUT, buf, (unsigned)n);
            n = 0;
        }
        if (i == len)
            break;
        if (text[i] == '\n')
            buf[n++] = '\r';
        buf[n++] = text[i];
    }
}

void plat_printf(const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    size_t len = dos_format(text, sizeof text, format, ap);
    va_end(ap);
    dos_write_console(text, len);
}

int plat_sscanf(const char *text, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = dos_scan(text, format, ap);
    va_end(ap);
    return n;
}
