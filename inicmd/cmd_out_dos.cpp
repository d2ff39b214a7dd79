// The ini command's output on DOS: the runtime's handles.
#include "cmd_out.h"
#include "ini/dosrt.h"

int cmd_out(const char *text)
{
    return dos_puts(DOS_STDOUT, text);
}

void cmd_err(const char *text)
{
    dos_puts(DOS_STDERR, text);
}
