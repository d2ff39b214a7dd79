/* Linux backend: streams over POSIX file descriptors. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

#include <errno.h>
#include <signal.h>

typedef int plat_handle;

/* What plat_hold keeps: the signal mask to put back. */
typedef sigset_t plat_held;

/* Where the file system cannot reserve blocks (fallocate unsupported),
   plat_reserve writes them; a disk found full there is ENOSPC. */
#define PLAT_RESERVE_BY_WRITING 1
#define PLAT_ERROR_DISK_FULL ENOSPC

/* The error of an open refused because the name is no regular file: a
   device, a FIFO or a socket (a directory gives EISDIR). No open here
   gives ENODEV otherwise: a device is never opened, only its name. */
#define PLAT_ERROR_NOT_FILE ENODEV

/* Whether the error of a refused open says the name is not there: no
   such file, or a directory on its path missing or no directory. */
#define PLAT_ERROR_MISSING(error) ((error) == ENOENT || (error) == ENOTDIR)

/* Locks are taken, a directory's being the lock of the directory itself,
   opened by its name. */
#define PLAT_LOCKS 1
#define PLAT_LOCK_DIRECTORY_BY_NAME 1

/* The journal's names of a file: a full path, and "device:inode" in hex. */
#define PLAT_NAME_SIZE 4096
#define PLAT_SERIAL_SIZE 40

/* What joins a directory and a name. */
#define PLAT_PATH_SEPARATOR '/'

/* How the system's text files end their lines: LF. */
#define PLAT_LINE_END_CRLF 0

/* For the programs (plat_console.h): options are written with '-' alone,
   and plat_stdin_copy makes a copy of standard input. */
#define PLAT_SLASH_OPTIONS 0
#define PLAT_STDIN_COPY 1

/* For the programs: the longest value, key or section name that they
   take or give, in bytes (their buffers hold it and a zero byte). */
#define PLAT_TEXT_LIMIT 65536L

#endif
