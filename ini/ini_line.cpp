#include "ini_line.h"

#include "ini/ini.h"
#include "ini_refusal.h"
#include "ini_scan.h"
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
    size_t len;
    const char *name = ini_token(line, SECTION_DELIMITERS, 1, &len);
    return name && (!section || ini_span_ieq(name, len, section));
}

// The test that passes the bytes of `set` (`n` of them) and some more:
// the bits that all of them share.
struct plat_pass_test ini_test_of(unsigned offset, const unsigned char *set,
                                  int n)
{
    unsigned char differ = 0;
    for (int i = 1; i < n; i++)
        differ |= (unsigned char)(set[i] ^ set[0]);
    struct plat_pass_test t = {(unsigned char)offset, (unsigned char)~differ,
                               (unsigned char)(set[0] & ~differ)};
    return t;
}

// The test of the byte at `offset` that a character `c` of a name passes,
// in either case.
struct plat_pass_test ini_name_test(unsigned offset, char c)
{
    const unsigned char cases[2] = {(unsigned char)ini_upper_char(c),
                                    (unsigned char)ini_lower_char(c)};
    return ini_test_of(offset, cases, 2);
}

// A header names `section` when the piece reads '[', then the name, then a
// delimiter, a zero byte or the end of the text (the end of the file, or a
// Ctrl-Z), unless the piece ends right after the name; or when a run of
// delimiters follows the '['. As the file holds it, each character of the
// name is one byte: a newline (an LF, or a CR LF) would end the piece, so
// no test looks at a name's newline or past it.
void ini_header_filter(const char *section, int size,
                       struct plat_pass_filter *filter)
{
    filter->first = '[';
    filter->flags = 0;
    filter->ways = 0; // every header, where the pass tries no tests
    if (!PLAT_PASS_TRIES_TESTS)
        return;
    const unsigned max = size > 1 ? (unsigned)size - 1 : 0;
    const char *delims = SECTION_DELIMITERS;
    unsigned len = 0; // the characters of the name that tests may look at
    while (section[len] && section[len] != '\n' &&
           !ini_is_delim(section[len], delims) && len + 1 < max)
        len++;
    const int whole = section[len] == 0 && len + 1 < max;

    unsigned char ends[8];
    int n = 0;
    for (const char *d = delims; *d && n < 6; d++)
        ends[n++] = (unsigned char)*d;
    const int delim_count = n;
    ends[n++] = 0;
    ends[n++] = 0x1A; // a Ctrl-Z ends the text

    filter->ways = 2;
    struct plat_pass_way *named = &filter->way[0];
    unsigned count = 0;
    if (len > 0)
        named->test[count++] = ini_name_test(1, section[0]);
    if (whole)
        named->test[count++] = ini_test_of(len + 1, ends, n);
    if (len > 1)
        named->test[count++] = ini_name_test(len, section[len - 1]);
    for (unsigned i = 1; i + 1 < len && count < PLAT_PASS_TESTS; i++)
        named->test[count++] = ini_name_test(i + 1, section[i]);
    named->count = (unsigned char)count;

    struct plat_pass_way *run = &filter->way[1];
    run->count = max > 1 ? 1 : 0;
    run->test[0] = ini_test_of(1, ends, delim_count);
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

int ini_write_key_line(struct plat_file *out, const char *key,
                       const char *value)
{
    if (plat_write(out, key, ini_length(key)) != 0 ||
        plat_write(out, "=", 1) != 0 ||
        plat_write(out, value, ini_length(value)) != 0)
        return -1;
    return plat_write(out, "\n", 1);
}

// The classic rules' unit: a piece, read in text mode and classified by
// its first character.
static int ini_classic_read(struct ini_scan *s)
{
    struct ini_unit *u = &s->unit;
    const char *text = u->text;
    int n = plat_read_piece(s->in, u->text, INI_LINE_SIZE);
    if (n <= 0)
        return n;
    u->n = n;
    u->continued = u->continues;
    u->continues = text[n - 1] != '\n';
    u->wanted = 0;
    const int16_t kind = ini_line_kind(text);
    if (kind == LINE_KEY) {
        u->wanted = s->key && ini_key_is(text, s->key);
        u->kind = INI_UNIT_KEY;
    } else if (kind == LINE_SECTION) {
        u->wanted = ini_section_is(text, s->section);
        u->kind = INI_UNIT_HEADER;
    } else {
        u->kind = INI_UNIT_BREAK;
    }
    return 1;
}

static int ini_classic_value(const struct ini_scan *s, char *out, unsigned size)
{
    ini_value(s->unit.text, out, size);
    return 0;
}

// Copies the `len` bytes at `text`, and a zero byte, into `out`; a piece
// always fits.
static int ini_copy_span(char *out, const char *text, size_t len)
{
    for (size_t i = 0; i < len; i++)
        out[i] = text[i];
    out[len] = 0;
    return 0;
}

// The key field up to the end of its first token over "= \n\t"; a piece
// without one is blank.
static int ini_classic_key(const struct ini_scan *s, char *out, unsigned)
{
    size_t len;
    const char *first = ini_token(s->unit.text, KEY_DELIMITERS, 1, &len);
    return first ? ini_copy_span(out, s->unit.text,
                                 (size_t)(first - s->unit.text) + len)
                 : INI_NO_KEY;
}

// The first token over "[]", nothing trimmed.
static int ini_classic_name(const struct ini_scan *s, char *out, unsigned)
{
    size_t len;
    const char *name = ini_token(s->unit.text, SECTION_DELIMITERS, 1, &len);
    return ini_copy_span(out, name, len);
}

// The whole old line gives way, however many pieces it has, to
// "key=value".
static int ini_classic_replace(struct ini_scan *s, const char *value)
{
    if (ini_write_key_line(s->out, s->key, value) != 0)
        return -1;
    return ini_drop_line(s);
}

static int ini_classic_copy(struct ini_scan *s)
{
    return s->out ? plat_write(s->out, s->unit.text, (size_t)s->unit.n) : 0;
}

// Reads the pieces that are left of the line.
static int ini_classic_drop(struct ini_scan *s)
{
    while (s->unit.continues) {
        int got = s->rules->read(s);
        if (got <= 0)
            return got;
    }
    return 0;
}

// The pass stops at every header that may name the section; the text is
// read in text mode (an update reads it through the handle it writes
// with, opened for raw bytes).
static void ini_classic_begin(struct ini_scan *s)
{
    plat_text_mode(s->in, PLAT_MODE_TEXT);
    if (!PLAT_FAST)
        return; // no pass (see ini_seek_section)
    const char *section = s->section;
    struct plat_pass_filter *filter = &s->header;
    if (section) {
        ini_header_filter(section, INI_LINE_SIZE, filter);
    } else {
        filter->first = '[';
        filter->flags = 0;
        filter->ways = 0; // every header
    }
}

const struct ini_rules ini_classic = {
    ini_classic_begin, ini_classic_read,    ini_classic_value, ini_classic_copy,
    ini_classic_drop,  ini_classic_replace, INI_LINE_SIZE,     0};

const struct ini_spelling ini_classic_spelling = {ini_classic_key,
                                                  ini_classic_name, 0};

// Returns the length of `text`, or INI_LINE_SIZE where it holds a newline,
// a CR or a Ctrl-Z.
static size_t ini_line_length(const char *text)
{
    size_t len = 0;
    for (; text[len]; len++)
        if (text[len] == '\n' || text[len] == '\r' || text[len] == 0x1A)
            return INI_LINE_SIZE;
    return len;
}

// Returns 1 when "key=value" and its newline fit one line piece, the
// longest line every reader reads whole, and neither holds a newline, a
// CR or a Ctrl-Z: a longer line would come back as several, its tail read
// as a line of its own; a Ctrl-Z would end the rewritten file there; and
// a reader that ends lines at a lone CR would read what follows one as a
// line of its own (a header, say).
int ini_fits_key_line(const char *key, const char *value)
{
    return ini_line_length(key) + ini_line_length(value) + 2 <=
           INI_LINE_SIZE - 1;
}

// Apart from ini_fits_key_line, so that the plain call links none of it.
int16_t ini_key_line_refusal(const char *key, const char *value)
{
    int16_t refused = ini_holds(key, "\n\r\x1a", INI_ARG_KEY);
    if (!refused)
        refused = ini_holds(value, "\n\r\x1a", INI_ARG_VALUE);
    if (!refused && !ini_fits_key_line(key, value))
        refused = INI_REFUSAL(INI_ARG_KEY | INI_ARG_VALUE, INI_WHY_TOO_LONG);
    return refused;
}
