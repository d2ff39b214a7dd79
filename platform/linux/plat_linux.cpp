// Linux backend: raw file calls over POSIX descriptors, the journal's
// names of a file, and what an update asks of a file beside its bytes.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "plat_raw.h"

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
// it is not, errno says what it is: EISDIR, ENOTDIR, or
// PLAT_ERROR_NOT_FILE for a device, a FIFO or a socket.
static int plat_is_regular(int fd, int dir = 0)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return 0;
    if (dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
        return 1;
    errno = dir ? ENOTDIR : S_ISDIR(st.st_mode) ? EISDIR : PLAT_ERROR_NOT_FILE;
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
                       ? (errno = dir                   ? ENOTDIR
                                  : S_ISDIR(st.st_mode) ? EISDIR
                                                        : PLAT_ERROR_NOT_FILE,
                          -1)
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
    char dir[PLAT_NAME_SIZE];
    if (plat_dir_of(name, dir, sizeof dir) == 0) {
        int fd = open(dir, flags | O_TMPFILE, 0600);
        // A name that exists already is refused here too, as O_EXCL would
        // (plat_publish could not give it to the file).
        struct stat st;
        if (fd >= 0 && lstat(name, &st) == 0) {
            close(fd);
            errno = EEXIST;
            return -1;
        }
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
int plat_raw_discard(plat_handle h, const char *name)
{
    struct stat held, named;
    if (fstat(h, &held) == 0 && held.st_nlink != 0 &&
        lstat(name, &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return unlink(name) == 0 ? 0 : -1;
    return 0;
}

void plat_raw_set_error(long code)
{
    errno = (int)code;
}

// Blocks for the bytes, the size left as it is; where the file system
// has no fallocate (ext4 without extents, vfat), plat_reserve writes them.
int plat_raw_reserve(plat_handle h, unsigned long size, unsigned long)
{
    int r = plat_retry(
        [&] { return fallocate(h, FALLOC_FL_KEEP_SIZE, 0, (off_t)size); });
    if (r == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 1 : -1;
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

int plat_raw_sync_dir(const char *name)
{
    char dir[PLAT_NAME_SIZE];
    if (plat_dir_of(name, dir, sizeof dir) != 0)
        return -1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int synced = fsync(fd);
    close(fd);
    return synced == 0 ? 0 : -1;
}

// flock(2) locks an open file, not a name (plat_lock takes it again when
// the name has moved). A device or FIFO is never opened, not even to lock
// it.
int plat_raw_lock_open(plat_handle *h, const char *name,
                       enum plat_lock_kind kind)
{
    int fd =
        plat_open_regular(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                          kind == PLAT_LOCK_DIRECTORY);
    if (fd < 0)
        return -1;
    *h = fd;
    return 0;
}

// Returns 1 when the monotonic clock has passed `until`.
static int plat_past(const struct timespec *until)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > until->tv_sec ||
           (now.tv_sec == until->tv_sec && now.tv_nsec >= until->tv_nsec);
}

// flock(2) takes no time-out: with a limit, the lock is asked for without
// waiting (LOCK_NB) every 10 ms until it is given or the limit has passed.
// A signal that ends the program ends it in either wait.
int plat_raw_lock_wait(plat_handle h, enum plat_lock_kind kind,
                       unsigned long seconds)
{
    const int op = kind == PLAT_LOCK_SHARED ? LOCK_SH : LOCK_EX;
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += (time_t)(seconds < 1ul << 30 ? seconds : 1ul << 30);
    for (;;) {
        int r =
            plat_retry([&] { return flock(h, seconds ? op | LOCK_NB : op); });
        if (r == 0)
            return 0;
        if (errno != EWOULDBLOCK) {
            close(h); // no locks on this file system
            return -1;
        }
        if (plat_past(&until)) {
            close(h);
            return PLAT_LOCK_TIMED_OUT;
        }
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

int plat_raw_lock_check(plat_handle h, const char *name, enum plat_lock_kind)
{
    struct stat held, named;
    if (fstat(h, &held) == 0 && stat(name, &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return 1;
    close(h);
    return 0;
}

int plat_raw_lock_holds(const struct plat_lock *l, plat_handle h)
{
    struct stat a, b;
    return fstat(l->handle, &a) == 0 && fstat(h, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void plat_unlock(struct plat_lock *l)
{
    close(l->handle); // releases the lock
}

int plat_raw_exists(const char *name)
{
    struct stat st;
    if (lstat(name, &st) == 0)
        return 1;
    return errno == ENOENT ? 0 : -1;
}

int plat_raw_is_own(plat_handle h)
{
    struct stat st;
    return fstat(h, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == geteuid() && st.st_nlink == 1;
}

int plat_owner_of(const char *name, long *owner)
{
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid == geteuid())
        return 0;
    *owner = (long)st.st_uid;
    return 1;
}

// Writes the device and inode numbers of `st` into `serial`.
static int plat_serial_in(const struct stat *st, char serial[PLAT_SERIAL_SIZE])
{
    int n = snprintf(serial, PLAT_SERIAL_SIZE, "%llx:%llx",
                     (unsigned long long)st->st_dev,
                     (unsigned long long)st->st_ino);
    return n > 0 && n < PLAT_SERIAL_SIZE ? 0 : -1;
}

// Writes the device and inode numbers of `fd` into `serial`.
static int plat_serial_of(int fd, char serial[PLAT_SERIAL_SIZE])
{
    struct stat st;
    return fstat(fd, &st) == 0 ? plat_serial_in(&st, serial) : -1;
}

int plat_raw_identify(plat_handle h, const char *name, struct plat_file_id *id)
{
    // From the root, links resolved: the name still opens the file when
    // the current directory has changed, and "rb" (which follows no link)
    // can open it.
    static_assert(PLAT_NAME_SIZE >= PATH_MAX, "realpath fills PATH_MAX bytes");
    if (!realpath(name, id->name))
        return -1;
    return plat_serial_of(h, id->serial);
}

int plat_raw_is_file(plat_handle h, const char *, const struct plat_file_id *id)
{
    char serial[PLAT_SERIAL_SIZE]; // the serial alone tells
    if (plat_serial_of(h, serial) != 0)
        return -1;
    return strcmp(serial, id->serial) == 0;
}

// What the name opens: links followed, as an open follows them.
int plat_raw_names_file(const char *name, const struct plat_file_id *id)
{
    struct stat st;
    char serial[PLAT_SERIAL_SIZE];
    if (stat(name, &st) != 0)
        return errno == ENOENT ? 0 : -1;
    if (plat_serial_in(&st, serial) != 0)
        return -1;
    return strcmp(serial, id->serial) == 0;
}

int plat_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An unnamed file (O_TMPFILE) has no link; linkat through /proc gives it
// `name`, and fails if that name exists. A file created with its name
// needs nothing.
int plat_raw_publish(plat_handle *h, const char *name, unsigned long)
{
    struct stat st;
    if (fstat(*h, &st) != 0)
        return -1;
    if (st.st_nlink != 0)
        return 0;
    char proc[32];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", *h);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
        return linkat(*h, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0 ? 0 : -1;
    return -1;
}

// Every file that has a name here was published or made by someone else.
int plat_raw_is_unpublished(plat_handle, const char *)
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
