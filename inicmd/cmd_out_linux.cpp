// The ini command's output on Linux: the C library's streams.
#include <stdio.h>

#include "cmd_out.h"

int cmd_out(const char *text)
{
    return fputs(text, stdout) < 0 || fflush(stdout) != 0 ? -1 : 0;
}

void cmd_err(const char *text)
{
    fputs(text, stderr);
}
