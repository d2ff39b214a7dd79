// Windows backend: the console's Ctrl-C held off during an update, and the
// system's error codes and texts (formatted by mingw-w64's own printing,
// as the console's is).
#define __USE_MINGW_ANSI_STDIO 1
#include <stdio.h>

#include "win.h"

// While any call holds them off, a Ctrl-C, Ctrl-Break or closed console
// waits in the handler, on the system's thread for it, until the last
// hold is released, and then goes on to the handlers behind this one (the
// program's own, or the system's, which ends it). The system waits for a
// closed console's handlers only some seconds before it ends the process
// all the same.
static volatile LONG win_holds;

static BOOL WINAPI win_hold_handler(DWORD event)
{
    (void)event;
    while (win_holds > 0)
        Sleep(10);
    return FALSE;
}

void plat_hold(plat_held *held)
{
    InterlockedIncrement(&win_holds);
    held->installed = SetConsoleCtrlHandler(win_hold_handler, TRUE) != 0;
}

void plat_release(const plat_held *held)
{
    // Let a waiting event go on first: the handlers' list is not changed
    // while they run.
    InterlockedDecrement(&win_holds);
    if (held->installed)
        SetConsoleCtrlHandler(win_hold_handler, FALSE);
}

long plat_last_error(void)
{
    return (long)GetLastError();
}

int win_error_text(unsigned long code, char *out, int size)
{
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             NULL, code, 0, text, 512, NULL);
    // The line end, and blanks the width mask leaves in its place.
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' ||
                     text[n - 1] == L' '))
        n--;
    text[n] = 0;
    if (n == 0 || win_utf8_of(text, out, size) != 0)
        snprintf(out, (size_t)size, "error %lu", code);
    int len = 0;
    while (out[len])
        len++;
    return len;
}
