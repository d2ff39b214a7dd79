#include "ini_line.h"

#include "ini/ini.h"
#include "ini_str.h"

int16_t ini_line_kind(const char *line)
{
    if (line[0] == ';')
        return LINE_COMMENT;
    if (line[0] == '[')
        return LINE_SECTION;
    // A key line holds a token over "=": any character but '='.
    for (const char *p = line; *p; p++)
        if (*p != '=')
            return LINE_KEY;
    return LINE_INVALID;
}

int ini_section_is(const char *line, const char *section)
{
    while (*line && ini_is_delim(*line, SECTION_DELIMITERS))
        line++;
    return *line && ini_token_is(line, SECTION_DELIMITERS, section);
}

int ini_key_is(const char *line, const char *key)
{
    size_t len;
    const char *first = ini_token(line, KEY_DELIMITERS, 1, &len);
    size_t field = first ? (size_t)(first - line) + len : ini_length(line);
    return ini_span_ieq(line, field, key);
}

void ini_value(const char *line, char *value_out, size_t size)
{
    size_t len = 0;
    const char *value = ini_token(line, KEY_DELIMITERS, 2, &len);
    ini_copy_upper(value_out, size, value ? value : line, len);
}
