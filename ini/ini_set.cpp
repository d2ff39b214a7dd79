#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_line.h"
#include "ini_str.h"
#include "plat.h"

// Returns 1 when "key=value" and its newline fit one line piece, the
// longest line every reader reads whole, and neither holds a newline, a
// CR or a Ctrl-Z: a longer line would come back as several, its tail read
// as a line of its own; a Ctrl-Z would end the rewritten file there; and
// a reader that ends lines at a lone CR would read what follows one as a
// line of its own (a header, say).
static int ini_fits_key_line(const char *key, const char *value)
{
    const char *texts[2] = {key, value};
    size_t len = 0;
    for (const char *t : texts)
        for (; *t; t++, len++)
            if (*t == '\n' || *t == '\r' || *t == 0x1A)
                return 0;
    return len + 2 <= INI_LINE_SIZE - 1;
}

int ini_write_key_line(struct plat_file *out, const char *key,
                       const char *value)
{
    if (plat_write(out, key, ini_length(key)) != 0 ||
        plat_write(out, "=", 1) != 0 ||
        plat_write(out, value, ini_length(value)) != 0)
        return -1;
    return plat_write(out, "\n", 1);
}

// The scan: copies the INI file into the temporary file and replaces the
// first matching key line of each occurrence of the section. Every piece
// is written with all of its bytes, zero bytes included. Returns
// INI_UPDATED when the whole text reached `tmp` with a line replaced,
// INI_NOT_FOUND when none was or a section ended before the key (*replaced
// then tells whether an earlier occurrence had one, and *seen whether the
// section had any), INI_FILE_ERROR on a failed read or write.
int16_t ini_scan(struct plat_file *ini, struct plat_file *tmp,
                 const struct ini_edit *edit, int *replaced, int *seen)
{
    const char *section = edit->section, *key = edit->key, *value = edit->value;
    char line[INI_LINE_SIZE];
    struct plat_pass_filter header;
    ini_header_filter(section, INI_LINE_SIZE, &header);
    int in_section = 0;
    int continues = 0; // this piece goes on a line begun by the one before
    int dropping = 0;  // the rest of a replaced line is being dropped
    for (;;) {
        if (!in_section && !dropping) {
            // Only a header can start the section: copy the rest as it is.
            int next = plat_pass_pieces(ini, tmp, &header, INI_LINE_SIZE);
            if (next < 0)
                return INI_FILE_ERROR;
            if (next == 0)
                return *replaced ? INI_UPDATED : INI_NOT_FOUND;
        }
        int n = plat_read_piece(ini, line, INI_LINE_SIZE);
        if (n == 0)
            return *replaced ? INI_UPDATED : INI_NOT_FOUND;
        if (n < 0)
            return INI_FILE_ERROR;
        int piece_continues = continues;
        continues = line[n - 1] != '\n';
        if (dropping) {
            dropping = continues;
            continue;
        }
        int wrote;
        if (!in_section) {
            in_section = ini_line_kind(line) == LINE_SECTION &&
                         ini_section_is(line, section);
            *seen |= in_section;
            wrote = plat_write(tmp, line, (size_t)n);
        } else if (ini_line_kind(line) != LINE_KEY) {
            return INI_NOT_FOUND;
        } else if (!piece_continues && ini_key_is(line, key)) {
            // The whole old line gives way, however many pieces it has.
            wrote = ini_write_key_line(tmp, key, value);
            *replaced = 1;
            in_section = 0;
            dropping = continues;
        } else {
            wrote = plat_write(tmp, line, (size_t)n);
        }
        if (wrote != 0)
            return INI_FILE_ERROR;
    }
}

int16_t ini_set_value_ex(const char *file_name, const char *section,
                         const char *key, const char *value,
                         const struct ini_options *options)
{
    const struct ini_edit edit = {0, 0, section, key, value};
    return ini_edit_file(file_name, &edit, ini_fits_key_line(key, value),
                         options);
}

int16_t ini_set_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    return ini_set_value_ex(file_name, section, key, value, 0);
}
