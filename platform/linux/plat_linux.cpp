// Linux backend: raw file calls over POSIX descriptors, console output and
// scanning through the C library.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plat_raw.h"

int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case PLAT_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case PLAT_OPEN_WRITE:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case PLAT_OPEN_UPDATE:
        // A scratch file: truncating through a link would destroy the
        // file it points to.
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    int fd;
    do
        fd = open(name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // A directory opens for reading but is no text file.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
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

int plat_raw_seek_start(plat_handle h)
{
    return lseek(h, 0, SEEK_SET) == 0 ? 0 : -1;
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

int plat_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int plat_is_own_file(const char *name)
{
    struct stat st;
    return lstat(name, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == geteuid();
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
