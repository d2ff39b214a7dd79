// The ini command on Linux: the C library's streams, errno's words and a
// private copy of standard input.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cmd.h"
#include "cmd_out.h"

static long cmd_out_errno;

int cmd_out(const char *text)
{
    if (fputs(text, stdout) < 0 || fflush(stdout) != 0) {
        cmd_out_errno = errno;
        return -1;
    }
    return 0;
}

long cmd_out_error(void)
{
    return cmd_out_errno;
}

void cmd_err(const char *text)
{
    fputs(text, stderr);
}

const char *cmd_error_text(long error)
{
    return strerror((int)error);
}

long cmd_in(char *buf, unsigned size)
{
    for (;;) {
        ssize_t n = read(0, buf, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int cmd_line_cut(void)
{
    return 0;
}

const char cmd_usage_note[] = "FILE - is standard input for get and list.\n";

const int cmd_slash_options = 0;

// Writes the whole of `len` bytes to `fd`. Returns 0 or -1 (errno set).
static int cmd_write_all(int fd, const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        buf += n;
        len -= (size_t)n;
    }
    return 0;
}

// The copy is made by mkstemp (mode 0600) in $TMPDIR or /tmp. Where
// /proc/self/fd shows it, its name is removed at once and the module reads
// it through /proc/self/fd/N, the descriptor kept open until
// cmd_stdin_done: then nothing is left behind even if the command is
// killed. Elsewhere the name stays until cmd_stdin_done removes it.
static int cmd_stdin_fd = -1;
static int cmd_stdin_named;

static int cmd_stdin_put(const char *buf, long len)
{
    return cmd_write_all(cmd_stdin_fd, buf, (size_t)len);
}

static long cmd_errno(void)
{
    return errno;
}

int cmd_stdin_copy(char *path, unsigned size)
{
    const char *dir = getenv("TMPDIR");
    if (dir == NULL || *dir == 0)
        dir = "/tmp";
    int n = snprintf(path, size, "%s/ini-stdin-XXXXXX", dir);
    if (n < 0 || (unsigned)n >= size) {
        cmd_fail_copy(dir, ENAMETOOLONG);
        return -1;
    }
    int fd = mkstemp(path);
    if (fd < 0) {
        cmd_fail_copy(dir, errno);
        return -1;
    }
    char proc[32];
    struct stat mine, shown;
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    cmd_stdin_named = 1;
    if (fstat(fd, &mine) == 0 && stat(proc, &shown) == 0 &&
        mine.st_dev == shown.st_dev && mine.st_ino == shown.st_ino &&
        strlen(proc) < size && unlink(path) == 0) {
        strcpy(path, proc);
        cmd_stdin_named = 0;
    }
    cmd_stdin_fd = fd;
    return cmd_stdin_fill(path, dir, cmd_stdin_put, cmd_errno);
}

void cmd_stdin_done(const char *path)
{
    if (cmd_stdin_named)
        unlink(path);
    if (cmd_stdin_fd >= 0)
        close(cmd_stdin_fd);
    cmd_stdin_fd = -1;
    cmd_stdin_named = 0;
}
