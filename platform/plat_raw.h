/*
 * plat_raw.h - the raw calls that each backend supplies, over which the
 * common layer builds the buffered streams (plat_stream.cpp) and the OS
 * services that take a stream (plat_os.cpp). Only the common layer and
 * the backends include it; the module sees plat.h and plat_os.h alone.
 *
 * The backends work on handles: none of them sees a struct plat_file, and
 * none knows of the test seam, whose hooks are the common layer's.
 *
 * Every open takes regular files only: a directory, a device or a pipe
 * fails to open without a byte read from it.
 */
#ifndef PLAT_PLAT_RAW_H
#define PLAT_PLAT_RAW_H

#include "plat_os.h"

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

/* Makes sure the file, which holds `now` bytes, has room for `size`, as
   plat_reserve tells, and stays where it stands. Returns 0, -1, or 1
   where the file system reserves nothing (then, where
   PLAT_RESERVE_BY_WRITING, plat_reserve writes the bytes). */
int plat_raw_reserve(plat_handle h, unsigned long size, unsigned long now);

/* Sets the system's code of the last error (what plat_last_error gives). */
void plat_raw_set_error(long code);

/* Removes `name` while `h`, the file "w+tx" created by that name, is still
   open, if the name still names it. Returns 0 or -1; 1 where the system
   removes no open file: plat_discard then removes the name after the
   close. */
int plat_raw_discard(plat_handle h, const char *name);

/* The calls of plat_os.h that take a stream, on its handle. */
int plat_raw_is_own(plat_handle h);
int plat_raw_identify(plat_handle h, const char *name,
                      struct plat_file_id *id); /* `id` comes zeroed */
int plat_raw_is_file(plat_handle h, const char *name,
                     const struct plat_file_id *id);
int plat_raw_names_file(const char *name, const struct plat_file_id *id);
int plat_raw_lock_holds(const struct plat_lock *l, plat_handle h);
int plat_raw_is_unpublished(plat_handle h, const char *name);
/* Publishes the file of *h by `name`, as plat_publish tells. A backend
   that closes the file to do so opens it again in *h and moves to `at`,
   where the stream stands. */
int plat_raw_publish(plat_handle *h, const char *name, unsigned long at);

/*
 * Where PLAT_LOCKS, a lock in three steps, which plat_lock takes again
 * while the name moves to another file between the open and the lock
 * (elsewhere one program runs at a time): plat_raw_lock_open opens
 * what the lock of `kind` on `name` is on (with PLAT_LOCK_DIRECTORY_BY_NAME
 * `name` is then the directory's own name, else that of a file in it);
 * plat_raw_lock_wait waits until the lock is given, with `seconds` not 0
 * at most about that long (then PLAT_LOCK_TIMED_OUT, nothing left open);
 * plat_raw_lock_check returns 1 when the lock is held on what `name` names
 * now, 0 when the name has moved meanwhile (the lock is given up), -1 when
 * a call failed. On -1 from the last two, nothing is left open.
 */
int plat_raw_lock_open(plat_handle *h, const char *name,
                       enum plat_lock_kind kind);
int plat_raw_lock_wait(plat_handle h, enum plat_lock_kind kind,
                       unsigned long seconds);
int plat_raw_lock_check(plat_handle h, const char *name,
                        enum plat_lock_kind kind);

int plat_raw_sync_dir(const char *name);
int plat_raw_exists(const char *name);

#endif
