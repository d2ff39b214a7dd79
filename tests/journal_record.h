// The record that an update puts behind the new text in "tmp.ini" before
// it copies the text back, written here from its documented form, so that
// tests and fuzz targets can set up what a cut-off update leaves.
#ifndef JOURNAL_RECORD_H
#define JOURNAL_RECORD_H

#include <string>

// What "tmp.ini" holds while the copy back of `text` into the existing
// file `ini_name` may be under way: the text, then the record naming that
// file; `key`, when given, in place of its device and inode numbers.
std::string journal_of(const std::string &text, const std::string &ini_name,
                       const char *key = nullptr);

#endif
