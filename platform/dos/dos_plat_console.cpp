// DOS backend: the programs' console (plat_console.h) over the runtime's
// handles, printing and command tail, and the DOS error codes' meanings
// (the scanning is every build's, plat_scan.cpp). Standard input is read
// as it comes (for "set -i"): the build makes no copy of it, and "-" is a
// name like any other.
#include "dos.h"
#include "ini/dosrt.h"
#include "plat_console.h"

int plat_out(const char *text)
{
    return dos_puts(DOS_STDOUT, text);
}

void plat_err(const char *text)
{
    dos_puts(DOS_STDERR, text);
}

long plat_in(void *buf, unsigned size)
{
    return dos_read(DOS_STDIN, buf, size);
}

// A failed or short write: DOS gives no code for the second, a full disk.
long plat_console_error(void)
{
    return 0;
}

// The DOS error codes that a file call can end with, each a byte of its
// own before what it means: a critical error's own cause (19 to 31) where
// DOS was told to fail the call, too.
static const char dos_error_texts[] = "\x02"
                                      "file not found\0"
                                      "\x03"
                                      "path not found\0"
                                      "\x04"
                                      "too many open files\0"
                                      "\x05"
                                      "access denied\0"
                                      "\x0f"
                                      "invalid drive\0"
                                      "\x13"
                                      "disk write-protected\0"
                                      "\x15"
                                      "drive not ready\0"
                                      "\x1d"
                                      "write fault\0"
                                      "\x1e"
                                      "read fault\0"
                                      "\x1f"
                                      "general failure\0"
                                      "\x20"
                                      "sharing violation\0"
                                      "\x27"
                                      "disk full";

const char *plat_error_text(long error)
{
    for (const char *e = dos_error_texts; *e;) {
        if ((unsigned char)*e++ == error)
            return e;
        while (*e++)
            ;
    }
    return 0;
}

// The PSP holds a tail of at most 126 characters and its CR: a longer
// command line arrives cut (DOSBox) or with a length of 127 (DOS 7's
// long lines), and one of exactly 126 cannot be told from a cut one.
int plat_args_cut(void)
{
    return dos_tail_length() >= 126;
}

enum plat_copy plat_stdin_copy(char *, unsigned, const char **)
{
    return PLAT_COPY_NONE;
}

void plat_stdin_done(const char *)
{
}

void plat_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    dos_vprintf(format, ap);
    va_end(ap);
}
