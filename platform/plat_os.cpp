// The common layer of the OS services (plat_os.h): each call that takes a
// stream passes its handle to the backend's call (plat_raw.h), and every
// call the test seam counts is counted here, the backends knowing nothing
// of it.
#include "plat_stream.h"

int plat_remove(const char *name)
{
    PLAT_SEAM(PLAT_OP_REMOVE, name);
    return plat_raw_remove(name);
}

int plat_sync_dir(const char *name)
{
    PLAT_SEAM(PLAT_OP_SYNC_DIR, name);
    return plat_raw_sync_dir(name);
}

int plat_exists(const char *name)
{
    PLAT_SEAM(PLAT_OP_EXISTS, name);
    return plat_raw_exists(name);
}

int plat_is_own(const struct plat_file *f)
{
    return plat_raw_is_own(f->handle);
}

int plat_identify(struct plat_file *f, const char *name,
                  struct plat_file_id *id)
{
    PLAT_SEAM(PLAT_OP_IDENTIFY, name);
    __builtin_memset(id, 0, sizeof *id);
    return plat_raw_identify(f->handle, name, id);
}

int plat_is_file(struct plat_file *f, const char *name,
                 const struct plat_file_id *id)
{
    PLAT_SEAM(PLAT_OP_IDENTIFY, name);
    return plat_raw_is_file(f->handle, name, id);
}

int plat_names_file(const char *name, const struct plat_file_id *id)
{
    PLAT_SEAM(PLAT_OP_IDENTIFY, name);
    return plat_raw_names_file(name, id);
}

#if PLAT_LOCKS
// A lock is on an open file, not a name: when another process gives the
// name to a new file between the open and the lock, the lock protects
// nothing, so it is taken again on the new one.
static int plat_lock_on(struct plat_lock *l, const char *name,
                        enum plat_lock_kind kind, unsigned long seconds)
{
    for (int tries = 0; tries < 100; tries++) {
        if (plat_raw_lock_open(&l->handle, name, kind) != 0)
            return -1;
        PLAT_SEAM_COUNT(PLAT_OP_LOCK_WAIT, name);
        int waited = plat_raw_lock_wait(l->handle, kind, seconds);
        if (waited != 0)
            return waited;
        int held = plat_raw_lock_check(l->handle, name, kind);
        if (held != 0)
            return held > 0 ? 0 : -1;
        PLAT_SEAM_COUNT(PLAT_OP_RELOCK, name);
    }
    return -1;
}

#if PLAT_LOCK_DIRECTORY_BY_NAME
// Kept apart, so that a file's lock takes no name buffer on the stack.
__attribute__((noinline)) static int
plat_lock_dir(struct plat_lock *l, const char *name, unsigned long seconds)
{
    char dir[PLAT_NAME_SIZE];
    if (plat_dir_of(name, dir, sizeof dir) != 0)
        return -1;
    return plat_lock_on(l, dir, PLAT_LOCK_DIRECTORY, seconds);
}
#endif

int plat_lock(struct plat_lock *l, const char *name, enum plat_lock_kind kind,
              unsigned long seconds)
{
    PLAT_SEAM(PLAT_OP_LOCK, name);
#if PLAT_LOCK_DIRECTORY_BY_NAME
    if (kind == PLAT_LOCK_DIRECTORY)
        return plat_lock_dir(l, name, seconds);
#endif
    return plat_lock_on(l, name, kind, seconds);
}

int plat_lock_holds(const struct plat_lock *l, const struct plat_file *f)
{
    return plat_raw_lock_holds(l, f->handle);
}
#endif

// What the buffer holds is written first: a backend may close the file to
// publish it.
int plat_publish(struct plat_file *f, const char *name)
{
    PLAT_SEAM(PLAT_OP_PUBLISH, name);
    if (plat_flush(f) != 0)
        return -1;
    return plat_raw_publish(&f->handle, name, f->off + f->len);
}

int plat_is_unpublished(struct plat_file *f, const char *name)
{
    return plat_raw_is_unpublished(f->handle, name);
}
