/*
 * plat.h - what the module and the driver need from the system: buffered
 * text-mode file streams, console output and formatted scanning.
 *
 * The streams are the same on every build (plat_stream.cpp), over the raw
 * calls of plat_raw.h; what follows them here comes straight from the
 * backend.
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
 * newline, but at most size - 1 of them, into `piece`, followed by a zero
 * byte. Returns the number of characters read (zero bytes inside the piece
 * count), 0 at the end of the file, or -1 on a read error.
 */
int plat_read_piece(struct plat_file *f, char *piece, int size);

/*
 * What plat_pass_pieces stops at, told in bytes alone: a piece whose first
 * byte is `first` (not a CR, an LF or a Ctrl-Z) and that passes every test
 * of one of its `ways` (1 or 2; a way without tests passes every piece).
 * A test takes the byte `offset` places after the piece's first as it
 * stands in the file (CR, LF and Ctrl-Z bytes are bytes like any other
 * here, pieces and lines do not end a test's reach) and passes when that
 * byte ANDed with `mask` equals `value`. A test of a byte that the pass has
 * not read, past the end of the file or of the text, passes. Tests come
 * in the order the caller would have them tried.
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
    struct plat_pass_way way[2];
};

/* 1 where the pass tries the tests, 0 where it is small over fast and
   stops at every piece that begins with `first` (so a caller need not
   build them). */
#define PLAT_PASS_TRIES_TESTS PLAT_FAST

/*
 * Passes over whole pieces (as plat_read_piece would read them with the
 * same `size`: pieces begin where the stream stands, after each LF and
 * every size - 1 characters into a line) up to the next piece that passes
 * `filter`, and writes them to `out` unless it is NULL, as plat_write
 * would. Every piece that passes is stopped at; the pass may stop at a
 * few more that begin with `first` (a build that is small over fast stops
 * at each), so the caller checks the piece it stops at. Returns 1 with
 * that piece next to be read, 0 at the end of the file, or -1 when a read
 * or a write failed. Much faster than piece by piece where such pieces
 * are few.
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

/* Turns a stream into a text-mode one, a Ctrl-Z ending it (`text` not 0),
   or into one of raw bytes (0). Only right after an open or a seek. */
void plat_text_mode(struct plat_file *f, int text);

/* Copies the next `n` bytes of `in` to `out` as they stand. Returns 0, or
   -1 when a read or a write failed or `in` ended first. */
int plat_copy_bytes(struct plat_file *in, struct plat_file *out,
                    unsigned long n);

/* Writes `len` bytes of `text`, each LF as CR LF. Returns 0, or -1 when a
   write failed. */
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

/* Removes the file `name`. Returns 0 or -1. */
int plat_remove(const char *name);

/* Closes `f`, a file that "w+tx" created by `name` and that is to go:
   removes it if it has a name by now, and only if `name` is still that
   file. Returns 0 or -1. */
int plat_discard(struct plat_file *f, const char *name);

/* Returns the length of the directory part of `name`, its last separator
   included (on DOS a drive's ':' too): 0 for a name in the current
   directory. */
unsigned plat_dir_length(const char *name);

/* Puts on disk the entry of `name` in its directory (that it exists, and
   its size), where the system keeps it apart from the file. */
int plat_sync_dir(const char *name);

/* Returns 1 when something named `name` exists (a link counts, not what
   it points to), 0 when nothing does, -1 when that cannot be told. */
int plat_exists(const char *name);

/* Returns 1 when `f` is a file of this user's own that no other name
   shares: a regular file owned by the user with one link (where the
   system has owners and links). */
int plat_is_own(const struct plat_file *f);

/*
 * What names a file: `name` its full name (from the root, links resolved),
 * `key` what tells it from a file that later takes the same name (device
 * and inode numbers; empty where names are all there is). Sizes come from
 * the backend.
 */
struct plat_file_id {
    char name[PLAT_NAME_SIZE];
    char key[PLAT_KEY_SIZE];
};

/* Fills in `id` for the stream `f`, opened by the name `name`; both
   strings are padded with zero bytes to the end of their fields. */
int plat_identify(struct plat_file *f, const char *name,
                  struct plat_file_id *id);

/* Returns 1 when the stream `f`, opened by the name `name`, is the file
   `id` names (the same key where there are keys, else the same full
   name), 0 when it is not, -1 when that cannot be told. */
int plat_is_file(struct plat_file *f, const char *name,
                 const struct plat_file_id *id);

/*
 * An advisory lock, held between the processes that take it through
 * plat_lock: a file's shared lock beside other shared ones, its exclusive
 * lock alone; PLAT_LOCK_DIRECTORY takes the exclusive lock of the
 * directory that holds `name`. plat_lock waits until it is given, and the
 * lock is on the file that `name` names once it is held. Returns 0, or -1
 * when the file cannot be opened (only regular files and directories are)
 * or the system takes no lock there. Where one program runs at a time,
 * nothing need be locked: it returns 0.
 */
struct plat_lock {
    plat_handle handle;
};
enum plat_lock_kind {
    PLAT_LOCK_SHARED,
    PLAT_LOCK_EXCLUSIVE,
    PLAT_LOCK_DIRECTORY
};
int plat_lock(struct plat_lock *l, const char *name, enum plat_lock_kind kind);
void plat_unlock(struct plat_lock *l);

/* Returns 1 when the stream `f` is the file that `l` locks (where nothing
   is locked: always). */
int plat_lock_holds(const struct plat_lock *l, const struct plat_file *f);

/*
 * A file that "w+tx" created has no name yet where the system can keep a
 * file unnamed (Linux: O_TMPFILE), and is hidden where it cannot be (DOS:
 * the hidden attribute), until plat_publish gives it `name` (the name it
 * was opened by) or clears the attribute; so a file cut off while it was
 * being written is never seen, or seen to be unfinished. Returns 0, or -1
 * when the name is taken or a call failed.
 */
int plat_publish(struct plat_file *f, const char *name);

/* Returns 1 when the open stream `f`, opened by `name`, is a file that
   "w+tx" created and plat_publish never finished (DOS: it is still
   hidden), 0 when it is not or that cannot be told. */
int plat_is_unpublished(struct plat_file *f, const char *name);

/* Holds off the signals that end a program from the command line (Linux:
   SIGINT, SIGTERM, SIGHUP and SIGQUIT are blocked; DOS: Ctrl-Break and
   Ctrl-C are ignored) until plat_release; `held` keeps what is to be put
   back. Nothing is installed that outlives plat_release. */
void plat_hold(plat_held *held);
void plat_release(const plat_held *held);

/* Returns the system's code for the last call that failed: errno on
   Linux, the DOS error code on DOS (a critical error's own cause, not
   DOS's "fail on INT 24"); 0 when there is none. */
long plat_last_error(void);

/* Fills `out` with 8 bytes that no other call is likely to give. */
void plat_unique(unsigned char out[8]);

/* Returns 1 when the names `a` and `b` both name one existing file. */
int plat_same_file(const char *a, const char *b);

/* Formatted printing to standard output: "%s", "%x" and "%u". */
void plat_printf(const char *format, ...);

/* Formatted scanning of `text`: "%x" and "%u" into unsigned int. Returns
   the number of values stored. */
int plat_sscanf(const char *text, const char *format, ...);

#endif
