// win.h - the Windows backend's own parts: names in UTF-8 made into the
// UTF-16 paths the API takes, what tells one file from another, the locks
// this thread holds, and the system's text for an error code.
#ifndef WIN_WIN_H
#define WIN_WIN_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "plat_os.h"

// A path as the API takes it: "\\?\" and the full path, in UTF-16, so that
// neither MAX_PATH nor the Win32 layer's name rules apply to it again.
struct win_path {
    wchar_t s[PLAT_NAME_SIZE];
};

// Makes `name` (UTF-8, relative or full) into the path of the file it
// names, as the Win32 layer resolves it (the current directory, "." and
// "..", "/" as "\", trailing dots and blanks). A device (CON, NUL, COM1,
// NUL.INI, ... as the system names them, "\\.\" names) is refused without
// being opened: PLAT_ERROR_NOT_FILE. So is a name that is not UTF-8
// (ERROR_NO_UNICODE_TRANSLATION) or whose path does not fit
// (ERROR_FILENAME_EXCED_RANGE). Returns 0 or -1.
int win_path_of(const char *name, struct win_path *out);

// The same for the directory that holds `name`.
int win_dir_path_of(const char *name, struct win_path *out);

// Writes the UTF-16 `text` into `out` of `size` bytes as UTF-8 with its
// terminating zero. Returns 0, or -1 when it does not fit or is no valid
// UTF-16.
int win_utf8_of(const wchar_t *text, char *out, int size);

// What tells a file from every other one while it exists: the serial
// number of its volume and its index there.
struct win_id {
    unsigned long serial;
    unsigned long long index;
};

// Fills in `id` for the open `h`; with `attributes`, stores its attributes
// there. Returns 0 or -1.
int win_id_of(HANDLE h, struct win_id *id, DWORD *attributes);

// Returns a handle of the lock that this thread holds on the file `id`,
// through which that file may be read and written while it is locked
// (these locks are mandatory: no other handle may), or NULL for none.
HANDLE win_lock_handle_of(const struct win_id *id);

// Returns -1 with the error `code` as the last error.
int win_fail(DWORD code);

// Returns -1, keeping the last error across the closing of `h`.
int win_close_failing(HANDLE h);

// Writes the system's text for the error `code` (FormatMessage, in the
// user's language) into `out` of `size` bytes as UTF-8, without the line
// end the system puts behind it; "error N" where it has none. Returns the
// text's length.
int win_error_text(unsigned long code, char *out, int size);

// The exit status of a process that the test seam killed (128 + 9, as a
// shell shows a SIGKILL).
#define WIN_SEAM_KILLED 137u

#endif
