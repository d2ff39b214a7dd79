#include "common_model.h"

#include "ini/ini.h"

namespace common
{

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the bytes [from, to) of `s` begin and end without their blanks.
void trim(const std::string &s, size_t *from, size_t *to)
{
    while (*from < *to && is_blank(s[*from]))
        ++*from;
    while (*to > *from && is_blank(s[*to - 1]))
        --*to;
}

std::string trimmed(const std::string &s)
{
    size_t from = 0, to = s.size();
    trim(s, &from, &to);
    return s.substr(from, to - from);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool holds_break(const std::string &s)
{
    return s.find_first_of(std::string("\n\r\x1a\0", 4)) != std::string::npos;
}

bool blank_at_an_end(const std::string &s)
{
    return !s.empty() && (is_blank(s.front()) || is_blank(s.back()));
}

// The section each line belongs to: whether it is in `section` (for "",
// the lines before the first header), and whether it is a header that
// begins an occurrence of it.
struct Place {
    bool in, header;
};
std::vector<Place> places(const Text &text, const std::string &section)
{
    std::vector<Place> at;
    bool in = section.empty();
    for (const Line &line : text.lines) {
        Parsed p = parse(line.bytes);
        bool header = p.kind == HEADER;
        if (header)
            in = same(p.name, section);
        at.push_back({in, header && in});
    }
    return at;
}

// The line that a lookup stops at: the first key line of the section whose
// key is `key`; lines.size() where there is none.
size_t find_key(const Text &text, const std::string &section,
                const std::string &key)
{
    std::vector<Place> at = places(text, section);
    for (size_t i = 0; i < text.lines.size(); i++) {
        Parsed p = parse(text.lines[i].bytes);
        if (at[i].in && p.kind == KEY && same(p.key, key))
            return i;
    }
    return text.lines.size();
}

bool edit_ok(const std::string &section, const std::string &key,
             const std::string &value)
{
    return section_ok(section) && key_ok(key) && value_ok(value);
}

// The line end of the first line that has one, else `default_end`.
std::string line_end(const Text &text, const std::string &default_end)
{
    for (const Line &line : text.lines)
        if (!line.end.empty())
            return line.end;
    return default_end;
}

// A key line for `key` and `value` in the layout of `like`.
std::string key_line(const Parsed &like, const std::string &key,
                     const std::string &value)
{
    return like.lead + key + like.before_eq + "=" + like.after_eq + value;
}

bool fits(const std::string &s, size_t size)
{
    return s.size() + 1 <= size && s.find('\0') == std::string::npos;
}

} // namespace

Text read(const std::string &raw)
{
    Text text;
    text.utf16 = raw.size() >= 2 && ((raw[0] == '\xfe' && raw[1] == '\xff') ||
                                     (raw[0] == '\xff' && raw[1] == '\xfe'));
    std::string t = raw.substr(0, raw.find('\x1a'));
    text.bom = t.compare(0, 3, "\xef\xbb\xbf") == 0;
    size_t at = text.bom ? 3 : 0;
    while (at < t.size()) {
        size_t lf = t.find('\n', at);
        Line line;
        if (lf == std::string::npos) {
            line.bytes = t.substr(at);
            at = t.size();
        } else {
            line.bytes = t.substr(at, lf - at);
            line.end = "\n";
            if (!line.bytes.empty() && line.bytes.back() == '\r') {
                line.bytes.pop_back();
                line.end = "\r\n";
            }
            at = lf + 1;
        }
        text.lines.push_back(line);
    }
    return text;
}

std::string bytes(const Text &text)
{
    std::string out = text.bom ? "\xef\xbb\xbf" : "";
    for (const Line &line : text.lines)
        out += line.bytes + line.end;
    return out;
}

Parsed parse(const std::string &line)
{
    Parsed p;
    p.kind = OTHER;
    p.value_at = p.value_end = 0;
    size_t from = 0, to = line.size();
    trim(line, &from, &to);
    if (from == to) {
        p.kind = BLANK;
        return p;
    }
    const std::string content = line.substr(from, to - from);
    if (content[0] == ';' || content[0] == '#') {
        p.kind = COMMENT;
        return p;
    }
    if (content[0] == '[') {
        size_t close = content.find(']', 1);
        if (close != std::string::npos) {
            std::string name = trimmed(content.substr(1, close - 1));
            if (!name.empty()) {
                p.kind = HEADER;
                p.name = name;
            }
        }
        return p;
    }
    size_t eq = content.find('=');
    if (eq == std::string::npos || eq == 0)
        return p; // content has no leading blank: eq 0 is nothing before
    p.kind = KEY;
    p.key = trimmed(content.substr(0, eq));
    p.lead = line.substr(0, from);
    p.before_eq = content.substr(p.key.size(), eq - p.key.size());
    // The value's place begins after the '=' and the blanks after it (in
    // the line: an empty value's stands after its trailing blanks too).
    size_t at = from + eq + 1;
    while (at < line.size() && is_blank(line[at]))
        at++;
    p.after_eq = line.substr(from + eq + 1, at - (from + eq + 1));
    p.value_at = at;
    p.value_end = to > at ? to : at;
    p.value = line.substr(at, p.value_end - at);
    return p;
}

bool same(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool key_ok(const std::string &key)
{
    return !key.empty() && !blank_at_an_end(key) && !holds_break(key) &&
           key.find('=') == std::string::npos && key[0] != ';' &&
           key[0] != '#' && key[0] != '[';
}

bool section_ok(const std::string &section)
{
    return !blank_at_an_end(section) && !holds_break(section) &&
           section.find(']') == std::string::npos;
}

bool value_ok(const std::string &value)
{
    return !blank_at_an_end(value) && !holds_break(value);
}

int get(const std::string &raw, const std::string &section,
        const std::string &key, size_t size, std::string *value)
{
    Text text = read(raw);
    if (text.utf16)
        return INI_FILE_ERROR;
    size_t i = find_key(text, section, key);
    if (i == text.lines.size())
        return INI_NOT_FOUND;
    std::string v = parse(text.lines[i].bytes).value;
    if (!fits(v, size))
        return INI_FILE_ERROR;
    *value = v;
    return INI_FOUND;
}

int set(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value, std::string *after)
{
    *after = raw;
    Text text = read(raw);
    if (!edit_ok(section, key, value) || text.utf16)
        return INI_FILE_ERROR;
    size_t i = find_key(text, section, key);
    if (i == text.lines.size())
        return INI_NOT_FOUND;
    std::string &line = text.lines[i].bytes;
    Parsed p = parse(line);
    line = line.substr(0, p.value_at) + value + line.substr(p.value_end);
    *after = bytes(text);
    return INI_UPDATED;
}

int put(const std::string &raw, const std::string &section,
        const std::string &key, const std::string &value,
        const std::string &default_end, std::string *after)
{
    *after = raw;
    Text text = read(raw);
    if (!edit_ok(section, key, value) || text.utf16)
        return INI_FILE_ERROR;
    if (find_key(text, section, key) < text.lines.size())
        return set(raw, section, key, value, after);
    const std::string end = line_end(text, default_end);
    std::vector<Line> &lines = text.lines;

    // The file's first key line, and in the section's first occurrence its
    // header and its last key line.
    const size_t none = lines.size();
    size_t first_key = none, header = none, last_key = none;
    std::vector<Place> at = places(text, section);
    bool in_first = section.empty(), seen = section.empty();
    for (size_t i = 0; i < lines.size(); i++) {
        Kind kind = parse(lines[i].bytes).kind;
        if (kind == KEY && first_key == none)
            first_key = i;
        if (at[i].header) {
            in_first = !seen;
            if (!seen)
                header = i;
            seen = true;
        } else if (kind == HEADER) {
            in_first = false;
        }
        if (in_first && kind == KEY)
            last_key = i;
    }
    const size_t like = last_key != none ? last_key : first_key;
    const std::string new_line =
        like != none ? key_line(parse(lines[like].bytes), key, value)
                     : key + "=" + value;

    if (seen) {
        size_t after_line = last_key != none ? last_key : header;
        if (after_line == none) { // "" without a key line: the text's start
            // Not where a key line would read as a byte-order mark, or as
            // UTF-16: get could not find it there, nor anything else.
            if (!text.bom && (new_line.compare(0, 3, "\xef\xbb\xbf") == 0 ||
                              new_line.compare(0, 2, "\xfe\xff") == 0 ||
                              new_line.compare(0, 2, "\xff\xfe") == 0))
                return INI_FILE_ERROR;
            lines.insert(lines.begin(), Line{new_line, end});
        } else {
            if (lines[after_line].end.empty())
                lines[after_line].end = end;
            lines.insert(lines.begin() + (long)after_line + 1,
                         Line{new_line, end});
        }
    } else {
        if (!lines.empty()) {
            Line &last = lines.back();
            bool blank = parse(last.bytes).kind == BLANK;
            if (last.end.empty())
                last.end = end;
            if (!blank)
                lines.push_back(Line{"", end});
        }
        lines.push_back(Line{"[" + section + "]", end});
        lines.push_back(Line{new_line, end});
    }
    *after = bytes(text);
    return INI_UPDATED;
}

int remove_key(const std::string &raw, const std::string &section,
               const std::string &key, std::string *after)
{
    *after = raw;
    Text text = read(raw);
    if (!section_ok(section) || !key_ok(key) || text.utf16)
        return INI_FILE_ERROR;
    std::vector<Place> at = places(text, section);
    Text kept = text;
    kept.lines.clear();
    for (size_t i = 0; i < text.lines.size(); i++) {
        Parsed p = parse(text.lines[i].bytes);
        if (!(at[i].in && p.kind == KEY && same(p.key, key)))
            kept.lines.push_back(text.lines[i]);
    }
    if (kept.lines.size() == text.lines.size())
        return INI_NOT_FOUND;
    // Not where the line it leaves first would read as a byte-order mark,
    // or as UTF-16: the text would no longer be the one it was.
    const std::string &first =
        kept.lines.empty() ? std::string() : kept.lines[0].bytes;
    if (!text.bom && !kept.lines.empty() &&
        kept.lines[0].bytes != text.lines[0].bytes &&
        (first.compare(0, 3, "\xef\xbb\xbf") == 0 ||
         first.compare(0, 2, "\xfe\xff") == 0 ||
         first.compare(0, 2, "\xff\xfe") == 0))
        return INI_FILE_ERROR;
    *after = bytes(kept);
    return INI_UPDATED;
}

int remove_section(const std::string &raw, const std::string &section,
                   std::string *after)
{
    *after = raw;
    Text text = read(raw);
    if (section.empty() || !section_ok(section) || text.utf16)
        return INI_FILE_ERROR;
    std::vector<Place> at = places(text, section);
    Text kept = text;
    kept.lines.clear();
    for (size_t i = 0; i < text.lines.size(); i++)
        if (!at[i].in)
            kept.lines.push_back(text.lines[i]);
    if (kept.lines.size() == text.lines.size())
        return INI_NOT_FOUND;
    *after = bytes(kept);
    return INI_UPDATED;
}

int sections(const std::string &raw, size_t size,
             std::vector<std::string> *names)
{
    names->clear();
    Text text = read(raw);
    if (text.utf16)
        return INI_FILE_ERROR;
    for (const Line &line : text.lines) {
        Parsed p = parse(line.bytes);
        if (p.kind != HEADER)
            continue;
        if (!fits(p.name, size))
            return INI_FILE_ERROR;
        names->push_back(p.name);
    }
    return INI_NOT_FOUND;
}

int keys(const std::string &raw, const std::string &section, size_t size,
         std::vector<std::pair<std::string, std::string>> *items, bool *seen)
{
    items->clear();
    Text text = read(raw);
    *seen = false;
    if (text.utf16)
        return INI_FILE_ERROR;
    std::vector<Place> at = places(text, section);
    *seen = section.empty();
    for (const Place &place : at)
        *seen = *seen || place.header;
    for (size_t i = 0; i < text.lines.size(); i++) {
        Parsed p = parse(text.lines[i].bytes);
        if (!at[i].in || p.kind != KEY)
            continue;
        if (!fits(p.key, size) || !fits(p.value, size))
            return INI_FILE_ERROR;
        items->push_back({p.key, p.value});
    }
    return INI_NOT_FOUND;
}

} // namespace common
