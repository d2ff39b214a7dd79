/*
 * Works out, on strings in memory, what an INI operation should return and what it should leave in
 * the file. Raw bytes become text in decode, pieces cuts the text into lines and those into
 * pieces, and kind, section_is and key_is then judge one piece at a time. The updates change the
 * cut lines, join them and turn them back into bytes with encode. No call keeps state for the
 * next, so each starts again from the raw bytes.
 */
#include "ini_model.h"

#include "ini/ini.h"

namespace model
{

namespace
{

// A CR is not among these, so a lone CR stays part of a key or a value.
const std::string KEY_DELIMS = "= \n\t";
// Either bracket counts on either side, so "[[ab]]" and "[]ab]" both name ab. A newline is no
// delimiter: "[ab\n" names "ab\n", not "ab".
const std::string SECTION_DELIMS = "[]";

// A piece's text ends at its first zero byte.
std::string text_of(const std::string &piece)
{
    // Without a zero byte find gives npos, which substr takes as "up to the end".
    return piece.substr(0, piece.find('\0'));
}

} // namespace

std::string upper(std::string s)
{
    // Bytes outside 'a'..'z' stay as they are, whatever the locale.
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

std::string decode(const std::string &raw)
{
    std::string text;
    // Only the CR directly before an LF goes: "a\r\r\nb" becomes "a\r\nb" with one CR kept. A CR
    // at the very end or before a Ctrl-Z stays too.
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1a'; i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return text;
}

std::string encode(const std::string &text)
{
    // This does not undo decode: a bare LF in the file was read as LF and comes back as CR LF, so
    // an update changes such line ends throughout the file.
    std::string raw;
    for (char c : text)
        raw += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return raw;
}

std::vector<std::vector<std::string>> pieces(const std::string &text)
{
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    // Each round takes at least one character, so no line and no piece is ever empty, and an empty
    // text has no lines. The functions below that call back() on a line or a piece count on this.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(start, end - start);
        std::vector<std::string> cut;
        // The newline counts towards the 99: a line of 99 characters and its newline gives two
        // pieces, the second just "\n".
        for (size_t i = 0; i < line.size(); i += 99)
            cut.push_back(line.substr(i, 99));
        lines.push_back(cut);
        start = end;
    }
    return lines;
}

int kind(const std::string &piece)
{
    std::string t = text_of(piece);
    if (t.empty())
        return LINE_INVALID;
    if (t[0] == ';')
        return LINE_COMMENT;
    if (t[0] == '[')
        return LINE_SECTION;
    // An empty line is a key piece, since its "\n" is not a '='. A last line "==" without a
    // newline is invalid, while "==\n" is a key piece.
    return t.find_first_not_of('=') == std::string::npos ? LINE_INVALID
                                                         : LINE_KEY;
}

bool section_is(const std::string &piece, const std::string &section)
{
    std::string t = text_of(piece);
    size_t s = t.find_first_not_of(SECTION_DELIMS);
    // A header of brackets alone names nothing, so it does not match even an empty section name.
    if (s == std::string::npos)
        return false;
    size_t e = t.find_first_of(SECTION_DELIMS, s);
    return upper(t.substr(s, e == std::string::npos ? e : e - s)) ==
           upper(section);
}

bool key_is(const std::string &piece, const std::string &key)
{
    std::string t = text_of(piece);
    size_t s = t.find_first_not_of(KEY_DELIMS);
    // The field starts at the piece's first character, not at its first token: " mode = vga" has
    // the key field " mode" and does not match "mode". A piece of delimiters alone is its own
    // field.
    std::string field = t;
    if (s != std::string::npos)
        field = t.substr(0, t.find_first_of(KEY_DELIMS, s));
    return upper(field) == upper(key);
}

std::string value(const std::string &piece)
{
    std::string t = text_of(piece);
    size_t s1 = t.find_first_not_of(KEY_DELIMS);
    if (s1 == std::string::npos)
        return "";
    // In "mode = vga ; default" the key ends at 4, the value starts at 7 and ends at 10, which
    // gives "VGA". What follows the second token is ignored.
    size_t e1 = t.find_first_of(KEY_DELIMS, s1);
    size_t s2 = t.find_first_not_of(KEY_DELIMS, e1);
    if (e1 == std::string::npos || s2 == std::string::npos)
        return "";
    size_t e2 = t.find_first_of(KEY_DELIMS, s2);
    return upper(t.substr(s2, e2 == std::string::npos ? e2 : e2 - s2));
}

int get(const std::string &raw, const std::string &section,
        const std::string &key, std::string *value_out)
{
    // Once set, this is not cleared again: the lookup ends at the first piece behind the header
    // that is no key piece, be it a comment or another header. Later occurrences of the section
    // are not looked at.
    bool in = false;
    for (const auto &line : pieces(decode(raw))) {
        for (const std::string &p : line) {
            if (!in) {
                in = kind(p) == LINE_SECTION && section_is(p, section);
                continue;
            }
            if (kind(p) != LINE_KEY)
                return INI_NOT_FOUND;
            // Any piece may match here, also one from the middle of a long line.
            if (key_is(p, key)) {
                *value_out = value(p);
                return INI_FOUND;
            }
        }
    }
    return INI_NOT_FOUND;
}

std::vector<std::string> lines(const std::string &raw)
{
    std::vector<std::string> lines;
    for (const auto &line_pieces : pieces(decode(raw))) {
        std::string line;
        for (const std::string &p : line_pieces)
            line += p;
        lines.push_back(line);
    }
    return lines;
}

int set(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value_in,
        std::string *raw_after, bool *tmp_left)
{
    *raw_after = raw;
    *tmp_left = false;
    // "key=value" and its newline must fit one 99-character piece, with
    // no CR, LF or Ctrl-Z in them.
    if ((key + value_in).find_first_of("\r\n\x1a") != std::string::npos ||
        key.size() + value_in.size() > 97)
        return INI_FILE_ERROR;
    std::string out;
    // After a replacement the search for the header starts again, so a later occurrence of the
    // same section is updated as well.
    bool in = false, replaced = false;
    for (const auto &line : pieces(decode(raw))) {
        for (size_t i = 0; i < line.size(); i++) {
            const std::string &p = line[i];
            if (!in) {
                in = kind(p) == LINE_SECTION && section_is(p, section);
                out += p;
                continue;
            }
            // This can come after a replacement: in "[a]\nk=1\n[a]\n;x" the first k is replaced,
            // then the second [a] ends at ";x" without one. The result is then not found, with the
            // file unchanged and tmp.ini left.
            if (kind(p) != LINE_KEY) {
                *tmp_left = replaced;
                return INI_NOT_FOUND;
            }
            // Only a line's first piece can be replaced; a match further on is copied like any
            // other piece.
            if (i == 0 && key_is(p, key)) {
                // The whole line gives way; its other pieces are dropped.
                out += key + "=" + value_in + "\n";
                replaced = true;
                in = false;
                break;
            }
            out += p;
        }
    }
    if (!replaced)
        return INI_NOT_FOUND;
    *raw_after = encode(out);
    return INI_UPDATED;
}

std::string key_field(const std::string &piece)
{
    std::string t = text_of(piece);
    size_t s = t.find_first_not_of(KEY_DELIMS);
    return s == std::string::npos ? t
                                  : t.substr(0, t.find_first_of(KEY_DELIMS, s));
}

bool blank(const std::string &piece)
{
    return text_of(piece).find_first_not_of(KEY_DELIMS) == std::string::npos;
}

namespace
{

typedef std::vector<std::vector<std::string>> Lines;

// Where the first occurrence of `section` begins: its header's line and
// piece.
bool find_header(const Lines &lines, const std::string &section, size_t *line,
                 size_t *piece)
{
    // Headers count wherever a piece begins, not just at the start of a line. The outputs are set
    // only on a hit.
    for (size_t i = 0; i < lines.size(); i++)
        for (size_t j = 0; j < lines[i].size(); j++)
            if (kind(lines[i][j]) == LINE_SECTION &&
                section_is(lines[i][j], section)) {
                *line = i;
                *piece = j;
                return true;
            }
    return false;
}

std::string joined(const Lines &lines)
{
    std::string text;
    for (const auto &line : lines)
        for (const std::string &p : line)
            text += p;
    return text;
}

// The pieces of the first occurrence behind its header, each with its
// line and its place in the line, up to the piece that ends it (*end_line
// its line; none when the text ends first).
struct At {
    size_t line, piece;
};
std::vector<At> occurrence(const Lines &lines, size_t hl, size_t hp,
                           long *end_line)
{
    std::vector<At> at;
    *end_line = -1;
    // The first round starts behind the header on its own line; from then on the loop's step sets
    // j back to 0.
    for (size_t i = hl, j = hp + 1; i < lines.size(); i++, j = 0)
        for (; j < lines[i].size(); j++) {
            // The ending piece may lie on the header's own line, when that line is longer than one
            // piece.
            if (kind(lines[i][j]) != LINE_KEY) {
                *end_line = (long)i;
                return at;
            }
            at.push_back({i, j});
        }
    return at;
}

} // namespace

int put(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value,
        std::string *raw_after)
{
    *raw_after = raw;
    const std::string breaks = "\n\r\x1a";
    // The limits make each written line fit: 97 characters of name and two brackets fill a piece,
    // as do 97 of key and value with '=' and the newline.
    if (section.empty() || section.size() + 2 > 99 ||
        section.find_first_of("[]" + breaks) != std::string::npos ||
        key.empty() || key[0] == ';' || key[0] == '[' ||
        key.find_first_of("= \t" + breaks) != std::string::npos ||
        value.find_first_of(breaks) != std::string::npos ||
        key.size() + value.size() > 97)
        return INI_FILE_ERROR;
    const std::string key_line = key + "=" + value + "\n";
    std::string text = decode(raw);
    Lines lines = pieces(text);
    size_t hl, hp;
    if (!find_header(lines, section, &hl, &hp)) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        *raw_after = encode(text + "[" + section + "]\n" + key_line);
        return INI_UPDATED;
    }
    long end_line;
    // It starts at the header, so a section without keys gets its first one directly behind it.
    size_t last = hl; // the line of the last key piece that is not blank
    for (At a : occurrence(lines, hl, hp, &end_line)) {
        const std::string &p = lines[a.line][a.piece];
        if (key_is(p, key)) {
            if (a.piece > 0)
                return INI_FILE_ERROR;
            // A match in piece 0 cannot be on the header's line, so the header is not lost here.
            lines[a.line] = {key_line};
            *raw_after = encode(joined(lines));
            return INI_UPDATED;
        }
        if (!blank(p))
            last = a.line;
    }
    // A newline behind a header at the very end must not join its name.
    const std::string &tail = lines[last].back();
    // "[ab" at the end names ab, but "[ab\n" would not. With a tail of exactly 99 characters the
    // newline falls into a second piece and the name stays.
    if (end_line < 0 && last == hl && hp + 1 == lines[hl].size() &&
        tail.back() != '\n' && !section_is(pieces(tail + "\n")[0][0], section))
        return INI_FILE_ERROR;
    // The last key piece and the piece that ends the occurrence share a line, so a line put behind
    // it would be outside the section. It goes before that line, unless the header is on it too.
    if (end_line == (long)last) {
        if (last == hl)
            return INI_FILE_ERROR;
        lines.insert(lines.begin() + (long)last, {key_line});
    } else {
        if (tail.back() != '\n')
            lines[last].back() += '\n';
        // Blank lines at the section's end stay behind the new key.
        lines.insert(lines.begin() + (long)last + 1, {key_line});
    }
    *raw_after = encode(joined(lines));
    return INI_UPDATED;
}

int remove(const std::string &raw, const std::string &section,
           const std::string &key, std::string *raw_after)
{
    *raw_after = raw;
    Lines lines = pieces(decode(raw));
    size_t hl, hp;
    if (!find_header(lines, section, &hl, &hp))
        return INI_NOT_FOUND;
    long end_line;
    for (At a : occurrence(lines, hl, hp, &end_line))
        if (key_is(lines[a.line][a.piece], key)) {
            if (a.piece > 0)
                return INI_FILE_ERROR;
            // The whole line goes, with any further pieces it has.
            lines.erase(lines.begin() + (long)a.line);
            *raw_after = encode(joined(lines));
            return INI_UPDATED;
        }
    return INI_NOT_FOUND;
}

std::vector<std::string> sections(const std::string &raw)
{
    std::vector<std::string> names;
    for (const auto &line : pieces(decode(raw)))
        for (const std::string &p : line) {
            std::string t = text_of(p);
            size_t s = t.find_first_not_of(SECTION_DELIMS);
            // The test for a name comes before s is used. Without a closing bracket the length
            // wraps to a huge number, which substr cuts at the end of the text. A section that
            // occurs twice is listed twice.
            if (kind(p) == LINE_SECTION && s != std::string::npos)
                names.push_back(
                    t.substr(s, t.find_first_of(SECTION_DELIMS, s) - s));
        }
    return names;
}

std::vector<std::pair<std::string, std::string>>
keys(const std::string &raw, const std::string &section, bool *seen)
{
    std::vector<std::pair<std::string, std::string>> items;
    Lines lines = pieces(decode(raw));
    size_t hl, hp;
    *seen = find_header(lines, section, &hl, &hp);
    if (!*seen)
        return items;
    long end_line;
    for (At a : occurrence(lines, hl, hp, &end_line)) {
        const std::string &p = lines[a.line][a.piece];
        // Pieces, not lines, are listed, so a long line can give several items, and a repeated key
        // is given each time.
        if (!blank(p))
            items.push_back({key_field(p), value(p)});
    }
    return items;
}

} // namespace model
