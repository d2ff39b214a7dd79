/*
 * plat_console.h - what the programs ask of the system beyond the module,
 * in a library of their own (the module prints nothing): standard output,
 * the error output and standard input, the system's words for an error
 * code, whether the command line came whole, a copy of standard input for
 * the module to read, and formatted printing and scanning. Each backend
 * has its own (linux/linux_console.cpp, dos/dos_plat_console.cpp,
 * windows/win_console.cpp); the C library's printing and the filling of
 * the copy are shared by Linux and Windows (plat_console.cpp), the
 * scanning by every build (plat_scan.cpp).
 *
 * The backend's plat_config.h says what the programs may count on:
 * PLAT_SLASH_OPTIONS, where the system's programs take options written
 * with '/'; PLAT_STDIN_COPY, where plat_stdin_copy makes a copy; and
 * PLAT_TEXT_LIMIT, the longest value, key or name their buffers hold.
 */
#ifndef PLAT_PLAT_CONSOLE_H
#define PLAT_PLAT_CONSOLE_H

#include "plat_config.h"

/* Writes `text` to standard output; plat_err to the error output. On DOS
   and Windows every LF goes out as CR LF; on Windows text to a console is
   written as UTF-16, so that any name shows as it is, and to a file or a
   pipe standard output gets the bytes as they are, the error output the
   console's code page. plat_out returns 0, or -1 when the write failed
   (plat_console_error gives why). */
int plat_out(const char *text);
void plat_err(const char *text);

/* Reads up to `size` bytes of standard input into `buf`. Returns the
   number read, 0 at its end (on Windows also where the writer of a pipe
   has gone), or -1 when the read failed (plat_console_error gives why). */
long plat_in(void *buf, unsigned size);

/* Returns the system's code of why the last plat_out, plat_in or
   plat_stdin_copy failed; 0 where the system gives none (DOS: none for a
   short write, which is a full disk). */
long plat_console_error(void);

/* Returns the system's words for its error code `error` (Linux: errno's;
   DOS: the DOS error code's; Windows: GetLastError's, in the user's
   language), or NULL where it has none for it. */
const char *plat_error_text(long error);

/* Returns 1 when the system may have cut the command line (DOS: a command
   tail of 126 characters or more, the most the PSP holds), else 0. */
int plat_args_cut(void);

/* What plat_stdin_copy came to. */
enum plat_copy {
    PLAT_COPY_NONE,    /* none made: the build has no copy (DOS) */
    PLAT_COPY_MADE,    /* the copy holds the whole of standard input */
    PLAT_COPY_NO_DIR,  /* the system names no temporary directory */
    PLAT_COPY_NO_READ, /* standard input could not be read */
    PLAT_COPY_FAILED   /* the copy could not be made or written */
};

/*
 * Makes a private copy of the whole of standard input, for a reader of
 * regular files such as the module, in the user's temporary directory;
 * nothing of it outlives the program, even one that is killed, where the
 * system allows it: on Linux it is made by
 * mkstemp in $TMPDIR or /tmp, its name removed at once where
 * /proc/self/fd shows it (it is read through /proc/self/fd/N, the file
 * kept open until plat_stdin_done); on Windows it is a new file in the
 * directory that GetTempPath finds (TMP, TEMP), opened to be deleted on
 * its last close. The name to read it by goes to `path` (`size` bytes).
 * Returns PLAT_COPY_MADE, PLAT_COPY_NONE where the build makes none, or
 * what failed, nothing left behind; `*dir` then names the directory the
 * copy was to be in (its last separator left out), plat_console_error
 * the system's code.
 */
enum plat_copy plat_stdin_copy(char *path, unsigned size, const char **dir);

/* Removes the copy that plat_stdin_copy made by the name `path`. */
void plat_stdin_done(const char *path);

/* For a backend's plat_stdin_copy: copies the whole of standard input
   through `put`, which writes each piece whole and returns 0, or -1 with
   the system's code kept for plat_console_error. Returns PLAT_COPY_MADE,
   PLAT_COPY_NO_READ or PLAT_COPY_FAILED. */
enum plat_copy plat_stdin_fill(int (*put)(const char *buf, long len));

/* Formatted printing to standard output: "%s", "%x" and "%u". */
void plat_printf(const char *format, ...);

/* Formatted scanning of `text`: "%x" and "%u" into unsigned int, with the
   same results on every build (plat_scan.cpp). Returns the number of
   values stored, or -1 when the text ended before the first. */
int plat_sscanf(const char *text, const char *format, ...);

#endif
