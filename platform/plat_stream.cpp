// Buffered text-mode streams over the backend's raw file calls.
//
// Reading keeps at least one piece and one byte more (100 bytes) in the
// buffer whenever the file has them, so a CR LF pair or a piece never
// straddles a refill: the unread rest is moved to the front first (behind
// a gap, in a large buffer: plat_gap).
#include "plat_stream.h"

// Returns 1 when the zero-terminated `a` and `b` are equal.
static int plat_is(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

// Keeps the start of `name` for the seam's log.
static void plat_seam_remember(struct plat_file *f, const char *name)
{
#ifdef PLAT_TEST_SEAM
    unsigned i = 0;
    for (; name[i] && i + 1 < sizeof f->seam_name; i++)
        f->seam_name[i] = name[i];
    f->seam_name[i] = 0;
#else
    (void)f;
    (void)name;
#endif
}

void plat_buffer(struct plat_file *f, void *buf, unsigned size)
{
    f->buf = (unsigned char *)buf;
    f->cap = size;
}

// The modes of plat_open: each mode string, the raw open it takes and the
// stream's flags.
static const struct plat_mode {
    char name[5];
    uint8_t raw; // enum plat_open_mode
    uint8_t flags;
} PLAT_MODES[] = {
    {"rt", PLAT_OPEN_READ, PLAT_F_READ},
    {"rb", PLAT_OPEN_READ_NOFOLLOW, PLAT_F_READ | PLAT_F_RAW},
    {"r+b", PLAT_OPEN_UPDATE, PLAT_F_READ | PLAT_F_WRITE | PLAT_F_RAW},
    {"w+tx", PLAT_OPEN_CREATE_NEW, PLAT_F_READ | PLAT_F_WRITE},
    {"wtx", PLAT_OPEN_CREATE_FILE, PLAT_F_WRITE},
};

int plat_open(struct plat_file *f, const char *name, const char *mode)
{
    PLAT_SEAM(PLAT_OP_OPEN, name);
    if (f->cap < PLAT_MIN_BUF_SIZE)
        return -1;
    const struct plat_mode *m = PLAT_MODES;
    while (!plat_is(mode, m->name))
        if (++m == PLAT_MODES + sizeof PLAT_MODES / sizeof *m)
            return -1;
    if (plat_raw_open(&f->handle, name, (enum plat_open_mode)m->raw) != 0)
        return -1;
    f->flags = m->flags;
    f->pos = 0;
    f->len = 0;
    f->off = 0;
    plat_seam_remember(f, name);
    PLAT_SEAM_OPENED(1);
    return 0;
}

// Writes `len` bytes at `p` with as many raw writes as it takes.
static int plat_write_all(struct plat_file *f, const unsigned char *p,
                          unsigned len)
{
    while (len > 0) {
        long n = plat_raw_write(f->handle, p, len);
        if (n <= 0) {
            f->flags |= PLAT_F_ERROR;
            return -1;
        }
        p += n;
        len -= (unsigned)n;
    }
    return 0;
}

int plat_flush(struct plat_file *f)
{
    if (!(f->flags & PLAT_F_WRITING))
        return (f->flags & PLAT_F_ERROR) ? -1 : 0;
    if (plat_write_all(f, f->buf, f->len) != 0)
        return -1;
    f->off += f->len;
    f->len = 0;
    f->flags &= (uint8_t)~PLAT_F_WRITING;
    return 0;
}

// Where the unread rest goes when a refill moves it. The kernel copies a
// read from the file's pages, and on some processors (seen on AMD's) the
// copy runs several times slower where the buffer lies up to 31 bytes past
// the file's offset within a page (modulo 4096), and fastest where it lies
// about half a page away. So a large buffer of the fast build keeps a gap
// before its data that puts the next read half a page from the file's
// offset: at most 4095 bytes of the buffer, and none where the rest is
// large or the buffer holds fewer bytes before the rest. The gap holds
// those bytes, moved with the rest, so that every byte before `len` is the
// file's and a reread may go back into it. The seam's builds take the
// buffer as lying on a page, so that the calls of a run do not depend on
// where the stack lies: the kill and fault tests count them.
static unsigned plat_gap(const struct plat_file *f, unsigned rest)
{
    if (!PLAT_FAST || f->cap < 16384 || rest > f->cap - 8192)
        return 0;
#ifdef PLAT_TEST_SEAM
    const uintptr_t to = rest;
#else
    const uintptr_t to = (uintptr_t)(f->buf + rest);
#endif
    const unsigned long next = f->off + f->len; // where the read begins
    const unsigned d = (unsigned)((to - next) & 4095);
    const unsigned gap = (2048 - d) & 4095;
    return f->pos >= gap ? gap : 0;
}

int plat_fill(struct plat_file *f, unsigned want)
{
    unsigned rest = f->len - f->pos;
    // A stream's first fill after an open or a rewind finds it empty.
    unsigned checked =
        rest != 0 && f->checked > f->pos ? f->checked - f->pos : 0;
    unsigned start = f->pos; // where the rest lies after the move
    if (start != 0) {
        // The rest, and in a gap the bytes before it.
        start = plat_gap(f, rest);
        __builtin_memmove(f->buf, f->buf + f->pos - start, start + rest);
        f->off = f->off + f->pos - start;
        f->pos = start;
        f->len = start + rest;
    }
    f->checked = start + checked;
    if (PLAT_FAST && want > f->cap - start)
        want = f->cap - start;
    while (f->len - start < want && !(f->flags & PLAT_F_EOF)) {
        long n = plat_raw_read(f->handle, f->buf + f->len, f->cap - f->len);
        if (n < 0) {
            f->flags |= PLAT_F_ERROR;
            return -1;
        }
        if (n == 0)
            f->flags |= PLAT_F_EOF;
        f->len += (unsigned)n;
    }
    return 0;
}

void plat_cut_at(struct plat_file *f, const unsigned char *z)
{
    f->len = (unsigned)(z - f->buf);
    f->checked = f->len;
    f->flags |= PLAT_F_EOF;
}

void plat_check_ctrl_z(struct plat_file *f)
{
    if (f->flags & PLAT_F_RAW)
        f->checked = f->len; // a byte like any other
    if (f->checked >= f->len)
        return;
    const void *z = __builtin_memchr(f->buf + f->checked, PLAT_CTRL_Z,
                                     (size_t)(f->len - f->checked));
    if (z)
        plat_cut_at(f, (const unsigned char *)z);
    else
        f->checked = f->len;
}

int plat_read_piece(struct plat_file *f, char *piece, int size)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (!plat_can_read(f) || size < 2)
        return -1;
    unsigned max = (unsigned)size - 1;
    // One byte beyond the piece shows whether a CR ending it is half of a
    // CR LF pair.
    if (f->len - f->pos <= max && plat_fill(f, max + 1) != 0)
        return -1;
    plat_check_ctrl_z(f);
    unsigned avail = f->len - f->pos;
    if (avail == 0)
        return 0;
    const unsigned char *p = f->buf + f->pos;
    unsigned scan = avail < max + 1 ? avail : max + 1;
    const unsigned char *nl =
        (const unsigned char *)__builtin_memchr(p, '\n', scan);
    unsigned take, chars;
    if (nl && nl > p && nl[-1] == '\r' && !(f->flags & PLAT_F_BYTES)) {
        // CR LF: a newline in place of the pair; at most max characters
        // since the LF lies within max + 1 bytes.
        take = (unsigned)(nl - p) + 1;
        chars = take - 1;
        __builtin_memcpy(piece, p, chars - 1);
        piece[chars - 1] = '\n';
    } else {
        if (nl && (unsigned)(nl - p) < max)
            take = (unsigned)(nl - p) + 1;
        else
            take = avail < max ? avail : max;
        chars = take;
        __builtin_memcpy(piece, p, chars);
    }
    piece[chars] = 0;
    f->pos += take;
    return (int)chars;
}

int plat_put(struct plat_file *f, const char *text, size_t len)
{
    while (len > 0) {
        if (f->len == f->cap && plat_flush(f) != 0)
            return -1;
        size_t room = f->cap - f->len;
        size_t n = len < room ? len : room;
        __builtin_memcpy(f->buf + f->len, text, n);
        f->len += (unsigned)n;
        f->flags |= PLAT_F_WRITING;
        text += n;
        len -= n;
    }
    return 0;
}

int plat_write(struct plat_file *f, const char *text, size_t len)
{
    PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(f));
    if (!plat_can_write(f))
        return -1;
    while (len > 0) {
        const char *nl = (f->flags & PLAT_F_BYTES)
                             ? 0
                             : (const char *)__builtin_memchr(text, '\n', len);
        size_t run = nl ? (size_t)(nl - text) : len;
        if (plat_put(f, text, run) != 0)
            return -1;
        if (nl && plat_put(f, "\r\n", 2) != 0)
            return -1;
        if (!nl)
            break;
        text += run + 1;
        len -= run + 1;
    }
    return 0;
}

int plat_write_bytes(struct plat_file *f, const void *bytes, size_t len)
{
    PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(f));
    if (!plat_can_write(f))
        return -1;
    return plat_put(f, (const char *)bytes, len);
}

long plat_read_bytes(struct plat_file *f, void *buf, unsigned size)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (!plat_can_read(f))
        return -1;
    if (f->pos == f->len && plat_fill(f, 1) != 0)
        return -1;
    plat_check_ctrl_z(f);
    unsigned n = f->len - f->pos;
    if (n > size)
        n = size;
    __builtin_memcpy(buf, f->buf + f->pos, n);
    f->pos += n;
    return (long)n;
}

long plat_peek(struct plat_file *f, void *buf, unsigned size)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (!plat_can_read(f) || f->pos != 0)
        return -1;
    if (f->len < size && plat_fill(f, size) != 0)
        return -1;
    unsigned n = f->len < size ? f->len : size;
    __builtin_memcpy(buf, f->buf, n);
    return (long)n;
}

long plat_view(struct plat_file *f, unsigned want, const unsigned char **bytes)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (!plat_can_read(f))
        return -1;
    if (want > f->cap)
        want = f->cap;
    if (f->len - f->pos < want && !(f->flags & PLAT_F_EOF) &&
        plat_fill(f, want) != 0)
        return -1;
    plat_check_ctrl_z(f);
    *bytes = f->buf + f->pos;
    return (long)(f->len - f->pos);
}

void plat_skip(struct plat_file *f, unsigned n)
{
    f->pos += n;
}

int plat_reread(struct plat_file *f, unsigned long offset)
{
    if (!(f->flags & PLAT_F_WRITING) && offset >= f->off &&
        offset <= f->off + f->len) {
        PLAT_SEAM(PLAT_OP_SEEK, PLAT_NAME_OF(f));
        f->pos = (unsigned)(offset - f->off);
        return 0;
    }
    return plat_seek(f, offset);
}

void plat_text_mode(struct plat_file *f, int mode)
{
    // The flags of each mode, by its number.
    static const uint8_t bits[] = {PLAT_F_RAW, 0, PLAT_F_BYTES};
    f->flags =
        (uint8_t)((f->flags & ~(PLAT_F_RAW | PLAT_F_BYTES)) | bits[mode]);
}

// The copy goes buffer by buffer, straight from the input's buffer to the
// file where that is fast and no output waits before it; the seam counts
// each step.
int plat_copy_bytes(struct plat_file *in, struct plat_file *out,
                    unsigned long n)
{
    if (!plat_can_read(in) || !plat_can_write(out))
        return -1;
    while (n > 0) {
        PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(in));
        if (in->pos == in->len && plat_fill(in, in->cap) != 0)
            return -1;
        plat_check_ctrl_z(in);
        unsigned avail = in->len - in->pos;
        if (avail == 0)
            return -1; // the input ended before n bytes
        unsigned take = n < avail ? (unsigned)n : avail;
        PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(out));
        const unsigned char *p = in->buf + in->pos;
        if (PLAT_FAST && !(out->flags & PLAT_F_WRITING)) {
            if (plat_write_all(out, p, take) != 0)
                return -1;
            out->off += take;
        } else if (plat_put(out, (const char *)p, take) != 0) {
            return -1;
        }
        in->pos += take;
        n -= take;
    }
    return 0;
}

unsigned long plat_tell(const struct plat_file *f)
{
    return f->off + ((f->flags & PLAT_F_WRITING) ? f->len : f->pos);
}

int plat_failed(const struct plat_file *f)
{
    return (f->flags & PLAT_F_ERROR) != 0;
}

int plat_seek(struct plat_file *f, unsigned long offset)
{
    PLAT_SEAM(PLAT_OP_SEEK, PLAT_NAME_OF(f));
    if (plat_flush(f) != 0)
        return -1;
    if (plat_raw_seek(f->handle, offset) != 0) {
        f->flags |= PLAT_F_ERROR;
        return -1;
    }
    f->pos = 0;
    f->len = 0;
    f->off = offset;
    f->flags &= (uint8_t)~PLAT_F_EOF;
    return 0;
}

// Writes what is buffered and stores the file's size in *size.
static int plat_size_of(struct plat_file *f, unsigned long *size)
{
    if (plat_flush(f) != 0)
        return -1;
    // Back to where the buffer's bytes end, since that is the next read.
    if (plat_raw_size(f->handle, size) != 0 ||
        plat_raw_seek(f->handle, f->off + f->len) != 0) {
        f->flags |= PLAT_F_ERROR;
        return -1;
    }
    return 0;
}

int plat_size(struct plat_file *f, unsigned long *size)
{
    PLAT_SEAM(PLAT_OP_SIZE, PLAT_NAME_OF(f));
    return plat_size_of(f, size);
}

int plat_cut(struct plat_file *f)
{
    PLAT_SEAM(PLAT_OP_CUT, PLAT_NAME_OF(f));
    unsigned long at = plat_tell(f);
    if (!(f->flags & PLAT_F_WRITE) || plat_flush(f) != 0)
        return -1;
    // The seam may play a drive that ignores the cut.
    if ((!PLAT_SEAM_IGNORES_CUT && plat_raw_cut(f->handle, at) != 0) ||
        plat_raw_seek(f->handle, at) != 0) {
        f->flags |= PLAT_F_ERROR;
        return -1;
    }
    f->pos = 0;
    f->len = 0;
    f->off = at;
    f->flags &= (uint8_t)~PLAT_F_EOF;
    return 0;
}

int plat_sync(struct plat_file *f)
{
    PLAT_SEAM(PLAT_OP_SYNC, PLAT_NAME_OF(f));
    if (plat_flush(f) != 0)
        return -1;
    if (plat_raw_sync(f->handle) != 0) {
        f->flags |= PLAT_F_ERROR;
        return -1;
    }
    return 0;
}

int plat_close(struct plat_file *f)
{
    // A close that fails (in the test seam) loses what was buffered, as the
    // worst real failure would; the handle is released all the same.
    int failed = PLAT_SEAM_FAILS(PLAT_OP_CLOSE, PLAT_NAME_OF(f));
    int flushed = failed ? -1 : plat_flush(f);
    int closed = plat_raw_close(f->handle);
    f->flags = 0;
    PLAT_SEAM_OPENED(-1);
    return (flushed == 0 && closed == 0) ? 0 : -1;
}

#if PLAT_RESERVE_BY_WRITING
// Where the file system cannot reserve blocks (Linux: ext4 without
// extents, vfat; Windows: FAT), real bytes do it: a Ctrl-Z at the old end,
// so that every reader still stops there, put on disk before anything
// lies behind it (after a power cut, such a file system may keep the new
// size with the blocks' old contents), then zero bytes up to `size`, put
// on disk; the copy back overwrites them. No room: the file is cut back
// to its old size and is as it was.
static int plat_reserve_by_writing(plat_handle h, unsigned long size,
                                   unsigned long old_size)
{
    if (size <= old_size)
        return 0;
    static const unsigned char zeros[4096] = {0};
    int failed = plat_raw_seek(h, old_size) != 0 ||
                 plat_raw_write(h, &PLAT_CTRL_Z, 1) != 1 ||
                 plat_raw_sync(h) != 0;
    unsigned long at = old_size + 1;
    while (at < size && !failed) {
        unsigned long n = size - at < sizeof zeros ? size - at : sizeof zeros;
        long w = plat_raw_write(h, zeros, (unsigned)n);
        if (w <= 0)
            failed = 1;
        else
            at += (unsigned long)w;
    }
    if (!failed && plat_raw_sync(h) == 0)
        return 0;
    long error = plat_last_error();
    // Unchecked: a cut or sync that fails too leaves the Ctrl-Z at the old
    // end, where every reader still stops.
    plat_raw_cut(h, old_size);
    plat_raw_sync(h);
    plat_raw_set_error(error ? error : PLAT_ERROR_DISK_FULL);
    return -1;
}
#endif

// The seam may play a file system that reserves nothing.
int plat_reserve(struct plat_file *f, unsigned long size)
{
    PLAT_SEAM(PLAT_OP_RESERVE, PLAT_NAME_OF(f));
    if (size == 0)
        return 0; // nothing to make room for
    unsigned long now;
    if (plat_size_of(f, &now) != 0)
        return -1;
    int r = PLAT_SEAM_NO_FALLOCATE ? 1 : plat_raw_reserve(f->handle, size, now);
#if PLAT_RESERVE_BY_WRITING
    if (r > 0) {
        // Back to where the stream stands afterwards.
        r = plat_reserve_by_writing(f->handle, size, now);
        if (plat_raw_seek(f->handle, f->off + f->len) != 0) {
            f->flags |= PLAT_F_ERROR;
            return -1;
        }
    }
#endif
    return r;
}

// Removed while the stream is open where the system can, so that the
// handle tells which file it is; the error of a failed removal outlives
// the close.
int plat_discard(struct plat_file *f, const char *name)
{
    int removed = PLAT_SEAM_FAILS(PLAT_OP_REMOVE, name)
                      ? -1
                      : plat_raw_discard(f->handle, name);
    if (removed > 0) { // the system removes no open file
        plat_close(f);
        return plat_raw_remove(name);
    }
    long error = plat_last_error();
    plat_close(f);
    if (removed != 0)
        plat_raw_set_error(error);
    return removed;
}
