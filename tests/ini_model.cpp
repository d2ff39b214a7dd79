#include "ini_model.h"

#include "ini/ini.h"

namespace model
{

namespace
{

const std::string KEY_DELIMS = "= \n\t";
const std::string SECTION_DELIMS = "[]";

// A piece's text ends at its first zero byte.
std::string text_of(const std::string &piece)
{
    return piece.substr(0, piece.find('\0'));
}

} // namespace

std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

std::string decode(const std::string &raw)
{
    std::string text;
    for (size_t i = 0; i < raw.size() && raw[i] != '\x1a'; i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    return text;
}

std::string encode(const std::string &text)
{
    std::string raw;
    for (char c : text)
        raw += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return raw;
}

std::vector<std::vector<std::string>> pieces(const std::string &text)
{
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(start, end - start);
        std::vector<std::string> cut;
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
    return t.find_first_not_of('=') == std::string::npos ? LINE_INVALID
                                                         : LINE_KEY;
}

bool section_is(const std::string &piece, const std::string &section)
{
    std::string t = text_of(piece);
    size_t s = t.find_first_not_of(SECTION_DELIMS);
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
    bool in = false;
    for (const auto &line : pieces(decode(raw))) {
        for (const std::string &p : line) {
            if (!in) {
                in = kind(p) == LINE_SECTION && section_is(p, section);
                continue;
            }
            if (kind(p) != LINE_KEY)
                return INI_NOT_FOUND;
            if (key_is(p, key)) {
                *value_out = value(p);
                return INI_FOUND;
            }
        }
    }
    return INI_NOT_FOUND;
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
    bool in = false, replaced = false;
    for (const auto &line : pieces(decode(raw))) {
        for (size_t i = 0; i < line.size(); i++) {
            const std::string &p = line[i];
            if (!in) {
                in = kind(p) == LINE_SECTION && section_is(p, section);
                out += p;
                continue;
            }
            if (kind(p) != LINE_KEY) {
                *tmp_left = replaced;
                return INI_NOT_FOUND;
            }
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

} // namespace model
