// The journal in "tmp.ini": writing its record, reading it back, and
// finishing a copy back that was cut off (see ini_journal.h).
#include "ini_journal.h"

const char INI_TMP_NAME[] = "tmp.ini";

enum {
    J_HEAD_SIZE = 21, // Ctrl-Z, "ini-journal 1" CR LF, "text "
    J_DIGITS = 2 * sizeof(unsigned long)
};

// The record, as it stands in the file: all of it characters, so its
// layout has no gaps.
struct ini_record {
    char head[J_HEAD_SIZE];  // J_HEAD
    char text_len[J_DIGITS]; // the text's length: hex digits
    char text_end[2];        // CR LF
    struct plat_file_id id;  // name, then key: each zero-padded
};

static const char J_HEAD[] = "\x1A"
                             "ini-journal 1\r\n"
                             "text ";

int ini_journal_write(struct plat_file *tmp, unsigned long text_len,
                      const struct plat_file_id *id)
{
    // The head and the length; the name and the key as plat_identify left
    // them, zero-padded.
    char head[J_HEAD_SIZE + J_DIGITS + 2];
    for (int i = 0; i < J_HEAD_SIZE; i++)
        head[i] = J_HEAD[i];
    for (int i = J_HEAD_SIZE + J_DIGITS - 1; i >= J_HEAD_SIZE;
         i--, text_len >>= 4)
        head[i] = "0123456789abcdef"[text_len & 15];
    head[J_HEAD_SIZE + J_DIGITS] = '\r';
    head[J_HEAD_SIZE + J_DIGITS + 1] = '\n';
    if (plat_write_bytes(tmp, head, sizeof head) != 0)
        return -1;
    return plat_write_bytes(tmp, id, sizeof *id);
}

int ini_journal_cut(struct plat_file *tmp, unsigned long text_len)
{
    if (plat_seek(tmp, text_len) != 0 || plat_cut(tmp) != 0)
        return -1;
    return plat_sync(tmp);
}

// Reads exactly `n` bytes. Returns 0, or -1 when the file ended first or
// a read failed.
static int ini_read_exact(struct plat_file *f, void *buf, unsigned long n)
{
    char *p = (char *)buf;
    while (n > 0) {
        long got = plat_read_bytes(f, p, n < 0x4000 ? (unsigned)n : 0x4000);
        if (got <= 0)
            return -1;
        p += got;
        n -= (unsigned long)got;
    }
    return 0;
}

// Returns 1 when `tmp` ends in a record that checks out, with it in
// *rec, 0 when it does not, -1 when a call failed.
static int ini_record_read(struct plat_file *tmp, struct ini_record *rec,
                           unsigned long *text_len)
{
    unsigned long size;
    if (plat_size(tmp, &size) != 0)
        return -1;
    if (size < sizeof *rec)
        return 0;
    if (plat_seek(tmp, size - sizeof *rec) != 0 ||
        ini_read_exact(tmp, rec, sizeof *rec) != 0)
        return -1;
    for (int i = 0; i < J_HEAD_SIZE; i++)
        if (rec->head[i] != J_HEAD[i])
            return 0;
    *text_len = 0;
    for (int i = 0; i < J_DIGITS; i++) {
        char c = rec->text_len[i];
        unsigned d = c >= '0' && c <= '9'   ? (unsigned)(c - '0')
                     : c >= 'a' && c <= 'f' ? (unsigned)(c - 'a' + 10)
                                            : 16;
        if (d == 16)
            return 0;
        *text_len = *text_len << 4 | d;
    }
    return *text_len == size - sizeof *rec && rec->text_end[0] == '\r' &&
           rec->text_end[1] == '\n' && rec->id.name[0] != 0 &&
           rec->id.key[sizeof rec->id.key - 1] == 0 &&
           rec->id.name[sizeof rec->id.name - 1] == 0;
}

// The mark that the INI file begins with while it is copied back.
static const char J_MARK = 0x1A;

int ini_journal_copy_back(struct plat_file *tmp, struct plat_file *ini,
                          unsigned long text_len)
{
    // The mark first, on disk before anything is cut, so that no reader
    // ever takes an unfinished copy for a text.
    char first;
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, &J_MARK, 1) != 0 ||
        plat_sync(ini) != 0)
        return -1;
    // Then the text after its first byte, behind the mark.
    if (plat_cut(ini) != 0 || plat_seek(tmp, 0) != 0 ||
        ini_read_exact(tmp, &first, 1) != 0 ||
        plat_copy_bytes(tmp, ini, text_len - 1) != 0 || plat_sync(ini) != 0)
        return -1;
    // Last the first byte, over the mark.
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, &first, 1) != 0)
        return -1;
    return plat_sync(ini);
}

// The record names a file: if it is still that file and begins with the
// mark, its copy back began and did not end; it is done again, whole.
// Returns 1 when that is done, 0 when the record is stale (the copy back
// never began, or ended), -1 when the copy cannot be done or the file
// cannot be looked at (it may be gone, with the text in "tmp.ini" its only
// copy).
static int ini_finish_locked(struct plat_file *tmp, struct plat_file *ini,
                             const struct ini_record *rec,
                             unsigned long text_len)
{
    if (plat_open(ini, rec->id.name, "r+b") != 0)
        return -1;
    int state = plat_is_file(ini, rec->id.name, &rec->id);
    if (state == 1) {
        char first = 0;
        long n = plat_read_bytes(ini, &first, 1);
        state = n < 0 ? -1 : n == 1 && first == J_MARK;
    }
    if (state == 1 && ini_journal_copy_back(tmp, ini, text_len) != 0)
        state = -1;
    if (plat_close(ini) != 0 && state == 1)
        state = -1;
    return state;
}

// The same, with the named file's lock, so that no lookup reads it while
// its copy back is finished.
static int ini_finish(struct plat_file *tmp, struct plat_file *ini,
                      const struct ini_record *rec, unsigned long text_len)
{
    struct plat_lock lock;
    if (plat_lock(&lock, rec->id.name, PLAT_LOCK_EXCLUSIVE) != 0)
        return -1; // gone, perhaps: keep its text
    int state = ini_finish_locked(tmp, ini, rec, text_len);
    plat_unlock(&lock);
    return state;
}

int ini_journal_recover(struct plat_file *tmp, struct plat_file *ini)
{
    int exists = plat_exists(INI_TMP_NAME);
    if (exists <= 0)
        return exists;
    // Only a regular file of the user's own with this one name is read,
    // and never through a link.
    if (plat_open(tmp, INI_TMP_NAME, "rb") != 0)
        return -1;
    struct ini_record rec;
    unsigned long text_len;
    int state = plat_is_own(tmp) ? ini_record_read(tmp, &rec, &text_len) : -1;
    if (state == 1)
        state = ini_finish(tmp, ini, &rec, text_len);
    plat_close(tmp);
    if (state < 0)
        return -1;
    // No record, a stale one, or a copy back now finished.
    return plat_remove(INI_TMP_NAME) == 0 ? 0 : -1;
}
