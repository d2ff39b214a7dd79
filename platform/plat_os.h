/*
 * plat_os.h - what the module asks of the system beside a stream's bytes:
 * names and directories, what a file is and whose, the locks between
 * processes, the publishing of a new file, the signals held off during an
 * update, and the system's error code.
 *
 * The functions that take a stream or can fail in the test seam are the
 * common layer's (plat_os.cpp), over the backend's calls of plat_raw.h;
 * so are the rules of names (plat_name.cpp), which the programs use too;
 * the rest come straight from the backend.
 */
#ifndef PLAT_PLAT_OS_H
#define PLAT_PLAT_OS_H

#include "plat.h"

/* Removes the file `name`. Returns 0 or -1. */
int plat_remove(const char *name);

/* Returns the length of the directory part of `name`, its last separator
   included (on DOS a drive's ':' too): 0 for a name in the current
   directory. */
unsigned plat_dir_length(const char *name);

/* Writes into `dir` (`size` bytes) the name of the directory that holds
   `name`, as a name of its own: the directory part without the separator
   that ends it (on Linux every '/' there), but a root's ("/"; on DOS and
   Windows "\" and "B:\") and a drive's ':' ("B:", B:'s current
   directory) kept; for a name in the current directory "." (DOS and
   Windows: ""). Returns 0, or -1 when it does not fit. */
int plat_dir_of(const char *name, char *dir, unsigned size);

/* Puts on disk the entry of `name` in its directory (that it exists, and
   its size), where the system keeps it apart from the file. */
int plat_sync_dir(const char *name);

/* Returns 1 when something named `name` exists (a link counts, not what
   it points to), 0 when nothing does, -1 when that cannot be told. */
int plat_exists(const char *name);

/* Returns 1 when `f` is a file of this user's own that no other name
   shares: a regular file owned by the user with one link (where the
   system has owners and links). */
int plat_is_own(const struct plat_file *f);

/* Returns 1 when `name` names a regular file (not a link) that another
   user owns, and stores that user's id in *owner; 0 when it does not, or
   where that cannot be told (DOS has no owners; on Windows the owner of a
   file that admits its owner alone cannot be read by another user). */
int plat_owner_of(const char *name, long *owner);

/*
 * What names a file: `name` its full name (from the root, links resolved),
 * `serial` what tells it from a file that later takes the same name (device
 * and inode numbers; empty where names are all there is). Sizes come from
 * the backend.
 */
struct plat_file_id {
    char name[PLAT_NAME_SIZE];
    char serial[PLAT_SERIAL_SIZE];
};

/* Fills in `id` for the stream `f`, opened by the name `name`; both
   strings are padded with zero bytes to the end of their fields. */
int plat_identify(struct plat_file *f, const char *name,
                  struct plat_file_id *id);

/* Returns 1 when the stream `f`, opened by the name `name`, is the file
   `id` names (the same serial where there are serials, else the same full
   name), 0 when it is not, -1 when that cannot be told. */
int plat_is_file(struct plat_file *f, const char *name,
                 const struct plat_file_id *id);

/* Returns 1 when `name` names now the file `id` names (as plat_is_file
   tells it, of what the name opens), 0 when it names another or nothing,
   -1 when that cannot be told. */
int plat_names_file(const char *name, const struct plat_file_id *id);

/*
 * An advisory lock, held between the processes that take it through
 * plat_lock: a file's shared lock beside other shared ones, its exclusive
 * lock alone; PLAT_LOCK_DIRECTORY takes the exclusive lock of the
 * directory that holds `name`. plat_lock waits until it is given, with
 * `seconds` not 0 at most about that long for each file it is offered
 * (the name may move to another file meanwhile), and the lock is on the
 * file that `name` names once it is held. Returns 0; PLAT_LOCK_TIMED_OUT
 * when another process held it all that while; -1 when the file cannot be
 * opened (only regular files and directories are) or the system takes no
 * lock there. Nothing is left open but a lock held. A signal that ends
 * the program ends it during the wait too. Where one program runs at a
 * time, nothing need be locked: it returns 0.
 */
struct plat_lock {
    plat_handle handle;
};
enum plat_lock_kind {
    PLAT_LOCK_SHARED,
    PLAT_LOCK_EXCLUSIVE,
    PLAT_LOCK_DIRECTORY
};
#define PLAT_LOCK_TIMED_OUT 1
/* plat_lock_holds returns 1 when the stream `f` is the file that `l` locks
   (where nothing is locked: always). */
#if PLAT_LOCKS
int plat_lock(struct plat_lock *l, const char *name, enum plat_lock_kind kind,
              unsigned long seconds);
void plat_unlock(struct plat_lock *l);
int plat_lock_holds(const struct plat_lock *l, const struct plat_file *f);
#else
/* Nothing is locked, so the callers' code for a lock not given goes. */
static inline int plat_lock(struct plat_lock *, const char *,
                            enum plat_lock_kind, unsigned long)
{
    return 0;
}
static inline void plat_unlock(struct plat_lock *)
{
}
static inline int plat_lock_holds(const struct plat_lock *,
                                  const struct plat_file *)
{
    return 1;
}
#endif

/*
 * A file that "w+tx" created has no name yet where the system can keep a
 * file unnamed (Linux: O_TMPFILE), and is hidden where it cannot be (DOS:
 * the hidden attribute), until plat_publish gives it `name` (the name it
 * was opened by) or clears the attribute; so a file cut off while it was
 * being written is never seen, or seen to be unfinished. Returns 0, or -1
 * when the name is taken or a call failed.
 */
int plat_publish(struct plat_file *f, const char *name);

/* Returns 1 when the open stream `f`, opened by `name`, is a file that
   "w+tx" created and plat_publish never finished (DOS: it is still
   hidden), 0 when it is not or that cannot be told. */
int plat_is_unpublished(struct plat_file *f, const char *name);

/* Holds off the signals that end a program from the command line (Linux:
   SIGINT, SIGTERM, SIGHUP and SIGQUIT are blocked; DOS: Ctrl-Break and
   Ctrl-C are ignored) until plat_release; `held` keeps what is to be put
   back. Nothing is installed that outlives plat_release. */
void plat_hold(plat_held *held);
void plat_release(const plat_held *held);

/* Returns the system's code for the last call that failed: errno on
   Linux, the DOS error code on DOS (a critical error's own cause, not
   DOS's "fail on INT 24"); 0 when there is none. */
long plat_last_error(void);

/* Fills `out` with 8 bytes that no other call is likely to give. */
void plat_unique(unsigned char out[8]);

/* Returns 1 when the names `a` and `b` both name one existing file. */
int plat_same_file(const char *a, const char *b);

#endif
