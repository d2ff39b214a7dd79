#include "ini/ini.h"
#include "ini_line.h"
#include "ini_str.h"
#include "plat.h"

// The temporary file that holds the new text while the update runs.
static const char INI_TMP_NAME[] = "tmp.ini";

// Returns 1 when `text` cannot stand in a key line: a newline would split
// the line, and a Ctrl-Z would end the rewritten file there.
static int ini_breaks_line(const char *text)
{
    for (; *text; text++)
        if (*text == '\n' || *text == 0x1A)
            return 1;
    return 0;
}

// Writes "key=value\n" to `out`.
static int ini_write_key_line(struct plat_file *out, const char *key,
                              const char *value)
{
    if (plat_write(out, key, ini_length(key)) != 0 ||
        plat_write(out, "=", 1) != 0 ||
        plat_write(out, value, ini_length(value)) != 0)
        return -1;
    return plat_write(out, "\n", 1);
}

// Copies `in` into `out` piece by piece: INI_UPDATED once all of it is
// written, else INI_FILE_ERROR.
static int16_t ini_copy_file(struct plat_file *in, struct plat_file *out)
{
    char line[INI_LINE_SIZE];
    for (;;) {
        int n = plat_read_piece(in, line, INI_LINE_SIZE);
        if (n == 0)
            return INI_UPDATED;
        if (n < 0 || plat_write(out, line, (size_t)n) != 0)
            return INI_FILE_ERROR;
    }
}

// The scan: copies the INI file into the temporary file and replaces the
// first matching key line of each occurrence of the section. Every piece
// is written with all of its bytes, zero bytes included. Returns
// INI_UPDATED when the whole text reached `tmp` with a line replaced,
// INI_NOT_FOUND when none was or a section ended before the key (*replaced
// then tells whether an earlier occurrence had one), INI_FILE_ERROR on a
// failed read or write.
static int16_t ini_scan(struct plat_file *ini, struct plat_file *tmp,
                        const char *section, const char *key, const char *value,
                        int *replaced)
{
    char line[INI_LINE_SIZE];
    int in_section = 0;
    int continues = 0; // this piece goes on a line begun by the one before
    int dropping = 0;  // the rest of a replaced line is being dropped
    for (;;) {
        if (!in_section && !dropping) {
            // Only a header can start the section: copy the rest as it is.
            int next = plat_pass_pieces(ini, tmp, '[', INI_LINE_SIZE);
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

// The update, step by step:
//  1. Refuse a key or value that cannot be one key line, and an INI file
//     that is the temporary file itself.
//  2. Open the INI file for reading and create or truncate "tmp.ini".
//  3. Scan: copy the INI file into "tmp.ini", replacing the matching lines.
//  4. Only when a line was replaced and "tmp.ini" received the whole text:
//     put "tmp.ini" on disk, truncate the INI file and copy "tmp.ini" back.
//  5. Close both. Remove "tmp.ini" when the update succeeded or no line was
//     replaced; otherwise leave it: it holds the new text that did not
//     reach the INI file.
int16_t ini_set_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    if (ini_breaks_line(key) || ini_breaks_line(value) ||
        plat_same_file(file_name, INI_TMP_NAME))
        return INI_FILE_ERROR;

    struct plat_file ini, tmp;
    if (plat_open(&ini, file_name, "rt") != 0)
        return INI_FILE_ERROR;
    if (plat_open(&tmp, INI_TMP_NAME, "w+t") != 0) {
        plat_close(&ini);
        return INI_FILE_ERROR;
    }

    int replaced = 0;
    int16_t result = ini_scan(&ini, &tmp, section, key, value, &replaced);
    plat_close(&ini);
    if (result == INI_UPDATED) {
        if (plat_sync(&tmp) != 0 || plat_open(&ini, file_name, "wt") != 0) {
            result = INI_FILE_ERROR;
        } else {
            if (plat_rewind(&tmp) != 0)
                result = INI_FILE_ERROR;
            else
                result = ini_copy_file(&tmp, &ini);
            if (plat_close(&ini) != 0)
                result = INI_FILE_ERROR;
        }
    }
    plat_close(&tmp);
    if (result == INI_UPDATED || !replaced)
        plat_remove(INI_TMP_NAME);
    return result;
}
