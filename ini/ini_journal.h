// ini_journal.h - "tmp.ini" as a one-entry journal of the update: its
// record, the mark of a copy back, and what a later call does with a
// journal left behind. The protocol itself, step by step, with what a
// crash leaves at each step, is told once, above ini_update in
// ini_update.cpp. The record follows the new text's bytes in "tmp.ini";
// its layout, and the forms of it that each build writes and reads, are
// told once, in ini_journal.cpp.
#ifndef INI_JOURNAL_H
#define INI_JOURNAL_H

#include "ini/ini.h"
#include "plat_os.h"

// The temporary file of the update.
extern const char INI_TMP_NAME[];

// The mark that an INI file begins with while it is copied back: a Ctrl-Z
// and 8 bytes of this one update's own (as many of its 9 bytes as the
// text is long). Each of the 8 differs, at its place, from the bytes the
// file had there before and from those it is to have, and is neither a
// zero byte nor a Ctrl-Z: so a head torn between the mark and either text
// is still known by its mark bytes, and a head wholly old or wholly new
// never passes for a torn one.
enum { INI_MARK_SIZE = 9 };

// The first bytes of a file, as they stand: at most INI_MARK_SIZE.
struct ini_head {
    unsigned len;
    char bytes[INI_MARK_SIZE];
};

// The record's versions: the digit after "ini-journal " (see
// ini_journal.cpp).
enum ini_record_version {
    INI_RECORD_1 = 1, // 1.0.0's, still read, so that its journals finish
    INI_RECORD_2 = 2  // today's
};

// A record, as read back.
struct ini_record {
    enum ini_record_version version;
    unsigned long text_len; // the text's length in bytes
    char mark[INI_MARK_SIZE];
    struct ini_head old;    // version 2: the file's head before the copy,
    unsigned long old_size; // its size,
    uint32_t sum[2];        // and the sums of its bytes past the mark
    struct plat_file_id id; // the INI file
};

// How a copy back ended.
enum ini_copy {
    INI_COPY_DONE,      // the whole text is in the file and on disk
    INI_COPY_NOT_BEGUN, // no room for it: the file is as it was
    INI_COPY_CUT_OFF    // failed on the way: the file may bear the mark
};

// Reads the first bytes of the stream `f`, just opened or sought to its
// start, into *head, without reading them. Returns 0 or -1.
int ini_head_of(struct plat_file *f, struct ini_head *head);

// Notes in `rec` (its text_len filled in) the size of the INI file `ini`,
// open, and the sums of its bytes past the mark, by which a head torn
// between the mark and the old text is told for this copy back's own.
// Leaves `ini` at its end, in raw mode. Returns 0 or -1.
int ini_journal_note_old(struct plat_file *ini, struct ini_record *rec);

// Writes the record behind the text of `text_len` bytes just written to
// `tmp`, for the file `id` whose head was `old` (the size and sums of
// ini_journal_note_old already in *rec); chooses the mark for the copy
// back and stores the whole record in *rec. Returns 0 or -1.
int ini_journal_write(struct plat_file *tmp, unsigned long text_len,
                      const struct plat_file_id *id, const struct ini_head *old,
                      struct ini_record *rec);

// Reads the record at the end of `tmp`, opened "rb". Returns 1 with it in
// *rec, 0 when there is none that checks out, -1 when a read failed.
int ini_journal_read(struct plat_file *tmp, struct ini_record *rec);

// Returns 1 when `ini`, just opened or sought to its start, begins with
// the mark of `rec`, or with a head torn between that mark and the old
// text while the rest is that old text, or between the mark and the new
// text while the rest is that new text (read from `tmp`); 0 when it does
// not; -1 when a read failed. Leaves `ini` at its start in text mode.
int ini_journal_marks(struct plat_file *tmp, struct plat_file *ini,
                      const struct ini_record *rec);

// Copies the text of `rec` from `tmp` over the INI file `ini`, opened
// "r+b", and puts it on disk, in the steps told above ini_update.
enum ini_copy ini_journal_copy_back(struct plat_file *tmp,
                                    struct plat_file *ini,
                                    const struct ini_record *rec);

// Deals with what an earlier update left at `tmp_name`, before a new one
// begins; `a` and `b` are closed streams with buffers, closed again
// after; the caller holds the lock of the directory of `tmp_name`.
// Returns 0 when the update may go on: there was nothing, or a record
// that is stale (removed) or whose cut-off copy back is now finished
// (removed), or the module's own unfinished copy (removed). Returns -1,
// with `reason` filled in, when it must not: a "tmp.ini" that the module
// did not write (not a regular file of the user's own with one name, or
// without the module's record), one of another user's, a file its record
// names that is gone or cannot be finished, or a failed call. `hold`: hold
// off signals while a copy back is finished; `wait`: the longest wait in
// seconds for the lock of that file (0: no limit).
int ini_journal_recover(const char *tmp_name, struct plat_file *a,
                        struct plat_file *b, int hold, unsigned long wait,
                        struct ini_reason *reason);

// For a lookup of `ini` (opened by `file_name`, nothing read yet): when
// the journal at `tmp_name` names that file and the file bears its mark
// or a torn one, opens it in `tmp`, in text mode at the start of the text
// the file is becoming, and returns 1; otherwise returns 0 with `tmp`
// closed, or -1 where a file at `tmp_name` cannot be read or is another
// user's, or whether there is one cannot be told (a directory that may
// not be searched), so that whether it marks `ini` cannot be told. `ini`
// stays open.
int ini_journal_text(struct plat_file *ini, const char *file_name,
                     const char *tmp_name, struct plat_file *tmp);

// Opens `name` in `mode` into `f` and checks that it is still the file
// meant, which another process may have renamed over the name meanwhile:
// the one `id` names or, with `id` NULL, the one `lock` locks. Returns 1
// when it is; 0 when it is not, or that cannot be told, with `f` left open
// for the caller to close; -1 when it did not open.
int ini_open_checked(struct plat_file *f, const char *name, const char *mode,
                     const struct plat_lock *lock,
                     const struct plat_file_id *id);

// Clears `reason` (which may be NULL) as a call begins: no failure yet.
void ini_no_failure(struct ini_reason *reason);

// Records the first failure of a call in `reason` (which may be NULL):
// the step, the file and the system's error code.
void ini_fail(struct ini_reason *reason, int16_t step, int16_t file);

// The same for a verdict on what the call found, not a failed call of the
// system: no error code. Returns 1 when it was the first failure.
int ini_verdict(struct ini_reason *reason, int16_t step, int16_t file);

// Records a lock of `file` that plat_lock did not give (`locked`, not 0):
// held by another process past the wait limit (INI_STEP_LOCK, no error
// code), or else failed at `step`.
void ini_fail_lock(struct ini_reason *reason, int locked, int16_t step,
                   int16_t file);

// Builds in `out` (`size` bytes) the name of "tmp.ini" in `dir` (NULL or
// "" for the current directory) or, with `dir_len` given (not ~0u), in
// the first `dir_len` bytes of `dir`. Returns 0, or -1 when it does not
// fit.
int ini_tmp_name(char *out, unsigned size, const char *dir, unsigned dir_len);

#endif
