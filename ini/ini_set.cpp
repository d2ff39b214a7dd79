#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// The scan: copies the INI file into the temporary file and replaces the
// first matching key line of the section: under the classic rules of each
// occurrence, under the common rules the one a lookup finds. Every byte
// else is copied as it stands, zero bytes included. Returns INI_UPDATED
// when the whole text reached `tmp` with a line replaced, INI_NOT_FOUND
// when none was or, under the classic rules, an occurrence ended before
// the key (*replaced then tells whether an earlier occurrence had one, and
// *seen whether the section had any), INI_FILE_ERROR on a failed read or
// write or a text the rules refuse (`reason` then says why).
int16_t ini_set_scan(struct plat_file *ini, struct plat_file *tmp,
                     const struct ini_edit *edit, int *replaced, int *seen,
                     struct ini_reason *reason)
{
    struct ini_scan s;
    ini_scan_begin(&s, edit->rules, ini, tmp, edit->section, edit->key);
    int got;
    while ((got = ini_seek_section(&s)) > 0) {
        *seen = 1;
        if (ini_copy_unit(&s) != 0)
            return INI_FILE_ERROR;
        const struct ini_unit *u = &s.unit;
        while ((got = ini_next_unit(&s)) > 0 &&
               (u->kind == INI_UNIT_KEY || u->kind == INI_UNIT_PASS) &&
               !(u->wanted && !u->continued))
            if (ini_copy_unit(&s) != 0)
                return INI_FILE_ERROR;
        if (got <= 0)
            break;
        if (u->kind != INI_UNIT_KEY || !u->wanted) {
            // The occurrence ended before the key.
            if (!s.rules->every_occurrence)
                return INI_NOT_FOUND;
            continue;
        }
        if (ini_replace_unit(&s, edit->value) != 0)
            return INI_FILE_ERROR;
        *replaced = 1;
        if (s.rules->every_occurrence) {
            got = ini_copy_rest(&s);
            break;
        }
    }
    if (got >= 0)
        return *replaced ? INI_UPDATED : INI_NOT_FOUND;
    if (s.step)
        ini_fail(reason, s.step, INI_FILE_INI);
    return INI_FILE_ERROR;
}

int16_t ini_set_value_ex(const char *file_name, const char *section,
                         const char *key, const char *value,
                         const struct ini_options *options)
{
    const struct ini_rules *rules = ini_rules_of(options);
    const struct ini_edit edit = {0, 0, rules, section, key, value, 0, 0};
    return ini_edit_checked(file_name, &edit,
                            rules == &ini_common
                                ? ini_common_takes(section, key, value)
                                : ini_key_line_refusal(key, value),
                            options);
}

// The plain call takes the classic rules by name, so that a program that
// makes only plain calls links none of the others.
int16_t ini_set_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    const struct ini_edit edit = {0, 0, &ini_classic, section, key, value,
                                  0, 0};
    return ini_edit_file(file_name, &edit, ini_fits_key_line(key, value), 0);
}
