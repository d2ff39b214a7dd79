// Linux backend: raw file calls over POSIX descriptors, the journal's
// names of a file, console output and scanning through the C library.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "plat_raw.h"
#include "plat_seam.h"

// Opens without waiting: a FIFO would block an open for reading until a
// writer came, and a device could do anything. Only a regular file is
// kept; for those, O_NONBLOCK changes nothing.
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    mode_t perms = 0600;
    switch (mode) {
    case PLAT_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case PLAT_OPEN_READ_NOFOLLOW:
        flags |= O_RDONLY | O_NOFOLLOW;
        break;
    case PLAT_OPEN_UPDATE:
        flags |= O_RDWR;
        break;
    case PLAT_OPEN_CREATE_NEW:
        // O_EXCL fails on any existing name, a dangling link included.
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case PLAT_OPEN_CREATE_FILE:
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        perms = 0666; // less the umask, as any new file
        break;
    }
    // A device is not even opened: an open alone can start a tape or a
    // watchdog. What a name names may change before the open; fstat tells.
    struct stat st;
    const int creates =
        mode == PLAT_OPEN_CREATE_NEW || mode == PLAT_OPEN_CREATE_FILE;
    if (!creates && ((mode == PLAT_OPEN_READ_NOFOLLOW ? lstat(name, &st)
                                                      : stat(name, &st)) != 0 ||
                     !S_ISREG(st.st_mode)))
        return -1;
    int fd;
    do
        fd = open(name, flags, perms);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *h = fd;
    return 0;
}

long plat_raw_read(plat_handle h, void *buf, unsigned size)
{
    ssize_t n;
    do
        n = read(h, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

long plat_raw_write(plat_handle h, const void *buf, unsigned size)
{
    ssize_t n;
    do
        n = write(h, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int plat_raw_seek(plat_handle h, unsigned long offset)
{
    return lseek(h, (off_t)offset, SEEK_SET) == (off_t)offset ? 0 : -1;
}

int plat_raw_size(plat_handle h, unsigned long *size)
{
    struct stat st;
    if (fstat(h, &st) != 0)
        return -1;
    *size = (unsigned long)st.st_size;
    return 0;
}

int plat_raw_cut(plat_handle h, unsigned long offset)
{
    int r;
    do
        r = ftruncate(h, (off_t)offset);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

int plat_raw_sync(plat_handle h)
{
    return fsync(h) == 0 ? 0 : -1;
}

int plat_raw_close(plat_handle h)
{
    // The descriptor is gone even when close reports an error; retrying
    // could close another thread's file.
    return close(h) == 0 ? 0 : -1;
}

int plat_raw_remove(const char *name)
{
    return unlink(name) == 0 ? 0 : -1;
}

// Stores in `dir` the directory that holds `name`: its part up to the
// last '/', or "." when it has none.
static int plat_dir_of(const char *name, char dir[PATH_MAX])
{
    size_t len = 0, slash = 0;
    for (; name[len]; len++)
        if (name[len] == '/')
            slash = len + 1;
    if (slash >= PATH_MAX)
        return -1;
    for (size_t i = 0; i < slash; i++)
        dir[i] = name[i];
    if (slash == 0)
        dir[slash++] = '.';
    dir[slash] = 0;
    return 0;
}

int plat_reserve(struct plat_file *f, unsigned long size)
{
#ifdef PLAT_TEST_SEAM
    PLAT_SEAM(PLAT_OP_RESERVE, f->seam_name);
#endif
    // Blocks for the bytes, the size left as it is; a file system that
    // cannot tell says so, and the writes then find out.
    int r;
    do
        r = fallocate(f->handle, FALLOC_FL_KEEP_SIZE, 0, (off_t)size);
    while (r != 0 && errno == EINTR);
    return r == 0 || errno == EOPNOTSUPP || errno == ENOSYS ? 0 : -1;
}

void plat_unique(unsigned char out[8])
{
    if (getrandom(out, 8, GRND_NONBLOCK) == 8)
        return;
    // No entropy yet (early in a boot): the time and the process.
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    unsigned long long v = (unsigned long long)t.tv_sec * 1000000007ull ^
                           (unsigned long long)t.tv_nsec << 20 ^
                           (unsigned long long)getpid();
    memcpy(out, &v, 8);
}

int plat_sync_dir(const char *name)
{
    PLAT_SEAM(PLAT_OP_SYNC_DIR, name);
    char dir[PATH_MAX];
    if (plat_dir_of(name, dir) != 0)
        return -1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int synced = fsync(fd);
    close(fd);
    return synced == 0 ? 0 : -1;
}

// flock(2) locks an open file, not a name: when another process gives the
// name to a new file between the open and the lock, the lock protects
// nothing, so it is taken again on the new one.
static int plat_lock_path(struct plat_lock *l, const char *name, int kind)
{
    for (int tries = 0; tries < 100; tries++) {
        struct stat held, named;
        if (stat(name, &named) != 0 ||
            (kind == PLAT_LOCK_DIRECTORY ? !S_ISDIR(named.st_mode)
                                         : !S_ISREG(named.st_mode)))
            return -1; // a device is not even opened
        int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return -1;
        int r = fstat(fd, &held);
        if (r != 0 || (kind == PLAT_LOCK_DIRECTORY ? !S_ISDIR(held.st_mode)
                                                   : !S_ISREG(held.st_mode))) {
            close(fd);
            return -1;
        }
        do
            r = flock(fd, kind == PLAT_LOCK_SHARED ? LOCK_SH : LOCK_EX);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            close(fd); // no locks on this file system
            return -1;
        }
        if (stat(name, &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            l->handle = fd;
            return 0;
        }
        close(fd);
    }
    return -1;
}

// Kept apart, so that a file's lock takes no path buffer on the stack.
__attribute__((noinline)) static int plat_lock_dir(struct plat_lock *l,
                                                   const char *name)
{
    char dir[PATH_MAX];
    if (plat_dir_of(name, dir) != 0)
        return -1;
    return plat_lock_path(l, dir, PLAT_LOCK_DIRECTORY);
}

int plat_lock(struct plat_lock *l, const char *name, enum plat_lock_kind kind)
{
    PLAT_SEAM(PLAT_OP_LOCK, name);
    if (kind == PLAT_LOCK_DIRECTORY)
        return plat_lock_dir(l, name);
    return plat_lock_path(l, name, kind);
}

int plat_lock_holds(const struct plat_lock *l, const struct plat_file *f)
{
    struct stat a, b;
    return fstat(l->handle, &a) == 0 && fstat(f->handle, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void plat_unlock(struct plat_lock *l)
{
    close(l->handle); // releases the lock
}

int plat_exists(const char *name)
{
    PLAT_SEAM(PLAT_OP_EXISTS, name);
    struct stat st;
    if (lstat(name, &st) == 0)
        return 1;
    return errno == ENOENT ? 0 : -1;
}

int plat_is_own(const struct plat_file *f)
{
    struct stat st;
    return fstat(f->handle, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == geteuid() && st.st_nlink == 1;
}

// Writes the device and inode numbers of `fd` into `key`.
static int plat_key_of(int fd, char key[PLAT_KEY_SIZE])
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    int n =
        snprintf(key, PLAT_KEY_SIZE, "%llx:%llx", (unsigned long long)st.st_dev,
                 (unsigned long long)st.st_ino);
    return n > 0 && n < PLAT_KEY_SIZE ? 0 : -1;
}

int plat_identify(struct plat_file *f, const char *name,
                  struct plat_file_id *id)
{
    PLAT_SEAM(PLAT_OP_IDENTIFY, name);
    // From the root, links resolved: the name still opens the file when
    // the current directory has changed, and "rb" (which follows no link)
    // can open it.
    static_assert(PLAT_NAME_SIZE >= PATH_MAX, "realpath fills PATH_MAX bytes");
    memset(id, 0, sizeof *id);
    if (!realpath(name, id->name))
        return -1;
    return plat_key_of(f->handle, id->key);
}

int plat_is_file(struct plat_file *f, const char *name,
                 const struct plat_file_id *id)
{
    PLAT_SEAM(PLAT_OP_IDENTIFY, name);
    (void)name; // the key alone tells
    char key[PLAT_KEY_SIZE];
    if (plat_key_of(f->handle, key) != 0)
        return -1;
    return strcmp(key, id->key) == 0;
}

int plat_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void plat_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
}

int plat_sscanf(const char *text, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsscanf(text, format, ap);
    va_end(ap);
    return n;
}

int plat_publish(struct plat_file *, const char *)
{
    return 0;
}

int plat_is_unpublished(struct plat_file *, const char *)
{
    return 0;
}

void plat_hold(plat_held *held)
{
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &block, held);
}

void plat_release(const plat_held *held)
{
    pthread_sigmask(SIG_SETMASK, held, NULL);
}

long plat_last_error(void)
{
    return errno;
}
