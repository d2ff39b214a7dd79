// Buffered text-mode streams over the backend's raw file calls.
//
// Reading keeps at least one piece and one byte more (100 bytes) in the
// buffer whenever the file has them, so a CR LF pair or a piece never
// straddles a refill: the unread rest is moved to the front first.
#include "plat_raw.h"

#include "plat_seam.h"

enum {
    PLAT_F_READ = 1,    // may be read
    PLAT_F_WRITE = 2,   // may be written
    PLAT_F_WRITING = 4, // buf holds output not yet written
    PLAT_F_EOF = 8,     // the raw file (or a Ctrl-Z) has ended
    PLAT_F_ERROR = 16,  // a raw call failed; the stream is unusable
    PLAT_F_RAW = 32     // a Ctrl-Z is a byte like any other
};

static const unsigned char PLAT_CTRL_Z = 0x1A;

// Returns 1 when `f` may be written now. Buffered input would put the
// output in the wrong place: a stream that has been read is written only
// after a rewind.
static int plat_can_write(const struct plat_file *f)
{
    return (f->flags & PLAT_F_WRITE) && !(f->flags & PLAT_F_ERROR) &&
           ((f->flags & PLAT_F_WRITING) || f->len == 0);
}

// Returns 1 when `f` may be read now.
static int plat_can_read(const struct plat_file *f)
{
    return (f->flags & PLAT_F_READ) &&
           !(f->flags & (PLAT_F_ERROR | PLAT_F_WRITING));
}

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

#ifdef PLAT_TEST_SEAM
#define PLAT_NAME_OF(f) ((f)->seam_name)
#else
#define PLAT_NAME_OF(f) ((const char *)0)
#endif

void plat_buffer(struct plat_file *f, void *buf, unsigned size)
{
    f->buf = (unsigned char *)buf;
    f->cap = size;
    f->flags = 0;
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

// Writes out what the buffer holds for writing.
static int plat_flush(struct plat_file *f)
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

// Moves the unread rest to the front and reads until the buffer holds
// `want` bytes or the file ends. The bytes read are not yet searched for a
// Ctrl-Z: plat_check_ctrl_z does that, or the pass as it searches them.
static int plat_fill(struct plat_file *f, unsigned want)
{
    unsigned rest = f->len - f->pos;
    // A stream's first fill after an open or a rewind finds it empty.
    f->checked = rest != 0 && f->checked > f->pos ? f->checked - f->pos : 0;
    if (f->pos != 0) {
        __builtin_memmove(f->buf, f->buf + f->pos, rest);
        f->off += f->pos;
        f->pos = 0;
        f->len = rest;
    }
    while (f->len < want && !(f->flags & PLAT_F_EOF)) {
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

// Ends the data at `z`, a Ctrl-Z in the buffer, for good.
static void plat_cut_at(struct plat_file *f, const unsigned char *z)
{
    f->len = (unsigned)(z - f->buf);
    f->checked = f->len;
    f->flags |= PLAT_F_EOF;
}

// Searches what the buffer holds past `checked` for a Ctrl-Z.
static void plat_check_ctrl_z(struct plat_file *f)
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
    if (nl && nl > p && nl[-1] == '\r') {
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

#if PLAT_FAST
// Returns where the line holding `at` begins: after the last LF before
// it, or at `from`, a piece's start, when there is none since.
static const unsigned char *plat_line_start(const unsigned char *from,
                                            const unsigned char *at)
{
    while (at > from && at[-1] != '\n')
        at--;
    return at;
}

// Returns 1 when `c` is one of the characters of `set`.
static int plat_is_in(unsigned char c, const char *set)
{
    for (; *set; set++)
        if ((unsigned char)*set == c)
            return 1;
    return 0;
}

static unsigned char plat_upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
}

// Returns 1 when the piece that would begin at `q` surely does not match
// `pat` by its raw bytes. A raw byte is the character that reading gives
// while it is no CR, LF, zero byte or Ctrl-Z (the bytes past `q` may not
// have been checked for one yet) and lies within the piece's `max`
// characters and before `end`; at any other byte the answer is 0.
static int plat_surely_differs(const unsigned char *q, const unsigned char *end,
                               unsigned max,
                               const struct plat_piece_pattern *pat)
{
    const unsigned char *stop = (unsigned)(end - q) > max ? q + max : end;
    const unsigned char *p = q;
    const char *n = pat->name;
    for (;; p++) {
        if (p == stop || *p == '\r' || *p == '\n' || *p == 0 ||
            *p == PLAT_CTRL_Z)
            return 0;
        if (!plat_is_in(*p, pat->delims))
            break;
    }
    for (;; p++, n++) {
        if (p == stop || *p == '\r' || *p == '\n' || *p == 0 ||
            *p == PLAT_CTRL_Z)
            return 0;
        if (!*n || plat_is_in(*p, pat->delims))
            return *n || !plat_is_in(*p, pat->delims);
        if (plat_upper(*p) != plat_upper((unsigned char)*n))
            return 1;
    }
}

// The first-byte filter: where `first` is a delimiter and the name's first
// character is none, a piece whose second byte is a plain character other
// than that one in either case surely differs. Holds `upper` 0 where it
// does not apply.
struct plat_first_filter {
    unsigned char lower, upper;
};

static struct plat_first_filter
plat_first_filter_of(const struct plat_piece_pattern *pat, unsigned max)
{
    struct plat_first_filter ff = {0, 0};
    unsigned char n = pat->name ? (unsigned char)pat->name[0] : 0;
    if (n && max > 1 && plat_is_in((unsigned char)pat->first, pat->delims) &&
        !plat_is_in(n, pat->delims)) {
        ff.upper = plat_upper(n);
        ff.lower = (n >= 'A' && n <= 'Z') ? (unsigned char)(n - 'A' + 'a') : n;
    }
    return ff;
}

// Returns 1 when `b`, the byte after a piece's first, shows surely that the
// piece differs: it is not the name's first character in either case, no
// delimiter, and no CR (which reading may turn into an LF). A Ctrl-Z there
// ends the file and leaves no name.
static int plat_first_differs(unsigned char b, struct plat_first_filter ff,
                              const char *delims)
{
    return ff.upper && b != ff.upper && b != ff.lower && b != '\r' &&
           !plat_is_in(b, delims);
}

// On x86-64 with AVX2 the pass searches for the first character of a piece
// and for a Ctrl-Z at once; elsewhere, or with PLAT_NO_FOLD (a test build),
// it searches the buffer for a Ctrl-Z first.
#if defined(__x86_64__) && !defined(PLAT_NO_FOLD)
#include <immintrin.h>

// Returns 1 where plat_find_c_or_z can run.
static int plat_can_fold(void)
{
    return __builtin_cpu_supports("avx2");
}

// Returns the first byte from `p` on and before `end` that is `c` or a
// Ctrl-Z, or `end`: one pass over the bytes for both, 64 at a time.
__attribute__((target("avx2"))) static const unsigned char *
plat_find_c_or_z(const unsigned char *p, const unsigned char *end,
                 unsigned char c)
{
    const __m256i vc = _mm256_set1_epi8((char)c);
    const __m256i vz = _mm256_set1_epi8((char)PLAT_CTRL_Z);
    for (; end - p >= 64; p += 64) {
        __m256i a = _mm256_loadu_si256((const __m256i *)p);
        __m256i b = _mm256_loadu_si256((const __m256i *)(p + 32));
        __m256i ha =
            _mm256_or_si256(_mm256_cmpeq_epi8(a, vc), _mm256_cmpeq_epi8(a, vz));
        __m256i hb =
            _mm256_or_si256(_mm256_cmpeq_epi8(b, vc), _mm256_cmpeq_epi8(b, vz));
        uint64_t m = (uint32_t)_mm256_movemask_epi8(ha) |
                     (uint64_t)(uint32_t)_mm256_movemask_epi8(hb) << 32;
        if (m)
            return p + __builtin_ctzll(m);
    }
    for (; p < end; p++)
        if (*p == c || *p == PLAT_CTRL_Z)
            break;
    return p;
}

// Returns the first LF after `p` and before `end` that does not follow a
// CR, or `end`. The byte before `p` may be read; it lies in the buffer.
__attribute__((target("avx2"))) static const unsigned char *
plat_find_bare_lf(const unsigned char *p, const unsigned char *end)
{
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (; end - p >= 32; p += 32) {
        __m256i here = _mm256_loadu_si256((const __m256i *)p);
        __m256i before = _mm256_loadu_si256((const __m256i *)(p - 1));
        uint32_t m = (uint32_t)_mm256_movemask_epi8(_mm256_andnot_si256(
            _mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(here, lf)));
        if (m)
            return p + __builtin_ctz(m);
    }
    for (; p < end; p++)
        if (*p == '\n' && p[-1] != '\r')
            break;
    return p;
}
#else
static int plat_can_fold(void)
{
    return 0;
}

static const unsigned char *plat_find_bare_lf(const unsigned char *p,
                                              const unsigned char *end)
{
    (void)p;
    return end;
}

static const unsigned char *plat_find_c_or_z(const unsigned char *p,
                                             const unsigned char *end,
                                             unsigned char c)
{
    (void)p;
    (void)c;
    return end;
}
#endif

// Returns the next byte `c` from `p` on and before the buffer's end, or
// NULL. With `fold`, the bytes searched are checked for a Ctrl-Z on the
// way and the data cut at the first; otherwise they must be checked.
static const unsigned char *plat_find_byte(struct plat_file *f,
                                           const unsigned char *p,
                                           unsigned char c, int fold)
{
    const unsigned char *end = f->buf + f->len;
    if (!fold)
        return (const unsigned char *)__builtin_memchr(p, c, (size_t)(end - p));
    p = plat_find_c_or_z(p, end, c);
    if (p == end) {
        f->checked = f->len;
        return 0;
    }
    if (*p == PLAT_CTRL_Z) {
        plat_cut_at(f, p);
        return 0;
    }
    return p;
}

// Returns the first piece from `p` on and before the buffer's end that may
// match `pat`, or NULL. Pieces begin at `p`, after each LF and every `max`
// characters into a line; between one LF and the next, characters are raw
// bytes. The bytes up to the piece are checked for a Ctrl-Z, and the data
// cut at the first.
static const unsigned char *
plat_find_piece(struct plat_file *f, const unsigned char *p,
                const struct plat_piece_pattern *pat, unsigned max)
{
    const struct plat_first_filter ff =
        PLAT_FAST ? plat_first_filter_of(pat, max) : plat_first_filter{0, 0};
    const int fold = plat_can_fold();
    if (!fold)
        plat_check_ctrl_z(f);
    for (const unsigned char *q = p;; q++) {
        q = plat_find_byte(f, q, (unsigned char)pat->first, fold);
        if (!q)
            return 0;
        const unsigned char *end = f->buf + f->len;
        if (PLAT_FAST && q + 1 < end &&
            plat_first_differs(q[1], ff, pat->delims))
            continue;
        if (PLAT_FAST && pat->name && plat_surely_differs(q, end, max, pat))
            continue;
        const unsigned char *line = plat_line_start(p, q);
        if (q == line || (unsigned)(q - line) % max == 0) {
            if (f->checked < (unsigned)(q - f->buf))
                f->checked = (unsigned)(q - f->buf);
            return q;
        }
    }
}

// Writes raw input bytes as reading them in text mode and writing the text
// would: each LF that does not follow a CR gets one. `p` starts a piece,
// and a piece never begins with the LF of a CR LF pair.
static int plat_put_raw(struct plat_file *out, const unsigned char *p,
                        const unsigned char *end);

int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_piece_pattern *pat, int size)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (out)
        PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(out));
    if (!plat_can_read(f) || size < 2 || (out && !plat_can_write(out)))
        return -1;
    const unsigned max = (unsigned)size - 1;
    for (;;) {
        if (f->len - f->pos <= max && plat_fill(f, f->cap) != 0)
            return -1;
        const unsigned char *p = f->buf + f->pos;
        if (p == f->buf + f->len)
            return 0;
        const unsigned char *next = plat_find_piece(f, p, pat, max);
        if (next == p)
            return 1;
        const unsigned char *end = f->buf + f->len; // cut at a Ctrl-Z
        int found = next != 0;
        if (!found) {
            // Keep the last piece that begins in the buffer: its end may
            // lie beyond it. The rest is refilled, or the end is reached.
            const unsigned char *line = plat_line_start(p, end);
            if (line == end || (f->flags & PLAT_F_EOF))
                next = end;
            else
                next = line + (unsigned)(end - 1 - line) / max * max;
        }
        if (out && plat_put_raw(out, p, next) != 0)
            return -1;
        f->pos = (unsigned)(next - f->buf);
        if (found)
            return 1;
    }
}

#else
// Small over fast: piece by piece, each piece read and written as it is.
int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_piece_pattern *pat, int size)
{
    char piece[128];
    if (size < 2 || size > (int)sizeof piece)
        return -1;
    for (;;) {
        if (!plat_can_read(f) || (f->pos == f->len && plat_fill(f, 1) != 0))
            return -1;
        plat_check_ctrl_z(f);
        if (f->pos == f->len)
            return 0;
        if (f->buf[f->pos] == (unsigned char)pat->first)
            return 1;
        int n = plat_read_piece(f, piece, size);
        if (n <= 0)
            return n;
        if (out && plat_write(out, piece, (size_t)n) != 0)
            return -1;
    }
}
#endif

// Appends bytes to the output buffer, writing it out whenever it is full.
static int plat_put(struct plat_file *f, const char *text, size_t len)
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

#if PLAT_FAST
static int plat_put_raw(struct plat_file *out, const unsigned char *p,
                        const unsigned char *end)
{
    // Runs of lines that end in CR LF go out as they stand, in one piece;
    // only a bare LF breaks a run.
    const int fold = plat_can_fold();
    const unsigned char *run = p;
    while (p < end) {
        const unsigned char *lf;
        if (fold && p > run) {
            lf = plat_find_bare_lf(p, end);
            if (lf == end)
                break;
        } else {
            lf = (const unsigned char *)__builtin_memchr(p, '\n',
                                                         (size_t)(end - p));
            if (!lf)
                break;
        }
        p = lf + 1;
        if (lf > run && lf[-1] == '\r')
            continue;
        if (plat_put(out, (const char *)run, (size_t)(lf - run)) != 0 ||
            plat_put(out, "\r\n", 2) != 0)
            return -1;
        run = p;
    }
    return plat_put(out, (const char *)run, (size_t)(end - run));
}
#endif

int plat_write(struct plat_file *f, const char *text, size_t len)
{
    PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(f));
    if (!plat_can_write(f))
        return -1;
    while (len > 0) {
        const char *nl = (const char *)__builtin_memchr(text, '\n', len);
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

int plat_size(struct plat_file *f, unsigned long *size)
{
    PLAT_SEAM(PLAT_OP_SIZE, PLAT_NAME_OF(f));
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

int plat_cut(struct plat_file *f)
{
    PLAT_SEAM(PLAT_OP_CUT, PLAT_NAME_OF(f));
    unsigned long at = plat_tell(f);
    if (!(f->flags & PLAT_F_WRITE) || plat_flush(f) != 0)
        return -1;
    if (plat_raw_cut(f->handle, at) != 0 || plat_raw_seek(f->handle, at) != 0) {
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
    int failed = PLAT_SEAM_CLOSE_FAILS(PLAT_NAME_OF(f));
    int flushed = failed ? -1 : plat_flush(f);
    int closed = plat_raw_close(f->handle);
    f->flags = 0;
    PLAT_SEAM_OPENED(-1);
    return (flushed == 0 && closed == 0) ? 0 : -1;
}

int plat_remove(const char *name)
{
    PLAT_SEAM(PLAT_OP_REMOVE, name);
    return plat_raw_remove(name);
}
