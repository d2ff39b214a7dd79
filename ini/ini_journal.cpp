// The journal in "tmp.ini": writing its record, reading it back, knowing a
// marked file, and finishing a copy back that was cut off (see
// ini_journal.h; the protocol is told above ini_update in ini_update.cpp).
#include "ini_journal.h"

const char INI_TMP_NAME[] = "tmp.ini";

static const char CTRL_Z = 0x1A;

// The record follows the new text's bytes in "tmp.ini" (the text never
// holds a Ctrl-Z, so every text-mode reader stops before it) and has a
// fixed size, so it is found from the end of the file:
//
//   Ctrl-Z "ini-journal " <the version digit: 2> CR LF
//   "text " <the text's length in bytes: J_LEN_DIGITS hex digits> CR LF
//   "mark " <the 8 bytes of the mark after its Ctrl-Z> CR LF
//   "head " <a digit, 0 to 9: how many bytes the INI file had before its
//            copy back, up to 9> <those bytes, zero-padded to 9> CR LF
//   "body " <the INI file's size before its copy back: J_LEN_DIGITS hex
//            digits> <two sums of its bytes from the mark's end on,
//            J_SUM_DIGITS hex digits each> CR LF
//   <the file's full name, zero-padded to J_NAME_SIZE bytes>
//   <the file's serial ("device:inode" in hex on Linux, "volume:index" on
//    Windows, nothing on DOS), zero-padded to J_SERIAL_SIZE bytes>
//
// Version 1, which 1.0.0 wrote, ends after the "mark" line: no "head" and
// no "body". A record is trusted only when every part checks out: the
// first line, hex digits whose value is the file's size less the record's
// (0 for an empty text: its copy back is a cut alone and sets no mark, so
// such a record is only ever stale), the fixed lines, and a serial and a
// name that end within their fields. The widths differ by build, and a build
// reads only the records of its own widths; the forms in use, in bytes:
//
//   version  build    J_LEN_DIGITS  J_NAME_SIZE  J_SERIAL_SIZE  record
//   1        Linux    16            4096         40             4190
//   1        DOS      8             128          1              175
//   1        Windows  8             4096         40             4182 (1)
//   2        Linux    16            4096         40             4246
//   2        DOS      8             128          1              223
//   2        Windows  8             4096         40             4230
//
//   (1) read, though no Windows build wrote it (1.0.0 had none).
//
// Each has a fixture that a test finishes: tests/journals/ (Linux,
// Windows) and the cases JOURNAL1 and JOURNAL2 of tests/dos/cases.txt.

// The record's lines: each a tag, its fields and J_EOL; the first line's
// tag is J_SIGN.
#define J_SIGN "\032ini-journal "
#define J_TEXT "text "
#define J_MARK "mark "
#define J_HEAD "head "
#define J_BODY "body "
#define J_EOL "\r\n"

// The widths of the fields. J_LEN_DIGITS is 2 for each byte of an
// unsigned long; it and the name's and serial's fields are each build's
// own, as the table above has them.
enum {
    J_VERSION_DIGITS = 1,
    J_LEN_DIGITS = 2 * sizeof(unsigned long), // the text's length, old size
    J_MARK_BYTES = INI_MARK_SIZE - 1,         // the mark after its Ctrl-Z
    J_OLD_LEN_DIGITS = 1,                     // the old head's length
    J_OLD_BYTES = INI_MARK_SIZE,              // and its bytes, zero-padded
    J_SUM_DIGITS = 8,                         // each of the two sums
    J_NAME_SIZE = PLAT_NAME_SIZE,
    J_SERIAL_SIZE = PLAT_SERIAL_SIZE
};

// Where each field begins, from the parts before it, and how long each
// version's part before the name is.
enum {
    J_EOL_SIZE = sizeof J_EOL - 1,
    J_TAG_SIZE = sizeof J_TEXT - 1, // as each tag but the first line's
    J_VERSION_AT = sizeof J_SIGN - 1,
    J_TEXT_AT = J_VERSION_AT + J_VERSION_DIGITS + J_EOL_SIZE + J_TAG_SIZE,
    J_MARK_AT = J_TEXT_AT + J_LEN_DIGITS + J_EOL_SIZE + J_TAG_SIZE,
    J_OLD_LEN_AT = J_MARK_AT + J_MARK_BYTES + J_EOL_SIZE + J_TAG_SIZE,
    J_OLD_AT = J_OLD_LEN_AT + J_OLD_LEN_DIGITS,
    J_SIZE_AT = J_OLD_AT + J_OLD_BYTES + J_EOL_SIZE + J_TAG_SIZE,
    J_SUM_AT = J_SIZE_AT + J_LEN_DIGITS,
    J_FIXED_1 = J_MARK_AT + J_MARK_BYTES + J_EOL_SIZE,
    J_FIXED_2 = J_SUM_AT + 2 * J_SUM_DIGITS + J_EOL_SIZE,
    J_ID_SIZE = J_NAME_SIZE + J_SERIAL_SIZE
};
static_assert(sizeof J_TEXT == sizeof J_MARK &&
                  sizeof J_MARK == sizeof J_HEAD &&
                  sizeof J_HEAD == sizeof J_BODY,
              "the tags are of one size");

// The record's part before the name, as a form, line by line: its
// constant bytes as they stand, 1 where it has a hex digit, 0 where a byte
// of the record's own (the version digit, the mark, the old head's length
// and bytes); the constant bytes are neither. Version 1 is its first
// J_FIXED_1 bytes.
#if __SIZEOF_LONG__ == 8
#define J_HEX_LEN "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
#else
#define J_HEX_LEN "\1\1\1\1\1\1\1\1"
#endif
#define J_HEX_SUM "\1\1\1\1\1\1\1\1"
#define J_FORM_SIGN J_SIGN "\0" J_EOL
#define J_FORM_TEXT J_TEXT J_HEX_LEN J_EOL
#define J_FORM_MARK J_MARK "\0\0\0\0\0\0\0\0" J_EOL
#define J_FORM_HEAD J_HEAD "\0\0\0\0\0\0\0\0\0\0" J_EOL
#define J_FORM_BODY J_BODY J_HEX_LEN J_HEX_SUM J_HEX_SUM J_EOL
static constexpr char J_FORM[] =
    J_FORM_SIGN J_FORM_TEXT J_FORM_MARK J_FORM_HEAD J_FORM_BODY;
static_assert(sizeof J_FORM - 1 == J_FIXED_2 &&
                  sizeof J_HEX_LEN - 1 == J_LEN_DIGITS &&
                  sizeof J_HEX_SUM - 1 == J_SUM_DIGITS,
              "the form and its fields agree");
static_assert(J_FORM[J_TEXT_AT - 1] == ' ' && J_FORM[J_MARK_AT - 1] == ' ' &&
                  J_FORM[J_OLD_LEN_AT - 1] == ' ' &&
                  J_FORM[J_SIZE_AT - 1] == ' ',
              "each field follows its tag");

// Returns 1 when the `n` bytes at `a` and `b` are the same.
static int ini_same(const char *a, const char *b, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

// Copies `n` bytes; `from` may be NULL where `n` is 0, which the memory
// copy itself does not take.
static void ini_copy(char *to, const char *from, unsigned n)
{
    if (n != 0)
        __builtin_memcpy(to, from, n);
}

int ini_open_checked(struct plat_file *f, const char *name, const char *mode,
                     const struct plat_lock *lock,
                     const struct plat_file_id *id)
{
    if (plat_open(f, name, mode) != 0)
        return -1;
    return id ? plat_is_file(f, name, id) == 1 : plat_lock_holds(lock, f) != 0;
}

void ini_no_failure(struct ini_reason *reason)
{
    if (!reason)
        return;
    reason->step = INI_STEP_NONE;
    reason->file = INI_FILE_NONE;
    reason->error = 0;
    reason->owner = -1;
    reason->argument = 0;
    reason->why = 0;
}

// Records the first failure, with the error code `error`. Returns 1 when
// it was the first.
static int ini_note(struct ini_reason *reason, int16_t step, int16_t file,
                    long error)
{
    if (!reason || reason->step != INI_STEP_NONE)
        return 0;
    reason->step = step;
    reason->file = file;
    reason->error = error;
    return 1;
}

void ini_fail(struct ini_reason *reason, int16_t step, int16_t file)
{
    // A result of the rules, not of the system, has no error code.
    ini_note(reason, step, file,
             step == INI_STEP_NO_SECTION || step == INI_STEP_NO_KEY ||
                     step == INI_STEP_ARGUMENTS || step == INI_STEP_TOO_LONG ||
                     step == INI_STEP_UTF16 || step == INI_STEP_CHANGED
                 ? 0
                 : plat_last_error());
}

int ini_verdict(struct ini_reason *reason, int16_t step, int16_t file)
{
    return ini_note(reason, step, file, 0);
}

void ini_fail_lock(struct ini_reason *reason, int locked, int16_t step,
                   int16_t file)
{
    if (locked == PLAT_LOCK_TIMED_OUT)
        ini_verdict(reason, INI_STEP_LOCK, file);
    else
        ini_fail(reason, step, file);
}

int ini_tmp_name(char *out, unsigned size, const char *dir, unsigned dir_len)
{
    unsigned n = 0;
    if (dir && dir_len == ~0u)
        while (dir[n])
            n++;
    else if (dir)
        n = dir_len;
    unsigned name_len = sizeof INI_TMP_NAME - 1;
    // A separator after the directory unless it ends in one already.
    char last[2] = {n > 0 ? dir[n - 1] : '\0', '\0'};
    int sep = n > 0 && plat_dir_length(last) == 0;
    if (n + (unsigned)sep + name_len + 1 > size)
        return -1;
    ini_copy(out, dir, n);
    if (sep)
        out[n++] = PLAT_PATH_SEPARATOR;
    ini_copy(out + n, INI_TMP_NAME, name_len + 1);
    return 0;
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

int ini_head_of(struct plat_file *f, struct ini_head *head)
{
    long n = plat_peek(f, head->bytes, INI_MARK_SIZE);
    if (n < 0)
        return -1;
    head->len = (unsigned)n;
    return 0;
}

// Returns how many bytes of the mark a text of `text_len` bytes takes.
static unsigned ini_mark_len(unsigned long text_len)
{
    return text_len < INI_MARK_SIZE ? (unsigned)text_len
                                    : (unsigned)INI_MARK_SIZE;
}

// Reads the first bytes of the text in `tmp` into *head.
static int ini_text_head(struct plat_file *tmp, unsigned long text_len,
                         struct ini_head *head)
{
    head->len = ini_mark_len(text_len);
    return plat_seek(tmp, 0) == 0 &&
                   ini_read_exact(tmp, head->bytes, head->len) == 0
               ? 0
               : -1;
}

// Returns 1 when `c` may stand at place `i` of a file whose head before
// the copy back was `old`: its old byte, or past its old end nothing (the
// caller's concern), a Ctrl-Z or a zero byte, which a reservation writes
// there.
static int ini_is_old_at(const struct ini_head *old, unsigned i, char c)
{
    return i < old->len ? c == old->bytes[i] : c == 0 || c == CTRL_Z;
}

// Chooses the mark's bytes after its Ctrl-Z: unique ones, each moved off
// the old and the new byte at its place, a zero byte and a Ctrl-Z.
static void ini_choose_mark(char mark[INI_MARK_SIZE],
                            const struct ini_head *old,
                            const struct ini_head *now)
{
    mark[0] = CTRL_Z;
    plat_unique((unsigned char *)mark + 1);
    for (unsigned i = 1; i < INI_MARK_SIZE; i++)
        while (mark[i] == 0 || mark[i] == CTRL_Z ||
               ini_is_old_at(old, i, mark[i]) ||
               (i < now->len && mark[i] == now->bytes[i]))
            mark[i] = (char)(mark[i] + 1);
}

// Writes `v` as `n` hex digits.
static void ini_hex(char *out, unsigned long v, int n)
{
    for (int i = n - 1; i >= 0; i--, v >>= 4)
        out[i] = "0123456789abcdef"[v & 15];
}

int ini_journal_write(struct plat_file *tmp, unsigned long text_len,
                      const struct plat_file_id *id, const struct ini_head *old,
                      struct ini_record *rec)
{
    struct ini_head now;
    if (ini_text_head(tmp, text_len, &now) != 0 ||
        plat_seek(tmp, text_len) != 0)
        return -1;
    rec->version = INI_RECORD_2;
    rec->text_len = text_len;
    rec->old = *old;
    rec->id = *id;
    ini_choose_mark(rec->mark, old, &now);
    // The form with its fields filled in (the old head zero-padded); then
    // the name and the serial as their fields hold them, zero-padded.
    char fixed[J_FIXED_2];
    ini_copy(fixed, J_FORM, J_FIXED_2);
    fixed[J_VERSION_AT] = (char)('0' + INI_RECORD_2);
    ini_hex(fixed + J_TEXT_AT, text_len, J_LEN_DIGITS);
    ini_copy(fixed + J_MARK_AT, rec->mark + 1, J_MARK_BYTES);
    fixed[J_OLD_LEN_AT] = (char)('0' + old->len);
    ini_copy(fixed + J_OLD_AT, old->bytes, old->len);
    ini_hex(fixed + J_SIZE_AT, rec->old_size, J_LEN_DIGITS);
    ini_hex(fixed + J_SUM_AT, rec->sum[0], J_SUM_DIGITS);
    ini_hex(fixed + J_SUM_AT + J_SUM_DIGITS, rec->sum[1], J_SUM_DIGITS);
    if (plat_write_bytes(tmp, fixed, sizeof fixed) != 0 ||
        plat_write_bytes(tmp, id->name, J_NAME_SIZE) != 0)
        return -1;
    return plat_write_bytes(tmp, id->serial, J_SERIAL_SIZE);
}

// Returns 1 when the `n` bytes at `got` fit the form from its start: the
// form's constant bytes, hex digits where it has them, anything where it
// has a byte of the record's own.
static int ini_fits_form(const char *got, unsigned n)
{
    for (unsigned i = 0; i < n; i++) {
        char c = got[i], f = J_FORM[i];
        if (f == 1 ? !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                   : f != 0 && c != f)
            return 0;
    }
    return 1;
}

// Returns the value of `n` hex digits (checked by ini_fits_form).
static unsigned long ini_parse_hex(const char *in, int n)
{
    unsigned long v = 0;
    for (int i = 0; i < n; i++)
        v = v << 4 | (unsigned)(in[i] <= '9' ? in[i] - '0' : in[i] - 'a' + 10);
    return v;
}

// Reads and checks the record of `version` at the end of `tmp`, of `size`
// bytes. Returns 1, 0 or -1 as ini_journal_read.
static int ini_record_read(struct plat_file *tmp, unsigned long size,
                           enum ini_record_version version,
                           struct ini_record *rec)
{
    const unsigned fixed_size = version == INI_RECORD_2 ? J_FIXED_2 : J_FIXED_1;
    const unsigned long record_size = fixed_size + (unsigned long)J_ID_SIZE;
    if (size < record_size)
        return 0;
    char fixed[J_FIXED_2];
    if (plat_seek(tmp, size - record_size) != 0 ||
        ini_read_exact(tmp, fixed, fixed_size) != 0)
        return -1;
    if (!ini_fits_form(fixed, fixed_size) ||
        fixed[J_VERSION_AT] != '0' + version)
        return 0;
    rec->text_len = ini_parse_hex(fixed + J_TEXT_AT, J_LEN_DIGITS);
    if (rec->text_len != size - record_size)
        return 0;
    rec->version = version;
    rec->mark[0] = CTRL_Z;
    ini_copy(rec->mark + 1, fixed + J_MARK_AT, J_MARK_BYTES);
    rec->old.len = 0;
    if (version == INI_RECORD_2) {
        // The old head's length, a digit from 0 to INI_MARK_SIZE.
        const unsigned old_len = (unsigned char)(fixed[J_OLD_LEN_AT] - '0');
        if (old_len > INI_MARK_SIZE)
            return 0;
        rec->old.len = old_len;
        ini_copy(rec->old.bytes, fixed + J_OLD_AT, J_OLD_BYTES);
        rec->old_size = ini_parse_hex(fixed + J_SIZE_AT, J_LEN_DIGITS);
        rec->sum[0] = (uint32_t)ini_parse_hex(fixed + J_SUM_AT, J_SUM_DIGITS);
        rec->sum[1] = (uint32_t)ini_parse_hex(fixed + J_SUM_AT + J_SUM_DIGITS,
                                              J_SUM_DIGITS);
    }
    if (ini_read_exact(tmp, rec->id.name, J_NAME_SIZE) != 0 ||
        ini_read_exact(tmp, rec->id.serial, J_SERIAL_SIZE) != 0)
        return -1;
    return rec->id.name[0] != 0 && rec->id.name[J_NAME_SIZE - 1] == 0 &&
           rec->id.serial[J_SERIAL_SIZE - 1] == 0;
}

int ini_journal_read(struct plat_file *tmp, struct ini_record *rec)
{
    unsigned long size;
    if (plat_size(tmp, &size) != 0)
        return -1;
    int state = ini_record_read(tmp, size, INI_RECORD_2, rec);
    return state == 0 ? ini_record_read(tmp, size, INI_RECORD_1, rec) : state;
}

// Returns 1 when the file's head `got` is the first `k` bytes of `mark`
// torn with the head `other` (`old`: the file's head before the copy):
// each byte the mark's or the other's, and at least one a mark byte that
// the other does not have there.
static int ini_torn_with(const char *mark, unsigned k,
                         const struct ini_head *got,
                         const struct ini_head *other, int old)
{
    int marked = 0;
    for (unsigned i = 0; i < k; i++) {
        if (i >= got->len) {
            if (!old || i < other->len)
                return 0; // a torn write never shortens a file
            continue;
        }
        char c = got->bytes[i];
        int is_other = old ? ini_is_old_at(other, i, c)
                           : i < other->len && c == other->bytes[i];
        int mark_is_other = old ? ini_is_old_at(other, i, mark[i])
                                : i < other->len && mark[i] == other->bytes[i];
        if (c == mark[i] && !mark_is_other)
            marked = 1;
        else if (!is_other)
            return 0;
    }
    return marked;
}

// Adds the bytes of `f` from `from` up to `to` to the two running sums of
// `sum` (each byte to the first, the first to the second, both wrapping).
// Returns 0, or -1 when the file ends first or a read fails.
static int ini_sum_of(struct plat_file *f, unsigned long from, unsigned long to,
                      uint32_t sum[2])
{
    unsigned char buf[128];
    if (plat_seek(f, from) != 0)
        return -1;
    plat_text_mode(f, 0);
    for (unsigned long left = to > from ? to - from : 0; left > 0;) {
        long got = plat_read_bytes(
            f, buf, left < sizeof buf ? (unsigned)left : sizeof buf);
        if (got <= 0)
            return -1;
        for (long i = 0; i < got; i++) {
            sum[0] += buf[i];
            sum[1] += sum[0];
        }
        left -= (unsigned long)got;
    }
    return 0;
}

int ini_journal_note_old(struct plat_file *ini, struct ini_record *rec)
{
    rec->sum[0] = rec->sum[1] = 0;
    return plat_size(ini, &rec->old_size) == 0 &&
                   ini_sum_of(ini, ini_mark_len(rec->text_len), rec->old_size,
                              rec->sum) == 0
               ? 0
               : -1;
}

// Returns 1 when the bytes of `ini` from `k` on are those of the text in
// `tmp` from `k` on, and no more but a Ctrl-Z that ends them.
static int ini_body_is_text(struct plat_file *tmp, struct plat_file *ini,
                            unsigned long text_len, unsigned k)
{
    unsigned char a[64], b[64];
    if (plat_seek(tmp, k) != 0 || plat_seek(ini, k) != 0)
        return 0;
    plat_text_mode(ini, 0);
    for (unsigned long left = text_len - k; left > 0;) {
        unsigned n = left < sizeof a ? (unsigned)left : sizeof a;
        if (ini_read_exact(tmp, a, n) != 0 || ini_read_exact(ini, b, n) != 0 ||
            !ini_same((const char *)a, (const char *)b, n))
            return 0;
        left -= n;
    }
    long more = plat_read_bytes(ini, b, 1);
    return more == 0 || (more == 1 && b[0] == CTRL_Z);
}

// A head torn between the mark and the old text is this copy back's only
// if the rest of the file is the old text it began from, and a head torn
// between the mark and the new text only if the rest is the new text: so
// a journal left behind never takes the torn head of another update of
// the same file (from another directory) for its own, whose text differs.
// A whole mark is this update's own bytes.
int ini_journal_marks(struct plat_file *tmp, struct plat_file *ini,
                      const struct ini_record *rec)
{
    const unsigned k = ini_mark_len(rec->text_len);
    struct ini_head got, now;
    if (k == 0)
        return 0; // an empty text's copy back, a cut alone, sets no mark
    if (ini_head_of(ini, &got) != 0)
        return -1;
    if (got.len >= k && ini_same(got.bytes, rec->mark, k))
        return 1;
    if (rec->version == INI_RECORD_1) // no old head kept: the whole mark alone
        return 0;
    if (ini_text_head(tmp, rec->text_len, &now) != 0)
        return -1;
    int state = 0;
    if (ini_torn_with(rec->mark, k, &got, &rec->old, 1)) {
        uint32_t sum[2] = {0, 0};
        unsigned long size;
        state = plat_size(ini, &size) == 0 && size >= rec->old_size &&
                ini_sum_of(ini, k, rec->old_size, sum) == 0 &&
                sum[0] == rec->sum[0] && sum[1] == rec->sum[1];
    }
    if (!state && ini_torn_with(rec->mark, k, &got, &now, 0))
        state = ini_body_is_text(tmp, ini, rec->text_len, k);
    // Back to the start, to be read as text or written.
    if (plat_seek(ini, 0) != 0)
        return -1;
    plat_text_mode(ini, 1);
    return state;
}

enum ini_copy ini_journal_copy_back(struct plat_file *tmp,
                                    struct plat_file *ini,
                                    const struct ini_record *rec)
{
    const unsigned long text_len = rec->text_len;
    // step 7a: room for the whole text first, so that a full disk stops
    // the copy before it changes anything.
    if (plat_reserve(ini, text_len) != 0)
        return INI_COPY_NOT_BEGUN;
    // step 7b: the mark, on disk before anything else changes.
    const unsigned k = ini_mark_len(text_len);
    struct ini_head now;
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, rec->mark, k) != 0 ||
        plat_sync(ini) != 0)
        return INI_COPY_CUT_OFF;
    // step 7c: the text behind it, over what the file held, and the file
    // cut at the text's end. Where a cut is ignored (some DOS drives), a
    // Ctrl-Z at the text's end keeps every reader from the old tail.
    unsigned long size;
    if (ini_text_head(tmp, text_len, &now) != 0 || plat_seek(ini, k) != 0 ||
        plat_copy_bytes(tmp, ini, text_len - k) != 0 || plat_cut(ini) != 0 ||
        plat_size(ini, &size) != 0 || size < text_len ||
        (size > text_len && (plat_seek(ini, text_len) != 0 ||
                             plat_write_bytes(ini, &CTRL_Z, 1) != 0)) ||
        plat_sync(ini) != 0)
        return INI_COPY_CUT_OFF;
    // step 7d: last the text's head, over the mark.
    if (plat_seek(ini, 0) != 0 || plat_write_bytes(ini, now.bytes, k) != 0 ||
        plat_sync(ini) != 0)
        return INI_COPY_CUT_OFF;
    return INI_COPY_DONE;
}

// How a journal's file stands.
enum ini_finish {
    INI_FINISH_FAILED = -1, // cannot be done or told: keep the journal
    INI_FINISH_STALE = 0,   // not marked by this record: nothing to do
    INI_FINISH_DONE = 1     // its cut-off copy back is now done
};

// The record names a file. If the name no longer holds that very file (it
// was replaced, or renamed away and another took its name), nothing can
// be told of the file the record is about, which may bear its mark under
// another name: failed, the journal kept. If it bears the record's mark
// (whole or torn), its copy back began and did not end, and is done
// again, whole. Stale when the file is not marked so: the copy back never
// began, or it ended, or another update has since changed the file. The
// file is only read until it is known to be marked, so that a read-only
// file's stale journal never stops an update. Runs under the named
// file's lock, so that no lookup reads it meanwhile.
static enum ini_finish ini_finish(struct plat_file *tmp, struct plat_file *ini,
                                  const struct ini_record *rec, int hold,
                                  unsigned long wait, struct ini_reason *reason)
{
    struct plat_lock lock;
    const int locked =
        plat_lock(&lock, rec->id.name, PLAT_LOCK_EXCLUSIVE, wait);
    if (locked != 0) {
        // gone, perhaps
        ini_fail_lock(reason, locked, INI_STEP_RECOVER, INI_FILE_INI);
        return INI_FINISH_FAILED;
    }
    enum ini_finish state = INI_FINISH_FAILED;
    int marked = -1;
    const int same = ini_open_checked(ini, rec->id.name, "rb", 0, &rec->id);
    if (same >= 0) {
        if (same)
            marked = ini_journal_marks(tmp, ini, rec);
        plat_close(ini); // only read: a failed close loses nothing
    }
    if (marked == 0)
        state = INI_FINISH_STALE;
    if (marked == 1 && plat_open(ini, rec->id.name, "r+b") == 0) {
        plat_held held;
        if (hold)
            plat_hold(&held);
        if (plat_is_file(ini, rec->id.name, &rec->id) == 1 &&
            ini_journal_copy_back(tmp, ini, rec) == INI_COPY_DONE)
            state = INI_FINISH_DONE;
        if (plat_close(ini) != 0)
            state = INI_FINISH_FAILED;
        if (hold)
            plat_release(&held);
    }
    plat_unlock(&lock);
    // A file since replaced is the rules' verdict, not a system call's
    // failure: it carries no error code.
    if (state == INI_FINISH_FAILED && same == 0)
        ini_verdict(reason, INI_STEP_RECOVER, INI_FILE_INI);
    else if (state == INI_FINISH_FAILED)
        ini_fail(reason, INI_STEP_RECOVER, INI_FILE_INI);
    return state;
}

// What a "tmp.ini" left behind turns out to be.
enum ini_left {
    INI_LEFT_NOT_OURS, // not the module's: left alone, the update refused
    INI_LEFT_OTHERS,   // another user's journal: left alone, refused
    INI_LEFT_FAILED,   // not to be told or finished: kept, the update refused
    INI_LEFT_OWN_COPY, // the module's own unfinished copy: removed
    INI_LEFT_RECORD    // a record, stale or its copy back now done: removed
};

// Records that the "tmp.ini" at `tmp_name` is another user's, `owner`:
// only that user, or an administrator, may finish or remove it.
static int ini_others(struct ini_reason *reason, long owner)
{
    if (ini_verdict(reason, INI_STEP_OTHER_OWNER, INI_FILE_TMP))
        reason->owner = owner;
    return -1;
}

int ini_journal_recover(const char *tmp_name, struct plat_file *a,
                        struct plat_file *b, int hold, unsigned long wait,
                        struct ini_reason *reason)
{
    int exists = plat_exists(tmp_name);
    if (exists <= 0) {
        if (exists < 0)
            ini_fail(reason, INI_STEP_RECOVER, INI_FILE_TMP);
        return exists;
    }
    // Only a regular file of the user's own with this one name is read,
    // and never through a link; anything else is somebody's, left alone.
    // Another user's update leaves one that only its owner may read.
    long owner = -1;
    if (plat_open(a, tmp_name, "rb") != 0) {
        if (plat_owner_of(tmp_name, &owner) == 1)
            return ini_others(reason, owner);
        ini_fail(reason, INI_STEP_NOT_OURS, INI_FILE_TMP);
        return -1;
    }
    struct ini_record rec;
    enum ini_left left = INI_LEFT_NOT_OURS;
    if (plat_is_own(a)) {
        const int found = ini_journal_read(a, &rec);
        if (found == 1) {
            left =
                ini_finish(a, b, &rec, hold, wait, reason) == INI_FINISH_FAILED
                    ? INI_LEFT_FAILED
                    : INI_LEFT_RECORD;
        } else if (found == 0) {
            // No record: the module's own unfinished copy while it is
            // unpublished (hidden), else not the module's, or not
            // finished by it.
            left = plat_is_unpublished(a, tmp_name) ? INI_LEFT_OWN_COPY
                                                    : INI_LEFT_NOT_OURS;
        } else {
            ini_fail(reason, INI_STEP_READ, INI_FILE_TMP);
            left = INI_LEFT_FAILED;
        }
    } else if (plat_owner_of(tmp_name, &owner) == 1 &&
               ini_journal_read(a, &rec) == 1) {
        // Read all the same (root may): the journal of another user's
        // update.
        left = INI_LEFT_OTHERS;
    }
    // A verdict on the file it opened, not a failed call: no error code
    // (the system's last one is some earlier call's).
    if (left == INI_LEFT_NOT_OURS)
        ini_verdict(reason, INI_STEP_NOT_OURS, INI_FILE_TMP);
    if (left == INI_LEFT_OTHERS)
        ini_others(reason, owner);
    if (left == INI_LEFT_NOT_OURS || left == INI_LEFT_OTHERS ||
        left == INI_LEFT_FAILED) {
        plat_close(a); // only read
        return -1;
    }
    // A stale record, a copy back now finished, or the module's own
    // unfinished copy: removed while the name is still that file, so that
    // a file renamed over it meanwhile is left alone.
    if (plat_discard(a, tmp_name) != 0) {
        ini_fail(reason, INI_STEP_REMOVE, INI_FILE_TMP);
        return -1;
    }
    return 0;
}

int ini_journal_text(struct plat_file *ini, const char *file_name,
                     const char *tmp_name, struct plat_file *tmp)
{
    const int exists = plat_exists(tmp_name);
    if (exists <= 0)
        return exists; // -1: a directory not searched may hold one
    if (plat_open(tmp, tmp_name, "rb") != 0)
        return -1;
    if (!plat_is_own(tmp)) {
        plat_close(tmp); // only read
        return -1;
    }
    struct ini_record rec;
    int use = ini_journal_read(tmp, &rec) == 1 &&
              plat_is_file(ini, file_name, &rec.id) == 1 &&
              ini_journal_marks(tmp, ini, &rec) == 1 && plat_seek(tmp, 0) == 0;
    if (!use) {
        plat_close(tmp); // only read
        return 0;
    }
    plat_text_mode(tmp, 1);
    return 1;
}
