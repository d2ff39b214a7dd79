// Windows backend: names in UTF-8 made into the paths the API takes.
#include "win.h"

int win_fail(DWORD code)
{
    SetLastError(code);
    return -1;
}

int win_close_failing(HANDLE h)
{
    DWORD error = GetLastError();
    CloseHandle(h);
    return win_fail(error);
}

static int win_is_sep(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Appends `from` to `out` at `*at`. Returns 0, or -1 when it does not fit.
static int win_append(struct win_path *out, unsigned *at, const wchar_t *from)
{
    for (; *from; from++) {
        if (*at + 1 >= PLAT_NAME_SIZE)
            return win_fail(ERROR_FILENAME_EXCED_RANGE);
        out->s[(*at)++] = *from;
    }
    out->s[*at] = 0;
    return 0;
}

// Returns 1 when `p` begins with `word` in either case (ASCII).
static int win_begins(const wchar_t *p, const char *word)
{
    for (; *word; p++, word++) {
        wchar_t c = *p >= L'a' && *p <= L'z' ? *p - L'a' + L'A' : *p;
        if (c != (wchar_t)*word)
            return 0;
    }
    return 1;
}

// Returns 1 when `p`, what follows a "\\?\" or "\\.\", is a path in a file
// system: a drive ("C:\"), a share ("UNC\") or a volume ("Volume{...}").
// Anything else there names a device (NUL, COM1, PhysicalDrive0, pipe\x).
static int win_is_file_system(const wchar_t *p)
{
    if (((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
        p[1] == L':' && win_is_sep(p[2]))
        return 1;
    return win_begins(p, "UNC\\") || win_begins(p, "VOLUME{");
}

// Returns 1 when `p` begins with "\\?\" or, where `dot`, "\\.\".
static int win_is_prefixed(const wchar_t *p, int dot)
{
    return p[0] == L'\\' && p[1] == L'\\' &&
           (p[2] == L'?' || (dot && p[2] == L'.')) && p[3] == L'\\';
}

// Writes `a` and then `b` into `out`. Returns 0, or -1 when they do not
// fit.
static int win_join(struct win_path *out, const wchar_t *a, const wchar_t *b)
{
    unsigned at = 0;
    out->s[0] = 0;
    return win_append(out, &at, a) == 0 && win_append(out, &at, b) == 0 ? 0
                                                                        : -1;
}

int win_path_of(const char *name, struct win_path *out)
{
    // The name in UTF-16 goes into `out` first, its full path into `full`.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out->s,
                                PLAT_NAME_SIZE);
    if (n <= 0)
        return win_fail(GetLastError() == ERROR_INSUFFICIENT_BUFFER
                            ? ERROR_FILENAME_EXCED_RANGE
                            : ERROR_NO_UNICODE_TRANSLATION);
    if (n == 1)
        return win_fail(ERROR_PATH_NOT_FOUND); // ""
    wchar_t full[PLAT_NAME_SIZE];
    if (win_is_prefixed(out->s, 0)) {
        // Taken as it stands, but in a file system only.
        return win_is_file_system(out->s + 4) ? 0
                                              : win_fail(PLAT_ERROR_NOT_FILE);
    }
    DWORD len = GetFullPathNameW(out->s, PLAT_NAME_SIZE, full, NULL);
    if (len == 0)
        return -1;
    if (len >= PLAT_NAME_SIZE)
        return win_fail(ERROR_FILENAME_EXCED_RANGE);
    // The system's own rule for devices: their full path is "\\.\NAME".
    if (win_is_prefixed(full, 1))
        return win_is_file_system(full + 4)
                   ? win_join(out, L"\\\\?\\", full + 4)
                   : win_fail(PLAT_ERROR_NOT_FILE);
    if (full[0] == L'\\' && full[1] == L'\\') // \\server\share\...
        return win_join(out, L"\\\\?\\UNC\\", full + 2);
    return win_join(out, L"\\\\?\\", full);
}

int win_dir_path_of(const char *name, struct win_path *out)
{
    if (win_path_of(name, out) != 0)
        return -1;
    // Cut at the last separator; a drive's root keeps its own ("C:\").
    unsigned last = 0;
    for (unsigned i = 4; out->s[i]; i++)
        if (out->s[i] == L'\\')
            last = i;
    if (last == 0)
        return win_fail(ERROR_PATH_NOT_FOUND);
    out->s[out->s[last - 1] == L':' ? last + 1 : last] = 0;
    return 0;
}

int win_utf8_of(const wchar_t *text, char *out, int size)
{
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out,
                                size, NULL, NULL);
    return n > 0 ? 0 : -1;
}
