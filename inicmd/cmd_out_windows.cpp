// The ini command on Windows: the console's handles, FormatMessage's
// words and a private copy of standard input. Every LF goes
// out as CR LF. To a console, text is written as UTF-16, so that any name
// shows as it is whatever the console's code page. To a file or a pipe, a
// value goes as the bytes the INI file holds (so that "ini get ... > FILE"
// keeps them), and a message in the console's code page, as the programs
// of the system write theirs.
#include "cmd.h"
#include "cmd_out.h"
#include "win.h"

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

static DWORD cmd_out_code;

int cmd_out(const char *text)
{
    if (cmd_write_text(GetStdHandle(STD_OUTPUT_HANDLE), text, 1) != 0) {
        cmd_out_code = GetLastError();
        return -1;
    }
    return 0;
}

long cmd_out_error(void)
{
    return (long)cmd_out_code;
}

void cmd_err(const char *text)
{
    cmd_write_text(GetStdHandle(STD_ERROR_HANDLE), text, 0);
}

const char *cmd_error_text(long error)
{
    static char text[1024];
    win_error_text((unsigned long)error, text, (int)sizeof text);
    return text;
}

// The end of a pipe whose writer has gone is the end of the input.
long cmd_in(char *buf, unsigned size)
{
    DWORD n;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, size, &n, NULL))
        return (long)n;
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

// The command line arrives whole, in UTF-16.
int cmd_line_cut(void)
{
    return 0;
}

const char cmd_usage_note[] =
    "FILE - is standard input for get and list.\n"
    "/I and /C may stand for -i and -c, /? for --help.\n";

const int cmd_slash_options = 1;

// The copy is a new file in the user's temporary directory (TMP, TEMP,
// as GetTempPath finds it), opened to be deleted on its last close: the
// module opens it by its name meanwhile, and nothing is left behind even
// when the command is killed.
static HANDLE cmd_stdin_file = INVALID_HANDLE_VALUE;

static int cmd_stdin_put(const char *buf, long len)
{
    return cmd_write(cmd_stdin_file, buf, (int)len);
}

static long cmd_last_error(void)
{
    return (long)GetLastError();
}

int cmd_stdin_copy(char *path, unsigned size)
{
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 64];
    char shown[3 * (MAX_PATH + 1)];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) {
        cmd_fail_name("cannot copy standard input: no temporary directory", "",
                      (long)GetLastError());
        return -1;
    }
    if (win_utf8_of(dir, shown, (int)sizeof shown) != 0)
        shown[0] = 0;
    // GetTempPath ends it with a '\', which the messages leave out.
    for (n = 0; shown[n]; n++)
        ;
    if (n > 1 && shown[n - 1] == '\\' && shown[n - 2] != ':')
        shown[n - 1] = 0;
    for (int tries = 0; cmd_stdin_file == INVALID_HANDLE_VALUE; tries++) {
        unsigned char u[8];
        plat_unique(u);
        unsigned at = 0;
        for (; dir[at]; at++)
            name[at] = dir[at];
        const wchar_t *prefix = L"ini-stdin-";
        for (unsigned i = 0; prefix[i]; i++)
            name[at++] = prefix[i];
        for (int i = 0; i < 8; i++) {
            name[at++] = L"0123456789abcdef"[u[i] >> 4];
            name[at++] = L"0123456789abcdef"[u[i] & 15];
        }
        name[at] = 0;
        cmd_stdin_file = CreateFileW(
            name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
            NULL);
        if (cmd_stdin_file == INVALID_HANDLE_VALUE &&
            (GetLastError() != ERROR_FILE_EXISTS || tries >= 10)) {
            cmd_fail_copy(shown, (long)GetLastError());
            return -1;
        }
    }
    if (win_utf8_of(name, path, (int)size) != 0) {
        cmd_fail_copy(shown, ERROR_FILENAME_EXCED_RANGE);
        cmd_stdin_done(path);
        return -1;
    }
    return cmd_stdin_fill(path, shown, cmd_stdin_put, cmd_last_error);
}

void cmd_stdin_done(const char *)
{
    if (cmd_stdin_file != INVALID_HANDLE_VALUE)
        CloseHandle(cmd_stdin_file); // and the file is gone
    cmd_stdin_file = INVALID_HANDLE_VALUE;
}
