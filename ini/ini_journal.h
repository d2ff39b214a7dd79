// ini_journal.h - "tmp.ini" as a one-entry journal of the update.
//
// While an update runs, "tmp.ini" holds the new text of the INI file in
// the bytes it is to have. Before the INI file is changed, a record is put
// behind that text, which names the INI file; it is cut off again when the
// copy back cannot begin. While the copy back runs, the INI file begins
// with the record's mark (see ini_journal_copy_back). An update that finds
// a record, and the file it names still that file and marked with the
// record's mark, knows that its copy back was cut off, and does it again.
//
// The record follows the text's bytes (which never hold a Ctrl-Z, so every
// text-mode reader stops before it) and has a fixed size, so it is found
// from the end of the file:
//
//   Ctrl-Z "ini-journal 1" CR LF
//   "text " <the text's length in bytes: hex digits, 2 for each byte of
//            an unsigned long (16 on Linux, 8 on DOS)> CR LF
//   "mark " <the 8 bytes of the mark after its Ctrl-Z> CR LF
//   <the file's full name, zero-padded to PLAT_NAME_SIZE bytes (4096, 128)>
//   <the file's key: "device:inode" in hex on Linux, nothing on DOS;
//    zero-padded to PLAT_KEY_SIZE bytes (40, 1)>
//
// It is trusted only when every part checks out: the first line, hex
// digits whose length (not 0) is the file's size less the record's, the
// mark's line, and a key and a name that end within their fields.
#ifndef INI_JOURNAL_H
#define INI_JOURNAL_H

#include "plat.h"

// The temporary file of the update, in the current directory.
extern const char INI_TMP_NAME[];

// The mark that an INI file begins with while it is copied back: a Ctrl-Z
// and 8 bytes that belong to this one update (as many of its 9 bytes as
// the text is long), kept in the record too. So a record knows its own
// copy back, and no other update's.
enum { INI_MARK_SIZE = 9 };
struct ini_mark {
    char bytes[INI_MARK_SIZE];
};

// Writes the record for a text of `text_len` bytes, just written to
// `tmp`, that belongs to the file `id` (as plat_identify filled it in),
// with a new mark for its copy back, which it stores in *mark. Returns 0
// or -1.
int ini_journal_write(struct plat_file *tmp, unsigned long text_len,
                      const struct plat_file_id *id, struct ini_mark *mark);

// Copies the text of `text_len` bytes in `tmp` over the INI file `ini`,
// opened "r+b", and puts it on disk, in three steps after room for it is
// reserved: `mark` over its first bytes (on disk before anything else
// changes), then the rest of the text behind it, the file cut at its end,
// then the text's first bytes over the mark. Until the last step is done
// the file reads as empty to every text-mode reader, so no lookup and no
// update from another directory ever takes an unfinished copy for a text,
// and the next update here knows it by its mark. Returns 0; -2 when there
// is no room and nothing was changed; -1 when it failed on the way.
int ini_journal_copy_back(struct plat_file *tmp, struct plat_file *ini,
                          unsigned long text_len, const struct ini_mark *mark);

// Cuts the record off `tmp` again, leaving the text of `text_len` bytes,
// and puts that on disk. Returns 0 or -1.
int ini_journal_cut(struct plat_file *tmp, unsigned long text_len);

// Deals with a "tmp.ini" that an earlier update left, before a new one
// begins; `a` and `b` are streams of the caller's, closed before and
// after; the caller holds the lock of the directory that holds "tmp.ini".
// Returns 0 when the update may go on: there was none, or it held
// no trustworthy record, or its record was stale (it is removed then), or
// it named a file whose copy back had been cut off and that copy is now
// finished. Returns -1 when it must not: "tmp.ini" is not a regular file
// of the user's own with one name, the file its record names is gone (the
// text in "tmp.ini" may be its only copy), or a call failed.
int ini_journal_recover(struct plat_file *a, struct plat_file *b);

#endif
