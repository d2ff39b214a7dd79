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
    char head[J_HEAD_SIZE];       // J_HEAD
    char text_len[J_DIGITS];      // the text's length: hex digits
    char text_end[7];             // J_LEN_END: CR LF "mark "
    char mark[INI_MARK_SIZE - 1]; // the mark's bytes after its Ctrl-Z
    char mark_end[2];             // CR LF
    struct plat_file_id id;       // name, then key: each zero-padded
};

static const char J_HEAD[] = "\x1A"
                             "ini-journal 1\r\n"
                             "text ";
static const char J_LEN_END[] = "\r\nmark "; // also the lines' end

// Copies `n` bytes.
static void ini_copy(char *to, const char *from, int n)
{
    for (int i = 0; i < n; i++)
        to[i] = from[i];
}

// Returns 1 when the `n` bytes at `a` and `b` are the same.
static int ini_same(const char *a, const char *b, int n)
{
    for (int i = 0; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

int ini_journal_write(struct plat_file *tmp, unsigned long text_len,
                      const struct plat_file_id *id, struct ini_mark *mark)
{
    mark->bytes[0] = 0x1A;
    plat_unique((unsigned char *)mark->bytes + 1);
    // The length in hex, then the mark's line; the name and the key go as
    // plat_identify left them, zero-padded.
    char len[J_DIGITS + 7];
    for (int i = J_DIGITS - 1; i >= 0; i--, text_len >>= 4)
        len[i] = "0123456789abcdef"[text_len & 15];
    ini_copy(len + J_DIGITS, J_LEN_END, 7);
    if (plat_write_bytes(tmp, J_HEAD, J_HEAD_SIZE) != 0 ||
        plat_write_bytes(tmp, len, sizeof len) != 0 ||
        plat_write_bytes(tmp, mark->bytes + 1, INI_MARK_SIZE - 1) != 0 ||
        plat_write_bytes(tmp, J_LEN_END, 2) != 0)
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
    if (!ini_same(rec->head, J_HEAD, J_HEAD_SIZE))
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
    return *text_len != 0 && *text_len == size - sizeof *rec &&
           ini_same(rec->text_end, J_LEN_END, 7) &&
           ini_same(rec->mark_end, J_LEN_END, 2) && rec->id.name[0] != 0 &&
           rec->id.key[sizeof rec->id.key - 1] == 0 &&
           rec->id.name[sizeof rec->id.name - 1] == 0;
}

// Returns how many bytes of the mark a text of `text_len` bytes takes.
static unsigned ini_mark_len(unsigned long text_len)
{
    return text_len < INI_MARK_SIZE ? (unsigned)text_len
                                    : (unsigned)INI_MARK_SIZE;
}

int ini_journal_copy_back(struct plat_file *tmp, struct plat_file *ini,
                          unsigned long text_len, const struct ini_mark *mark)
{
    // Room for the whole text first, so that a full disk stops the copy
    // before it changes anything.
    if (plat_reserve(ini, text_len) != 0)
        return -2;
    // The mark, on disk before anything else changes, so that no reader
    // ever takes an unfinished copy for a text.
    const unsigned k = ini_mark_len(text_len);
    char head[INI_MARK_SIZE];
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, mark->bytes, k) != 0 ||
        plat_sync(ini) != 0)
        return -1;
    // The text behind it, over what the file held, and the file cut at
    // the text's end.
    if (plat_seek(tmp, 0) != 0 || ini_read_exact(tmp, head, k) != 0 ||
        plat_seek(ini, k) != 0 ||
        plat_copy_bytes(tmp, ini, text_len - k) != 0 || plat_cut(ini) != 0 ||
        plat_sync(ini) != 0)
        return -1;
    // Last the text's head, over the mark.
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, head, k) != 0)
        return -1;
    return plat_sync(ini);
}

// The record names a file: if it begins with the record's mark, its copy
// back began and did not end. If it is also still that file, the copy back
// is done again, whole: returns 1. If it is another file that begins with
// the mark (a copy of the cut-off file, say), the text in "tmp.ini" may be
// the only whole one: returns -1. Returns 0 when the record is stale (the
// file is not marked so: the copy back never began, or it ended, or
// another update has since marked it), -1 when the copy cannot be done or
// the file cannot be looked at (it may be gone).
static int ini_finish_locked(struct plat_file *tmp, struct plat_file *ini,
                             const struct ini_record *rec,
                             unsigned long text_len)
{
    if (plat_open(ini, rec->id.name, "r+b") != 0)
        return -1;
    struct ini_mark mark;
    mark.bytes[0] = 0x1A;
    ini_copy(mark.bytes + 1, rec->mark, INI_MARK_SIZE - 1);
    const unsigned k = ini_mark_len(text_len);
    char head[INI_MARK_SIZE];
    unsigned long size;
    int state = plat_size(ini, &size) != 0 ? -1 : size < k ? 0 : 1;
    if (state == 1)
        state = ini_read_exact(ini, head, k) != 0    ? -1
                : ini_same(head, mark.bytes, (int)k) ? 1
                                                     : 0;
    if (state == 1 && plat_is_file(ini, rec->id.name, &rec->id) != 1)
        state = -1;
    if (state == 1 && ini_journal_copy_back(tmp, ini, text_len, &mark) != 0)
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
