// A second, plain reading of the INI rules, line by line over whole
// strings, to check the module against: it shares no code with it.
#ifndef INI_MODEL_H
#define INI_MODEL_H

#include <string>
#include <utility>
#include <vector>

namespace model
{

// The text that text mode reads from `raw`: CR LF as LF, up to a Ctrl-Z.
std::string decode(const std::string &raw);

// What writing `text` in text mode puts in a file: each LF as CR LF.
std::string encode(const std::string &text);

// `s` with 'a'..'z' turned into 'A'..'Z'.
std::string upper(std::string s);

// The lines of a text, each with its newline (the last may lack it), each
// cut into pieces of at most 99 characters.
std::vector<std::vector<std::string>> pieces(const std::string &text);

// The lines of the file's bytes `raw` as text, each whole.
std::vector<std::string> lines(const std::string &raw);

// The kind of a piece, as the LINE_* values.
int kind(const std::string &piece);

// Whether a header piece names `section`, whether a key piece's key field
// is `key` (both without regard to ASCII case), and a key piece's value.
bool section_is(const std::string &piece, const std::string &section);
bool key_is(const std::string &piece, const std::string &key);
std::string value(const std::string &piece);

// ini_get_value on a file holding `raw`: the result, and the value.
int get(const std::string &raw, const std::string &section,
        const std::string &key, std::string *value_out);

// ini_set_value on a file holding `raw`: the result, the file afterwards
// and whether "tmp.ini" is left behind (the file then is unchanged).
int set(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value,
        std::string *raw_after, bool *tmp_left);

// The key field of a key piece, as the file spells it; and whether a key
// piece is blank (no token over "= \n\t", so its key field is all of it).
std::string key_field(const std::string &piece);
bool blank(const std::string &piece);

// ini_put_value and ini_remove_key on a file holding `raw`: the result,
// and the file afterwards (unchanged but on INI_UPDATED).
int put(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value,
        std::string *raw_after);
int remove(const std::string &raw, const std::string &section,
           const std::string &key, std::string *raw_after);

// What ini_next_section gives for a file holding `raw`, name by name.
std::vector<std::string> sections(const std::string &raw);

// What ini_next_key gives for `section`, as key and value; *seen tells
// whether the section has an occurrence.
std::vector<std::pair<std::string, std::string>>
keys(const std::string &raw, const std::string &section, bool *seen);

} // namespace model

#endif
