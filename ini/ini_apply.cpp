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

// What the plan keeps of each change. Each change points to the first
// change of its section and to the first of its section and key, which
// keep what the plan learns of that section or key.
struct ini_planned {
    const struct ini_change *change;
    struct ini_planned *section; // the first change of its section
    struct ini_planned *key;     // the first change of its section and key
    const char *value;           // on a key's first: its last change's value
    unsigned long place;         // on a key's first, found: the value's place
    unsigned long old_len;       // in the file, and the old value's length
    unsigned long at;            // on a section's first: where its lines go
    unsigned long pattern;       // and the key line whose layout they take
    uint8_t found;               // on a key's first: a lookup finds it
    uint8_t seen;                // on a section's first: it has an occurrence
    uint8_t at_line_end;         // a line end stands before `at`
    uint8_t adds;                // a key of it is not found: new lines go in
};

// The whole plan, its arrays last (see struct ini_scan). A splice is a
// place where the copy changes: a found key's value, or where a section's
// new key lines go (in its first occurrence). The look notes the splices as
// it passes their places, so they stand in the file's order (a value that
// ends its line, empty, at the text's end comes before the new lines behind
// it).
struct ini_plan {
    struct ini_planned *last; // one past the last change
    unsigned splices;
    unsigned long first_key; // the file's first key line
    unsigned long end;       // where the text ends
    int16_t crlf;            // the file's line end is CR LF
    int16_t line_ends;       // a line with a line end was seen
    int16_t ends_line;       // the text ends in a line end
    int16_t last_blank;      // its last line is blank
    struct ini_planned one[INI_CHANGES_MAX];
    // The splices: each the first change of the key whose value it is, or
    // (`lines` 1) of the section whose lines go there.
    struct ini_planned *splice[2 * INI_CHANGES_MAX];
    uint8_t lines[2 * INI_CHANGES_MAX];
};

// Returns 1 when the names `a` and `b` are equal without regard to case.
static int ini_same_name(const char *a, const char *b)
{
    return ini_span_ieq(a, ini_length(a), b);
}

// Groups the `count` changes by section and key.
static void ini_plan_group(struct ini_plan *p, const struct ini_change *changes,
                           unsigned count)
{
    p->last = p->one + count;
    for (struct ini_planned *c = p->one; c < p->last; c++, changes++) {
        c->change = changes;
        c->section = c->key = c;
        c->value = changes->value;
        c->found = c->seen = c->adds = 0;
        c->at_line_end = 1;
        c->at = 0;
        c->pattern = INI_NOWHERE;
        struct ini_planned *in = p->one;
        while (in < c &&
               (in->section != in ||
                !ini_same_name(changes->section, in->change->section)))
            in++;
        if (in == c)
            continue;
        c->section = in;
        for (struct ini_planned *k = in; k < c; k++)
            if (k->key == k && k->section == in &&
                ini_same_name(changes->key, k->change->key)) {
                c->key = k;
                k->value = changes->value; // the last change's wins
                break;
            }
    }
}

// Finds in *named the first change of the section that the header held
// names (`in` NULL), or of section `in`'s key that the key line held has;
// NULL for none. Returns 0, or -1 when a read failed.
static int ini_plan_named(struct ini_scan *s, struct ini_plan *p,
                          const struct ini_planned *in,
                          struct ini_planned **named)
{
    const struct ini_unit *u = &s->unit;
    *named = 0;
    if (s->section) { // one change: the walk has matched its names
        if (u->wanted)
            *named = p->one;
        return 0;
    }
    for (struct ini_planned *c = p->one; c < p->last; c++) {
        if (in ? c->key != c || c->section != in : c->section != c)
            continue;
        const int same = ini_line_names(
            s, u->from, u->to, in ? c->change->key : c->change->section);
        if (same < 0)
            return -1;
        if (same) {
            *named = c;
            break;
        }
    }
    return 0;
}

// Notes a splice of change `c` (its section's lines, or its key's value).
static void ini_plan_splice(struct ini_plan *p, struct ini_planned *c,
                            int lines)
{
    p->lines[p->splices] = (uint8_t)lines;
    p->splice[p->splices++] = c;
}

// Looks back from the text's end for how its last line ends and whether
// it is blank (only blanks; a CR right before its LF belongs to its end).
static int ini_plan_end(struct ini_scan *s, struct ini_plan *p)
{
    p->ends_line = 0;
    p->last_blank = 1;
    for (unsigned long at = p->end; at > s->start; at--) {
        unsigned char c;
        if (plat_reread(s->in, at - 1) != 0 ||
            plat_read_bytes(s->in, &c, 1) != 1)
            return -1;
        if (at == p->end && c == '\n') {
            p->ends_line = 1;
            continue;
        }
        if (p->ends_line && at + 1 == p->end && c == '\r')
            continue;
        if (c != ' ' && c != '\t') {
            p->last_blank = c == '\n';
            break;
        }
    }
    return 0;
}

// The plan's look at the text: line by line until the first line end and
// the first key line are known, and inside the occurrences of the changes'
// sections; in bulk from header to header elsewhere. Returns 0 or -1.
static int ini_plan_look(struct ini_scan *s, struct ini_plan *p)
{
    const struct ini_unit *u = &s->unit;
    struct ini_planned *g = 0; // the first change of the section the walk
                               // is in (the lines before the first header:
                               // the section "", if changed)
    for (struct ini_planned *c = p->one; c < p->last && !g; c++)
        if (c->section == c && !c->change->section[0])
            g = c;
    int first = g != 0; // the walk is in that section's first occurrence
    if (first)
        g->seen = 1; // it goes at the text's start, past a mark
    int got;
    for (;;) {
        if (!g && p->line_ends && p->first_key != INI_NOWHERE)
            got = ini_seek_section(s); // to the next header that may do
        else
            got = ini_next_unit(s);
        if (got <= 0)
            break;
        ini_copy_unit(s); // nothing is written
        const int has_end = u->length > u->end;
        if (u->at == 0 && first)
            g->at = s->start;
        if (has_end && !p->line_ends) {
            p->line_ends = 1;
            p->crlf = u->length - u->end == 2;
        }
        if (u->kind == INI_UNIT_HEADER) {
            if (first)
                ini_plan_splice(p, g, 1); // its first occurrence ends
            if (ini_plan_named(s, p, 0, &g) != 0)
                return -1;
            first = g && !g->seen;
            if (first) {
                g->seen = 1;
                g->at = u->at + u->length;
                g->at_line_end = (uint8_t)has_end;
            }
            continue;
        }
        if (u->kind != INI_UNIT_KEY)
            continue;
        if (p->first_key == INI_NOWHERE)
            p->first_key = u->at;
        if (!g)
            continue;
        struct ini_planned *k;
        if (ini_plan_named(s, p, g, &k) != 0)
            return -1;
        if (k && !k->found) {
            k->found = 1;
            k->place = u->at + u->value;
            k->old_len = u->value_end - u->value;
            ini_plan_splice(p, k, 0);
        }
        if (first) {
            g->pattern = u->at;
            g->at = u->at + u->length;
            g->at_line_end = (uint8_t)has_end;
        }
    }
    if (first)
        ini_plan_splice(p, g, 1); // the text ends its first occurrence
    p->end = plat_tell(s->in);
    return got < 0 ? got : ini_plan_end(s, p);
}

// Writes the file's line end.
static int ini_line_end(struct ini_scan *s, const struct ini_plan *p)
{
    return p->crlf ? plat_write_bytes(s->out, "\r\n", 2)
                   : plat_write_bytes(s->out, "\n", 1);
}

// Returns 1 when `text` begins with the bytes of a byte-order mark.
static int ini_marks(const char *text)
{
    const unsigned char *t = (const unsigned char *)text;
    return (t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF) ||
           (t[0] == 0xFE && t[1] == 0xFF) || (t[0] == 0xFF && t[1] == 0xFE);
}

// Writes the new key lines of section `g`, those of its keys that a
// lookup does not find, each with the file's line end and in the layout of
// the key line at `pattern` (INI_NOWHERE: "key=value"), which is read again
// for it: its blanks before the key, before the '=' and after it. At the
// file's first byte (`at_start`) a key line that would read as a
// byte-order mark there, which no lookup could find, is refused: returns 1
// before writing it. Else returns 0 or -1.
static int ini_plan_new_keys(struct ini_scan *s, const struct ini_plan *p,
                             const struct ini_planned *g, unsigned long pattern,
                             int at_start)
{
    const struct ini_unit *u = &s->unit;
    const int copied = pattern != INI_NOWHERE;
    if (copied) {
        const unsigned long here = plat_tell(s->in);
        if (plat_reread(s->in, pattern) != 0 || ini_next_unit(s) <= 0 ||
            plat_reread(s->in, here) != 0)
            return -1;
        s->held = 0; // only looked at again
    }
    for (const struct ini_planned *c = g; c < p->last; c++) {
        if (c->section != g || c->key != c || c->found)
            continue;
        const char *key = c->change->key;
        if (at_start && (!copied || u->from == u->begin) && ini_marks(key))
            return 1;
        at_start = 0;
        if ((copied && ini_copy_line_bytes(s, u->begin, u->from) != 0) ||
            plat_write_bytes(s->out, key, ini_length(key)) != 0 ||
            (copied && ini_copy_line_bytes(s, u->to, u->eq) != 0) ||
            plat_write_bytes(s->out, "=", 1) != 0 ||
            (copied && ini_copy_line_bytes(s, u->eq + 1, u->value) != 0) ||
            plat_write_bytes(s->out, c->value, ini_length(c->value)) != 0 ||
            ini_line_end(s, p) != 0)
            return -1;
    }
    return 0;
}

// Copies the text into s->out with the plan's splices, then adds the new
// sections behind it. The stream stands at the text's start. Returns 0,
// -1 on a failure, or 1 for a key line refused where it would stand.
static int ini_plan_write(struct ini_scan *s, struct ini_plan *p)
{
    // Which sections get new lines, and the first change that adds a line
    // at the text's end, where a section's lines go (NULL: none).
    const struct ini_planned *tail = 0;
    for (struct ini_planned *c = p->one; c < p->last; c++) {
        struct ini_planned *in = c->section;
        if (c->key != c || c->found)
            continue;
        in->adds = 1;
        if (!tail && in->seen && in->at == p->end)
            tail = c;
    }
    unsigned long at = 0;
    for (unsigned i = 0; i < p->splices; i++) {
        const struct ini_planned *c = p->splice[i];
        const int lines = p->lines[i];
        if (lines && !c->adds)
            continue;
        const unsigned long to = lines ? c->at : c->place;
        if (plat_copy_bytes(s->in, s->out, to - at) != 0)
            return -1;
        at = to;
        if (!lines) {
            if (plat_write_bytes(s->out, c->value, ini_length(c->value)) != 0 ||
                plat_reread(s->in, at + c->old_len) != 0)
                return -1;
            at += c->old_len;
            continue;
        }
        const unsigned long pattern =
            c->pattern != INI_NOWHERE ? c->pattern : p->first_key;
        if (!c->at_line_end && ini_line_end(s, p) != 0)
            return -1;
        const int wrote = ini_plan_new_keys(s, p, c, pattern, at == 0);
        if (wrote != 0)
            return wrote;
    }
    if (plat_copy_bytes(s->in, s->out, p->end - at) != 0)
        return -1;
    int appended = 0; // a section was added behind the text
    for (const struct ini_planned *c = p->one; c < p->last; c++) {
        if (c->section != c || c->seen)
            continue;
        // How the text ends when this section's first put comes: as it
        // stood, unless a put added a line at its end: one that came
        // earlier is its last line; any gave it a line end.
        const int grew = appended || (tail && tail < c);
        const int ends = p->ends_line || appended || tail;
        const int empty = p->end == s->start && !grew;
        const int blank = p->last_blank && !grew;
        const char *section = c->change->section;
        if ((!empty && !ends && ini_line_end(s, p) != 0) ||
            (!empty && !blank && ini_line_end(s, p) != 0) ||
            plat_write_bytes(s->out, "[", 1) != 0 ||
            plat_write_bytes(s->out, section, ini_length(section)) != 0 ||
            plat_write_bytes(s->out, "]", 1) != 0 || ini_line_end(s, p) != 0 ||
            ini_plan_new_keys(s, p, c, p->first_key, 0) != 0)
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
    p.splices = 0;
    p.crlf = PLAT_LINE_END_CRLF;
    p.line_ends = 0;
    p.first_key = INI_NOWHERE;
    ini_plan_group(&p, edit->changes, edit->count);
    // One change: the walk's own matching of its section and key; else
    // every header is looked at.
    const int one = edit->count == 1;
    struct ini_scan s;
    ini_scan_begin(&s, &ini_common, ini, 0, one ? edit->changes[0].section : 0,
                   one ? edit->changes[0].key : 0);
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
