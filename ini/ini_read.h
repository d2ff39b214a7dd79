// ini_read.h - opening an INI file to read it, as lookups and listings do.
#ifndef INI_READ_H
#define INI_READ_H

#include "plat.h"

// Opens `file_name` for reading ("rt") under its shared lock, which waits
// for an update that is rewriting it, so that the whole of one text is
// read. Returns 0 with both held, or -1 with nothing left open.
int ini_open_shared(struct plat_file *file, struct plat_lock *lock,
                    const char *file_name);

#endif
