// plat_stream.h - what the buffered streams (plat_stream.cpp) share with
// their bulk pass (plat_pass.cpp) and with the OS services that take a
// stream (plat_os.cpp): the stream's state bits and the buffer helpers.
// Only those three files include it.
#ifndef PLAT_PLAT_STREAM_H
#define PLAT_PLAT_STREAM_H

#include "plat_raw.h"
#include "plat_seam.h"

enum {
    PLAT_F_READ = 1,    // may be read
    PLAT_F_WRITE = 2,   // may be written
    PLAT_F_WRITING = 4, // buf holds output not yet written
    PLAT_F_EOF = 8,     // the raw file (or a Ctrl-Z) has ended
    PLAT_F_ERROR = 16,  // a raw call failed; the stream is unusable
    PLAT_F_RAW = 32,    // a Ctrl-Z is a byte like any other
    PLAT_F_BYTES = 64   // CR LF is two bytes, read and written as they are
};

static const unsigned char PLAT_CTRL_Z = 0x1A;

// The name a stream was opened by, for the seam's log.
#ifdef PLAT_TEST_SEAM
#define PLAT_NAME_OF(f) ((f)->seam_name)
#else
#define PLAT_NAME_OF(f) ((const char *)0)
#endif

// Returns 1 when `f` may be written now. Buffered input would put the
// output in the wrong place: a stream that has been read is written only
// after a rewind.
static inline int plat_can_write(const struct plat_file *f)
{
    return (f->flags & PLAT_F_WRITE) && !(f->flags & PLAT_F_ERROR) &&
           ((f->flags & PLAT_F_WRITING) || f->len == 0);
}

// Returns 1 when `f` may be read now.
static inline int plat_can_read(const struct plat_file *f)
{
    return (f->flags & PLAT_F_READ) &&
           !(f->flags & (PLAT_F_ERROR | PLAT_F_WRITING));
}

// Moves the unread rest to the front (a large buffer keeps a gap before
// it, so that `pos` need not be 0 afterwards) and reads until the buffer
// holds `want` bytes from `pos` on, as many as fit, or the file ends. The
// bytes read are not yet searched for a Ctrl-Z: plat_check_ctrl_z does
// that, or the pass as it searches them.
int plat_fill(struct plat_file *f, unsigned want);

// Ends the data at `z`, a Ctrl-Z in the buffer, for good.
void plat_cut_at(struct plat_file *f, const unsigned char *z);

// Searches what the buffer holds past `checked` for a Ctrl-Z, and ends the
// data at the first.
void plat_check_ctrl_z(struct plat_file *f);

// Writes out what the buffer holds for writing.
int plat_flush(struct plat_file *f);

// Appends bytes to the output buffer, writing it out whenever it is full.
int plat_put(struct plat_file *f, const char *text, size_t len);

#endif
