/*
 * plat.h - what the module and the driver need from the system: buffered
 * text-mode file streams, console output and formatted scanning.
 *
 * The streams are the same on every build (plat_stream.cpp); each backend
 * supplies only the raw file calls below, the console and the formatting.
 *
 * Text mode: on reading, CR LF reads as LF, a CR not followed by LF is kept
 * and a Ctrl-Z byte (0x1A) ends the file; on writing, every LF is written
 * as CR LF.
 */
#ifndef PLAT_PLAT_H
#define PLAT_PLAT_H

#include <stddef.h>
#include <stdint.h>

#include "plat_config.h" /* the backend's plat_handle and PLAT_BUF_SIZE */

/* A stream. It lives in the caller's frame; plat_open fills it in. */
struct plat_file {
    plat_handle handle;
    uint8_t flags;    /* PLAT_F_* bits, private to plat_stream.cpp */
    unsigned pos;     /* next unread byte in buf */
    unsigned len;     /* bytes held in buf (read) or waiting (write) */
    unsigned checked; /* reading: buf up to here holds no Ctrl-Z */
    unsigned char buf[PLAT_BUF_SIZE];
};

/*
 * Opens `name` with `mode` "rt" (reading), "wt" (writing, created or
 * truncated) or "w+t" (reading and writing, created or truncated; never
 * through a symbolic link). Returns 0, or -1 when the file cannot be
 * opened; `f` is then not open and needs no close.
 */
int plat_open(struct plat_file *f, const char *name, const char *mode);

/*
 * Reads one line piece: the characters up to and including the next
 * newline, but at most size - 1 of them, into `piece`, followed by a zero
 * byte. Returns the number of characters read (zero bytes inside the piece
 * count), 0 at the end of the file, or -1 on a read error.
 */
int plat_read_piece(struct plat_file *f, char *piece, int size);

/*
 * The pieces that plat_pass_pieces looks for: those that begin with
 * `first` and, unless `name` is NULL, whose first token over the
 * characters of `delims` equals `name` without regard to ASCII letter
 * case. A token is a run of characters other than those of `delims` and
 * the zero byte; a run of `delims` before it is skipped. For a section
 * header: {'[', "[]", name}.
 */
struct plat_piece_pattern {
    char first;
    const char *delims;
    const char *name;
};

/*
 * Passes over whole pieces (as plat_read_piece would read them with the
 * same `size`) up to the next piece that may match `pat`, and writes them
 * to `out` unless it is NULL, as plat_write would. A piece is passed over
 * only where its bytes in the buffer show surely that it does not match;
 * where they leave a doubt (a CR, an LF or a zero byte, the piece's size
 * or the buffer's end) the pass stops, so the caller must check the piece
 * it stops at. Returns 1 with that piece next to be read, 0 at the end of
 * the file, or -1 when a read or a write failed. Much faster than piece by
 * piece where such pieces are few.
 */
int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_piece_pattern *pat, int size);

/* Writes `len` bytes of `text`. Returns 0, or -1 when a write failed. */
int plat_write(struct plat_file *f, const char *text, size_t len);

/* Writes what is buffered and asks the system to put the file on disk. */
int plat_sync(struct plat_file *f);

/* Writes what is buffered and goes back to the start for reading. */
int plat_rewind(struct plat_file *f);

/* Writes what is buffered and closes `f`. Returns -1 if either failed;
   the file is closed in any case. */
int plat_close(struct plat_file *f);

/* Removes the file `name`. Returns 0 or -1. */
int plat_remove(const char *name);

/* What follows comes straight from the backend. */

/* Returns 1 when `name` is a file of this user's own: a regular file, not
   a link, owned by the user (where the system has links and owners). */
int plat_is_own_file(const char *name);

/* Returns 1 when the names `a` and `b` both name one existing file. */
int plat_same_file(const char *a, const char *b);

/* Formatted printing to standard output: "%s", "%x" and "%u". */
void plat_printf(const char *format, ...);

/* Formatted scanning of `text`: "%x" and "%u" into unsigned int. Returns
   the number of values stored. */
int plat_sscanf(const char *text, const char *format, ...);

#endif
