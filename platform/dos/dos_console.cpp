// DOS backend: text to a handle, every LF as CR LF.
#include "dos.h"
#include "ini/dosrt.h"
#include "plat_raw.h"

// Gathers text in a small stack buffer and passes each filled piece to plat_raw_write; dos_puts
// only measures its string first.
int dos_write_text(int handle, const char *text, size_t len)
{
    char buf[128];
    size_t n = 0;
    int result = 0;
    for (size_t i = 0; i <= len; i++) {
        // One character may add two bytes, so n = 127 flushes first (129 > 128).
        if (i == len || n + 2 > sizeof buf) {
            if (n > 0 && plat_raw_write((plat_handle)handle, buf,
                                        (unsigned)n) != (long)n)
                result = -1;
            // After a failed write the later pieces are still tried; the -1 stays.
            n = 0;
        }
        if (i == len)
            break;
        if (text[i] == '\n')
            buf[n++] = '\r';
        buf[n++] = text[i];
    }
    return result;
}

int dos_puts(int handle, const char *text)
{
    size_t len = 0;
    while (text[len])
        len++;
    return dos_write_text(handle, text, len);
}
