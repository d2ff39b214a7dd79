#include "ini_scan.h"

// Kept apart, not inlined: its stores take less room once than in every
// walk that begins here.
__attribute__((noinline)) void
ini_scan_begin(struct ini_scan *s, const struct ini_rules *rules,
               struct plat_file *in, struct plat_file *out, const char *section,
               const char *key)
{
    s->rules = rules;
    s->in = in;
    s->out = out;
    s->section = section;
    s->key = key;
    s->held = s->root = s->first = s->step = 0;
    s->start = 0;
    s->unit.continues = 0;
    rules->begin(s);
}

int ini_next_unit(struct ini_scan *s)
{
    s->first = s->root = 0; // a unit read: the text's start is behind
    int got = s->rules->read(s);
    s->held = got > 0;
    return got;
}

int ini_copy_unit(struct ini_scan *s)
{
    if (!s->held)
        return 0;
    s->held = 0;
    return s->rules->copy(s);
}

int ini_drop_line(struct ini_scan *s)
{
    s->held = 0;
    return s->rules->drop(s);
}

int ini_seek_section(struct ini_scan *s)
{
    if (s->root) {
        s->root = 0; // the section "" begins with the text
        return 1;
    }
    for (;;) {
        if (!s->held) {
            // Only a header can be the one: pass over the rest in bulk,
            // but for a first unit that may begin with a mark. A build that
            // is small over fast reads unit by unit: its pass would stop at
            // every piece that may be a header, and read the rest as the
            // rules do.
            int next = s->first || !PLAT_FAST
                           ? 1
                           : plat_pass_pieces(s->in, s->out, &s->header,
                                              s->rules->size);
            if (next > 0)
                next = ini_next_unit(s);
            if (next <= 0)
                return next;
        }
        if (s->unit.kind == INI_UNIT_HEADER && s->unit.wanted)
            return 1;
        if (ini_copy_unit(s) != 0)
            return -1;
    }
}

int ini_copy_rest(struct ini_scan *s)
{
    int found;
    while ((found = ini_seek_section(s)) > 0)
        if (ini_copy_unit(s) != 0)
            return -1;
    return found;
}

int ini_replace_unit(struct ini_scan *s, const char *value)
{
    s->held = 0;
    return s->rules->replace(s, value);
}
