// The ini command on DOS: the runtime's handles, the DOS error codes'
// meanings and the command tail's limit. Standard input is read
// for "set -i" only: "-" is a name here.
#include "cmd.h"
#include "cmd_out.h"
#include "ini/dosrt.h"

int cmd_out(const char *text)
{
    return dos_puts(DOS_STDOUT, text);
}

// A failed or short write: DOS gives no code for the second, a full disk.
long cmd_out_error(void)
{
    return 0;
}

void cmd_err(const char *text)
{
    dos_puts(DOS_STDERR, text);
}

// The DOS error codes that a file call can end with, each a byte of its
// own before what it means: a critical error's own cause (19 to 31) where
// DOS was told to fail the call, too.
static const char cmd_dos_errors[] = "\x02"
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

const char *cmd_error_text(long error)
{
    for (const char *e = cmd_dos_errors; *e;) {
        if ((unsigned char)*e++ == error)
            return e;
        while (*e++)
            ;
    }
    return 0;
}

long cmd_in(char *buf, unsigned size)
{
    return dos_read(DOS_STDIN, buf, size);
}

// The PSP holds a tail of at most 126 characters and its CR: a longer
// command line arrives cut (DOSBox) or with a length of 127 (DOS 7's
// long lines), and one of exactly 126 cannot be told from a cut one.
int cmd_line_cut(void)
{
    return dos_tail_length() >= 126;
}

int cmd_stdin_copy(char *, unsigned)
{
    return 0;
}

void cmd_stdin_done(const char *)
{
}

const char cmd_usage_note[] =
    "/I and /C may stand for -i and -c, /? for --help.\n";

const int cmd_slash_options = 1;
