// The bulk pass of the streams: over whole pieces up to the next one that
// passes a filter of bytes (plat.h), reading the buffer in place.
//
// Pieces are a property of the stream: one begins where the pass starts
// (the stream's position, always a piece's start), after each LF and every
// `max` characters into a line. Between one LF and the next, characters
// are the bytes as they stand: the only pair that reads as one character,
// CR LF, ends a line, and a Ctrl-Z ends the text. So a byte `first` at `q`
// starts a piece exactly when the distance from the line's start to `q` is
// a multiple of `max`.
//
// The fast pass (PLAT_FAST) looks at every byte once, for `first` and for
// a Ctrl-Z together; with AVX2 128 bytes at a time. At each `first`, the
// filter's tests are tried at once as two 8-byte words; only a piece that
// passes them is checked for where its line begins, by searching back for
// the last LF. Where `first` bytes are dense, one or two of the tests go
// into the vector registers too, chosen by how few of the first such
// pieces pass them. The small pass (DOS) reads piece by piece and stops at
// each piece that begins with `first`.
#include "plat_stream.h"

#if PLAT_FAST
#include <stdint.h>

// What the tests say of a piece.
enum plat_verdict {
    PLAT_FAILS,  // a test failed on a byte that was read
    PLAT_PASSES, // every test passed
    PLAT_UNSEEN  // no test failed, but some bytes were not read yet
};

// The tests of a way as two words of 8 bytes each: the first word at the
// piece's first byte, the second at `at` bytes after it (none: at 0, mask
// 0). `whole` tells whether the words hold every test; `reach` is how many
// bytes from the piece's first byte they span.
struct plat_words {
    uint64_t mask[2], value[2];
    unsigned at, reach;
    int whole;
};

// Puts the test `t` into lane `lane` of word `w`, unless that lane holds a
// test already. Returns 1 when it did.
static int plat_word_take(struct plat_words *w, int word, unsigned lane,
                          const struct plat_pass_test *t)
{
    unsigned char mask[8], value[8];
    __builtin_memcpy(mask, &w->mask[word], 8);
    __builtin_memcpy(value, &w->value[word], 8);
    if (mask[lane] != 0 || (t->value & ~t->mask) != 0)
        return 0; // a lane taken, or a test that never passes
    mask[lane] = t->mask;
    value[lane] = t->value;
    __builtin_memcpy(&w->mask[word], mask, 8);
    __builtin_memcpy(&w->value[word], value, 8);
    return 1;
}

// Builds the words of `way`, for pieces that begin with `first_byte`. The bytes
// are put in the words as memory holds them, so the words compare the same on
// any byte order.
static void plat_words_of(unsigned char first_byte,
                          const struct plat_pass_way *way, struct plat_words *w)
{
    struct plat_pass_test first = {0, 0xFF, first_byte};
    __builtin_memset(w, 0, sizeof *w);
    plat_word_take(w, 0, 0, &first);
    w->whole = 1;
    unsigned far = 0; // the test farthest out, past the first word
    for (unsigned i = 0; i < way->count; i++)
        if (way->test[i].offset > far)
            far = way->test[i].offset;
    w->at = far > 7 ? far - 7 : 0;
    w->reach = far > 7 ? far + 1 : 8;
    for (unsigned i = 0; i < way->count; i++) {
        const struct plat_pass_test *t = &way->test[i];
        int taken = 0;
        if (t->offset < 8)
            taken = plat_word_take(w, 0, t->offset, t);
        if (!taken && w->at && t->offset >= w->at)
            taken = plat_word_take(w, 1, t->offset - w->at, t);
        w->whole = w->whole && taken;
    }
}

// What the tests of `way` say of the piece at `q`, of which the bytes
// before `end` have been read; one byte at a time.
static enum plat_verdict plat_way_says(const struct plat_pass_way *way,
                                       const unsigned char *q,
                                       const unsigned char *end)
{
    enum plat_verdict v = PLAT_PASSES;
    for (unsigned i = 0; i < way->count; i++) {
        const struct plat_pass_test *t = &way->test[i];
        if (t->offset >= end - q)
            v = PLAT_UNSEEN;
        else if ((q[t->offset] & t->mask) != t->value)
            return PLAT_FAILS;
    }
    return v;
}

// How the vector scan tries text dense with `first` bytes, chosen at the
// pass's first such buffer: with the first way's test test[0] alone, or
// with test[0] and test[1]; or not at all, where the way has no tests.
enum plat_dense {
    PLAT_DENSE_UNKNOWN,
    PLAT_DENSE_ONE,
    PLAT_DENSE_TWO,
    PLAT_DENSE_NONE
};

// The filter, ready to be tried: its ways, also as words, and how the
// vector scan tries it.
struct plat_sieve {
    unsigned char first;
    unsigned ways;
    const struct plat_pass_way *way[2];
    struct plat_words words[2];
    enum plat_dense dense;
    unsigned char test[2];
};

static void plat_sieve_of(const struct plat_pass_filter *filter,
                          struct plat_sieve *s)
{
    static const struct plat_pass_way every = {0, {}};
    s->first = filter->first;
    s->dense = PLAT_DENSE_UNKNOWN;
    s->test[0] = s->test[1] = 0;
    s->ways = filter->ways > 2 ? 2 : filter->ways;
    for (unsigned i = 0; i < s->ways; i++)
        s->way[i] = &filter->way[i];
    if (s->ways == 0) {
        s->way[0] = &every;
        s->ways = 1;
    }
    for (unsigned i = 0; i < s->ways; i++)
        plat_words_of(s->first, s->way[i], &s->words[i]);
}

static uint64_t plat_load8(const unsigned char *p)
{
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v;
}

// What the filter says of the piece that would begin at `q`, a byte
// `first`; the bytes before `end` have been read.
static enum plat_verdict plat_sieve_says(const struct plat_sieve *s,
                                         const unsigned char *q,
                                         const unsigned char *end)
{
    enum plat_verdict v = PLAT_FAILS;
    for (unsigned i = 0; i < s->ways; i++) {
        const struct plat_words *w = &s->words[i];
        enum plat_verdict says;
        if ((unsigned)(end - q) >= w->reach) {
            if ((plat_load8(q) & w->mask[0]) != w->value[0] ||
                (plat_load8(q + w->at) & w->mask[1]) != w->value[1])
                continue;
            says = w->whole ? PLAT_PASSES : plat_way_says(s->way[i], q, end);
        } else {
            says = plat_way_says(s->way[i], q, end);
        }
        if (says == PLAT_PASSES)
            return PLAT_PASSES;
        if (says == PLAT_UNSEEN)
            v = PLAT_UNSEEN;
    }
    return v;
}

// Where a scan stands: the pass began at `start`, a piece's start; `line`
// is where the line holding `seen` begins (or `start`), and no LF lies in
// [line, seen).
struct plat_scan {
    const unsigned char *start, *line, *seen;
    unsigned max;
};

#if defined(__x86_64__) && !defined(PLAT_NO_FOLD)
#include <immintrin.h>
#endif

// The search back for an LF goes 32 bytes at a time with AVX2, but not on
// Windows: it runs from within the vector scans, and a function that uses
// the vector registers clears their upper halves as it returns, where the
// mingw-w64 compiler keeps the scans' constants in registers that it takes
// to be saved across the call.
#if defined(__x86_64__) && !defined(PLAT_NO_FOLD) && !defined(_WIN32)
#define PLAT_LAST_LF_AVX2 1

// Returns the last LF in [from, p), or NULL; 32 bytes at a time.
__attribute__((target("avx2"))) static const unsigned char *
plat_last_lf_avx2(const unsigned char *from, const unsigned char *p)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; p - from >= 32; p -= 32) {
        uint32_t m = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(
            _mm256_loadu_si256((const __m256i *)(p - 32)), lf));
        if (m)
            return p - 1 - __builtin_clz(m);
    }
    for (; p > from; p--)
        if (p[-1] == '\n')
            return p - 1;
    return 0;
}
#endif

// Returns the last LF in [from, p), or NULL; 8 bytes at a time, or 32
// with AVX2.
static const unsigned char *plat_last_lf(const unsigned char *from,
                                         const unsigned char *p)
{
#ifdef PLAT_LAST_LF_AVX2
    if (__builtin_cpu_supports("avx2"))
        return plat_last_lf_avx2(from, p);
#endif
    const uint64_t ones = 0x0101010101010101ULL, lfs = ones * '\n';
    for (; p - from >= 8; p -= 8) {
        uint64_t w = plat_load8(p - 8) ^ lfs; // a zero byte at each LF
        if ((w - ones) & ~w & (ones << 7))
            break;
    }
    for (; p > from; p--)
        if (p[-1] == '\n')
            return p - 1;
    return 0;
}

// Returns 1 when `q` (not before sc->seen) begins a piece. Searches back
// from `q` to where the last search began, so each byte is searched once.
static int plat_starts_piece(struct plat_scan *sc, const unsigned char *q)
{
    const unsigned char *lf = plat_last_lf(sc->seen, q);
    if (lf)
        sc->line = lf + 1;
    sc->seen = q;
    return (unsigned)(q - sc->line) % sc->max == 0;
}

// The outcome of a scan of the buffer.
enum plat_found {
    PLAT_FOUND_PIECE, // *at: a piece that passes, or may (the file ended)
    PLAT_FOUND_MORE,  // *at: a piece whose tests need bytes not read yet
    PLAT_FOUND_NONE   // no such piece in the buffer
};

// Tries the byte `first` at `q`. Returns 1 when the scan ends there, with
// its outcome in *found.
__attribute__((noinline)) static int
plat_try(struct plat_file *f, struct plat_scan *sc, const struct plat_sieve *s,
         const unsigned char *q, enum plat_found *found)
{
    const unsigned char *end = f->buf + f->len;
    enum plat_verdict v = plat_sieve_says(s, q, end);
    if (v == PLAT_FAILS || !plat_starts_piece(sc, q))
        return 0;
    // Bytes not read yet: past the end of the file they pass, else they
    // are read first. A piece at the scan's start has all the buffer holds.
    if (v == PLAT_UNSEEN && !(f->flags & PLAT_F_EOF) && q != sc->start)
        *found = PLAT_FOUND_MORE;
    else
        *found = PLAT_FOUND_PIECE;
    return 1;
}

// Scans the bytes from `p` to the buffer's end, one at a time, for `first`
// and a Ctrl-Z.
static enum plat_found plat_scan_bytes(struct plat_file *f,
                                       struct plat_scan *sc,
                                       const struct plat_sieve *s,
                                       const unsigned char *p,
                                       const unsigned char **at)
{
    const unsigned char *end = f->buf + f->len;
    for (; p < end; p++) {
        if (*p == PLAT_CTRL_Z) {
            plat_cut_at(f, p);
            return PLAT_FOUND_NONE;
        }
        enum plat_found found;
        if (*p == s->first && plat_try(f, sc, s, p, &found)) {
            if (f->checked < (unsigned)(p - f->buf))
                f->checked = (unsigned)(p - f->buf);
            *at = p;
            return found;
        }
    }
    f->checked = f->len;
    return PLAT_FOUND_NONE;
}

// On x86-64 with AVX2 the scan looks for `first` and a Ctrl-Z at once,
// many bytes at a time; elsewhere, or with PLAT_NO_FOLD (a test build), it
// searches the buffer for a Ctrl-Z first and then for `first`.
#if defined(__x86_64__) && !defined(PLAT_NO_FOLD)
static int plat_can_fold(void)
{
    return __builtin_cpu_supports("avx2");
}

// The vector scans below go a block at a time from *p while the block and
// the bytes its tests reach lie before `limit`. Each returns 1 when the
// scan is over (its outcome in *found, the piece in *at), or 0 with *p
// where it stopped. A block that holds a Ctrl-Z is left to
// plat_scan_bytes, which ends the scan.

// The top bits of the 64 bytes in v[0] and v[1], v[0]'s in the low half.
__attribute__((target("avx2"))) static inline uint64_t
plat_bits64(const __m256i *v)
{
    return (uint32_t)_mm256_movemask_epi8(v[0]) |
           (uint64_t)(uint32_t)_mm256_movemask_epi8(v[1]) << 32;
}

// Where `first` bytes are few: 128 bytes at a time, one test for both
// bytes, and only a block that holds a `first` tries each of them on both
// ways' words, without a branch; only a hit leaves the loop. `far` says
// whether the words reach past their first 8 bytes.
template <bool far>
__attribute__((target("avx2"))) static int
plat_scan_firsts(struct plat_file *f, struct plat_scan *sc,
                 const struct plat_sieve *s, const unsigned char **p,
                 const unsigned char *limit, const unsigned char **at,
                 enum plat_found *found)
{
    const __m256i vf = _mm256_set1_epi8((char)s->first);
    const __m256i vz = _mm256_set1_epi8((char)PLAT_CTRL_Z);
    // A second way that never passes where there is none.
    const struct plat_words never = {{0, 0}, {1, 0}, 0, 8, 1};
    const struct plat_words *w0 = &s->words[0];
    const struct plat_words *w1 = s->ways > 1 ? &s->words[1] : &never;
    const uint64_t m00 = w0->mask[0], v00 = w0->value[0];
    const uint64_t m01 = w0->mask[1], v01 = w0->value[1];
    const uint64_t m10 = w1->mask[0], v10 = w1->value[0];
    const uint64_t m11 = w1->mask[1], v11 = w1->value[1];
    const unsigned at0 = w0->at, at1 = w1->at;
    const unsigned reach = w0->reach > w1->reach ? w0->reach : w1->reach;
    const unsigned char *b = *p;
    for (; limit - b >= (long)(128 + reach); b += 128) {
        __m256i x[4], hit[4];
        for (int i = 0; i < 4; i++) {
            x[i] = _mm256_loadu_si256((const __m256i *)(b + 32 * i));
            hit[i] = _mm256_cmpeq_epi8(x[i], vf);
        }
        __m256i z =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x[0], vz),
                                            _mm256_cmpeq_epi8(x[1], vz)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(x[2], vz),
                                            _mm256_cmpeq_epi8(x[3], vz)));
        __m256i any = _mm256_or_si256(
            z, _mm256_or_si256(_mm256_or_si256(hit[0], hit[1]),
                               _mm256_or_si256(hit[2], hit[3])));
        if (__builtin_expect(_mm256_testz_si256(any, any), 1))
            continue;
        if (!_mm256_testz_si256(z, z))
            break;
        // The `first` bytes of the block, the first 64 in the low bits.
        uint64_t m[2] = {plat_bits64(hit), plat_bits64(hit + 2)};
        for (int half = 0; half < 2; half++) {
            for (; m[half]; m[half] &= m[half] - 1) {
                const unsigned char *q =
                    b + 64 * half + __builtin_ctzll(m[half]);
                const uint64_t head = plat_load8(q);
                // Each test as 0 or 1, combined without a branch.
                const unsigned h0 = (head & m00) == v00,
                               h1 = (head & m10) == v10;
                unsigned pass;
                if (far)
                    pass = (h0 & ((plat_load8(q + at0) & m01) == v01)) |
                           (h1 & ((plat_load8(q + at1) & m11) == v11));
                else
                    pass = h0 | h1;
                if (__builtin_expect(pass, 0) && plat_try(f, sc, s, q, found)) {
                    f->checked = (unsigned)(b + 128 - f->buf);
                    *at = q;
                    return 1;
                }
            }
        }
    }
    *p = b;
    f->checked = (unsigned)(b - f->buf);
    if (limit - b >= (long)(128 + reach)) { // stopped at a Ctrl-Z
        *found = plat_scan_bytes(f, sc, s, b, at);
        return 1;
    }
    return 0;
}

// A test in vector registers: the byte `offset` places on, ANDed with
// `mask`, equal to `value`, in each of 32 lanes.
struct plat_vtest {
    __m256i mask, value;
    unsigned offset;
};

// Test `i` of `way`; one that every byte passes where the test never
// passes at all (its words take it so too); one that no byte passes where
// there is no way.
__attribute__((target("avx2"))) static void
plat_vtest_of(const struct plat_pass_way *way, unsigned i, struct plat_vtest *v)
{
    struct plat_pass_test t = {0, 0, 0};
    if (!way)
        t.value = 1;
    else if (i < way->count && (way->test[i].value & ~way->test[i].mask) == 0)
        t = way->test[i];
    v->mask = _mm256_set1_epi8((char)t.mask);
    v->value = _mm256_set1_epi8((char)t.value);
    v->offset = t.offset;
}

__attribute__((target("avx2"))) static inline __m256i
plat_vtest_at(const struct plat_vtest *v, const unsigned char *p)
{
    __m256i b = _mm256_loadu_si256((const __m256i *)(p + v->offset));
    return _mm256_cmpeq_epi8(_mm256_and_si256(b, v->mask), v->value);
}

// Of the 32 bytes at `p`: each `first` whose piece passes `tests` (1 or 2)
// tests of the first way, t[0] and t[1], or the first test of the second,
// t[2]; and each Ctrl-Z.
template <int tests>
__attribute__((target("avx2"))) static inline __m256i
plat_vflags(const unsigned char *p, __m256i vf, __m256i vz,
            const struct plat_vtest *t)
{
    __m256i a = _mm256_loadu_si256((const __m256i *)p);
    __m256i named = plat_vtest_at(&t[0], p);
    if (tests == 2)
        named = _mm256_and_si256(named, plat_vtest_at(&t[1], p));
    __m256i pass = _mm256_or_si256(named, plat_vtest_at(&t[2], p));
    return _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, vf), pass),
                           _mm256_cmpeq_epi8(a, vz));
}

// How many tries a scan with one test may make in one buffer, each a
// piece that passes that test but not the whole filter, before it takes
// two tests for the rest of the pass.
#ifndef PLAT_MISSES
#define PLAT_MISSES 16
#endif

// For text dense with `first` bytes: the tests too go 32 bytes at a time,
// `tests` of the first way (those the sieve chose) and the first of the
// second, so that only a byte that passes them, or a Ctrl-Z, leaves the
// loop. With one test, a loop that leaves too often gives the rest of
// the pass to two: it returns 2, with *p where it stopped.
template <int tests>
__attribute__((target("avx2"))) static int
plat_scan_tests(struct plat_file *f, struct plat_scan *sc, struct plat_sieve *s,
                const unsigned char **p, const unsigned char *limit,
                const unsigned char **at, enum plat_found *found)
{
    const __m256i vf = _mm256_set1_epi8((char)s->first);
    const __m256i vz = _mm256_set1_epi8((char)PLAT_CTRL_Z);
    struct plat_vtest t[3];
    plat_vtest_of(s->way[0], s->test[0], &t[0]);
    plat_vtest_of(s->way[0], s->test[1], &t[1]);
    plat_vtest_of(s->ways > 1 ? s->way[1] : 0, 0, &t[2]);
    unsigned reach = 0;
    for (const struct plat_vtest &v : t)
        reach = v.offset > reach ? v.offset : reach;
    unsigned misses = 0;
    const unsigned char *b = *p;
    for (; limit - b >= (long)(128 + reach); b += 128) {
        __m256i flags[4];
        for (int i = 0; i < 4; i++)
            flags[i] = plat_vflags<tests>(b + 32 * i, vf, vz, t);
        __m256i any = _mm256_or_si256(_mm256_or_si256(flags[0], flags[1]),
                                      _mm256_or_si256(flags[2], flags[3]));
        if (__builtin_expect(_mm256_testz_si256(any, any), 1))
            continue;
        uint64_t m[2] = {plat_bits64(flags), plat_bits64(flags + 2)};
        for (int half = 0; half < 2; half++) {
            for (; m[half]; m[half] &= m[half] - 1) {
                const unsigned char *q =
                    b + 64 * half + __builtin_ctzll(m[half]);
                if (*q == PLAT_CTRL_Z) {
                    f->checked = (unsigned)(q - f->buf);
                    *found = plat_scan_bytes(f, sc, s, q, at);
                    return 1;
                }
                if (plat_try(f, sc, s, q, found)) {
                    // A Ctrl-Z may follow.
                    f->checked = (unsigned)(q - f->buf);
                    *at = q;
                    return 1;
                }
                misses++;
            }
        }
        if (tests == 1 && misses > PLAT_MISSES) {
            s->dense = PLAT_DENSE_TWO;
            b += 128;
            break;
        }
    }
    *p = b;
    f->checked = (unsigned)(b - f->buf);
    return tests == 1 && s->dense == PLAT_DENSE_TWO ? 2 : 0;
}

// A buffer with more than PLAT_DENSE `first` bytes in its first
// PLAT_PROBE bytes gets the vector tests: there the tries one by one
// would cost more than the tests. (The fuzz build probes less, so that
// its small inputs take both ways.) Which tests, the pass's first such
// buffer tells: its first PLAT_SAMPLE `first` bytes, tried on each test
// of the first way.
#ifndef PLAT_PROBE
#define PLAT_PROBE 4096
#endif
#ifndef PLAT_DENSE
#define PLAT_DENSE 8
#endif
#define PLAT_SAMPLE 64

// How many `first` bytes lie in [p, end).
__attribute__((target("avx2,popcnt"))) static unsigned
plat_count_firsts(unsigned char first, const unsigned char *p,
                  const unsigned char *end)
{
    const __m256i vf = _mm256_set1_epi8((char)first);
    unsigned n = 0;
    for (; end - p >= 32; p += 32)
        n += (unsigned)__builtin_popcount((uint32_t)_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)p), vf)));
    for (; p < end; p++)
        n += *p == first;
    return n;
}

// Chooses the vector tests from the first PLAT_SAMPLE `first` bytes in
// [p, end): the test of the first way that the fewest of them pass, alone
// where at most one passes it, else with the one that the next fewest
// pass. A test counts as passed where its byte lies past `end`, or where
// it never passes (the scans take such a test as one that every byte
// passes).
static void plat_plan_dense(struct plat_sieve *s, const unsigned char *p,
                            const unsigned char *end)
{
    const struct plat_pass_way *way = s->way[0];
    if (way->count == 0) {
        s->dense = PLAT_DENSE_NONE; // every `first` passes: nothing to test
        return;
    }
    unsigned passed[PLAT_PASS_TESTS] = {0};
    for (unsigned seen = 0; seen < PLAT_SAMPLE; seen++, p++) {
        p = (const unsigned char *)__builtin_memchr(p, s->first,
                                                    (size_t)(end - p));
        if (!p)
            break;
        for (unsigned i = 0; i < way->count; i++) {
            const struct plat_pass_test *t = &way->test[i];
            passed[i] += (t->value & ~t->mask) != 0 || t->offset >= end - p ||
                         (p[t->offset] & t->mask) == t->value;
        }
    }
    unsigned best = 0, next = way->count > 1 ? 1 : 0;
    for (unsigned i = 1; i < way->count; i++) {
        if (passed[i] < passed[best]) {
            next = best;
            best = i;
        } else if (i != best && (next == best || passed[i] < passed[next])) {
            next = i;
        }
    }
    s->test[0] = (unsigned char)best;
    s->test[1] = (unsigned char)next;
    s->dense = passed[best] <= 1 ? PLAT_DENSE_ONE : PLAT_DENSE_TWO;
}

static enum plat_found plat_scan_folded(struct plat_file *f,
                                        struct plat_scan *sc,
                                        struct plat_sieve *s,
                                        const unsigned char *p,
                                        const unsigned char **at)
{
    const unsigned char *end = f->buf + f->len;
    const int far = s->words[0].at || s->words[0].mask[1] ||
                    (s->ways > 1 && (s->words[1].at || s->words[1].mask[1]));
    const unsigned char *probe = end - p > PLAT_PROBE ? p + PLAT_PROBE : end;
    int dense = s->dense != PLAT_DENSE_NONE &&
                plat_count_firsts(s->first, p, probe) > PLAT_DENSE;
    if (dense && s->dense == PLAT_DENSE_UNKNOWN)
        plat_plan_dense(s, p, end);
    enum plat_found found;
    int done;
    do {
        if (dense && s->dense == PLAT_DENSE_ONE)
            done = plat_scan_tests<1>(f, sc, s, &p, end, at, &found);
        else if (dense && s->dense == PLAT_DENSE_TWO)
            done = plat_scan_tests<2>(f, sc, s, &p, end, at, &found);
        else if (far)
            done = plat_scan_firsts<true>(f, sc, s, &p, end, at, &found);
        else
            done = plat_scan_firsts<false>(f, sc, s, &p, end, at, &found);
    } while (done == 2);
    if (done)
        return found;
    return plat_scan_bytes(f, sc, s, p, at);
}
#else
static int plat_can_fold(void)
{
    return 0;
}

static enum plat_found plat_scan_folded(struct plat_file *f,
                                        struct plat_scan *sc,
                                        struct plat_sieve *s,
                                        const unsigned char *p,
                                        const unsigned char **at)
{
    return plat_scan_bytes(f, sc, s, p, at);
}
#endif

// Scans the buffer from `p` on for a `first` byte that may begin a piece
// that passes.
static enum plat_found plat_scan(struct plat_file *f, struct plat_scan *sc,
                                 struct plat_sieve *s, const unsigned char *p,
                                 const unsigned char **at)
{
    if (plat_can_fold())
        return plat_scan_folded(f, sc, s, p, at);
    plat_check_ctrl_z(f);
    const unsigned char *end = f->buf + f->len;
    for (;; p++) {
        p = (const unsigned char *)__builtin_memchr(p, s->first,
                                                    (size_t)(end - p));
        if (!p)
            return PLAT_FOUND_NONE;
        enum plat_found found;
        if (plat_try(f, sc, s, p, &found)) {
            *at = p;
            return found;
        }
    }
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
    if (!plat_can_read(f) || size < 2 || (out && !plat_can_write(out)))
        return -1;
    struct plat_sieve sieve;
    plat_sieve_of(filter, &sieve);
    const unsigned max = (unsigned)size - 1;
    int more = 0; // a piece needs more bytes than the buffer held
    for (;;) {
        if ((more || f->len - f->pos <= max) && plat_fill(f, f->cap) != 0)
            return -1;
        more = 0;
        const unsigned char *p = f->buf + f->pos;
        if (p == f->buf + f->len)
            return 0;
        struct plat_scan sc = {p, p, p, max};
        const unsigned char *next = 0;
        enum plat_found found = plat_scan(f, &sc, &sieve, p, &next);
        if (found == PLAT_FOUND_PIECE && next == p)
            return 1;
        const unsigned char *end = f->buf + f->len; // cut at a Ctrl-Z
        if (found == PLAT_FOUND_MORE) {
            more = 1;
        } else if (found == PLAT_FOUND_NONE) {
            // Keep the last piece that begins in the buffer: its end may
            // lie beyond it. The rest is refilled, or the end is reached.
            if ((f->flags & PLAT_F_EOF) || end[-1] == '\n') {
                next = end;
            } else {
                plat_starts_piece(&sc, end);
                next = sc.line + (unsigned)(end - 1 - sc.line) / max * max;
            }
        }
        if (out && plat_put_raw(out, p, next) != 0)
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
#else
static const unsigned char *plat_find_bare_lf(const unsigned char *p,
                                              const unsigned char *end)
{
    (void)p;
    return end;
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
// it stops at every piece that begins with `first`.
int plat_pass_pieces(struct plat_file *f, struct plat_file *out,
                     const struct plat_pass_filter *filter, int size)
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
        if (f->buf[f->pos] == filter->first)
            return 1;
        int n = plat_read_piece(f, piece, size);
        if (n <= 0)
            return n;
        if (out && plat_write(out, piece, (size_t)n) != 0)
            return -1;
    }
}
#endif
