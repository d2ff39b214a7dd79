/* Windows backend: streams over Win32 file handles. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

/* A HANDLE, kept without <windows.h> so that the module's sources and the
   programs need not take in the whole API. */
typedef void *plat_handle;

/* What plat_hold keeps: whether its console handler went in. */
typedef struct {
    int installed;
} plat_held;

/* Where the file system cannot reserve clusters, plat_reserve writes
   them; a disk found full there is ERROR_DISK_FULL. */
#define PLAT_RESERVE_BY_WRITING 1
#define PLAT_ERROR_DISK_FULL 112L

/* The error of an open refused because the name is no regular file on a
   disk: a device, a pipe, a link where none is followed, a directory that
   opens. ERROR_UNSUPPORTED_TYPE, which no open of a file gives. */
#define PLAT_ERROR_NOT_FILE 1630L

/* Whether the error of a refused open says the name is not there:
   ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND for its directory. */
#define PLAT_ERROR_MISSING(error) ((error) == 2L || (error) == 3L)

/* Locks are taken, a directory's being a mutex that the backend finds
   from the name of a file in it (win_lock.cpp). */
#define PLAT_LOCKS 1
#define PLAT_LOCK_DIRECTORY_BY_NAME 0

/* The journal's names of a file: its final path ("\\?\C:\dir\app.ini", in
   UTF-8), and "volume:index" in hex, the volume's serial number and the
   file's index on it. A path that does not fit PLAT_NAME_SIZE bytes, the
   terminating zero included, is not opened. */
#define PLAT_NAME_SIZE 4096
#define PLAT_SERIAL_SIZE 40

/* What joins a directory and a name. */
#define PLAT_PATH_SEPARATOR '\\'

/* How the system's text files end their lines: CR LF. */
#define PLAT_LINE_END_CRLF 1

/* For the programs (plat_console.h): options may be written with '/'
   ("/?") too, as the system's programs take them; plat_stdin_copy makes a
   copy of standard input. */
#define PLAT_SLASH_OPTIONS 1
#define PLAT_STDIN_COPY 1

/* For the programs: the longest value, key or section name that they
   take or give, in bytes (their buffers hold it and a zero byte). */
#define PLAT_TEXT_LIMIT 65536L

#endif
