#include "ini/ini.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_refusal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// Opens `file` under its shared lock. A file renamed over the name between
// the lock and the open is not the one locked: both are taken again.
// Returns 0 with both held, or -1 with nothing left open.
static int ini_open_shared(struct plat_file *file, struct plat_lock *lock,
                           const char *file_name,
                           const struct ini_options *options)
{
    for (int tries = 0; tries < 10; tries++) {
        const int locked = plat_lock(lock, file_name, PLAT_LOCK_SHARED,
                                     options ? options->lock_wait : 0);
        if (locked == PLAT_LOCK_TIMED_OUT)
            ini_verdict(options->reason, INI_STEP_LOCK, INI_FILE_INI);
        if (locked != 0)
            return -1;
        const int same = ini_open_checked(file, file_name, "rt", lock, 0);
        if (same > 0)
            return 0;
        if (same == 0)
            plat_close(file);
        plat_unlock(lock);
        if (same < 0)
            return -1;
    }
    return -1;
}

// The text a cut-off update is becoming lies in that update's "tmp.ini":
// in the current directory, beside the file, or in the directory the
// caller names.
int ini_open_journal(struct plat_file *file, const char *file_name,
                     const char *tmp_dir, struct plat_file *tmp,
                     char name[PLAT_NAME_SIZE])
{
    const unsigned beside = plat_dir_length(file_name);
    int unknown = 0; // a tmp.ini there may mark the file: none can tell
    for (int where = 0; where < 3; where++) {
        int built =
            where == 0 ? ini_tmp_name(name, PLAT_NAME_SIZE, 0, ~0u)
            : where == 1
                ? (beside == 0
                       ? -1
                       : ini_tmp_name(name, PLAT_NAME_SIZE, file_name, beside))
                : (!tmp_dir || !*tmp_dir
                       ? -1
                       : ini_tmp_name(name, PLAT_NAME_SIZE, tmp_dir, ~0u));
        const int got =
            built == 0 ? ini_journal_text(file, file_name, name, tmp) : 0;
        if (got == 1)
            return 1;
        unknown |= got < 0;
    }
    // A text that a mark would hide (a Ctrl-Z first) is not read as it
    // stands where a journal that cannot be read may hold it.
    unsigned char first = 0;
    return unknown && plat_peek(file, &first, 1) == 1 && first == 0x1A ? -1 : 0;
}

int ini_open_text(struct ini_text *t, const char *file_name,
                  const struct ini_options *options)
{
    plat_buffer(&t->file, t->buf, sizeof t->buf);
    plat_buffer(&t->journal, t->small, sizeof t->small);
    if (ini_open_shared(&t->file, &t->lock, file_name, options) != 0)
        return -1;
    t->text = &t->file;
    const int journal =
        ini_open_journal(&t->file, file_name, options ? options->tmp_dir : 0,
                         &t->journal, t->tmp_name);
    if (journal < 0) { // a journal that cannot be read may hold the text
        ini_close_text(t);
        return -2;
    }
    if (journal) {
        plat_close(&t->file); // only read
        plat_buffer(&t->journal, t->buf, sizeof t->buf);
        t->text = &t->journal;
    }
    return 0;
}

void ini_close_text(struct ini_text *t)
{
    plat_close(t->text); // only read
    plat_unlock(&t->lock);
}

// Reads the text once from the start and stops at the first match, or at
// the end of the section's first occurrence where the rules read that
// alone. The format upper-cases each piece before it is split; since names
// are compared without regard to case, only the delivered value needs it,
// and it is upper-cased as it is copied.
static int16_t ini_find(struct ini_scan *s, const struct ini_rules *rules,
                        char *value_out, unsigned size, int16_t *step)
{
    *step = INI_STEP_NO_SECTION;
    int got;
    while ((got = ini_seek_section(s)) > 0) {
        *step = INI_STEP_NO_KEY;
        ini_copy_unit(s); // the header: nothing is written
        while ((got = ini_next_unit(s)) > 0 &&
               (s->unit.kind == INI_UNIT_KEY || s->unit.kind == INI_UNIT_PASS))
            if (s->unit.wanted) {
                *step = (int16_t)rules->value(s, value_out, size);
                return *step ? INI_FILE_ERROR : INI_FOUND;
            }
        if (got < 0 || !rules->every_occurrence)
            break;
    }
    if (got >= 0)
        return INI_NOT_FOUND;
    *step = s->step ? s->step : INI_STEP_READ;
    return INI_FILE_ERROR;
}

static int16_t ini_get(const char *file_name, const char *section,
                       const char *key, char *value_out,
                       const struct ini_options *options,
                       const struct ini_rules *rules)
{
    struct ini_reason *why = options ? options->reason : 0;
    ini_no_failure(why);
    struct ini_text t;
    const int opened = ini_open_text(&t, file_name, options);
    if (opened != 0) {
        if (opened < -1) // its text may be a journal's that cannot be read
            ini_verdict(why, INI_STEP_RECOVER, INI_FILE_TMP);
        ini_fail(why, INI_STEP_OPEN, INI_FILE_INI);
        return INI_FILE_ERROR;
    }
    const int16_t file_kind =
        t.text == &t.journal ? INI_FILE_TMP : INI_FILE_INI;
    struct ini_scan scan;
    ini_scan_begin(&scan, rules, t.text, 0, section, key);
    int16_t step;
    int16_t result =
        ini_find(&scan, rules, value_out, ini_size_of(options), &step);
    if (result != INI_FOUND)
        ini_fail(why, step, file_kind);
    ini_close_text(&t);
    return result;
}

int16_t ini_get_value_ex(const char *file_name, const char *section,
                         const char *key, char *value_out,
                         const struct ini_options *options)
{
    return ini_get(file_name, section, key, value_out, options,
                   ini_rules_of(options));
}

// The plain call takes the classic rules by name, so that a program that
// makes only plain calls links none of the others.
int16_t ini_get_value(const char *file_name, const char *section,
                      const char *key, char *value_out)
{
    return ini_get(file_name, section, key, value_out, 0, &ini_classic);
}
