// The common rules (see ini.h): the unit is a whole line of the file's
// bytes, of any length, looked at through the stream's buffer without
// copying it, and classified by its content. Each line is looked at once,
// byte by byte, and what it holds is kept as offsets into it; matching its
// name or key with the one looked for, copying the line or delivering its
// value reads those bytes again, from the buffer where it still holds them
// (every line that fits it), else from the file.
#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_line.h"
#include "ini_refusal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// Where the look at a line stands.
enum ini_phase {
    INI_AT_LEAD,    // blanks before the content
    INI_AT_OPEN,    // after a header's '[', blanks before the name
    INI_AT_NAME,    // the name, up to the first ']'
    INI_AT_CLOSED,  // after a header's ']': nothing more to see
    INI_AT_IGNORED, // a comment, or a line of no kind: nothing more to see
    INI_AT_KEY,     // the key, up to the first '='
    INI_AT_GAP,     // blanks after the '='
    INI_AT_VALUE    // the value, up to the line's end
};

// One look at a line.
struct ini_look {
    uint8_t phase;
    unsigned char last; // the byte before
    unsigned long nb;   // one past the last byte that is not blank (0: none)
    unsigned long prev; // nb before that byte
};

static int ini_blank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// Byte `c` of the name or key.
static void ini_name_byte(struct ini_unit *u, unsigned char c)
{
    if (c == 0)
        u->zero |= INI_ZERO_NAME;
}

// Looks at byte `c` at `i`, which is not an LF.
static void ini_look_at(struct ini_look *l, struct ini_unit *u, unsigned char c,
                        unsigned long i)
{
    const int blank = ini_blank(c);
    switch (l->phase) {
    case INI_AT_LEAD:
        if (blank)
            break;
        if (c == ';' || c == '#' || c == '=') {
            l->phase = INI_AT_IGNORED;
        } else if (c == '[') {
            l->phase = INI_AT_OPEN;
        } else {
            l->phase = INI_AT_KEY;
            u->from = i;
            ini_name_byte(u, c);
        }
        break;
    case INI_AT_OPEN:
        if (blank)
            break;
        if (c == ']') {
            l->phase = INI_AT_IGNORED; // no name: a line of no kind
            break;
        }
        l->phase = INI_AT_NAME;
        u->from = i;
        ini_name_byte(u, c);
        break;
    case INI_AT_NAME:
        if (c == ']') {
            u->to = l->nb;
            l->phase = INI_AT_CLOSED;
        } else {
            ini_name_byte(u, c);
        }
        break;
    case INI_AT_KEY:
        if (c == '=') {
            u->to = l->nb;
            u->eq = i;
            l->phase = INI_AT_GAP;
        } else {
            ini_name_byte(u, c);
        }
        break;
    case INI_AT_GAP:
        if (blank)
            break;
        u->value = i;
        l->phase = INI_AT_VALUE;
        // fall through
    case INI_AT_VALUE:
        if (c == 0)
            u->zero |= INI_ZERO_VALUE;
        break;
    default:
        break;
    }
    if (!blank) {
        l->prev = l->nb;
        l->nb = i + 1;
    }
    l->last = c;
}

// Looks at the `n` bytes at `p`, those of the line from its byte `base` on.
// Returns how many it took, its LF the last, or -1 when they hold no LF.
static long ini_look_through(struct ini_look *l, struct ini_unit *u,
                             const unsigned char *p, unsigned long n,
                             unsigned long base)
{
    for (unsigned long k = 0; k < n; k++) {
        if (p[k] != '\n') {
            ini_look_at(l, u, p[k], base + k);
            continue;
        }
        const unsigned long i = base + k;
        u->end = i;
        u->length = i + 1;
        if (i > 0 && l->last == '\r') {
            // A CR right before the LF belongs to the line end.
            u->end = i - 1;
            l->nb = l->prev;
        }
        return (long)(k + 1);
    }
    return -1;
}

// What the look found, for the loops.
static void ini_look_done(const struct ini_look *l, struct ini_unit *u)
{
    u->kind = INI_UNIT_PASS;
    u->wanted = 0;
    u->value_end = l->nb;
    if (!l->nb)
        return; // blank
    if (l->phase == INI_AT_CLOSED) {
        u->kind = INI_UNIT_HEADER;
    } else if (l->phase == INI_AT_GAP || l->phase == INI_AT_VALUE) {
        if (l->phase == INI_AT_GAP)
            u->value = u->end; // empty: its place is after the blanks
        if (u->value_end < u->value)
            u->value_end = u->value; // empty: it ends at its place
        u->kind = INI_UNIT_KEY;
    }
}

// The text's first bytes: a UTF-8 byte-order mark is passed over, and a
// UTF-16 one refuses the text. Returns how many bytes the mark takes, or -1
// (s->step saying why, where it is the text's fault).
static long ini_text_start(struct ini_scan *s)
{
    const unsigned char *p;
    long n = plat_view(s->in, 3, &p);
    if (n < 0)
        return -1;
    if (n >= 2 &&
        ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
        s->step = INI_STEP_UTF16;
        return -1;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        plat_skip(s->in, 3);
        return 3;
    }
    return 0;
}

static int ini_common_read(struct ini_scan *s)
{
    struct ini_unit *u = &s->unit;
    struct plat_file *in = s->in;
    struct ini_look l = {};
    u->zero = 0;
    u->continued = u->continues = 0; // a line is read whole
    u->at = plat_tell(in);
    u->length = 0;
    unsigned long base = 0; // the line's byte that the view begins with
    if (u->at == 0) {
        long mark = ini_text_start(s);
        if (mark < 0)
            return -1;
        base = (unsigned long)mark;
        s->start = base;
    }
    u->begin = base;
    unsigned have = 0; // bytes of the view already looked at
    for (;;) {
        const unsigned char *p;
        long n = plat_view(in, have + 1, &p);
        if (n < 0)
            return -1;
        if ((unsigned long)n > have) {
            long took = ini_look_through(&l, u, p + have,
                                         (unsigned long)n - have, base + have);
            if (took >= 0) {
                plat_skip(in, have + (unsigned)took);
                break;
            }
            have = (unsigned)n;
            continue;
        }
        // Nothing more: the text ends, or the line goes on past the
        // buffer, which lets go of its start.
        plat_skip(in, have);
        base += have;
        if (have == 0) {
            u->end = u->length = base; // no line end
            break;
        }
        have = 0;
    }
    if (u->length == 0)
        return 0;
    ini_look_done(&l, u);
    // Whether it is the header or the key looked for: the name's or key's
    // bytes, read again, tell.
    const int header = u->kind == INI_UNIT_HEADER;
    const char *want = header ? s->section : s->key;
    if (u->kind == INI_UNIT_PASS || !want) {
        u->wanted = header; // every header, where none is looked for
        return 1;
    }
    const int same = ini_line_names(s, u->from, u->to, want);
    if (same < 0)
        return -1;
    u->wanted = (int16_t)same;
    return 1;
}

int ini_line_names(struct ini_scan *s, unsigned long from, unsigned long to,
                   const char *name)
{
    if (ini_length(name) != to - from)
        return 0;
    const unsigned long here = plat_tell(s->in);
    if (plat_reread(s->in, s->unit.at + from) != 0)
        return -1;
    int same = 1;
    for (unsigned long i = from; same && i < to; i++, name++) {
        char c;
        if (plat_read_bytes(s->in, &c, 1) != 1)
            return -1;
        same = ini_upper_char(c) == ini_upper_char(*name);
    }
    return plat_reread(s->in, here) != 0 ? -1 : same;
}

int ini_copy_line_bytes(struct ini_scan *s, unsigned long from,
                        unsigned long to)
{
    if (from == to)
        return 0;
    const unsigned long here = plat_tell(s->in);
    return plat_reread(s->in, s->unit.at + from) != 0 ||
                   plat_copy_bytes(s->in, s->out, to - from) != 0 ||
                   plat_reread(s->in, here) != 0
               ? -1
               : 0;
}

// Returns 1 when the line held, not the text's first, would become the
// text's first and begins with the bytes of a byte-order mark, which would
// then read as the text's mark (the lines before it removed).
static int ini_would_mark(struct ini_scan *s)
{
    const struct ini_unit *u = &s->unit;
    unsigned char head[3] = {0, 0, 0};
    if (u->at == 0 || plat_tell(s->out) != 0)
        return 0;
    const unsigned n = u->length < 3 ? (unsigned)u->length : 3;
    if (plat_reread(s->in, u->at) != 0 ||
        plat_read_bytes(s->in, head, n) != (long)n ||
        plat_reread(s->in, u->at + u->length) != 0)
        return -1;
    return (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
           (head[0] == 0xFE && head[1] == 0xFF) ||
           (head[0] == 0xFF && head[1] == 0xFE);
}

// A removal that would leave a line's mark-like bytes at the text's start
// is refused for the argument it was given.
static int ini_common_copy(struct ini_scan *s)
{
    if (!s->out)
        return 0;
    const int marks = ini_would_mark(s);
    if (marks > 0)
        s->step = INI_STEP_ARGUMENTS;
    return marks != 0 ? -1 : ini_copy_line_bytes(s, 0, s->unit.length);
}

// The line was read whole; a byte-order mark before the text's first line
// is not the line's, and stays.
static int ini_common_drop(struct ini_scan *s)
{
    const struct ini_unit *u = &s->unit;
    return u->at == 0 && u->begin > 0 && s->out
               ? ini_copy_line_bytes(s, 0, u->begin)
               : 0;
}

// Copies the `len` bytes of the line held from its byte `from` on into
// `out` of `size` bytes, terminated, where they fit and hold no zero byte.
static int ini_take(const struct ini_scan *s, unsigned long from,
                    unsigned long len, int zero, char *out, unsigned size)
{
    if (zero || len >= size)
        return INI_STEP_TOO_LONG;
    const struct ini_unit *u = &s->unit;
    if (plat_reread(s->in, u->at + from) != 0)
        return INI_STEP_READ;
    for (unsigned long got = 0; got < len;) {
        long n = plat_read_bytes(s->in, out + got, (unsigned)(len - got));
        if (n <= 0)
            return INI_STEP_READ;
        got += (unsigned long)n;
    }
    out[len] = 0;
    return plat_reread(s->in, u->at + u->length) != 0 ? INI_STEP_READ : 0;
}

static unsigned long ini_value_len(const struct ini_unit *u)
{
    return u->value_end - u->value;
}

static int ini_common_value(const struct ini_scan *s, char *out, unsigned size)
{
    const struct ini_unit *u = &s->unit;
    return ini_take(s, u->value, ini_value_len(u), u->zero & INI_ZERO_VALUE,
                    out, size);
}

static int ini_common_name(const struct ini_scan *s, char *out, unsigned size)
{
    const struct ini_unit *u = &s->unit;
    return ini_take(s, u->from, u->to - u->from, u->zero & INI_ZERO_NAME, out,
                    size);
}

// The line's bytes up to the value's place stay, the value gives way to
// `value`, and its trailing blanks and line end stay.
static int ini_common_replace(struct ini_scan *s, const char *value)
{
    const struct ini_unit *u = &s->unit;
    const unsigned long rest = u->value + ini_value_len(u);
    return ini_copy_line_bytes(s, 0, u->value) != 0 ||
                   plat_write_bytes(s->out, value, ini_length(value)) != 0 ||
                   ini_copy_line_bytes(s, rest, u->length) != 0
               ? -1
               : 0;
}

// A header may name `section` where its '[' (after blanks) is followed by
// the name's first and last characters, in either case, and a ']' or a
// blank; or by a blank. No header names "".
static void ini_common_filter(const char *section,
                              struct plat_pass_filter *filter)
{
    filter->first = '[';
    filter->flags = PLAT_PASS_INDENTED;
    filter->ways = 0; // every header
    if (!section || !PLAT_PASS_TRIES_TESTS)
        return;
    static const unsigned char ends[3] = {']', ' ', '\t'};
    const unsigned len = (unsigned)ini_length(section);
    struct plat_pass_way *named = &filter->way[0];
    unsigned count = 0;
    if (len == 0) {
        // No byte ANDed with 0 is 1: nothing passes.
        named->test[count++] = {1, 0, 1};
    } else if (len < 255) {
        named->test[count++] = ini_name_test(1, section[0]);
        named->test[count++] = ini_test_of(len + 1, ends, 3);
        if (len > 1)
            named->test[count++] = ini_name_test(len, section[len - 1]);
        for (unsigned i = 1; i + 1 < len && count < PLAT_PASS_TESTS; i++)
            named->test[count++] = ini_name_test(i + 1, section[i]);
    }
    named->count = (unsigned char)count;
    filter->ways = 1;
    if (len > 0) {
        struct plat_pass_way *spaced = &filter->way[1];
        spaced->count = 1;
        spaced->test[0] = ini_test_of(1, ends + 1, 2);
        filter->ways = 2;
    }
}

// The walk reads the text's first line itself (it may begin with a mark)
// and begins in the section "" there; the streams take the bytes as they
// stand.
static void ini_common_begin(struct ini_scan *s)
{
    const int at_start = plat_tell(s->in) == 0; // not a listing going on
    s->first = at_start;
    s->root = at_start && s->section && !*s->section;
    plat_text_mode(s->in, PLAT_MODE_BYTES);
    if (s->out)
        plat_text_mode(s->out, PLAT_MODE_BYTES);
    if (PLAT_FAST) // else no pass (see ini_seek_section)
        ini_common_filter(s->section, &s->header);
}

const struct ini_rules ini_common = {ini_common_begin,
                                     ini_common_read,
                                     ini_common_value,
                                     ini_common_copy,
                                     ini_common_drop,
                                     ini_common_replace,
                                     0,
                                     1};

static int ini_common_fits(const struct ini_scan *s, unsigned size)
{
    const struct ini_unit *u = &s->unit;
    return u->zero || u->to - u->from >= size || ini_value_len(u) >= size
               ? INI_STEP_TOO_LONG
               : 0;
}

const struct ini_spelling ini_common_spelling = {
    ini_common_name, ini_common_name, ini_common_fits};

const struct ini_spelling *ini_spelling_of(const struct ini_rules *rules)
{
    return rules == &ini_common ? &ini_common_spelling : &ini_classic_spelling;
}

// Kept out of line: every call that takes options asks it.
__attribute__((noinline)) const struct ini_rules *
ini_rules_of(const struct ini_options *options)
{
    return options && options->rules == INI_RULES_COMMON ? &ini_common
                                                         : &ini_classic;
}

// Why the common rules refuse `text` as the argument `argument` of an
// edit: a byte of `set` in it (an LF, a CR, a Ctrl-Z and any the argument
// may not hold besides), or a blank at either end; 0 when they take it.
static int16_t ini_plain(const char *text, const char *set, int16_t argument)
{
    const size_t len = ini_length(text);
    int16_t refused = ini_holds(text, set, argument);
    if (!refused && len > 0 &&
        (ini_blank((unsigned char)text[0]) ||
         ini_blank((unsigned char)text[len - 1])))
        refused = INI_REFUSAL(argument, INI_WHY_BLANK_END);
    return refused;
}

int16_t ini_common_takes(const char *section, const char *key,
                         const char *value)
{
    int16_t refused = ini_plain(section, "\n\r\x1a]", INI_ARG_SECTION);
    if (!refused && key)
        refused = !key[0] ? INI_REFUSAL(INI_ARG_KEY, INI_WHY_EMPTY)
                  : key[0] == ';' || key[0] == '#' || key[0] == '['
                      ? INI_REFUSAL(INI_ARG_KEY, INI_WHY_FIRST)
                      : ini_plain(key, "\n\r\x1a=", INI_ARG_KEY);
    if (!refused && value)
        refused = ini_plain(value, "\n\r\x1a", INI_ARG_VALUE);
    return refused;
}
