// Linux backend: the programs' console (plat_console.h) over the C
// library's streams and the descriptors 0 to 2, errno's words, and a
// private copy of standard input.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plat_console.h"

// A write past the file size limit (RLIMIT_FSIZE: a quota, a shell's
// ulimit -f) fails with EFBIG, as on a full disk, and the program reports
// it, where SIGXFSZ would end the program in the middle of an update. Set
// before main, in every program that has this console.
__attribute__((constructor)) static void linux_console_start(void)
{
    signal(SIGXFSZ, SIG_IGN);
}

// Why the last plat_out, plat_in or copy failed.
static long linux_console_errno;

int plat_out(const char *text)
{
    if (fputs(text, stdout) < 0 || fflush(stdout) != 0) {
        linux_console_errno = errno;
        return -1;
    }
    return 0;
}

void plat_err(const char *text)
{
    fputs(text, stderr);
}

long plat_in(void *buf, unsigned size)
{
    for (;;) {
        ssize_t n = read(0, buf, size);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            linux_console_errno = errno;
            return -1;
        }
    }
}

long plat_console_error(void)
{
    return linux_console_errno;
}

const char *plat_error_text(long error)
{
    return strerror((int)error);
}

int plat_args_cut(void)
{
    return 0;
}

// The copy's descriptor, open from plat_stdin_copy to plat_stdin_done, and
// whether its name is still there to be removed.
static int linux_copy_fd = -1;
static int linux_copy_named;

// Writes the whole of `len` bytes to the copy.
static int linux_copy_put(const char *buf, long len)
{
    while (len > 0) {
        ssize_t n = write(linux_copy_fd, buf, (size_t)len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            linux_console_errno = errno;
            return -1;
        }
        buf += n;
        len -= n;
    }
    return 0;
}

enum plat_copy plat_stdin_copy(char *path, unsigned size, const char **dir)
{
    const char *tmp = getenv("TMPDIR");
    if (tmp == NULL || *tmp == 0)
        tmp = "/tmp";
    *dir = tmp;
    int n = snprintf(path, size, "%s/ini-stdin-XXXXXX", tmp);
    if (n < 0 || (unsigned)n >= size) {
        linux_console_errno = ENAMETOOLONG;
        return PLAT_COPY_FAILED;
    }
    int fd = mkstemp(path);
    // A script may start the program with descriptor 0, 1 or 2 closed: the
    // copy then takes a place above them, so that it is never read as
    // standard input nor written as an output, which stay closed and fail.
    if (fd >= 0 && fd <= 2) {
        const int above = fcntl(fd, F_DUPFD, 3);
        const int error = errno;
        close(fd);
        fd = above;
        if (fd < 0) {
            unlink(path);
            errno = error;
        }
    }
    if (fd < 0) {
        linux_console_errno = errno;
        return PLAT_COPY_FAILED;
    }
    char proc[32];
    struct stat mine, shown;
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    linux_copy_named = 1;
    if (fstat(fd, &mine) == 0 && stat(proc, &shown) == 0 &&
        mine.st_dev == shown.st_dev && mine.st_ino == shown.st_ino &&
        strlen(proc) < size && unlink(path) == 0) {
        strcpy(path, proc);
        linux_copy_named = 0;
    }
    linux_copy_fd = fd;
    enum plat_copy filled = plat_stdin_fill(linux_copy_put);
    if (filled != PLAT_COPY_MADE)
        plat_stdin_done(path);
    return filled;
}

void plat_stdin_done(const char *path)
{
    if (linux_copy_named)
        unlink(path);
    if (linux_copy_fd >= 0)
        close(linux_copy_fd);
    linux_copy_fd = -1;
    linux_copy_named = 0;
}
