// ini_read.h - opening an INI file to read it, as lookups and listings do.
#ifndef INI_READ_H
#define INI_READ_H

#include "plat_os.h"

// Opens `file_name` for reading ("rt") under its shared lock, which waits
// for an update that is rewriting it, so that the whole of one text is
// read: as long as it takes, or as long as `options` (which may be NULL)
// say. Returns 0 with both held, or -1 with nothing left open (a lock that
// another process held too long is in their reason).
int ini_open_shared(struct plat_file *file, struct plat_lock *lock,
                    const char *file_name, const struct ini_options *options);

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
