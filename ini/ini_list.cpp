// Listing: the section names of an INI file, and the keys of a section's
// first occurrence, one item a call. Each call opens the file as a lookup
// does, goes on from the caller's cursor (a byte offset: where a piece
// begins) and closes the file again.
#include "ini/ini.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_str.h"
#include "plat.h"

// Opens `file_name` as a lookup does, at byte `offset`. A text that is
// empty (the file begins with a Ctrl-Z: a copy back into it is under way
// or was cut off) has nothing behind any offset either, so that no part of
// a text behind the mark is ever listed. Returns 1 with the file open at
// `offset`, 0 with it open and the text empty, -1 with nothing open.
static int ini_list_open(struct plat_file *file, struct plat_lock *lock,
                         const char *file_name, unsigned long offset)
{
    if (ini_open_shared(file, lock, file_name) != 0)
        return -1;
    char first;
    long got = offset > 0 ? plat_read_bytes(file, &first, 1) : 1;
    if (got == 1 && (offset == 0 || plat_seek(file, offset) == 0))
        return 1;
    if (got == 0)
        return 0;
    plat_close(file);
    plat_unlock(lock);
    return -1;
}

static void ini_list_close(struct plat_file *file, struct plat_lock *lock)
{
    plat_close(file);
    plat_unlock(lock);
}

// Copies the `len` bytes at `text` into `out`, terminated.
static void ini_copy_span(char *out, const char *text, size_t len)
{
    for (size_t i = 0; i < len; i++)
        out[i] = text[i];
    out[len] = 0;
}

int16_t ini_next_section(const char *file_name, struct ini_cursor *cursor,
                         char *name_out)
{
    struct plat_lock lock;
    struct plat_file file;
    unsigned char buf[PLAT_BUF_SIZE];
    plat_buffer(&file, buf, sizeof buf);
    int at = ini_list_open(&file, &lock, file_name, cursor->offset);
    if (at < 0)
        return INI_FILE_ERROR;

    // Only a piece that begins with '[' is a header: pass over the rest.
    const struct plat_piece_pattern header = {'[', SECTION_DELIMITERS, 0};
    int16_t result = INI_NOT_FOUND;
    char line[INI_LINE_SIZE];
    while (at == 1) {
        int n = plat_pass_pieces(&file, 0, &header, INI_LINE_SIZE);
        if (n > 0)
            n = plat_read_piece(&file, line, INI_LINE_SIZE);
        if (n < 0) {
            result = INI_FILE_ERROR;
            break;
        }
        if (n == 0) {
            cursor->offset = plat_tell(&file);
            break;
        }
        size_t len;
        const char *name = ini_line_kind(line) == LINE_SECTION
                               ? ini_token(line, SECTION_DELIMITERS, 1, &len)
                               : 0;
        if (name) {
            ini_copy_span(name_out, name, len);
            cursor->offset = plat_tell(&file);
            result = INI_FOUND;
            break;
        }
    }
    ini_list_close(&file, &lock);
    return result;
}

// Finds the header that begins the first occurrence of `section` and
// stops behind it. Returns 1, 0 when the text has none, -1 on a failure.
static int ini_find_section(struct plat_file *file, const char *section)
{
    const struct plat_piece_pattern header = {'[', SECTION_DELIMITERS, section};
    char line[INI_LINE_SIZE];
    for (;;) {
        int n = plat_pass_pieces(file, 0, &header, INI_LINE_SIZE);
        if (n > 0)
            n = plat_read_piece(file, line, INI_LINE_SIZE);
        if (n <= 0)
            return n;
        if (ini_line_kind(line) == LINE_SECTION &&
            ini_section_is(line, section))
            return 1;
    }
}

// Reads on to the next key piece of the occurrence that is not blank and
// gives its key field and value. At the end of the occurrence the cursor
// stays where it ends, so that every later call ends there too.
static int16_t ini_next_key_piece(struct plat_file *file,
                                  struct ini_cursor *cursor, char *key_out,
                                  char *value_out)
{
    char line[INI_LINE_SIZE];
    for (;;) {
        unsigned long here = plat_tell(file);
        int n = plat_read_piece(file, line, INI_LINE_SIZE);
        if (n < 0)
            return INI_FILE_ERROR;
        if (n == 0 || ini_line_kind(line) != LINE_KEY) {
            cursor->offset = here;
            return INI_NOT_FOUND;
        }
        size_t len;
        const char *first = ini_token(line, KEY_DELIMITERS, 1, &len);
        if (first) {
            ini_copy_span(key_out, line, (size_t)(first - line) + len);
            ini_value(line, value_out, INI_LINE_SIZE);
            cursor->offset = plat_tell(file);
            return INI_FOUND;
        }
    }
}

int16_t ini_next_key(const char *file_name, const char *section,
                     struct ini_cursor *cursor, char *key_out, char *value_out)
{
    struct plat_lock lock;
    struct plat_file file;
    unsigned char buf[PLAT_BUF_SIZE];
    plat_buffer(&file, buf, sizeof buf);
    int at = ini_list_open(&file, &lock, file_name,
                           cursor->section_seen ? cursor->offset : 0);
    if (at < 0)
        return INI_FILE_ERROR;
    int16_t result = INI_NOT_FOUND;
    if (at == 1 && !cursor->section_seen) {
        int found = ini_find_section(&file, section);
        if (found < 0)
            result = INI_FILE_ERROR;
        if (found > 0) {
            cursor->section_seen = 1;
            cursor->offset = plat_tell(&file);
        }
    }
    if (at == 1 && cursor->section_seen)
        result = ini_next_key_piece(&file, cursor, key_out, value_out);
    ini_list_close(&file, &lock);
    return result;
}
