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

// Calls `call` again for as long as a signal interrupts it; returns what
// it returned last.
template <class Call> static auto plat_retry(Call call) -> decltype(call())
{
    decltype(call()) r;
    do
        r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

// Returns 1 when `fd` is a regular file, or with `dir` a directory. When
// it is not, errno says what it is: EISDIR, ENOTDIR, or EINVAL for a
// device, a FIFO or a socket.
static int plat_is_regular(int fd, int dir = 0)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    if (dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
        return 1;
    errno = dir ? ENOTDIR : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return 0;
}

// Opens `name` with `flags` in the way that no open of a FIFO or device
// ever happens: the name alone is opened first (O_PATH, which opens no
// file), its inode checked, and then that same inode opened through
// /proc/self/fd. A racer who swaps a FIFO in under the name meanwhile gets
// the check's answer, never an open. Where /proc is missing, the name is
// checked and opened, and the open checked again: a FIFO swapped in
// between those may then be opened (without waiting: O_NONBLOCK), though
// never kept.
static int plat_open_regular(const char *name, int flags, int dir = 0)
{
    int path_fd = open(name, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW));
    if (path_fd < 0)
        return -1;
    if (!plat_is_regular(path_fd, dir)) {
        int saved = errno;
        close(path_fd);
        errno = saved;
        return -1;
    }
    char proc[32];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", path_fd);
    int fd = plat_retry([&] { return open(proc, flags & ~O_NOFOLLOW); });
    if (fd < 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
        struct stat st;
        fd = plat_retry([&] {
            return (flags & O_NOFOLLOW ? lstat(name, &st) : stat(name, &st)) !=
                           0
                       ? -1
                   : !(dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
                       ? (errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL, -1)
                       : open(name, flags);
        });
    }
    int saved = errno;
    close(path_fd);
    errno = saved;
    if (fd >= 0 && !plat_is_regular(fd, dir)) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Creates the new file unnamed in the directory of `name` where the file
// system can (O_TMPFILE), so that an update cut off while writing it
// leaves nothing; plat_publish names it. Elsewhere it is created under its
// name at once, exclusively: O_EXCL fails on any existing name, a
// dangling link included.
static int plat_create_new(const char *name, int flags)
{
    char dir[PATH_MAX];
    size_t len = 0, slash = 0;
    for (; name[len]; len++)
        if (name[len] == '/')
            slash = len + 1;
    if (slash < sizeof dir) {
        for (size_t i = 0; i < slash; i++)
            dir[i] = name[i];
        if (slash == 0)
            dir[slash++] = '.';
        dir[slash] = 0;
        // A name that exists already is refused here too, as O_EXCL would.
        struct stat st;
        if (lstat(name, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        int fd = open(dir, flags | O_TMPFILE, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR &&
                        errno != EINVAL && errno != ENOENT))
            return fd;
    }
    return open(name, flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

// Opens without waiting: a FIFO would block an open for reading until a
// writer came, and a device could do anything. Only a regular file is
// opened at all; for those, O_NONBLOCK changes nothing.
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd;
    switch (mode) {
    case PLAT_OPEN_READ:
        fd = plat_open_regular(name, flags | O_RDONLY);
        break;
    case PLAT_OPEN_READ_NOFOLLOW:
        fd = plat_open_regular(name, flags | O_RDONLY | O_NOFOLLOW);
        break;
    case PLAT_OPEN_UPDATE:
        fd = plat_open_regular(name, flags | O_RDWR);
        break;
    case PLAT_OPEN_CREATE_FILE:
        // Under its name at once, as any new file (0666 less the umask):
        // O_EXCL fails on any existing name, a dangling link included.
        fd = plat_retry([&] {
            return open(name, flags | O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                        0666);
        });
        break;
    case PLAT_OPEN_CREATE_NEW:
    default:
        fd = plat_retry([&] { return plat_create_new(name, flags | O_RDWR); });
        break;
    }
    if (fd < 0)
        return -1;
    *h = fd;
    return 0;
}

long plat_raw_read(plat_handle h, void *buf, unsigned size)
{
    return plat_retry([&] { return read(h, buf, size); });
}

long plat_raw_write(plat_handle h, const void *buf, unsigned size)
{
    return plat_retry([&] { return write(h, buf, size); });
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
#ifdef PLAT_TEST_SEAM
    if (plat_seam.ignore_cut)
        return 0; // as a drive that ignores a cut would
#endif
    return plat_retry([&] { return ftruncate(h, (off_t)offset); }) == 0 ? 0
                                                                        : -1;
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

// Removed before the close, while the descriptor still tells which file
// it is: the name is compared with it right before the unlink.
int plat_discard(struct plat_file *f, const char *name)
{
    struct stat held, named;
    int removed = 0;
#ifdef PLAT_TEST_SEAM
    if (plat_seam_fails(PLAT_OP_REMOVE, name))
        removed = -1;
    else
#endif
        if (fstat(f->handle, &held) == 0 && held.st_nlink != 0 &&
            lstat(name, &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
        removed = unlink(name) == 0 ? 0 : -1;
    plat_close(f);
    return removed;
}

unsigned plat_dir_length(const char *name)
{
    unsigned len = 0;
    for (unsigned i = 0; name[i]; i++)
        if (name[i] == '/')
            len = i + 1;
    return len;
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

// Where the file system cannot reserve blocks (fallocate unsupported:
// ext4 without extents, vfat), real bytes do it: a Ctrl-Z at the old end,
// so that every reader still stops there, put on disk before anything
// lies behind it (after a power cut, a file system such as vfat may keep
// the new size with the blocks' old contents), then zero bytes up to
// `size`, put on disk; the copy back overwrites them. No room: the file is
// cut back to its old size and is as it was.
static int plat_reserve_by_writing(int fd, unsigned long size)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    const unsigned long old_size = (unsigned long)st.st_size;
    if (size <= old_size)
        return 0;
    static const char ctrl_z = 0x1A, zeros[4096] = {0};
    int failed = plat_retry([&] {
                     return pwrite(fd, &ctrl_z, 1, (off_t)old_size);
                 }) != 1 ||
                 fsync(fd) != 0;
    unsigned long at = old_size + 1;
    while (at < size && !failed) {
        unsigned long n = size - at < sizeof zeros ? size - at : sizeof zeros;
        ssize_t w = plat_retry([&] { return pwrite(fd, zeros, n, (off_t)at); });
        if (w <= 0)
            failed = 1;
        else
            at += (unsigned long)w;
    }
    if (!failed && fsync(fd) == 0)
        return 0;
    int saved = errno ? errno : ENOSPC;
    // Unchecked: a cut or sync that fails too leaves the Ctrl-Z at the old
    // end, where every reader still stops.
    plat_retry([&] { return ftruncate(fd, (off_t)old_size); });
    fsync(fd);
    errno = saved;
    return -1;
}

int plat_reserve(struct plat_file *f, unsigned long size)
{
#ifdef PLAT_TEST_SEAM
    PLAT_SEAM(PLAT_OP_RESERVE, f->seam_name);
    if (plat_seam.no_fallocate)
        return plat_reserve_by_writing(f->handle, size);
#endif
    // Blocks for the bytes, the size left as it is.
    int r = plat_retry([&] {
        return fallocate(f->handle, FALLOC_FL_KEEP_SIZE, 0, (off_t)size);
    });
    if (r == 0)
        return 0;
    if (errno == EOPNOTSUPP || errno == ENOSYS)
        return plat_reserve_by_writing(f->handle, size);
    return -1;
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
// nothing, so it is taken again on the new one. A device or FIFO is never
// opened, not even to lock it.
static int plat_lock_path(struct plat_lock *l, const char *name, int kind)
{
    const int dir = kind == PLAT_LOCK_DIRECTORY;
    for (int tries = 0; tries < 100; tries++) {
        int fd = plat_open_regular(
            name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, dir);
        if (fd < 0)
            return -1;
        PLAT_SEAM_COUNT(PLAT_OP_LOCK_WAIT, name);
        int r = plat_retry([&] {
            return flock(fd, kind == PLAT_LOCK_SHARED ? LOCK_SH : LOCK_EX);
        });
        if (r != 0) {
            close(fd); // no locks on this file system
            return -1;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(name, &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            l->handle = fd;
            return 0;
        }
        PLAT_SEAM_COUNT(PLAT_OP_RELOCK, name);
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

// An unnamed file (O_TMPFILE) has no link; linkat through /proc gives it
// `name`, and fails if that name exists. A file created with its name
// needs nothing.
int plat_publish(struct plat_file *f, const char *name)
{
    PLAT_SEAM(PLAT_OP_PUBLISH, name);
    struct stat st;
    if (fstat(f->handle, &st) != 0)
        return -1;
    if (st.st_nlink != 0)
        return 0;
    char proc[32];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", f->handle);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
        return linkat(f->handle, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0 ? 0
                                                                         : -1;
    return -1;
}

// Every file that has a name here was published or made by someone else.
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
