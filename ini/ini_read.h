// ini_read.h - opening an INI file to read it, as lookups and listings do.
#ifndef INI_READ_H
#define INI_READ_H

#include "plat_os.h"

// A lookup's or a listing's text: the INI file `file`, opened for reading
// ("rt") under its shared lock, which waits for an update that is
// rewriting it, so that the whole of one text is read; or, while a cut-off
// copy back marks the file (whole or torn by a power cut), the text it is
// becoming, whole in that update's "tmp.ini" (`journal`, `tmp_name`).
// Either way read through the large buffer.
struct ini_text {
    struct plat_lock lock;
    struct plat_file file, journal;
    struct plat_file *text; // &file or &journal
    char tmp_name[PLAT_NAME_SIZE];
    unsigned char small[PLAT_MIN_BUF_SIZE * 8], buf[PLAT_BUF_SIZE];
};

// Opens the text of `file_name` in `t`: its lock is waited for as long as
// it takes, or as long as `options` (which may be NULL) say, and
// "tmp.ini" looked for where they say. Returns 0 with the text open and
// the lock held; else, with nothing left open, -1 (a lock that another
// process held too long is in their reason), or -2 where the file begins
// with a Ctrl-Z and a "tmp.ini" in one of those places cannot be read
// (another user's): its text cannot be told.
int ini_open_text(struct ini_text *t, const char *file_name,
                  const struct ini_options *options);

// Closes the text and lets go of its lock.
void ini_close_text(struct ini_text *t);

// When a cut-off update left the INI file `file` (opened by `file_name`)
// bearing its mark, whole or torn by a power cut, opens the text it is
// becoming, whole in that update's "tmp.ini", in `tmp` (which has a
// buffer) and returns 1; returns 0 when the file is to be read as it
// stands. `tmp_dir` is the caller's directory for "tmp.ini" (NULL: none);
// `name` is room for a name of "tmp.ini". Returns -1, with `tmp` not open,
// where the file begins with a Ctrl-Z and a "tmp.ini" in one of those
// places cannot be read (another user's): its text cannot be told.
int ini_open_journal(struct plat_file *file, const char *file_name,
                     const char *tmp_dir, struct plat_file *tmp,
                     char name[PLAT_NAME_SIZE]);

#endif
