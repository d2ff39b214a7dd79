#include "ini_scan.h"

void ini_scan_begin(struct ini_scan *s, const struct ini_rules *rules,
                    struct plat_file *in, struct plat_file *out,
                    const char *section, const char *key)
{
    s->rules = rules;
    s->in = in;
    s->out = out;
    s->section = section;
    s->key = key;
    s->held = 0;
    s->unit.continues = 0;
    rules->filter(section, &s->header);
}

int ini_next_unit(struct ini_scan *s)
{
    int got = s->rules->read(s);
    s->held = got > 0;
    return got;
}

int ini_copy_unit(struct ini_scan *s)
{
    s->held = 0;
    return s->out ? plat_write(s->out, s->unit.text, (size_t)s->unit.n) : 0;
}

int ini_drop_line(struct ini_scan *s)
{
    s->held = 0;
    while (s->unit.continues) {
        int got = s->rules->read(s);
        if (got <= 0)
            return got;
    }
    return 0;
}

int ini_seek_section(struct ini_scan *s)
{
    for (;;) {
        if (!s->held) {
            // Only a header can be the one: pass over the rest in bulk.
            int next =
                plat_pass_pieces(s->in, s->out, &s->header, s->rules->size);
            if (next > 0)
                next = ini_next_unit(s);
            if (next <= 0)
                return next;
        }
        if (ini_copy_unit(s) != 0)
            return -1;
        if (s->unit.kind == INI_UNIT_HEADER && s->unit.names)
            return 1;
    }
}

int ini_copy_rest(struct ini_scan *s)
{
    int found;
    while ((found = ini_seek_section(s)) > 0)
        ;
    return found;
}
