// A second, plain reading of the common rules over whole strings, to check
// the module's INI_RULES_COMMON calls against: it shares no code with the
// module, and takes each line apart as the rules word it.
#ifndef COMMON_MODEL_H
#define COMMON_MODEL_H

#include <string>
#include <utility>
#include <vector>

namespace common
{

// One line of the text: its bytes without the line end, and the line end
// ("\n", "\r\n", or "" for a last line without one).
struct Line {
    std::string bytes, end;
};

// The text of a file's bytes: up to its first Ctrl-Z, a UTF-8 byte-order
// mark at its start set apart, then its lines.
struct Text {
    bool utf16; // the file begins with FE FF or FF FE
    bool bom;
    std::vector<Line> lines;
};
Text read(const std::string &raw);
// The bytes of a text: the mark, then each line and its line end.
std::string bytes(const Text &text);

enum Kind { BLANK, COMMENT, HEADER, KEY, OTHER };

// A line taken apart. For a header, `name`; for a key line, `key`, `value`
// and the value's place in the line's bytes ([value_at, value_end)), and
// what a new key line copies of its layout: the blanks before the key,
// those before the '=' and those after it.
struct Parsed {
    Kind kind;
    std::string name, key, value;
    size_t value_at, value_end;
    std::string lead, before_eq, after_eq;
};
Parsed parse(const std::string &line);

// Whether two names are the same without regard to ASCII letter case.
bool same(const std::string &a, const std::string &b);

// What an edit takes, before it looks at the file.
bool key_ok(const std::string &key);
bool section_ok(const std::string &section);
bool value_ok(const std::string &value);

// The calls on a file holding `raw`, with buffers of `size` bytes. Each
// returns the result; an edit gives the file's bytes afterwards (`raw`
// itself but on INI_UPDATED), a put the line end it writes where the text
// has none.
int get(const std::string &raw, const std::string &section,
        const std::string &key, size_t size, std::string *value);
int set(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value, std::string *after);
int put(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value,
        const std::string &default_end, std::string *after);
int remove_key(const std::string &raw, const std::string &section,
               const std::string &key, std::string *after);
int remove_section(const std::string &raw, const std::string &section,
                   std::string *after);

// The listings: the items given, in order, and the result of the call that
// ends the listing (INI_NOT_FOUND, or INI_FILE_ERROR at an item that does
// not fit or holds a zero byte). For the keys, *seen tells whether the
// section has an occurrence.
int sections(const std::string &raw, size_t size,
             std::vector<std::string> *names);
int keys(const std::string &raw, const std::string &section, size_t size,
         std::vector<std::pair<std::string, std::string>> *items, bool *seen);

} // namespace common

#endif
