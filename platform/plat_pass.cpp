// The bulk pass of the streams: over whole pieces (or lines) up to the
// next one that passes a filter of bytes (plat.h), reading the buffer in
// place.
//
// Pieces are a property of the stream: one begins where the pass starts
// (the stream's position, always a piece's start), after each LF and every
// `max` characters into a line; with `max` 0 (size 0) only lines count.
// Between one LF and the next, characters are the bytes as they stand: the
// only pair that reads as one character, CR LF, ends a line, and a Ctrl-Z
// ends the text. So a byte `first` at `q` starts a piece exactly when the
// distance from the line's start to `q` is a multiple of `max`; where
// blanks may stand before it, when such a piece's start lies in the run of
// blanks before `q`.
//
// The fast pass (PLAT_FAST) has one scan. It searches the buffer for the
// bytes that can begin a candidate or end the text, `first` and a Ctrl-Z;
// with AVX2 64 bytes at a time, where a block that holds a `first` also
// tries three of the filter's tests (plat_lanes) on all its bytes at once,
// so that only a `first` that passes them leaves the vector loop. That
// loop calls nothing (nothing need be kept across a call, whatever a
// compiler's convention for the vector registers): it hands each block's
// candidates to plain code, which tries the whole filter on each and only
// then looks for where its piece begins. One route for text dense and
// sparse with `first`: a block without one costs its two compares.
// Without AVX2 (or with PLAT_NO_FOLD, a test build) the same plain code
// takes each `first` that memchr finds. The small pass (DOS) reads piece
// by piece and stops at each piece that may be one.
#include "plat_stream.h"

#if PLAT_FAST
#include <stdint.h>

// What a line's bytes before the scan's start were, with size 0.
enum plat_lead {
    PLAT_LEAD_LINE,   // none: the scan starts a line
    PLAT_LEAD_BLANKS, // blanks alone, where blanks may stand before `first`
    PLAT_LEAD_INSIDE  // more: no piece begins before the next LF
};

// Where a scan stands: it began at `start`, a piece's start (with size 0:
// a line's, or as `lead` says); `line` is where the line holding `seen`
// begins (or `start`), and no LF lies in [line, seen).
struct plat_scan {
    const unsigned char *start, *line, *seen;
    unsigned max;        // characters in a piece; 0: whole lines
    enum plat_lead lead; // with size 0
    int indented;        // blanks may stand before `first`
    int filled;          // the buffer was filled for this scan
};

static int plat_is_blank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// What the tests say of a piece.
enum plat_verdict {
    PLAT_FAILS,  // a test failed on a byte that was read
    PLAT_PASSES, // every test of a way passed
    PLAT_UNSEEN  // no way failed, but some bytes were not read yet
};

// What `filter` says of the `first` byte at `q`; the bytes before `end`
// have been read.
static enum plat_verdict plat_says(const struct plat_pass_filter *filter,
                                   const unsigned char *q,
                                   const unsigned char *end)
{
    if (filter->ways == 0)
        return PLAT_PASSES;
    enum plat_verdict v = PLAT_FAILS;
    for (unsigned w = 0; w < filter->ways && w < 2; w++) {
        const struct plat_pass_way *way = &filter->way[w];
        enum plat_verdict says = PLAT_PASSES;
        for (unsigned i = 0; i < way->count && i < PLAT_PASS_TESTS; i++) {
            const struct plat_pass_test *t = &way->test[i];
            if (t->offset >= end - q) {
                says = PLAT_UNSEEN;
            } else if ((q[t->offset] & t->mask) != t->value) {
                says = PLAT_FAILS;
                break;
            }
        }
        if (says == PLAT_PASSES)
            return PLAT_PASSES;
        if (says == PLAT_UNSEEN)
            v = PLAT_UNSEEN;
    }
    return v;
}

// Returns the last LF in [from, p), or NULL; 8 bytes at a time.
static const unsigned char *plat_last_lf(const unsigned char *from,
                                         const unsigned char *p)
{
    const uint64_t ones = 0x0101010101010101ULL, lfs = ones * '\n';
    for (; p - from >= 8; p -= 8) {
        uint64_t w;
        __builtin_memcpy(&w, p - 8, 8);
        w ^= lfs; // a zero byte at each LF
        if ((w - ones) & ~w & (ones << 7))
            break;
    }
    for (; p > from; p--)
        if (p[-1] == '\n')
            return p - 1;
    return 0;
}

// Returns where the piece (line) begins that the `first` byte at `q` (not
// before sc->seen) begins, after its blanks where they may stand before
// it; or NULL where `q` begins none. Searches back for an LF only as far
// as the last search began, so that each byte is searched once.
static const unsigned char *plat_piece_of(struct plat_scan *sc,
                                          const unsigned char *q)
{
    const unsigned char *b = q; // where the blanks before `q` begin
    if (sc->indented)
        while (b > sc->start && plat_is_blank(b[-1]))
            b--;
    if (sc->max == 0) {
        if (b > sc->start)
            return b[-1] == '\n' ? b : 0;
        return sc->lead == PLAT_LEAD_INSIDE ? 0 : b;
    }
    if (b > sc->start && b[-1] == '\n') {
        sc->line = b; // the common case: no search
    } else {
        const unsigned char *lf = plat_last_lf(sc->seen, q);
        if (lf)
            sc->line = lf + 1;
    }
    sc->seen = q;
    const unsigned char *piece =
        sc->line + (unsigned)(q - sc->line) / sc->max * sc->max;
    return piece >= b ? piece : 0;
}

// The outcome of a scan of the buffer.
enum plat_found {
    PLAT_FOUND_PIECE, // *at: a piece that passes, or may (the file ended)
    PLAT_FOUND_MORE,  // *at: a piece whose tests need bytes not read yet
    PLAT_FOUND_NONE   // no such piece in the buffer
};

// Tries the byte `first` at `q`. Returns 1 when the scan ends there, with
// its outcome in *found and the piece in *at.
static int plat_try(struct plat_file *f, struct plat_scan *sc,
                    const struct plat_pass_filter *filter,
                    const unsigned char *q, enum plat_found *found,
                    const unsigned char **at)
{
    enum plat_verdict v = plat_says(filter, q, f->buf + f->len);
    if (v == PLAT_FAILS)
        return 0;
    const unsigned char *piece = plat_piece_of(sc, q);
    if (!piece)
        return 0;
    // Bytes not read yet: past the end of the file they pass, else they
    // are read first. A piece at the start of a scan of a buffer filled
    // for it has all the buffer holds.
    if (v == PLAT_UNSEEN && !(f->flags & PLAT_F_EOF) &&
        !(piece == sc->start && sc->filled))
        *found = PLAT_FOUND_MORE;
    else
        *found = PLAT_FOUND_PIECE;
    if (f->checked < (unsigned)(q - f->buf))
        f->checked = (unsigned)(q - f->buf); // no Ctrl-Z before `q`
    *at = piece;
    return 1;
}

#if defined(__x86_64__) && !defined(PLAT_NO_FOLD)
#include <immintrin.h>

// What the vector loop looks for, as plain bytes: `first` where two tests
// of the first way pass, or one of the second (a missing test passes every
// byte, a missing way none), and a Ctrl-Z. The tests are those whose masks
// hold the most bits, which the fewest bytes pass; the first of equals.
// `reach` is how far past a byte they look.
struct plat_lanes {
    unsigned char first;
    unsigned char offset[3], mask[3], value[3];
    unsigned reach;
};

// Puts test `t` of `way` into lane `lane` of `k`.
static void plat_lane_take(struct plat_lanes *k, unsigned lane,
                           const struct plat_pass_test *t)
{
    k->offset[lane] = t->offset;
    k->mask[lane] = t->mask;
    k->value[lane] = t->value;
    if (t->offset > k->reach)
        k->reach = t->offset;
}

// Returns the test of `way` with the most mask bits, other than `other`
// (NULL: none).
static const struct plat_pass_test *
plat_sharpest(const struct plat_pass_way *way,
              const struct plat_pass_test *other)
{
    const struct plat_pass_test *best = 0;
    for (unsigned i = 0; i < way->count && i < PLAT_PASS_TESTS; i++) {
        const struct plat_pass_test *t = &way->test[i];
        if (t != other && (!best || __builtin_popcount(t->mask) >
                                        __builtin_popcount(best->mask)))
            best = t;
    }
    return best;
}

static void plat_lanes_of(const struct plat_pass_filter *filter,
                          struct plat_lanes *k)
{
    __builtin_memset(k, 0, sizeof *k);
    k->first = filter->first;
    k->value[2] = 1; // no second way: a test that no byte passes
    if (filter->ways == 0)
        return; // every `first` passes lanes 0 and 1
    const struct plat_pass_test *t0 = plat_sharpest(&filter->way[0], 0);
    const struct plat_pass_test *t1 = plat_sharpest(&filter->way[0], t0);
    if (t0)
        plat_lane_take(k, 0, t0);
    if (t1)
        plat_lane_take(k, 1, t1);
    if (filter->ways > 1) {
        const struct plat_pass_test *t2 = plat_sharpest(&filter->way[1], 0);
        k->value[2] = 0; // passes every byte, unless it has a test
        if (t2)
            plat_lane_take(k, 2, t2);
    }
}

// Returns the first block of 64 bytes from `b` on, while the block and the
// bytes its tests take lie before `end`, that holds a candidate, with its
// candidates as bits in *hits (bit i: b[i]); or, with *hits 0, where the
// blocks stopped. Calls nothing, so that nothing need be kept across a call.
__attribute__((target("avx2"))) static const unsigned char *
plat_next_block(const struct plat_lanes *k, const unsigned char *b,
                const unsigned char *end, uint64_t *hits)
{
    const __m256i vf = _mm256_set1_epi8((char)k->first);
    const __m256i vz = _mm256_set1_epi8((char)PLAT_CTRL_Z);
    const __m256i m0 = _mm256_set1_epi8((char)k->mask[0]);
    const __m256i m1 = _mm256_set1_epi8((char)k->mask[1]);
    const __m256i m2 = _mm256_set1_epi8((char)k->mask[2]);
    const __m256i v0 = _mm256_set1_epi8((char)k->value[0]);
    const __m256i v1 = _mm256_set1_epi8((char)k->value[1]);
    const __m256i v2 = _mm256_set1_epi8((char)k->value[2]);
    const unsigned o0 = k->offset[0], o1 = k->offset[1], o2 = k->offset[2];
    for (; end - b >= (long)(64 + k->reach); b += 64) {
        __m256i x[2], f[2], z[2];
        for (int i = 0; i < 2; i++) {
            x[i] = _mm256_loadu_si256((const __m256i *)(b + 32 * i));
            f[i] = _mm256_cmpeq_epi8(x[i], vf);
            z[i] = _mm256_cmpeq_epi8(x[i], vz);
        }
        __m256i any = _mm256_or_si256(_mm256_or_si256(f[0], f[1]),
                                      _mm256_or_si256(z[0], z[1]));
        if (__builtin_expect(_mm256_testz_si256(any, any), 1))
            continue;
        uint64_t m = 0;
        for (int i = 0; i < 2; i++) {
            const unsigned char *p = b + 32 * i;
            __m256i t0 = _mm256_cmpeq_epi8(
                _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(p + o0)),
                                 m0),
                v0);
            __m256i t1 = _mm256_cmpeq_epi8(
                _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(p + o1)),
                                 m1),
                v1);
            __m256i t2 = _mm256_cmpeq_epi8(
                _mm256_and_si256(_mm256_loadu_si256((const __m256i *)(p + o2)),
                                 m2),
                v2);
            __m256i pass = _mm256_or_si256(_mm256_and_si256(t0, t1), t2);
            __m256i c = _mm256_or_si256(_mm256_and_si256(f[i], pass), z[i]);
            m |= (uint64_t)(uint32_t)_mm256_movemask_epi8(c) << (32 * i);
        }
        if (m) {
            *hits = m;
            return b;
        }
    }
    *hits = 0;
    return b;
}

// Scans with the vector loop from *p, and tries each candidate it hands
// over. Returns 1 when the scan is over (its outcome in *found, the piece
// in *at), or 0 with *p where the blocks stopped.
static int plat_scan_blocks(struct plat_file *f, struct plat_scan *sc,
                            const struct plat_pass_filter *filter,
                            const unsigned char **p, const unsigned char **at,
                            enum plat_found *found)
{
    if (!__builtin_cpu_supports("avx2"))
        return 0;
    struct plat_lanes lanes;
    plat_lanes_of(filter, &lanes);
    const unsigned char *end = f->buf + f->len;
    const unsigned char *b = *p;
    for (;;) {
        uint64_t hits;
        b = plat_next_block(&lanes, b, end, &hits);
        if (!hits)
            break;
        for (; hits; hits &= hits - 1) {
            const unsigned char *q = b + __builtin_ctzll(hits);
            if (*q != PLAT_CTRL_Z) {
                if (plat_try(f, sc, filter, q, found, at))
                    return 1;
            } else if (!(f->flags & PLAT_F_RAW)) {
                plat_cut_at(f, q);
                *found = PLAT_FOUND_NONE;
                return 1;
            }
        }
        b += 64;
    }
    if (f->checked < (unsigned)(b - f->buf))
        f->checked = (unsigned)(b - f->buf); // no Ctrl-Z before `b`
    *p = b;
    return 0;
}
#else
static int plat_scan_blocks(struct plat_file *, struct plat_scan *,
                            const struct plat_pass_filter *,
                            const unsigned char **, const unsigned char **,
                            enum plat_found *)
{
    return 0;
}
#endif

// Scans the buffer from `p` on for a `first` byte that may begin a piece
// that passes: the vector loop where there is one, then for the rest the
// text's end and each `first` that memchr finds.
static enum plat_found plat_scan(struct plat_file *f, struct plat_scan *sc,
                                 const struct plat_pass_filter *filter,
                                 const unsigned char *p,
                                 const unsigned char **at)
{
    enum plat_found found;
    if (plat_scan_blocks(f, sc, filter, &p, at, &found))
        return found;
    plat_check_ctrl_z(f);
    const unsigned char *end = f->buf + f->len;
    for (; p < end; p++) {
        p = (const unsigned char *)__builtin_memchr(p, filter->first,
                                                    (size_t)(end - p));
        if (!p)
            break;
        if (plat_try(f, sc, filter, p, &found, at))
            return found;
    }
    return PLAT_FOUND_NONE;
}

// Where the rest of the buffer, which holds no piece that passes, is kept
// from, for a refill: the last piece that begins in it, whose end may lie
// beyond it. With size 0 that is the last line only where it may still
// become one (blanks alone so far); *lead tells what the line's bytes
// before the place kept from are.
static const unsigned char *plat_kept(struct plat_file *f, struct plat_scan *sc,
                                      const unsigned char *end,
                                      enum plat_lead *lead)
{
    if ((f->flags & PLAT_F_EOF) || end[-1] == '\n') {
        *lead = PLAT_LEAD_LINE;
        return end;
    }
    if (sc->max != 0) {
        const unsigned char *lf = plat_last_lf(sc->seen, end);
        if (lf)
            sc->line = lf + 1;
        return sc->line + (unsigned)(end - 1 - sc->line) / sc->max * sc->max;
    }
    const unsigned char *lf = plat_last_lf(sc->start, end);
    const unsigned char *line = lf ? lf + 1 : sc->start;
    const enum plat_lead before = lf ? PLAT_LEAD_LINE : sc->lead;
    const unsigned char *b = end;
    while (sc->indented && b > line && plat_is_blank(b[-1]))
        b--;
    if (b == line && before != PLAT_LEAD_INSIDE) {
        // Blanks alone: kept from the line's start, unless they fill a
        // buffer that was filled for this scan: then passed over.
        const int over = line == sc->start && sc->filled;
        *lead = over ? PLAT_LEAD_BLANKS : before;
        return over ? end : line;
    }
    *lead = PLAT_LEAD_INSIDE;
    // A CR LF pair is kept together, so that text mode copies it as one.
    return end[-1] == '\r' && !(f->flags & PLAT_F_BYTES) ? end - 1 : end;
}

// Writes raw input bytes as reading them in text mode and writing the text
// would: each LF that does not follow a CR gets one. `p` starts a piece,
// and a piece never begins with the LF of a CR LF pair.
static int plat_put_raw(struct plat_file *out, const unsigned char *p,
                        const unsigned char *end);

int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_pass_filter *filter, int size)
{
    PLAT_SEAM(PLAT_OP_READ, PLAT_NAME_OF(f));
    if (out)
        PLAT_SEAM(PLAT_OP_WRITE, PLAT_NAME_OF(out));
    if (!plat_can_read(f) || size < 0 || size == 1 ||
        (out && !plat_can_write(out)))
        return -1;
    const unsigned max = size ? (unsigned)size - 1 : 0;
    const int indented = (filter->flags & PLAT_PASS_INDENTED) != 0;
    enum plat_lead lead = PLAT_LEAD_LINE;
    int more = 0; // the buffer's rest was scanned: refill it
    for (;;) {
        const int filled = more || f->len - f->pos <= max;
        if (filled && plat_fill(f, f->cap) != 0)
            return -1;
        more = 1;
        const unsigned char *p = f->buf + f->pos;
        if (p == f->buf + f->len)
            return 0;
        struct plat_scan sc = {p, p, p, max, lead, indented, filled};
        const unsigned char *next = 0;
        enum plat_found found = plat_scan(f, &sc, filter, p, &next);
        if (found == PLAT_FOUND_PIECE && next == p)
            return 1;
        const unsigned char *end = f->buf + f->len; // cut at a Ctrl-Z
        if (found == PLAT_FOUND_NONE)
            next = plat_kept(f, &sc, end, &lead);
        else
            lead = PLAT_LEAD_LINE; // `next` begins a line or a piece
        int wrote = 0;
        if (out && next > p)
            wrote = (out->flags & PLAT_F_BYTES)
                        ? plat_put(out, (const char *)p, (size_t)(next - p))
                        : plat_put_raw(out, p, next);
        if (wrote != 0)
            return -1;
        f->pos = (unsigned)(next - f->buf);
        if (found == PLAT_FOUND_PIECE)
            return 1;
    }
}

// Returns the first LF after `p` and before `end` that does not follow a
// CR, or `end`. The byte before `p` may be read; it lies in the buffer.
#if defined(__x86_64__) && !defined(PLAT_NO_FOLD)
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

static int plat_can_fold(void)
{
    return __builtin_cpu_supports("avx2");
}
#else
static const unsigned char *plat_find_bare_lf(const unsigned char *p,
                                              const unsigned char *end)
{
    (void)p;
    return end;
}

static int plat_can_fold(void)
{
    return 0;
}
#endif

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

#else
// Small over fast: piece by piece, each piece read and written as it is;
// it stops at every piece that begins with `first`, or with a blank where
// blanks may stand before it; with size 0 only at a line's start.
int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_pass_filter *filter, int size)
{
    char piece[128];
    if ((unsigned)size > sizeof piece || size == 1)
        return -1;
    int starts = 1; // the next piece begins a line, or pieces count
    for (;;) {
        if (!plat_can_read(f) || (f->pos == f->len && plat_fill(f, 1) != 0))
            return -1;
        plat_check_ctrl_z(f);
        if (f->pos == f->len)
            return 0;
        const unsigned char c = f->buf[f->pos];
        if (starts &&
            (c == filter->first ||
             ((c == ' ' || c == '\t') && (filter->flags & PLAT_PASS_INDENTED))))
            return 1;
        // Lines in pieces that every stream's buffer holds.
        int n = plat_read_piece(f, piece, size ? size : PLAT_MIN_BUF_SIZE);
        if (n <= 0)
            return n;
        if (out && plat_write(out, piece, (size_t)n) != 0)
            return -1;
        starts = size || piece[n - 1] == '\n';
    }
}
#endif
