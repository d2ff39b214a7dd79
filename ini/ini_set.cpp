#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_refusal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// Returns the length of `text`, or INI_LINE_SIZE where it holds a newline,
// a CR or a Ctrl-Z.
static size_t ini_line_length(const char *text)
{
    size_t len = 0;
    for (; text[len]; len++)
        if (text[len] == '\n' || text[len] == '\r' || text[len] == 0x1A)
            return INI_LINE_SIZE;
    return len;
}

// Returns 1 when "key=value" and its newline fit one line piece, the
// longest line every reader reads whole, and neither holds a newline, a
// CR or a Ctrl-Z: a longer line would come back as several, its tail read
// as a line of its own; a Ctrl-Z would end the rewritten file there; and
// a reader that ends lines at a lone CR would read what follows one as a
// line of its own (a header, say).
int ini_fits_key_line(const char *key, const char *value)
{
    return ini_line_length(key) + ini_line_length(value) + 2 <=
           INI_LINE_SIZE - 1;
}

// Apart from ini_fits_key_line, so that the plain call links none of it.
int16_t ini_key_line_refusal(const char *key, const char *value)
{
    int16_t refused = ini_holds(key, "\n\r\x1a", INI_ARG_KEY);
    if (!refused)
        refused = ini_holds(value, "\n\r\x1a", INI_ARG_VALUE);
    if (!refused && !ini_fits_key_line(key, value))
        refused = INI_REFUSAL(INI_ARG_KEY | INI_ARG_VALUE, INI_WHY_TOO_LONG);
    return refused;
}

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
