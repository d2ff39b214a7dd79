// Listing: the section names of an INI file, and the keys of a section as
// a lookup reads it, one item a call. Each call opens the file as a lookup
// does, goes on from the caller's cursor (a byte offset: where a unit
// begins) and closes the file again.
#include "ini/ini.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// Opens the text of `file_name` (ini_open_text) at byte `offset`. A text
// that is empty (the file begins with a Ctrl-Z: a copy back into it is
// under way or was cut off, and its "tmp.ini" is not where a lookup looks)
// has nothing behind any offset either, so that no part of a text behind
// the mark is ever listed. Returns 1 with the text open at `offset`, 0 with
// it open and empty, -1 with nothing open.
static int ini_list_open(struct ini_text *t, const char *file_name,
                         unsigned long offset,
                         const struct ini_options *options)
{
    if (ini_open_text(t, file_name, options) != 0)
        return -1;
    char first;
    long got = offset > 0 ? plat_read_bytes(t->text, &first, 1) : 1;
    if (got == 1 && (offset == 0 || plat_seek(t->text, offset) == 0))
        return 1;
    if (got == 0)
        return 0;
    ini_close_text(t);
    return -1;
}

// Begins a listing's call: its reason cleared, then the text opened as
// ini_list_open opens it; a failure to open is the call's reason.
static int ini_list_begin(struct ini_text *t, const char *file_name,
                          unsigned long offset,
                          const struct ini_options *options)
{
    struct ini_reason *why = options ? options->reason : 0;
    ini_no_failure(why);
    const int at = ini_list_open(t, file_name, offset, options);
    if (at < 0)
        ini_fail(why, INI_STEP_OPEN, INI_FILE_INI);
    return at;
}

// The reason of a listing's failure: where the text is at fault, that,
// else a read's.
static int16_t ini_list_failed(const struct ini_scan *s, int16_t step,
                               const struct ini_options *options)
{
    ini_fail(options ? options->reason : 0,
             step      ? step
             : s->step ? s->step
                       : INI_STEP_READ,
             INI_FILE_INI);
    return INI_FILE_ERROR;
}

static int16_t ini_list_sections(const char *file_name,
                                 struct ini_cursor *cursor, char *name_out,
                                 const struct ini_options *options,
                                 const struct ini_rules *rules)
{
    struct ini_text t;
    const int at = ini_list_begin(&t, file_name, cursor->offset, options);
    if (at < 0)
        return INI_FILE_ERROR;
    struct ini_scan s;
    ini_scan_begin(&s, rules, t.text, 0, 0, 0);
    int16_t result = INI_NOT_FOUND;
    if (at == 1) {
        int found = ini_seek_section(&s);
        ini_copy_unit(&s); // nothing is written
        int16_t step = 0;
        if (found > 0 && (step = (int16_t)ini_spelling_of(rules)->name(
                              &s, name_out, ini_size_of(options))) == 0)
            result = INI_FOUND;
        if (found < 0 || step)
            result = ini_list_failed(&s, step, options);
        else
            cursor->offset = plat_tell(t.text);
    }
    ini_close_text(&t);
    return result;
}

int16_t ini_next_section(const char *file_name, struct ini_cursor *cursor,
                         char *name_out)
{
    return ini_list_sections(file_name, cursor, name_out, 0, &ini_classic);
}

int16_t ini_next_section_ex(const char *file_name, struct ini_cursor *cursor,
                            char *name_out, const struct ini_options *options)
{
    return ini_list_sections(file_name, cursor, name_out, options,
                             ini_rules_of(options));
}

// Reads on to the next key line of the section that is not blank and gives
// its key and value: in its first occurrence, or under rules that read
// every occurrence, in the next one where one ends. Where the keys end,
// the cursor stays there, so that every later call ends there too.
static int16_t ini_next_key_line(struct ini_scan *s, struct ini_cursor *cursor,
                                 char *key_out, char *value_out,
                                 const struct ini_options *options)
{
    const struct ini_unit *u = &s->unit;
    for (;;) {
        unsigned long here = plat_tell(s->in);
        int got = ini_next_unit(s);
        if (got > 0 && u->kind == INI_UNIT_HEADER &&
            s->rules->every_occurrence) {
            got = ini_seek_section(s); // this one, or the next
            ini_copy_unit(s);          // nothing is written
            here = plat_tell(s->in);
            if (got > 0)
                continue;
        }
        if (got < 0)
            return ini_list_failed(s, 0, options);
        if (got == 0 || u->kind == INI_UNIT_HEADER ||
            u->kind == INI_UNIT_BREAK) {
            cursor->offset = here;
            return INI_NOT_FOUND;
        }
        if (u->kind == INI_UNIT_KEY) {
            const unsigned size = ini_size_of(options);
            const struct ini_spelling *spelling = ini_spelling_of(s->rules);
            // Both buffers stay as they were where either does not fit.
            int16_t step =
                spelling->fits ? (int16_t)spelling->fits(s, size) : 0;
            if (step)
                return ini_list_failed(s, step, options);
            step = (int16_t)spelling->key(s, key_out, size);
            if (step == INI_NO_KEY)
                continue; // blank
            if (!step)
                step = (int16_t)s->rules->value(s, value_out, size);
            if (step)
                return ini_list_failed(s, step, options);
            cursor->offset = plat_tell(s->in);
            return INI_FOUND;
        }
    }
}

static int16_t ini_list_keys(const char *file_name, const char *section,
                             struct ini_cursor *cursor, char *key_out,
                             char *value_out, const struct ini_options *options,
                             const struct ini_rules *rules)
{
    struct ini_text t;
    const int at = ini_list_begin(
        &t, file_name, cursor->section_seen ? cursor->offset : 0, options);
    if (at < 0)
        return INI_FILE_ERROR;
    struct ini_scan s;
    ini_scan_begin(&s, rules, t.text, 0, section, 0);
    int16_t result = INI_NOT_FOUND;
    if (at == 1 && !cursor->section_seen) {
        int found = ini_seek_section(&s);
        ini_copy_unit(&s); // nothing is written
        if (found < 0)
            result = ini_list_failed(&s, 0, options);
        if (found > 0) {
            cursor->section_seen = 1;
            cursor->offset = plat_tell(t.text);
        }
    }
    if (at == 1 && cursor->section_seen)
        result = ini_next_key_line(&s, cursor, key_out, value_out, options);
    else if (result == INI_NOT_FOUND)
        ini_fail(options ? options->reason : 0,
                 cursor->section_seen ? INI_STEP_NO_KEY : INI_STEP_NO_SECTION,
                 INI_FILE_INI);
    ini_close_text(&t);
    return result;
}

int16_t ini_next_key(const char *file_name, const char *section,
                     struct ini_cursor *cursor, char *key_out, char *value_out)
{
    return ini_list_keys(file_name, section, cursor, key_out, value_out, 0,
                         &ini_classic);
}

int16_t ini_next_key_ex(const char *file_name, const char *section,
                        struct ini_cursor *cursor, char *key_out,
                        char *value_out, const struct ini_options *options)
{
    return ini_list_keys(file_name, section, cursor, key_out, value_out,
                         options, ini_rules_of(options));
}
