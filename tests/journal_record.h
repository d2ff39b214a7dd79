// The record that an update puts behind the new text in "tmp.ini" before
// it copies the text back, written here from its documented form, so that
// tests and fuzz targets can set up what a cut-off update leaves.
#ifndef JOURNAL_RECORD_H
#define JOURNAL_RECORD_H

#include <string>

// The mark of the records that journal_of writes: a Ctrl-Z and 8 bytes.
// A file marked by that copy back begins with as much of it as the text
// is long.
extern const std::string JOURNAL_MARK;

// What "tmp.ini" holds while the copy back of `text` into the existing
// file `ini_name` may be under way: the text, then the record naming that
// file; `key`, when given, in place of its device and inode numbers.
std::string journal_of(const std::string &text, const std::string &ini_name,
                       const char *key = nullptr);

// Returns `tmp`, the bytes of a "tmp.ini" whose record ends in a name and
// a key of zero bytes alone (a fixture of tests/journals/), with those
// fields naming the existing file `ini_name`.
std::string journal_naming(const std::string &tmp, const std::string &ini_name);

// Returns true when `tmp`, the bytes of a "tmp.ini", holds `text` and a
// record behind it: the journal of a copy back of `text`, whatever its
// mark.
bool is_journal_of(const std::string &tmp, const std::string &text);

#endif
