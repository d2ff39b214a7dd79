#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_str.h"
#include "plat.h"

// Returns 1 when "key=value" and its newline fit one line piece, the
// longest line every reader reads whole, and neither holds a newline or a
// Ctrl-Z: a longer line would come back as several, its tail read as a
// line of its own, and a Ctrl-Z would end the rewritten file there.
static int ini_fits_key_line(const char *key, const char *value)
{
    const char *texts[2] = {key, value};
    size_t len = 0;
    for (const char *t : texts)
        for (; *t; t++, len++)
            if (*t == '\n' || *t == 0x1A)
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

// Puts the journal's record behind the new text in "tmp.ini" (`tmp`),
// then copies the text over the INI file `file_name` (`ini`, closed), which
// must still be the file `id` that was scanned. Returns INI_UPDATED once
// the text is on disk there. Otherwise *keep says whether "tmp.ini" must
// stay: with its record when the copy back began, as the text alone when
// the INI file could not be reopened.
static int16_t ini_copy_back(struct plat_file *ini, struct plat_file *tmp,
                             const char *file_name,
                             const struct plat_file_id *id, int *keep)
{
    unsigned long text_len = plat_tell(tmp);
    struct ini_mark mark;
    *keep = 0;
    if (ini_journal_write(tmp, text_len, id, &mark) != 0 ||
        plat_sync(tmp) != 0 || plat_sync_dir(INI_TMP_NAME) != 0)
        return INI_FILE_ERROR;

    *keep = 1;
    int copied = -2; // -2: not begun, the INI file as it was
    if (plat_open(ini, file_name, "r+b") == 0) {
        if (plat_is_file(ini, file_name, id) == 1)
            copied = ini_journal_copy_back(tmp, ini, text_len, &mark);
        if (plat_close(ini) != 0 && copied == 0)
            copied = -1;
    }
    if (copied == -2)
        ini_journal_cut(tmp, text_len);
    return copied == 0 ? INI_UPDATED : INI_FILE_ERROR;
}

// The update, step by step, with what a crash or a power cut at each step
// leaves on disk and what the next update does with it. Only a
// "tmp.ini" with a record is ever copied into an INI file, and only into
// the file the record names (see ini_journal.h). Two locks keep other
// processes out, and vanish with a crash: the directory's, for updates
// that share "tmp.ini", and the INI file's, taken exclusively, which
// lookups wait for with a shared one. A set, a put and a remove (struct
// ini_edit) take the same steps; only the scan is each one's own.
//  1. Refuse a key and value that do not fit one line piece or hold a
//     newline or Ctrl-Z (a put refuses more: ini_edit.cpp), and an INI
//     file that is "tmp.ini" itself. Wait for the lock of the directory
//     that holds "tmp.ini".
//  2. Look at a "tmp.ini" left behind: do again the copy back its record
//     names if that was cut off (the file still marked, under its lock),
//     else remove it; refuse to go on if it is not the user's own or its
//     file is gone. A crash in that leaves the same state again. A put
//     then creates a missing INI file, empty, and puts its directory
//     entry on disk: a crash leaves it empty, and the next put fills it.
//  3. Wait for the INI file's lock. Open it (a regular file only) and
//     create "tmp.ini" anew, exclusively, readable by its owner alone.
//  4. Scan: copy the INI file into "tmp.ini", replacing the matching key
//     lines (a put and a remove change one line, or add two, in the first
//     occurrence). A crash leaves the INI file as it was and a "tmp.ini"
//     with no record, which the next update removes. When no line was
//     replaced, or a read or write failed, "tmp.ini" is removed; when a
//     later occurrence of the section ended without the key, the partial
//     copy stays (it has no record).
//  5. Write the record behind the text; put "tmp.ini" and its directory
//     entry on disk. A crash before that is done leaves an incomplete
//     record (not trusted: removed), or a complete one while the INI
//     file still holds its old text, unmarked (stale: removed).
//  6. Reopen the INI file for writing, without truncating it, check it
//     is still the file scanned, and reserve room for the text. If any of
//     that fails, cut the record off: "tmp.ini" stays with the new text
//     alone, for the user, and the next update removes it.
//  7. Copy back: write the record's mark (a Ctrl-Z and 8 bytes of this
//     update's own) over the INI file's first bytes and put that on disk;
//     write the rest of the text behind it, cut the file at its end, put
//     it on disk; write the text's first bytes over the mark and put that
//     on disk. A crash before the end leaves a file with this mark, which
//     reads as empty to every reader (so no lookup, and no update from
//     another directory, builds on a part of a text) and which the next
//     update here copies back again from the record.
//  8. Remove "tmp.ini". A crash before that leaves the whole text in the
//     INI file, unmarked: the next update finds the record stale and
//     removes it, and restores nothing that was changed since; so does a
//     record whose file another update has marked since.
// Steps 3 to 8, under both locks, `lock` the INI file's; `ini` and `tmp`
// are the caller's.
static int16_t ini_update(struct plat_file *ini, struct plat_file *tmp,
                          const struct plat_lock *lock, const char *file_name,
                          const struct ini_edit *edit)
{
    struct plat_file_id id;
    if (plat_open(ini, file_name, "rt") != 0)
        return INI_FILE_ERROR;
    // A file renamed over the name since the lock was taken is not locked.
    if (!plat_lock_holds(lock, ini) ||
        plat_identify(ini, file_name, &id) != 0 ||
        plat_open(tmp, INI_TMP_NAME, "w+tx") != 0) {
        plat_close(ini);
        return INI_FILE_ERROR;
    }

    int replaced = 0, keep = 0;
    int16_t result = edit->kind == INI_EDIT_SET
                         ? ini_scan(ini, tmp, edit->section, edit->key,
                                    edit->value, &replaced)
                         : ini_edit_scan(ini, tmp, *edit);
    plat_close(ini);
    if (result == INI_UPDATED)
        result = ini_copy_back(ini, tmp, file_name, &id, &keep);
    else if (result == INI_NOT_FOUND)
        keep = replaced;
    plat_close(tmp);
    if (result == INI_UPDATED || !keep)
        plat_remove(INI_TMP_NAME);
    return result;
}

int16_t ini_edit_file(const char *file_name, enum ini_edit_kind kind,
                      const char *section, const char *key, const char *value,
                      const struct ini_options *options)
{
    (void)options;
    const struct ini_edit edit = {kind, section, key, value};
    if (plat_same_file(file_name, INI_TMP_NAME))
        return INI_FILE_ERROR;
    struct plat_lock dir, file;
    if (plat_lock(&dir, INI_TMP_NAME, PLAT_LOCK_DIRECTORY) != 0)
        return INI_FILE_ERROR;
    struct plat_file ini, tmp;
    unsigned char ini_buf[PLAT_UPDATE_BUF_SIZE], tmp_buf[PLAT_UPDATE_BUF_SIZE];
    plat_buffer(&ini, ini_buf, sizeof ini_buf);
    plat_buffer(&tmp, tmp_buf, sizeof tmp_buf);
    int16_t result = INI_FILE_ERROR;
    // A put creates a missing file only after the recovery: a record that
    // names it may hold its only text, and would be taken for stale.
    if (ini_journal_recover(&tmp, &ini) == 0 &&
        (kind != INI_EDIT_PUT || ini_create_missing(&ini, file_name) == 0) &&
        plat_lock(&file, file_name, PLAT_LOCK_EXCLUSIVE) == 0) {
        result = ini_update(&ini, &tmp, &file, file_name, &edit);
        plat_unlock(&file);
    }
    plat_unlock(&dir);
    return result;
}

int16_t ini_set_value_ex(const char *file_name, const char *section,
                         const char *key, const char *value,
                         const struct ini_options *options)
{
    if (!ini_fits_key_line(key, value))
        return INI_FILE_ERROR;
    return ini_edit_file(file_name, INI_EDIT_SET, section, key, value, options);
}

int16_t ini_set_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    return ini_set_value_ex(file_name, section, key, value, 0);
}
