/*
 * plat.h - the buffered text-mode file streams that the module reads and
 * writes through. They are the same on every build (plat_stream.cpp),
 * over the raw calls of plat_raw.h. What else the module asks of the
 * system is in plat_os.h; the programs' console is in plat_console.h.
 *
 * Text mode: on reading, CR LF reads as LF, a CR not followed by LF is kept
 * and a Ctrl-Z byte (0x1A) ends the file; on writing, every LF is written
 * as CR LF. A stream may instead take its bytes as they stand, CR LF
 * neither way translated, while a Ctrl-Z still ends the text
 * (plat_text_mode, PLAT_MODE_BYTES).
 */
#ifndef PLAT_PLAT_H
#define PLAT_PLAT_H

#include <stddef.h>
#include <stdint.h>

#include "plat_config.h" /* the backend's plat_handle and sizes */

/* Unless the backend sets them: a lookup reads through one buffer of
   PLAT_BUF_SIZE bytes: reads of 64 KiB make the system calls cost little
   next to the scan. An update's two streams (the INI file and tmp.ini)
   take PLAT_UPDATE_BUF_SIZE each: it waits for the disk far more than for
   its calls, and small buffers keep both calls within a 128 KiB stack.
   The build sets PLAT_BUF_SIZE from the CMake option INI_BUF_SIZE; the
   tests build it once more with the smallest size that works, 100. */
#ifndef PLAT_BUF_SIZE
#define PLAT_BUF_SIZE 65536
#endif
#ifndef PLAT_UPDATE_BUF_SIZE
#if PLAT_BUF_SIZE >= 65536
#define PLAT_UPDATE_BUF_SIZE 32768
#else
#define PLAT_UPDATE_BUF_SIZE PLAT_BUF_SIZE
#endif
#endif

/* 1: fast over small (the bulk pass tries its tests, a copy writes
   straight from the input's buffer); 0: small over fast. */
#ifndef PLAT_FAST
#define PLAT_FAST 1
#endif

/* A stream. It lives in the caller's frame, and so does its buffer, which
   plat_buffer gives it once; plat_open fills the rest in. So each caller
   sizes its own: a lookup reads through a large one, an update's two
   streams take smaller ones. */
struct plat_file {
    plat_handle handle;
    uint8_t flags;      /* PLAT_F_* bits, private to plat_stream.cpp */
    unsigned pos;       /* next unread byte in buf */
    unsigned len;       /* bytes held in buf (read) or waiting (write) */
    unsigned checked;   /* reading: buf up to here holds no Ctrl-Z */
    unsigned long off;  /* the file offset of buf[0] */
    unsigned cap;       /* the buffer's size in bytes */
    unsigned char *buf; /* the caller's buffer */
#ifdef PLAT_TEST_SEAM
    char seam_name[16]; /* the name it was opened by, for the seam's log */
#endif
};

/* The smallest buffer a stream works with: one line piece and one byte
   more, so that a CR LF pair never straddles a refill. */
#define PLAT_MIN_BUF_SIZE 100

/* Gives `f` the buffer `buf` of `size` bytes (at least PLAT_MIN_BUF_SIZE)
   for every open that follows, or, right after a seek (which leaves the
   buffer empty), for the rest of this open. */
void plat_buffer(struct plat_file *f, void *buf, unsigned size);

/*
 * Opens `name` with `mode`, reading and writing through the buffer that
 * plat_buffer gave `f` (without one: -1):
 *   "rt"   reading in text mode;
 *   "rb"   reading raw bytes (no Ctrl-Z end), never through a symbolic
 *          link;
 *   "r+b"  reading and writing raw bytes of an existing file from its
 *          start, which is not truncated (plat_cut does that);
 *   "w+tx" reading and writing a file created here and now: it must not
 *          exist, not even as a link, and only its owner may read it;
 *   "wtx"  writing a file created here and now, which must not exist, not
 *          even as a link, with the permissions any new file gets (Linux:
 *          0666 less the umask).
 * Only regular files open: a directory, a device or a pipe gives -1
 * without a byte read. Returns 0, or -1 when the file cannot be opened;
 * `f` is then not open and needs no close.
 */
int plat_open(struct plat_file *f, const char *name, const char *mode);

/*
 * Reads one line piece: the characters up to and including the next
 * newline (in bytes mode: the bytes up to and including the next LF), but
 * at most size - 1 of them, into `piece`, followed by a zero byte. `size`
 * is at most the stream's buffer's. Returns the number of characters read
 * (zero bytes inside the piece count), 0 at the end of the file, or -1 on
 * a read error.
 */
int plat_read_piece(struct plat_file *f, char *piece, int size);

/*
 * What plat_pass_pieces stops at, told in bytes alone: a piece whose first
 * byte is `first` (not a CR, an LF, a blank or a Ctrl-Z), or, with the
 * flag PLAT_PASS_INDENTED, whose first byte that is not a blank (a space
 * or a tab) is `first`; and whose `first` passes every test of one of its
 * `ways` (1 or 2; a way without tests passes every piece; no ways: every
 * piece whose `first` stands so passes). A test takes the byte `offset`
 * places after that `first` byte as it stands in the file (CR, LF and
 * Ctrl-Z bytes are bytes like any other here, pieces and lines do not end
 * a test's reach) and passes when that byte ANDed with `mask` equals
 * `value`. A test of a byte that the pass has not read or past the end of
 * the file passes; one of a byte past the end of the text (a Ctrl-Z)
 * passes, or takes the byte as the file holds it where the pass has it in
 * its buffer. The fast pass tries, on many bytes at once, the two tests
 * of the first way whose masks hold the most bits (which the fewest bytes
 * pass; the first of equals) and the one of the second way that does, and
 * the others only where those passed.
 */
#define PLAT_PASS_TESTS 8
struct plat_pass_test {
    unsigned char offset, mask, value;
};
struct plat_pass_way {
    unsigned char count; /* tests in use, at most PLAT_PASS_TESTS */
    struct plat_pass_test test[PLAT_PASS_TESTS];
};
struct plat_pass_filter {
    unsigned char first;
    unsigned char ways;
    unsigned char flags; /* PLAT_PASS_* bits */
    struct plat_pass_way way[2];
};

/* Blanks may stand between a piece's (a line's) start and its `first`: an
   indented header. The tests still count from the `first` byte. */
#define PLAT_PASS_INDENTED 1

/* 1 where the pass tries the tests, 0 where it is small over fast and
   stops at every piece that begins with `first`, or with a blank where
   blanks may stand before it (so a caller need not build them). */
#define PLAT_PASS_TRIES_TESTS PLAT_FAST

/*
 * Passes over whole pieces (as plat_read_piece would read them with the
 * same `size`: pieces begin where the stream stands, after each LF and
 * every size - 1 characters into a line) up to the next piece that passes
 * `filter`, and writes them to `out` unless it is NULL, as plat_write
 * would (`f` and `out` both in bytes mode or neither). `size` 0 takes whole
 * lines of any length instead of pieces: they begin where the stream stands
 * and after each LF, so the caller passes from a line's start and reads the
 * line it is stopped at to its LF, in pieces of its own size. Every piece
 * (line) that passes is stopped at; the pass may stop at a few more whose
 * `first` stands as the filter says (a build that is small over fast stops
 * at each, and where blanks may stand before `first`, at each that begins
 * with a blank), so the caller checks the piece it stops at. A line whose
 * blanks before `first` are more than the stream's buffer holds may be
 * stopped at within them, where all that is left of the line before `first`
 * is blanks. Returns 1 with that piece next to be read, 0 at the end of the
 * text, or -1 when a read or a write failed. Much faster than piece by piece
 * where such pieces are few.
 */
int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_pass_filter *filter, int size);

/* Reads up to `size` bytes as they stand in the file (a text-mode stream
   still ends at a Ctrl-Z). Returns the number read, 0 at the end, or -1. */
long plat_read_bytes(struct plat_file *f, void *buf, unsigned size);

/* Copies up to `size` of the next bytes into `buf` as they stand in the
   file, a Ctrl-Z included, without reading them: the next read still gets
   them. Only right after an open or a seek. Returns the number copied
   (fewer at the end of the file), or -1. */
long plat_peek(struct plat_file *f, void *buf, unsigned size);

/* Looks at the next bytes without reading them: fills the buffer toward
   `want` bytes from the next unread one (as many as fit, or as the text
   has) and points *bytes at them. Returns how many there are (fewer than
   `want` where the text ends first or the buffer is full), or -1. The
   bytes stay valid until the next call on `f` but plat_skip. */
long plat_view(struct plat_file *f, unsigned want, const unsigned char **bytes);

/* Reads the next `n` bytes, which plat_view has shown, without copying
   them. */
void plat_skip(struct plat_file *f, unsigned n);

/* Goes back (or on) to byte `offset` of a stream that is only read, to
   read it again as it was read before: from the buffer where it still
   holds that byte, else by a seek. Returns 0 or -1. */
int plat_reread(struct plat_file *f, unsigned long offset);

/* How a stream takes its bytes, as plat_text_mode sets it. */
enum plat_text {
    /* Raw bytes, as "rb" and "r+b" open them: a Ctrl-Z is a byte like any
       other; pieces and plat_write still take CR LF as text mode does. */
    PLAT_MODE_RAW = 0,
    /* Text mode, as "rt" and "w+tx" open them (see the top of this file). */
    PLAT_MODE_TEXT = 1,
    /* The bytes as they stand, a Ctrl-Z ending the text: pieces hold a CR
       LF as the two bytes it is (a CR is a byte like any other, a piece or
       line ends after its LF), plat_write writes its bytes as they are,
       and plat_pass_pieces copies them so. */
    PLAT_MODE_BYTES = 2
};

/* Gives a stream the mode `mode` (enum plat_text). Only right after an
   open or a seek. */
void plat_text_mode(struct plat_file *f, int mode);

/* Copies the next `n` bytes of `in` to `out` as they stand. Returns 0, or
   -1 when a read or a write failed or `in` ended first. */
int plat_copy_bytes(struct plat_file *in, struct plat_file *out,
                    unsigned long n);

/* Writes `len` bytes of `text`, each LF as CR LF (in bytes mode as they
   are). Returns 0, or -1 when a write failed. */
int plat_write(struct plat_file *f, const char *text, size_t len);

/* Writes `len` bytes as they are. Returns 0 or -1. */
int plat_write_bytes(struct plat_file *f, const void *bytes, size_t len);

/* Returns the offset in the file of the next byte read or written. */
unsigned long plat_tell(const struct plat_file *f);

/* Returns 1 when a read or a write of the system failed on the stream
   (which is then unusable), else 0. */
int plat_failed(const struct plat_file *f);

/* Writes what is buffered and goes to byte `offset` (0: the start). */
int plat_seek(struct plat_file *f, unsigned long offset);

/* Stores the file's size in bytes in *size. Returns 0 or -1. */
int plat_size(struct plat_file *f, unsigned long *size);

/* Writes what is buffered and ends the file at the current offset. */
int plat_cut(struct plat_file *f);

/* Makes sure the file has room for `size` bytes on disk, where the system
   can tell, so that writing them cannot run out of space. Returns 0, or -1
   when there is no room. */
int plat_reserve(struct plat_file *f, unsigned long size);

/* Writes what is buffered and asks the system to put the file on disk. */
int plat_sync(struct plat_file *f);

/* Writes what is buffered and closes `f`. Returns -1 if either failed;
   the file is closed in any case. */
int plat_close(struct plat_file *f);

/* Closes `f`, a file that "w+tx" created by `name` and that is to go:
   removes it if it has a name by now, and only if `name` is still that
   file. Returns 0 or -1. */
int plat_discard(struct plat_file *f, const char *name);

#endif
