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

// Returns 1 when the next `n` bytes of `a` and `b` are the same, 0 when
// they differ, -1 when a read failed.
static int ini_same_bytes(struct plat_file *a, struct plat_file *b,
                          unsigned long n)
{
    char x[256], y[256];
    while (n > 0) {
        unsigned long want = n < sizeof x ? n : sizeof x;
        if (ini_read_exact(a, x, want) != 0 || ini_read_exact(b, y, want) != 0)
            return -1;
        for (unsigned long i = 0; i < want; i++)
            if (x[i] != y[i])
                return 0;
        n -= want;
    }
    return 1;
}

// Opens the file the record names with `mode`; returns its size there, or
// 0 when it is no longer the same file. Returns -1 when a call failed.
static int ini_open_named(struct plat_file *ini, const struct ini_record *rec,
                          const char *mode, unsigned long *size)
{
    if (plat_open(ini, rec->id.name, mode) != 0)
        return -1;
    int same = plat_is_file(ini, rec->id.name, &rec->id);
    if (same == 1 && plat_size(ini, size) != 0)
        same = -1;
    if (same != 1)
        plat_close(ini);
    return same;
}

// The record names a file: if it is still that file and holds a beginning
// of the text, or all of it, the copy back was cut off there: the rest is
// written and put on disk. Returns 1 when that is done, 0 when the record
// is stale, -1 when the copy cannot be finished or the file cannot be
// looked at (it may be gone, with the text in "tmp.ini" its only copy).
static int ini_finish_locked(struct plat_file *tmp, struct plat_file *ini,
                             const struct ini_record *rec,
                             unsigned long text_len)
{
    unsigned long size;
    int state = ini_open_named(ini, rec, "rb", &size);
    if (state != 1)
        return state;
    if (size > text_len)
        state = 0;
    else if (plat_seek(tmp, 0) != 0)
        state = -1;
    else
        state = ini_same_bytes(ini, tmp, size);
    plat_close(ini);
    if (state != 1)
        return state;

    unsigned long now;
    state = ini_open_named(ini, rec, "r+t", &now);
    if (state != 1)
        return -1; // changed under our hands: keep everything
    if (now != size || plat_seek(ini, size) != 0 || plat_seek(tmp, size) != 0 ||
        plat_copy_bytes(tmp, ini, text_len - size) != 0 || plat_sync(ini) != 0)
        state = -1;
    if (plat_close(ini) != 0)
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
