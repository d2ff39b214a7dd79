// Listing: the section names of an INI file, and the keys of a section's
// first occurrence, one item a call. Each call opens the file as a lookup
// does, goes on from the caller's cursor (a byte offset: where a piece
// begins) and closes the file again.
#include "ini/ini.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// A listing's text, open as a lookup opens it: the INI file under its
// shared lock or, while a cut-off copy back marks the file, the text its
// "tmp.ini" holds, the one the file is becoming.
struct ini_list_text {
    struct plat_lock lock;
    struct plat_file file, journal;
    struct plat_file *text; // &file or &journal
    unsigned char buf[PLAT_BUF_SIZE], small[PLAT_MIN_BUF_SIZE * 8];
    char tmp_name[PLAT_NAME_SIZE];
};

// Opens the text of `file_name` at byte `offset`. A text that is empty
// (the file begins with a Ctrl-Z: a copy back into it is under way or was
// cut off, and its "tmp.ini" is not where a lookup looks) has nothing
// behind any offset either, so that no part of a text behind the mark is
// ever listed. Returns 1 with the text open at `offset`, 0 with it open
// and empty, -1 with nothing open.
static int ini_list_open(struct ini_list_text *t, const char *file_name,
                         unsigned long offset)
{
    plat_buffer(&t->file, t->buf, sizeof t->buf);
    plat_buffer(&t->journal, t->small, sizeof t->small);
    if (ini_open_shared(&t->file, &t->lock, file_name) != 0)
        return -1;
    t->text = &t->file;
    if (ini_open_journal(&t->file, file_name, 0, &t->journal, t->tmp_name)) {
        plat_close(&t->file); // only read
        plat_buffer(&t->journal, t->buf, sizeof t->buf);
        t->text = &t->journal;
    }
    char first;
    long got = offset > 0 ? plat_read_bytes(t->text, &first, 1) : 1;
    if (got == 1 && (offset == 0 || plat_seek(t->text, offset) == 0))
        return 1;
    if (got == 0)
        return 0;
    plat_close(t->text);
    plat_unlock(&t->lock);
    return -1;
}

static void ini_list_close(struct ini_list_text *t)
{
    plat_close(t->text); // only read
    plat_unlock(&t->lock);
}

int16_t ini_next_section(const char *file_name, struct ini_cursor *cursor,
                         char *name_out)
{
    struct ini_list_text t;
    int at = ini_list_open(&t, file_name, cursor->offset);
    if (at < 0)
        return INI_FILE_ERROR;
    struct ini_scan s;
    ini_scan_begin(&s, &ini_classic, t.text, 0, 0, 0);
    int16_t result = INI_NOT_FOUND;
    if (at == 1) {
        int found = ini_seek_section(&s);
        if (found < 0)
            result = INI_FILE_ERROR;
        if (found > 0 && s.rules->name(&s, name_out, INI_LINE_SIZE) == 0)
            result = INI_FOUND;
        if (found >= 0)
            cursor->offset = plat_tell(t.text);
    }
    ini_list_close(&t);
    return result;
}

// Reads on to the next key line of the occurrence that is not blank and
// gives its key and value. At the end of the occurrence the cursor stays
// where it ends, so that every later call ends there too.
static int16_t ini_next_key_piece(struct ini_scan *s, struct ini_cursor *cursor,
                                  char *key_out, char *value_out)
{
    for (;;) {
        unsigned long here = plat_tell(s->in);
        int got = ini_next_unit(s);
        if (got < 0)
            return INI_FILE_ERROR;
        if (got == 0 || s->unit.kind != INI_UNIT_KEY) {
            cursor->offset = here;
            return INI_NOT_FOUND;
        }
        if (!s->unit.blank) {
            s->rules->key(s, key_out, INI_LINE_SIZE);
            s->rules->value(s, value_out, INI_LINE_SIZE);
            cursor->offset = plat_tell(s->in);
            return INI_FOUND;
        }
    }
}

int16_t ini_next_key(const char *file_name, const char *section,
                     struct ini_cursor *cursor, char *key_out, char *value_out)
{
    struct ini_list_text t;
    int at =
        ini_list_open(&t, file_name, cursor->section_seen ? cursor->offset : 0);
    if (at < 0)
        return INI_FILE_ERROR;
    struct ini_scan s;
    ini_scan_begin(&s, &ini_classic, t.text, 0, section, 0);
    int16_t result = INI_NOT_FOUND;
    if (at == 1 && !cursor->section_seen) {
        int found = ini_seek_section(&s);
        if (found < 0)
            result = INI_FILE_ERROR;
        if (found > 0) {
            cursor->section_seen = 1;
            cursor->offset = plat_tell(t.text);
        }
    }
    if (at == 1 && cursor->section_seen)
        result = ini_next_key_piece(&s, cursor, key_out, value_out);
    ini_list_close(&t);
    return result;
}
