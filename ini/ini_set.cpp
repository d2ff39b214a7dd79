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

// Returns 1 when the INI file's text is a proper prefix of that of
// "tmp.ini": what an update leaves when it is cut off while copying back.
// The INI file's last character may then be the CR of a CR LF pair whose
// LF was never written.
// `ini` and `tmp` are the caller's streams, closed before and after.
static int ini_copy_back_was_cut(const char *file_name, struct plat_file *ini,
                                 struct plat_file *tmp)
{
    // Only a "tmp.ini" of the user's own can be one that an update left;
    // another user's file, or a link, must not reach the INI file.
    if (!plat_is_own_file(INI_TMP_NAME) ||
        plat_open(tmp, INI_TMP_NAME, "rt") != 0)
        return 0;
    if (plat_open(ini, file_name, "rt") != 0) {
        plat_close(tmp);
        return 0;
    }
    char a[INI_LINE_SIZE], b[INI_LINE_SIZE];
    int cut = 0;
    for (;;) {
        // Both texts are the same up to the INI file's end, and so are
        // their pieces, but for the INI file's last one.
        int na = plat_read_piece(ini, a, INI_LINE_SIZE);
        int nb = plat_read_piece(tmp, b, INI_LINE_SIZE);
        if (na < 0 || nb < 0)
            break;
        if (na == 0) {
            cut = nb > 0;
            break;
        }
        if (na > nb)
            break;
        int same = 0;
        while (same < na && a[same] == b[same])
            same++;
        if (same == na && na == nb)
            continue;
        if (same == na ||
            (same == na - 1 && a[same] == '\r' && b[same] == '\n'))
            cut = plat_read_piece(ini, a, INI_LINE_SIZE) == 0;
        break;
    }
    plat_close(ini);
    plat_close(tmp);
    return cut;
}

// Finishes the copy back of an update that was cut off, so that the only
// complete copy of its text, in "tmp.ini", is not overwritten. Returns 0
// when there was none or it is done now, -1 when it failed. `ini` and `tmp`
// are the caller's streams, closed before and after.
static int ini_finish_copy_back(const char *file_name, struct plat_file *ini,
                                struct plat_file *tmp)
{
    if (!ini_copy_back_was_cut(file_name, ini, tmp))
        return 0;
    if (plat_open(tmp, INI_TMP_NAME, "rt") != 0)
        return -1;
    if (plat_open(ini, file_name, "wt") != 0) {
        plat_close(tmp);
        return -1;
    }
    int16_t copied = ini_copy_file(tmp, ini);
    int synced = plat_sync(ini);
    int closed = plat_close(ini);
    plat_close(tmp);
    return copied == INI_UPDATED && synced == 0 && closed == 0 ? 0 : -1;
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
            const struct plat_piece_pattern header = {'[', SECTION_DELIMITERS,
                                                      section};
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
//  2. If an earlier update was cut off while copying back (the INI file
//     holds the start of the text in "tmp.ini"), finish that copy first.
//  3. Open the INI file for reading and create or truncate "tmp.ini".
//  4. Scan: copy the INI file into "tmp.ini", replacing the matching lines.
//  5. Only when a line was replaced and "tmp.ini" received the whole text:
//     put "tmp.ini" on disk, truncate the INI file and copy "tmp.ini" back.
//  6. Close both. Remove "tmp.ini" when the update succeeded or no line was
//     replaced; otherwise leave it: it holds the new text that did not
//     reach the INI file.
int16_t ini_set_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    struct plat_file ini, tmp;
    if (ini_breaks_line(key) || ini_breaks_line(value) ||
        plat_same_file(file_name, INI_TMP_NAME) ||
        ini_finish_copy_back(file_name, &ini, &tmp) != 0)
        return INI_FILE_ERROR;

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
