// Puts under the common rules in one update: the scan of ini_put_value_ex.
// It reads the INI file once to plan (ini_plan_look) and once more to copy
// it into "tmp.ini" with the plan's changes spliced in (ini_plan_write).
// The plan takes a list of puts, of which a put makes one; for a list, the
// result is the one that the puts, made one by one in their order, leave,
// but where an earlier put changes how a later one reads the text (a lone
// CR at the text's end that a new line makes a line end; the blanks of a
// line whose value a put empties, copied as another's layout): no call
// gives it a list yet. For each put:
//  - a key of a section given more than once is put once, with its last
//    value, where its first put would have put it;
//  - where a lookup finds the key, that line's value gives way to it;
//  - else the new key lines of a section go, in the order of their first
//    puts, right after the last key line of its first occurrence (or its
//    header; the section "" without one: the text's start), in the layout
//    of that line, else of the file's first key line;
//  - the sections that have no occurrence go behind the text, in the
//    order of their first puts, each after a blank line, their keys in
//    the layout of the file's first key line.
#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_journal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// No place in a file.
static const unsigned long INI_NOWHERE = ~0ul;

// What the plan keeps of each change. A change whose section or key an
// earlier change has names that change as its first; a first change of a
// key keeps the last change of that key, whose value is written, and where
// a lookup finds it; a first change of a section keeps where that
// section's new key lines go.
struct ini_planned {
    int16_t section_first; // the first change of its section
    int16_t key_first;     // the first change of its section and key
    int16_t key_last;      // on a key's first: its last change
    int16_t found;         // on a key's first: a lookup finds it
    int16_t seen;          // on a section's first: it has an occurrence
    int16_t at_line_end;   // on a section's first: a line end before `at`
    unsigned long place;   // found: the value's place in the file,
    unsigned long old_len; // and the old value's length
    unsigned long at;      // on a section's first: where its lines go
    unsigned long pattern; // and the key line whose layout they take
};

// The whole plan.
struct ini_plan {
    const struct ini_change *changes;
    unsigned count;
    struct ini_planned one[INI_CHANGES_MAX];
    int16_t crlf;            // the file's line end is CR LF
    int16_t line_ends;       // a line with a line end was seen
    unsigned long first_key; // the file's first key line
    unsigned long end;       // where the text ends
    int16_t ends_line;       // it ends in a line end
    int16_t last_blank;      // its last line is blank
};

// Returns 1 when the `len` bytes of the file at `at` equal `name`, letters
// in either case; the stream stands where it stood.
static int ini_file_names(struct ini_scan *s, unsigned long at,
                          unsigned long len, const char *name)
{
    if (ini_length(name) != len)
        return 0;
    const unsigned long here = plat_tell(s->in);
    int same = plat_reread(s->in, at) == 0;
    char chunk[64];
    for (unsigned long i = 0; same && i < len;) {
        const unsigned want =
            len - i < sizeof chunk ? (unsigned)(len - i) : sizeof chunk;
        long n = plat_read_bytes(s->in, chunk, want);
        if (n <= 0)
            return -1;
        for (long k = 0; k < n; k++, i++)
            if (ini_upper_char(chunk[k]) != ini_upper_char(name[i]))
                same = 0;
    }
    return plat_reread(s->in, here) != 0 ? -1 : same;
}

// Groups the changes by section and key, names compared without regard to
// case.
static void ini_plan_group(struct ini_plan *p)
{
    for (unsigned i = 0; i < p->count; i++) {
        struct ini_planned *c = &p->one[i];
        const struct ini_change *ch = &p->changes[i];
        c->section_first = c->key_first = (int16_t)i;
        c->key_last = (int16_t)i;
        c->found = c->seen = 0;
        c->at_line_end = 1;
        c->at = 0;
        c->pattern = INI_NOWHERE;
        for (unsigned j = 0; j < i; j++) {
            if (p->one[j].section_first != (int16_t)j ||
                !ini_span_ieq(ch->section, ini_length(ch->section),
                              p->changes[j].section))
                continue;
            c->section_first = (int16_t)j;
            for (unsigned k = j; k < i; k++)
                if (p->one[k].key_first == (int16_t)k &&
                    p->one[k].section_first == (int16_t)j &&
                    ini_span_ieq(ch->key, ini_length(ch->key),
                                 p->changes[k].key)) {
                    c->key_first = (int16_t)k;
                    p->one[k].key_last = (int16_t)i;
                    break;
                }
            break;
        }
    }
}

// The first change of the section that the header held names, or -1.
static int ini_plan_section_of(struct ini_scan *s, struct ini_plan *p)
{
    const struct ini_unit *u = &s->unit;
    if (s->section) // one section only: the walk has matched it
        return u->names ? 0 : -1;
    for (unsigned i = 0; i < p->count; i++) {
        if (p->one[i].section_first != (int16_t)i)
            continue;
        int same = ini_file_names(s, u->at + u->from, u->to - u->from,
                                  p->changes[i].section);
        if (same < 0)
            return -2;
        if (same)
            return (int)i;
    }
    return -1;
}

// The first change of section `g`'s key that the key line held has, or -1.
static int ini_plan_key_of(struct ini_scan *s, struct ini_plan *p, int g)
{
    const struct ini_unit *u = &s->unit;
    if (s->key) // one key only: the walk has matched it
        return u->matches ? 0 : -1;
    for (unsigned i = (unsigned)g; i < p->count; i++) {
        if (p->one[i].key_first != (int16_t)i ||
            p->one[i].section_first != (int16_t)g)
            continue;
        int same = ini_file_names(s, u->at + u->from, u->to - u->from,
                                  p->changes[i].key);
        if (same < 0)
            return -2;
        if (same)
            return (int)i;
    }
    return -1;
}

// Reads the `n` bytes of the text before byte `at` (n at most 64) into
// `out`. Returns 0 or -1.
static int ini_read_before(struct ini_scan *s, unsigned long at, unsigned n,
                           unsigned char *out)
{
    if (plat_reread(s->in, at - n) != 0)
        return -1;
    for (unsigned got = 0; got < n;) {
        long r = plat_read_bytes(s->in, out + got, n - got);
        if (r <= 0)
            return -1;
        got += (unsigned)r;
    }
    return 0;
}

// Looks back from the text's end for how its last line ends and whether
// it is blank (only blanks; a CR right before its LF belongs to its end).
static int ini_plan_end(struct ini_scan *s, struct ini_plan *p)
{
    unsigned char back[64];
    unsigned long at = p->end;
    const unsigned long start = s->start;
    p->ends_line = 0;
    p->last_blank = 1;
    for (int first = 1; at > start; first = 0) {
        const unsigned n = at - start < sizeof back ? (unsigned)(at - start)
                                                    : (unsigned)sizeof back;
        if (ini_read_before(s, at, n, back) != 0)
            return -1;
        unsigned i = n;
        if (first && back[i - 1] == '\n') {
            p->ends_line = 1;
            i--;
            if (i > 0 && back[i - 1] == '\r')
                i--;
        }
        for (; i > 0; i--) {
            if (back[i - 1] == '\n')
                return 0;
            if (back[i - 1] != ' ' && back[i - 1] != '\t') {
                p->last_blank = 0;
                return 0;
            }
        }
        at -= n;
    }
    return 0;
}

// The plan's look at the text: line by line until the first line end and
// the first key line are known, and inside the occurrences of the changes'
// sections; in bulk from header to header elsewhere. Returns 0 or -1.
static int ini_plan_look(struct ini_scan *s, struct ini_plan *p)
{
    const struct ini_unit *u = &s->unit;
    int g = -1;    // the first change of the section the walk is in
    int first = 0; // the walk is in that section's first occurrence
    if (s->root || !s->section) {
        // The lines before the first header: the section "", if changed.
        for (unsigned i = 0; i < p->count && g < 0; i++)
            if (p->one[i].section_first == (int16_t)i &&
                !p->changes[i].section[0])
                g = (int)i;
        first = g >= 0;
        if (first)
            p->one[g].seen = 1; // it goes at the text's start, past a mark
    }
    int got;
    for (;;) {
        if (g < 0 && p->line_ends && p->first_key != INI_NOWHERE)
            got = ini_seek_section(s); // to the next header that may do
        else
            got = ini_next_unit(s);
        if (got <= 0)
            break;
        ini_copy_unit(s); // nothing is written
        const int has_end = u->length > u->end;
        if (u->at == 0 && first)
            p->one[g].at = s->start;
        if (has_end && !p->line_ends) {
            p->line_ends = 1;
            p->crlf = u->length - u->end == 2;
        }
        if (u->kind == INI_UNIT_HEADER) {
            g = ini_plan_section_of(s, p);
            if (g < -1)
                return -1;
            first = g >= 0 && !p->one[g].seen;
            if (first) {
                p->one[g].seen = 1;
                p->one[g].at = u->at + u->length;
                p->one[g].at_line_end = has_end;
            }
            continue;
        }
        if (u->kind != INI_UNIT_KEY)
            continue;
        if (p->first_key == INI_NOWHERE)
            p->first_key = u->at;
        if (g < 0)
            continue;
        const int k = ini_plan_key_of(s, p, g);
        if (k < -1)
            return -1;
        if (k >= 0 && !p->one[k].found) {
            p->one[k].found = 1;
            p->one[k].place = u->at + u->value;
            p->one[k].old_len =
                u->value_end > u->value ? u->value_end - u->value : 0;
        }
        if (first) {
            p->one[g].pattern = u->at;
            p->one[g].at = u->at + u->length;
            p->one[g].at_line_end = has_end;
        }
    }
    p->end = plat_tell(s->in);
    return got < 0 ? got : ini_plan_end(s, p);
}

// Writes the file's line end.
static int ini_line_end(struct ini_scan *s, const struct ini_plan *p)
{
    return p->crlf ? plat_write_bytes(s->out, "\r\n", 2)
                   : plat_write_bytes(s->out, "\n", 1);
}

// Writes the new key lines of the section of change `g`, in the layout of
// the key line at `pattern` (INI_NOWHERE: "key=value"), which is read
// again for it.
// Returns 1 when `text` begins with the bytes of a byte-order mark.
static int ini_marks(const char *text)
{
    const unsigned char *t = (const unsigned char *)text;
    return (t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF) ||
           (t[0] == 0xFE && t[1] == 0xFF) || (t[0] == 0xFF && t[1] == 0xFE);
}

// Writes the new key lines of the section of change `g` (see below); at
// the file's first byte (`at_start`) a key line that would read as a
// byte-order mark there, which no lookup could find, is refused: returns
// 1 before writing it.
static int ini_plan_new_keys(struct ini_scan *s, const struct ini_plan *p,
                             unsigned g, unsigned long pattern, int at_start)
{
    struct ini_layout layout = {p->crlf, 0, 0, 0, 0, 0, 0, 0};
    if (pattern != INI_NOWHERE) {
        const unsigned long here = plat_tell(s->in);
        if (plat_reread(s->in, pattern) != 0 || ini_next_unit(s) <= 0 ||
            plat_reread(s->in, here) != 0)
            return -1;
        s->held = 0; // only looked at again
        const struct ini_unit *u = &s->unit;
        layout.copied = 1;
        layout.lead = u->at + u->begin;
        layout.lead_len = u->from - u->begin;
        layout.before = u->at + u->to;
        layout.before_len = u->eq - u->to;
        layout.after = u->at + u->eq + 1;
        layout.after_len = u->value - u->eq - 1;
    }
    s->layout = &layout;
    for (unsigned i = g; i < p->count; i++) {
        const struct ini_planned *c = &p->one[i];
        if (c->section_first != (int16_t)g || c->key_first != (int16_t)i ||
            c->found)
            continue;
        s->key = p->changes[i].key;
        if (at_start && layout.lead_len == 0 && ini_marks(s->key))
            return 1;
        at_start = 0;
        if (ini_common_key_line(s, p->changes[c->key_last].value) != 0)
            return -1;
    }
    s->layout = 0;
    return 0;
}

// The places in the file where the copy changes: a found key's value
// (kind 0) and where a section's new key lines go (1), in the file's order.
struct ini_splice {
    unsigned long at;
    int16_t change, kind;
};

// Copies the text into s->out with the plan's changes, then adds the new
// sections behind it. The stream stands at the text's start. Returns 0,
// -1 on a failure, or 1 for a key line refused where it would stand.
static int ini_plan_write(struct ini_scan *s, const struct ini_plan *p)
{
    struct ini_splice splices[2 * INI_CHANGES_MAX];
    unsigned n = 0;
    for (unsigned i = 0; i < p->count; i++) {
        const struct ini_planned *c = &p->one[i];
        if (c->key_first != (int16_t)i)
            continue;
        const struct ini_planned *in = &p->one[c->section_first];
        if (c->found) {
            splices[n++] = {c->place, (int16_t)i, 0};
            continue;
        }
        // The section's first new key brings its place in.
        int earlier = 0;
        for (unsigned j = (unsigned)c->section_first; j < i && !earlier; j++)
            earlier = p->one[j].section_first == c->section_first &&
                      p->one[j].key_first == (int16_t)j && !p->one[j].found;
        if (in->seen && !earlier)
            splices[n++] = {in->at, c->section_first, 1};
    }
    // By place (a value that ends its line, empty, at the text's end stands
    // where new lines go behind it: the value first); few, mostly in order.
    for (unsigned i = 1; i < n; i++)
        for (unsigned j = i; j > 0 && (splices[j - 1].at > splices[j].at ||
                                       (splices[j - 1].at == splices[j].at &&
                                        splices[j - 1].kind > splices[j].kind));
             j--) {
            const struct ini_splice t = splices[j];
            splices[j] = splices[j - 1];
            splices[j - 1] = t;
        }
    unsigned long at = 0;
    for (unsigned i = 0; i < n; i++) {
        const struct ini_splice *sp = &splices[i];
        const struct ini_planned *c = &p->one[sp->change];
        if (plat_copy_bytes(s->in, s->out, sp->at - at) != 0)
            return -1;
        at = sp->at;
        if (sp->kind == 0) {
            const char *value = p->changes[c->key_last].value;
            if (plat_write_bytes(s->out, value, ini_length(value)) != 0 ||
                plat_reread(s->in, at + c->old_len) != 0)
                return -1;
            at += c->old_len;
            continue;
        }
        if (!c->at_line_end && ini_line_end(s, p) != 0)
            return -1;
        const int wrote = ini_plan_new_keys(
            s, p, (unsigned)sp->change,
            c->pattern != INI_NOWHERE ? c->pattern : p->first_key, at == 0);
        if (wrote != 0)
            return wrote;
    }
    if (plat_copy_bytes(s->in, s->out, p->end - at) != 0)
        return -1;
    int appended = 0; // a section was added behind the text
    for (unsigned i = 0; i < p->count; i++) {
        const struct ini_planned *c = &p->one[i];
        if (c->section_first != (int16_t)i || c->seen)
            continue;
        // How the text ends when this section's first put comes: as it
        // stood, unless a put added a line at its end: one that came
        // earlier is its last line; any gave it a line end.
        int grew = appended, ends = p->ends_line || appended;
        for (unsigned j = 0; j < p->count; j++) {
            const struct ini_planned *e = &p->one[j];
            const struct ini_planned *in = &p->one[e->section_first];
            if (e->key_first == (int16_t)j && !e->found && in->seen &&
                in->at == p->end) {
                ends = 1;
                grew |= j < i;
            }
        }
        const int empty = p->end == s->start && !grew;
        const int blank = p->last_blank && !grew;
        const char *section = p->changes[i].section;
        if ((!empty && !ends && ini_line_end(s, p) != 0) ||
            (!empty && !blank && ini_line_end(s, p) != 0) ||
            plat_write_bytes(s->out, "[", 1) != 0 ||
            plat_write_bytes(s->out, section, ini_length(section)) != 0 ||
            plat_write_bytes(s->out, "]", 1) != 0 || ini_line_end(s, p) != 0 ||
            ini_plan_new_keys(s, p, i, p->first_key, 0) != 0)
            return -1;
        appended = 1;
    }
    return 0;
}

int16_t ini_apply_scan(struct plat_file *ini, struct plat_file *tmp,
                       const struct ini_edit *edit, int *, int *seen,
                       struct ini_reason *reason)
{
    struct ini_plan p;
    p.changes = edit->changes;
    p.count = edit->count;
    p.crlf = PLAT_LINE_END_CRLF;
    p.line_ends = 0;
    p.first_key = INI_NOWHERE;
    ini_plan_group(&p);
    // One change: the walk's own matching of its section and key; else
    // every header is looked at.
    const int one = p.count == 1;
    struct ini_scan s;
    ini_scan_begin(&s, &ini_common, ini, 0, one ? p.changes[0].section : 0,
                   one ? p.changes[0].key : 0);
    if (ini_plan_look(&s, &p) != 0) {
        if (s.step)
            ini_fail(reason, s.step, INI_FILE_INI);
        return INI_FILE_ERROR;
    }
    *seen = p.one[0].seen;
    if (plat_seek(ini, 0) != 0)
        return INI_FILE_ERROR;
    plat_text_mode(tmp, PLAT_MODE_BYTES);
    s.out = tmp;
    const int wrote = ini_plan_write(&s, &p);
    if (wrote > 0) // a key line refused for the place it would stand in
        ini_fail(reason, INI_STEP_ARGUMENTS, INI_FILE_INI);
    return wrote != 0 ? INI_FILE_ERROR : INI_UPDATED;
}
