// The ini command's output on Windows. Every LF goes out as CR LF. To a
// console, text is written as UTF-16, so that any name shows as it is
// whatever the console's code page. To a file or a pipe, a value goes as
// the bytes the INI file holds (so that "ini get ... > FILE" keeps them),
// and a message in the console's code page, as the programs of the system
// write theirs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "cmd_out.h"

// Writes `len` bytes to `h`. Returns 0 or -1.
static int cmd_write(HANDLE h, const char *bytes, int len)
{
    while (len > 0) {
        DWORD n;
        if (!WriteFile(h, bytes, (DWORD)len, &n, NULL) || n == 0)
            return -1;
        bytes += n;
        len -= (int)n;
    }
    return 0;
}

// Writes the UTF-8 `text` to `h`: to a console as UTF-16, elsewhere as it
// is (`as_is`) or in the console's code page; each LF as CR LF. Text goes
// out a piece at a time, each ending at an LF or a whole character.
static int cmd_write_text(HANDLE h, const char *text, int as_is)
{
    DWORD mode;
    const int console = GetConsoleMode(h, &mode) != 0;
    UINT page = GetConsoleOutputCP();
    if (page == 0)
        page = GetOEMCP(); // no console: the one it would have
    while (*text) {
        char piece[3 * 1024];
        int n = 0;
        // Up to an LF, or to 1000 bytes, not inside a UTF-8 character.
        while (text[n] && text[n] != '\n' &&
               (n < 1000 || ((unsigned char)text[n] & 0xC0) == 0x80))
            n++;
        int newline = text[n] == '\n';
        if (console || !as_is) {
            wchar_t wide[1024];
            int w = MultiByteToWideChar(CP_UTF8, 0, text, n, wide, 1022);
            if (n > 0 && w <= 0)
                return -1;
            if (newline) {
                wide[w++] = L'\r';
                wide[w++] = L'\n';
            }
            if (console) {
                DWORD done;
                if (w > 0 && !WriteConsoleW(h, wide, (DWORD)w, &done, NULL))
                    return -1;
            } else {
                int m = WideCharToMultiByte(page, 0, wide, w, piece,
                                            (int)sizeof piece, NULL, NULL);
                if ((w > 0 && m <= 0) || cmd_write(h, piece, m) != 0)
                    return -1;
            }
        } else {
            __builtin_memcpy(piece, text, (size_t)n);
            int m = n;
            if (newline) {
                piece[m++] = '\r';
                piece[m++] = '\n';
            }
            if (cmd_write(h, piece, m) != 0)
                return -1;
        }
        text += n + newline;
    }
    return 0;
}

int cmd_out(const char *text)
{
    return cmd_write_text(GetStdHandle(STD_OUTPUT_HANDLE), text, 1);
}

void cmd_err(const char *text)
{
    cmd_write_text(GetStdHandle(STD_ERROR_HANDLE), text, 0);
}
