#include "ini/ini.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_refusal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// A file renamed over the name between the lock and the open is not the
// one locked: both are taken again.
int ini_open_shared(struct plat_file *file, struct plat_lock *lock,
                    const char *file_name)
{
    for (int tries = 0; tries < 10; tries++) {
        if (plat_lock(lock, file_name, PLAT_LOCK_SHARED) != 0)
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
        if (built == 0 && ini_journal_text(file, file_name, name, tmp) == 1)
            return 1;
    }
    return 0;
}

// Reads the text once from the start and stops at the first match, or at
// the end of the section's first occurrence where the rules read that
// alone. The format upper-cases each piece before it is split; since names
// are compared without regard to case, only the delivered value needs it,
// and it is upper-cased as it is copied.
static int16_t ini_find(struct ini_scan *s, char *value_out, unsigned size,
                        int16_t *step)
{
    *step = INI_STEP_NO_SECTION;
    int got;
    while ((got = ini_seek_section(s)) > 0) {
        *step = INI_STEP_NO_KEY;
        ini_copy_unit(s); // the header: nothing is written
        while ((got = ini_next_unit(s)) > 0 &&
               (s->unit.kind == INI_UNIT_KEY || s->unit.kind == INI_UNIT_PASS))
            if (s->unit.matches) {
                *step = (int16_t)s->rules->value(s, value_out, size);
                return *step ? INI_FILE_ERROR : INI_FOUND;
            }
        if (got < 0 || !s->rules->every_occurrence)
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
    ini_note_refusal(why, 0);
    struct plat_lock lock;
    struct plat_file file, journal;
    unsigned char buf[PLAT_BUF_SIZE], small[PLAT_MIN_BUF_SIZE * 8];
    char tmp_name[PLAT_NAME_SIZE];
    plat_buffer(&file, buf, sizeof buf);
    plat_buffer(&journal, small, sizeof small);
    if (ini_open_shared(&file, &lock, file_name) != 0) {
        ini_fail(why, INI_STEP_OPEN, INI_FILE_INI);
        return INI_FILE_ERROR;
    }
    struct plat_file *text = &file;
    int16_t file_kind = INI_FILE_INI;
    if (ini_open_journal(&file, file_name, options ? options->tmp_dir : 0,
                         &journal, tmp_name)) {
        // Read the journal's text through the large buffer.
        plat_close(&file); // only read
        plat_buffer(&journal, buf, sizeof buf);
        text = &journal;
        file_kind = INI_FILE_TMP;
    }
    struct ini_scan scan;
    ini_scan_begin(&scan, rules, text, 0, section, key);
    int16_t step;
    int16_t result = ini_find(&scan, value_out, ini_size_of(options), &step);
    if (result != INI_FOUND)
        ini_fail(why, step, file_kind);
    plat_close(text); // only read
    plat_unlock(&lock);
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
