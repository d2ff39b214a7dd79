// The update that every set, put and remove goes through: its protocol on
// disk, told once below, and a function for each of its steps. What goes
// into "tmp.ini" is each one's own scan (ini_set.cpp, ini_edit.cpp).
#include "ini/ini.h"
#include "ini_edit.h"
#include "ini_journal.h"
#include "ini_read.h"
#include "ini_refusal.h"
#include "plat.h"

// One update: its arguments, what it reports, and what its steps hand on
// to the next. The streams, the locks and the record are ini_edit_file's,
// reached through pointers: so no function is handed this struct's own
// address, and the optimiser keeps its fields in registers, or as the
// constants they are in a program that calls with no options.
struct ini_update_call {
    const char *file_name;
    const struct ini_edit *edit; // a set, a put or a remove
    int valid;                   // 0: the caller refused the arguments
    const char *tmp_dir;         // where "tmp.ini" goes; NULL: here
    int hold;                    // hold off signals from step 5 to step 8
    unsigned long wait;          // the longest wait for each lock; 0: none
    struct ini_reason *reason;
    char *tmp_name;         // "tmp.ini", in that directory
    struct plat_lock *dir;  // the lock of that directory
    struct plat_lock *file; // the INI file's
    struct plat_file *ini;  // the INI file
    struct plat_file *tmp;  // "tmp.ini"
    struct ini_head *old;   // the INI file's first bytes, as scanned
    struct ini_record *rec; // the journal's record of the copy back
    int keep; // "tmp.ini" has its name and record: it stays on failure
    int16_t result;
};

// The steps, in their order below ini_update.
static int ini_update_begin(struct ini_update_call *c);
static int ini_update_recover(struct ini_update_call *c);
static int ini_update_open(struct ini_update_call *c);
static int ini_update_scan(struct ini_update_call *c);
static int ini_update_journal(struct ini_update_call *c);
static int ini_update_check(struct ini_update_call *c);
static void ini_update_copy_back(struct ini_update_call *c);
static void ini_update_end(struct ini_update_call *c);

// The update, step by step, with what a crash or a power cut at each step
// leaves on disk and what the next call does with it. Only a "tmp.ini"
// with the module's record is ever copied into an INI file, only into the
// file the record names, and only while that file bears the record's mark
// (see ini_journal.h); no file the module did not write is ever removed.
// "tmp.ini" has a fixed name and place (the current directory, or the one
// the caller names), which is the contract with its users: it is a
// journal, copied back in place and never renamed over the INI file,
// since a rename would give the file a new inode (losing its owner, mode,
// links and the lookups' locks) and needs a directory that may be written
// where the INI file alone may be. Two locks keep other processes out, and
// vanish with a crash: the directory's, for updates that share "tmp.ini",
// and the INI file's, taken exclusively, which lookups wait for with a
// shared one. A set, a put and a remove (struct ini_edit) take the same
// steps; only the scan is each one's own, and a put may create the file.
//  1. Refuse a key and value that cannot be written as passed (see
//     ini_fits_key_line in ini_line.cpp; a put refuses more, see
//     ini_is_put) and an INI file that is "tmp.ini" itself. Wait for the lock
//     of the directory that holds "tmp.ini".
//  2. Recover what an earlier update left (ini_journal_recover): finish a
//     cut-off copy back, remove a stale record or the module's own
//     unfinished copy; refuse to go on past a "tmp.ini" that the module
//     did not write, or whose file is gone, or that another user's update
//     left (which only its owner may read: INI_STEP_OTHER_OWNER). A crash
//     here leaves the same state again. Then a put whose INI file is
//     missing creates it, only now (a record may name it and hold its
//     only text): empty, under its name at once, exclusively ("wtx":
//     never through a link, never over a file; one that appears meanwhile
//     is used as it is), with the permissions of any new file, and puts
//     its directory entry on disk.
//     A crash before step 7, or a failure that stops the put (a full
//     disk), leaves it empty, which the next put fills; a missing
//     directory fails the put.
//  3. Wait for the INI file's lock; open it (a regular file only), check
//     that it is the file locked and note its identity. Open it again for
//     reading and writing, checked to be that file, and note its first
//     bytes: the scan reads through this handle and the copy back writes
//     through it, so a file that may not be written (its mode, a
//     read-only attribute, a read-only mount) stops the update here,
//     before "tmp.ini" exists (INI_FILE_ERROR, INI_STEP_REOPEN), and one
//     whose mode changes later in the call is written all the same. A
//     file that bears the mark of a cut-off copy back whose journal lies
//     where a lookup finds it but this update does not (the current
//     directory or the file's own, where they are not the one of this
//     "tmp.ini"), or that begins with a Ctrl-Z where a "tmp.ini" there
//     cannot be read (another user's), is refused too (INI_STEP_RECOVER):
//     its text may be the journal's, which only an update from there
//     finishes. (A journal beside another name of the file, a link, is
//     not looked for: updates of one file keep one name and directory.)
//     Create "tmp.ini" exclusively, readable by its owner alone, and
//     unnamed where the system can keep it so (Linux), hidden where it
//     cannot (DOS, Windows); a disk that refuses it (full, or a
//     write-protected floppy, which fails the call with no prompt) stops
//     the update with nothing written. Each lock waits at most the
//     caller's limit (INI_STEP_LOCK). A crash here leaves what step 2
//     left: nothing of this update's is on disk.
//  4. Scan: copy the INI file into "tmp.ini", replacing the matching key
//     lines (a put and a remove change the one line a lookup finds, or
//     add a line or a section, in the first occurrence alone: see
//     ini_edit.cpp). A crash leaves the INI file as it was, and no
//     "tmp.ini" (it had no name) or a hidden one without a record, which
//     the next update removes; where neither could be had (a file system
//     without O_TMPFILE), a "tmp.ini" without a record, which is the
//     user's to resolve. On a failed read or write, with no line replaced,
//     or with a put or a remove refused for the line it meets (its key in
//     a later piece of a long line, no place for the new line), "tmp.ini"
//     goes.
//  5. Write the record behind the text, put "tmp.ini" on disk, give it
//     its name (DOS, Windows: clear the attribute) and put its directory
//     entry on disk. From here to step 8 the signals are held off if the
//     caller asked. A crash before the name leaves what step 4 leaves;
//     after it, a whole record while the INI file does not bear its mark:
//     stale, removed by the next update. When a later occurrence of the
//     section ended without the key, the partial copy stops here and
//     stays, for the user, with such a stale record: INI_NOT_FOUND.
//  6. Check that the INI file's name still names the file of the handle
//     of step 3 (another process may have renamed a file over it). If
//     not, "tmp.ini" stays with the new text and its stale record, for
//     the user: INI_FILE_ERROR. Nothing is written here: a crash leaves
//     what step 5 leaves. So "tmp.ini" outlives a failed call only past
//     step 5: the partial copy, or the whole new text where the name
//     moved (step 6), the disk had no room (7a) or failed (7b to 7d). The
//     next update removes it while the file its record names does not
//     bear its mark, finishes the copy back while it does, and keeps it
//     while that name holds another file; its text is its bytes up to the
//     first Ctrl-Z.
//  7. Copy back (ini_journal_copy_back): (a) reserve room for the text,
//     and fail as in step 6 where there is none (where room is reserved
//     by writing, a crash before the mark leaves the old text followed by
//     a Ctrl-Z and zero bytes, which no reader reads, and a stale record;
//     the file's next update cuts them off); (b) write the mark over
//     the file's first bytes and put it on disk; (c) write the rest of
//     the text behind it, cut the file at its end (and where the cut is
//     ignored, end the text with a Ctrl-Z), put it on disk; (d) write the
//     text's first bytes over the mark and put them on disk. From (b) to
//     the end of (d) the file bears the mark, whole or torn by a power
//     cut: lookups read the text from "tmp.ini" instead, and the next
//     update does the copy back again, whole. An empty text (a removal of
//     everything) takes no mark: its copy back is the cut alone, before
//     which the file holds the old text and after which the new one, and
//     its record is only ever stale. (Windows: the locks are mandatory,
//     so every write goes through the handle that holds the INI file's
//     lock.)
//  8. Remove "tmp.ini". A crash before that leaves the whole text in the
//     INI file and a stale record, which the next update removes.
static int16_t ini_update(struct ini_update_call *c)
{
    plat_held held;
    c->result = INI_FILE_ERROR;
    if (ini_update_begin(c) != 0) // step 1
        return c->result;
    if (ini_update_recover(c) == 0 &&  // step 2
        ini_update_open(c) == 0) {     // step 3
        if (ini_update_scan(c) == 0) { // step 4
            if (c->hold)
                plat_hold(&held);
            if (ini_update_journal(c) == 0 && // step 5
                ini_update_check(c) == 0)     // step 6
                ini_update_copy_back(c);      // step 7
            else
                plat_close(c->ini); // nothing written
            ini_update_end(c);      // step 8
            if (c->hold)
                plat_release(&held);
        }
        plat_unlock(c->file);
    }
    plat_unlock(c->dir);
    return c->result;
}

// step 1: the arguments, "tmp.ini"'s name, and the lock of its directory.
static int ini_update_begin(struct ini_update_call *c)
{
    if (!c->valid ||
        ini_tmp_name(c->tmp_name, PLAT_NAME_SIZE, c->tmp_dir, ~0u) != 0) {
        ini_fail(c->reason, INI_STEP_ARGUMENTS, INI_FILE_NONE);
        return -1;
    }
    if (plat_same_file(c->file_name, c->tmp_name)) {
        // By its name, or through a link that tmp.ini is.
        ini_note_refusal(c->reason, INI_REFUSAL(INI_ARG_FILE, INI_WHY_TMP_INI));
        ini_fail(c->reason, INI_STEP_ARGUMENTS, INI_FILE_NONE);
        return -1;
    }
    const int locked =
        plat_lock(c->dir, c->tmp_name, PLAT_LOCK_DIRECTORY, c->wait);
    if (locked != 0) {
        ini_fail_lock(c->reason, locked, INI_STEP_LOCK, INI_FILE_DIRECTORY);
        return -1;
    }
    return 0;
}

// step 2: what an earlier update left, then a put's missing INI file.
static int ini_update_recover(struct ini_update_call *c)
{
    const struct ini_edit *e = c->edit;
    struct ini_reason *why = c->reason;
    if (ini_journal_recover(c->tmp_name, c->tmp, c->ini, c->hold, c->wait,
                            why) != 0 ||
        (e->create && e->create(c->ini, c->file_name, c->tmp_name, why) != 0))
        return -1;
    return 0;
}

// The INI file, locked and opened to be read: its identity. Returns 0, or
// -1 with the file closed.
static int ini_update_identify(struct ini_update_call *c)
{
    // A file renamed over the name since the lock was taken is not the
    // file locked.
    const int same = ini_open_checked(c->ini, c->file_name, "rt", c->file, 0);
    if (same < 0) {
        ini_fail(c->reason, INI_STEP_OPEN, INI_FILE_INI);
        return -1;
    }
    int known = same && plat_identify(c->ini, c->file_name, &c->rec->id) == 0;
    if (!known)
        ini_fail(c->reason, INI_STEP_CHANGED, INI_FILE_INI);
    plat_close(c->ini); // only read
    return known ? 0 : -1;
}

// step 3: the INI file's lock, the file for reading and writing, and a new
// "tmp.ini". A failure gives the lock up again.
// step 3: whether the INI file bears the mark of a journal other than this
// update's "tmp.ini" (a Ctrl-Z first, and a journal where a lookup looks
// that marks it), with the reason said; the INI file stands at its start.
// The journal's name goes through c->tmp_name, made again after.
static int ini_update_marked_elsewhere(struct ini_update_call *c)
{
    if (c->old->len == 0 || c->old->bytes[0] != 0x1A)
        return 0;
    const int journal =
        ini_open_journal(c->ini, c->file_name, c->tmp_dir, c->tmp, c->tmp_name);
    if (journal > 0)
        plat_close(c->tmp); // only read
    const int marked = journal != 0;
    if (marked)
        ini_verdict(c->reason, INI_STEP_RECOVER, INI_FILE_TMP);
    ini_tmp_name(c->tmp_name, PLAT_NAME_SIZE, c->tmp_dir, ~0u);
    return marked || plat_seek(c->ini, 0) != 0;
}

static int ini_update_open(struct ini_update_call *c)
{
    const int locked =
        plat_lock(c->file, c->file_name, PLAT_LOCK_EXCLUSIVE, c->wait);
    if (locked != 0) {
        ini_fail_lock(c->reason, locked, INI_STEP_OPEN, INI_FILE_INI);
        return -1;
    }
    if (ini_update_identify(c) == 0) {
        const int same =
            ini_open_checked(c->ini, c->file_name, "r+b", 0, &c->rec->id);
        if (same < 0) {
            ini_fail(c->reason, INI_STEP_REOPEN, INI_FILE_INI);
        } else if (!same || ini_head_of(c->ini, c->old) != 0) {
            ini_fail(c->reason, INI_STEP_CHANGED, INI_FILE_INI);
            plat_close(c->ini); // nothing written
        } else if (ini_update_marked_elsewhere(c)) {
            plat_close(c->ini); // nothing written
        } else if (plat_open(c->tmp, c->tmp_name, "w+tx") != 0) {
            ini_fail(c->reason, INI_STEP_CREATE, INI_FILE_TMP);
            plat_close(c->ini);
        } else {
            return 0;
        }
    }
    plat_unlock(c->file);
    return -1;
}

// step 4: the scan. Returns 0 when "tmp.ini" goes on to step 5 with the
// whole new text (c->result INI_UPDATED) or a partial copy (INI_NOT_FOUND),
// the INI file still open; -1 when it is gone and the INI file closed.
static int ini_update_scan(struct ini_update_call *c)
{
    int replaced = 0, seen = 0;
    const struct ini_edit *e = c->edit;
    int16_t result = (e->scan ? e->scan : ini_set_scan)(
        c->ini, c->tmp, e, &replaced, &seen, c->reason);
    const int16_t not_found = seen ? INI_STEP_NO_KEY : INI_STEP_NO_SECTION;
    c->rec->text_len = plat_tell(c->tmp);
    if (result != INI_FILE_ERROR && ini_journal_note_old(c->ini, c->rec) != 0)
        result = INI_FILE_ERROR;
    if (result == INI_FILE_ERROR) {
        // A write of "tmp.ini" that failed (a full disk) is its own, not a
        // read of the INI file.
        const int wrote = plat_failed(c->tmp);
        ini_fail(c->reason, wrote ? INI_STEP_WRITE : INI_STEP_READ,
                 wrote ? INI_FILE_TMP : INI_FILE_INI);
    }
    c->result = result;
    if (result == INI_FILE_ERROR || (result == INI_NOT_FOUND && !replaced)) {
        if (result == INI_NOT_FOUND)
            ini_fail(c->reason, not_found, INI_FILE_INI);
        plat_close(c->ini); // nothing written
        // Nothing in it is wanted; a failed removal leaves a file without
        // a record, as a crash in step 4 would.
        plat_discard(c->tmp, c->tmp_name);
        return -1;
    }
    return 0;
}

// step 5: the record behind the text, on disk, and "tmp.ini"'s name. A
// partial copy stops here.
static int ini_update_journal(struct ini_update_call *c)
{
    c->keep = 0;
    if (ini_journal_write(c->tmp, c->rec->text_len, &c->rec->id, c->old,
                          c->rec) != 0 ||
        plat_sync(c->tmp) != 0) {
        ini_fail(c->reason, INI_STEP_WRITE, INI_FILE_TMP);
        c->result = INI_FILE_ERROR;
        return -1;
    }
    c->keep = 1; // named from here, perhaps: its record is whole
    if (plat_publish(c->tmp, c->tmp_name) != 0 ||
        plat_sync_dir(c->tmp_name) != 0) {
        ini_fail(c->reason, INI_STEP_WRITE, INI_FILE_DIRECTORY);
        c->result = INI_FILE_ERROR;
        return -1;
    }
    if (c->result == INI_NOT_FOUND) {
        ini_fail(c->reason, INI_STEP_NO_KEY, INI_FILE_INI);
        return -1; // the partial copy, for the user
    }
    return 0;
}

// step 6: the INI file's name, still that of the file scanned.
static int ini_update_check(struct ini_update_call *c)
{
    const int scanned = plat_names_file(c->file_name, &c->rec->id);
    if (scanned > 0)
        return 0;
    c->result = INI_FILE_ERROR;
    ini_fail(c->reason, scanned < 0 ? INI_STEP_REOPEN : INI_STEP_CHANGED,
             INI_FILE_INI);
    return -1;
}

// step 7: the copy back, which closes the INI file.
static void ini_update_copy_back(struct ini_update_call *c)
{
    enum ini_copy copied = ini_journal_copy_back(c->tmp, c->ini, c->rec);
    if (copied == INI_COPY_NOT_BEGUN)
        ini_fail(c->reason, INI_STEP_NO_ROOM, INI_FILE_INI); // step 7a
    else if (copied == INI_COPY_CUT_OFF)
        ini_fail(c->reason, INI_STEP_COPY_BACK, INI_FILE_INI);
    if (plat_close(c->ini) != 0 && copied == INI_COPY_DONE) {
        ini_fail(c->reason, INI_STEP_COPY_BACK, INI_FILE_INI);
        copied = INI_COPY_CUT_OFF;
    }
    c->result = copied == INI_COPY_DONE ? INI_UPDATED : INI_FILE_ERROR;
}

// step 8: "tmp.ini" removed, or kept with its record.
static void ini_update_end(struct ini_update_call *c)
{
    if (c->result == INI_UPDATED || !c->keep) {
        // The text is in the INI file and on disk (a failed removal leaves
        // a stale record, which the next update removes), or "tmp.ini" has
        // no record. Only the file still at the name is removed: a file
        // renamed over it meanwhile is somebody's.
        plat_discard(c->tmp, c->tmp_name);
    } else {
        plat_close(c->tmp); // what reached the disk is all it needs
    }
}

int16_t ini_edit_file(const char *file_name, const struct ini_edit *edit,
                      int valid, const struct ini_options *options)
{
    static const struct ini_options plain = {0, 0, 0, 0, 0, 0};
    const struct ini_options *o = options ? options : &plain;
    ini_no_failure(o->reason);
    char tmp_name[PLAT_NAME_SIZE];
    struct plat_lock dir, file;
    struct plat_file ini, tmp;
    struct ini_head old;
    struct ini_record rec;
    unsigned char ini_buf[PLAT_UPDATE_BUF_SIZE], tmp_buf[PLAT_UPDATE_BUF_SIZE];
    plat_buffer(&ini, ini_buf, sizeof ini_buf);
    plat_buffer(&tmp, tmp_buf, sizeof tmp_buf);
    struct ini_update_call c;
    c.file_name = file_name;
    c.edit = edit;
    c.valid = valid;
    c.tmp_dir = o->tmp_dir;
    c.hold = o->hold_signals;
    c.wait = o->lock_wait;
    c.reason = o->reason;
    c.tmp_name = tmp_name;
    c.dir = &dir;
    c.file = &file;
    c.ini = &ini;
    c.tmp = &tmp;
    c.old = &old;
    c.rec = &rec;
    return ini_update(&c);
}
