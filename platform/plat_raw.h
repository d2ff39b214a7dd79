/*
 * plat_raw.h - the raw file calls that each backend supplies, over which
 * plat_stream.cpp builds the buffered streams. Only the streams and the
 * backends include it; the module sees plat.h alone.
 *
 * Every open takes regular files only: a directory, a device or a pipe
 * fails to open without a byte read from it.
 */
#ifndef PLAT_PLAT_RAW_H
#define PLAT_PLAT_RAW_H

#include "plat.h"

/* The modes that create a file come last. */
enum plat_open_mode {
    PLAT_OPEN_READ,          /* an existing file, for reading */
    PLAT_OPEN_READ_NOFOLLOW, /* the same, never through a symbolic link */
    PLAT_OPEN_UPDATE,        /* an existing file, reading and writing, kept */
    PLAT_OPEN_CREATE_NEW,    /* a new file, owner only; fails if one exists */
    PLAT_OPEN_CREATE_FILE    /* a new file for writing, with the permissions
                                any new file gets; fails if one exists */
};
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode);
/* Both return the number of bytes moved, or -1 on an error. */
long plat_raw_read(plat_handle h, void *buf, unsigned size);
long plat_raw_write(plat_handle h, const void *buf, unsigned size);
/* Moves to byte `offset`. */
int plat_raw_seek(plat_handle h, unsigned long offset);
/* Stores the size in *size; the position is undefined afterwards. */
int plat_raw_size(plat_handle h, unsigned long *size);
/* Ends the file at `offset`; the position is undefined afterwards. */
int plat_raw_cut(plat_handle h, unsigned long offset);
int plat_raw_sync(plat_handle h);
int plat_raw_close(plat_handle h);
int plat_raw_remove(const char *name);

#endif
