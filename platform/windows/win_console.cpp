// Windows backend: the programs' console (plat_console.h) over the
// standard handles, FormatMessage's words, and a private copy of standard
// input. Every LF goes out as CR LF. To a console, text is written as
// UTF-16, so that any name shows as it is whatever the console's code
// page. To a file or a pipe, standard output gets the bytes as they are
// (so that "ini get ... > FILE" keeps those of the INI file), the error
// output the console's code page, as the programs of the system write
// their messages.
#include "plat_console.h"
#include "win.h"

// Why the last plat_out, plat_in or copy failed.
static DWORD win_console_code;

// Writes `len` bytes to `h`. Returns 0 or -1.
static int win_write(HANDLE h, const char *bytes, int len)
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
static int win_write_text(HANDLE h, const char *text, int as_is)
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
                if ((w > 0 && m <= 0) || win_write(h, piece, m) != 0)
                    return -1;
            }
        } else {
            __builtin_memcpy(piece, text, (size_t)n);
            int m = n;
            if (newline) {
                piece[m++] = '\r';
                piece[m++] = '\n';
            }
            if (win_write(h, piece, m) != 0)
                return -1;
        }
        text += n + newline;
    }
    return 0;
}

int plat_out(const char *text)
{
    if (win_write_text(GetStdHandle(STD_OUTPUT_HANDLE), text, 1) != 0) {
        win_console_code = GetLastError();
        return -1;
    }
    return 0;
}

void plat_err(const char *text)
{
    win_write_text(GetStdHandle(STD_ERROR_HANDLE), text, 0);
}

// The end of a pipe whose writer has gone is the end of the input.
long plat_in(void *buf, unsigned size)
{
    DWORD n;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, size, &n, NULL))
        return (long)n;
    win_console_code = GetLastError();
    return win_console_code == ERROR_BROKEN_PIPE ? 0 : -1;
}

long plat_console_error(void)
{
    return (long)win_console_code;
}

const char *plat_error_text(long error)
{
    static char text[1024];
    win_error_text((unsigned long)error, text, (int)sizeof text);
    return text;
}

// The command line arrives whole, in UTF-16.
int plat_args_cut(void)
{
    return 0;
}

// The copy, open from plat_stdin_copy to plat_stdin_done, and the name of
// its directory as a message shows it.
static HANDLE win_copy = INVALID_HANDLE_VALUE;
static char win_copy_dir[3 * (MAX_PATH + 1)];

static int win_copy_put(const char *buf, long len)
{
    if (win_write(win_copy, buf, (int)len) != 0) {
        win_console_code = GetLastError();
        return -1;
    }
    return 0;
}

enum plat_copy plat_stdin_copy(char *path, unsigned size, const char **dir)
{
    wchar_t tmp[MAX_PATH + 1], name[MAX_PATH + 64];
    DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
    *dir = win_copy_dir;
    if (n == 0 || n > MAX_PATH) {
        win_console_code = GetLastError();
        return PLAT_COPY_NO_DIR;
    }
    if (win_utf8_of(tmp, win_copy_dir, (int)sizeof win_copy_dir) != 0)
        win_copy_dir[0] = 0;
    // GetTempPath ends it with a '\', which the messages leave out.
    for (n = 0; win_copy_dir[n]; n++)
        ;
    if (n > 1 && win_copy_dir[n - 1] == '\\' && win_copy_dir[n - 2] != ':')
        win_copy_dir[n - 1] = 0;
    for (int tries = 0; win_copy == INVALID_HANDLE_VALUE; tries++) {
        unsigned char u[8];
        plat_unique(u);
        unsigned at = 0;
        for (; tmp[at]; at++)
            name[at] = tmp[at];
        const wchar_t *prefix = L"ini-stdin-";
        for (unsigned i = 0; prefix[i]; i++)
            name[at++] = prefix[i];
        for (int i = 0; i < 8; i++) {
            name[at++] = L"0123456789abcdef"[u[i] >> 4];
            name[at++] = L"0123456789abcdef"[u[i] & 15];
        }
        name[at] = 0;
        win_copy = CreateFileW(
            name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
            NULL);
        if (win_copy == INVALID_HANDLE_VALUE &&
            (GetLastError() != ERROR_FILE_EXISTS || tries >= 10)) {
            win_console_code = GetLastError();
            return PLAT_COPY_FAILED;
        }
    }
    enum plat_copy filled = PLAT_COPY_FAILED;
    if (win_utf8_of(name, path, (int)size) != 0)
        win_console_code = ERROR_FILENAME_EXCED_RANGE;
    else
        filled = plat_stdin_fill(win_copy_put);
    if (filled != PLAT_COPY_MADE)
        plat_stdin_done(path);
    return filled;
}

void plat_stdin_done(const char *)
{
    if (win_copy != INVALID_HANDLE_VALUE)
        CloseHandle(win_copy); // and the file is gone
    win_copy = INVALID_HANDLE_VALUE;
}
