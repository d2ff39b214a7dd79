// Put and remove: the scans that add a key, or a section, and remove a
// key or a section, and their calls. The update around them (locks,
// journal, copy back) is the one of ini_update.cpp, which calls their
// scans and the put's creating of a missing file through struct ini_edit.
//
// Under the classic rules both look at the section's first occurrence
// alone, as a lookup does: its header piece and the pieces behind it up to
// the first that is not a key line; under the common rules a removal looks
// at every occurrence, and a put is the plan of ini_apply.cpp. Every line
// they do not change keeps its bytes.
#include "ini_edit.h"
#include "ini/ini.h"
#include "ini_journal.h"
#include "ini_line.h"
#include "ini_refusal.h"
#include "ini_scan.h"
#include "ini_str.h"
#include "plat.h"

// What the scans return, beside the results, for a put or a remove refused
// for the line it meets: the why (INI_WHY_LATER_PIECE and after), negated.
// ini_refused gives it its reason.
enum {
    INI_REFUSED_LATER_PIECE = -INI_WHY_LATER_PIECE,
    INI_REFUSED_HEADER_LINE = -INI_WHY_HEADER_LINE,
    INI_REFUSED_OPEN_HEADER = -INI_WHY_OPEN_HEADER
};

// Returns 0 when "[section]" reads back as a header that names `section`
// and fits one piece: not empty, no bracket, no newline, CR or Ctrl-Z;
// else why not.
static int16_t ini_is_header_name(const char *section)
{
    size_t len = ini_length(section);
    int16_t refused = ini_holds(section, "[]\n\r\x1a", INI_ARG_SECTION);
    if (len == 0)
        refused = INI_REFUSAL(INI_ARG_SECTION, INI_WHY_EMPTY);
    else if (!refused && len + 2 > INI_LINE_SIZE - 1)
        refused = INI_REFUSAL(INI_ARG_SECTION, INI_WHY_TOO_LONG);
    return refused;
}

// Returns 0 when "key=value" reads back as a key line whose key field is
// `key` and whose value is the first token of `value`, in one piece: a key
// that begins no comment or header and holds no delimiter, and a line that
// a set takes; else why not.
static int16_t ini_is_put(const char *section, const char *key,
                          const char *value)
{
    int16_t refused = ini_is_header_name(section);
    if (!refused)
        refused = !key[0] ? INI_REFUSAL(INI_ARG_KEY, INI_WHY_EMPTY)
                  : key[0] == ';' || key[0] == '['
                      ? INI_REFUSAL(INI_ARG_KEY, INI_WHY_FIRST)
                      : ini_holds(key, "= \t", INI_ARG_KEY);
    return refused ? refused : ini_key_line_refusal(key, value);
}

// Returns 1 when the key piece `line` is blank: it holds no token over
// "= \n\t", so its key field is the whole piece and no key names it.
static int ini_is_blank(const char *line)
{
    size_t len;
    return ini_token(line, KEY_DELIMITERS, 1, &len) == 0;
}

// How the header piece that begins an occurrence ends.
enum ini_header_end {
    INI_HEADER_ENDS_LINE, // with its newline
    INI_HEADER_GOES_ON,   // no newline, but one behind it would leave its
                          // name as it is (its line goes on, or the name
                          // ends before its text does)
    INI_HEADER_OPEN       // the text ends inside its name (no closing
                          // bracket, no newline): a newline would join it
};

// Returns how the header piece `line` of `n` characters ends.
static enum ini_header_end ini_header_end_of(const char *line, int n)
{
    if (line[n - 1] == '\n')
        return INI_HEADER_ENDS_LINE;
    // A newline behind it would join this piece when there is room, and
    // join its name when that runs to the end of the piece (no bracket,
    // no zero byte after it).
    size_t len;
    const char *name = ini_token(line, SECTION_DELIMITERS, 1, &len);
    return n < INI_LINE_SIZE - 1 && name && name + len == line + n
               ? INI_HEADER_OPEN
               : INI_HEADER_GOES_ON;
}

// A place between two lines, in both files: the byte of the INI file where
// the second begins, and the byte of "tmp.ini" it was copied to.
struct ini_place {
    unsigned long ini, tmp;
};

static struct ini_place ini_here(const struct plat_file *ini,
                                 const struct plat_file *tmp)
{
    struct ini_place here = {plat_tell(ini), plat_tell(tmp)};
    return here;
}

// The key line goes in at `at`, a place already copied: over what "tmp.ini"
// holds from there on, which is copied again from the INI file behind it,
// with the rest of the text. What is copied again is what lay between the
// place and the end of the occurrence: blank lines, or the line it ends in.
static int16_t ini_put_at(struct ini_scan *s, const struct ini_edit *edit,
                          struct ini_place at)
{
    s->held = 0;
    s->unit.continues = 0;
    if (plat_seek(s->out, at.tmp) != 0 ||
        ini_write_key_line(s->out, edit->key, edit->value) != 0 ||
        plat_seek(s->in, at.ini) != 0 || ini_copy_rest(s) != 0)
        return INI_FILE_ERROR;
    return INI_UPDATED;
}

// No occurrence: the section and the key line go behind the text, which
// first gains a newline if it does not end in one (its last byte, read
// again, tells: the text ends where the INI file's stream stopped).
static int16_t ini_put_section(struct ini_scan *s, const struct ini_edit *edit)
{
    struct plat_file *ini = s->in, *tmp = s->out;
    unsigned long end = plat_tell(ini);
    char last = '\n';
    if (end > 0 &&
        (plat_seek(ini, end - 1) != 0 || plat_read_bytes(ini, &last, 1) != 1))
        return INI_FILE_ERROR;
    if ((last != '\n' && plat_write(tmp, "\n", 1) != 0) ||
        plat_write(tmp, "[", 1) != 0 ||
        plat_write(tmp, edit->section, ini_length(edit->section)) != 0 ||
        plat_write(tmp, "]\n", 2) != 0 ||
        ini_write_key_line(s->out, edit->key, edit->value) != 0)
        return INI_FILE_ERROR;
    return INI_UPDATED;
}

// What a unit of an occurrence was, beside the scans' results: copied,
// or one of the ends that follow.
enum {
    INI_PIECE_COPIED = 16, // the header's, or of another key's line
    INI_PIECE_NO_SECTION,  // no header: the text has no occurrence
    INI_PIECE_TEXT_ENDS,   // none: the occurrence ends with the text
    INI_PIECE_SECTION_ENDS // one that is no key line: it ends there
};

// Copies the text up to and including the header of the first occurrence
// of the edit's section; *seen tells whether there is one, *end how its
// header piece ends. Returns INI_PIECE_COPIED there, INI_PIECE_NO_SECTION
// when the text ended first, INI_FILE_ERROR on a failure.
static int16_t ini_enter_occurrence(struct ini_scan *s,
                                    enum ini_header_end *end, int *seen)
{
    int found = ini_seek_section(s);
    if (found > 0 && ini_copy_unit(s) != 0)
        found = -1;
    *seen = found > 0;
    *end = found > 0 ? ini_header_end_of(s->unit.text, s->unit.n)
                     : INI_HEADER_ENDS_LINE;
    return found > 0    ? INI_PIECE_COPIED
           : found == 0 ? INI_PIECE_NO_SECTION
                        : INI_FILE_ERROR;
}

// Reads the next unit of the occurrence and copies it when it is not the
// edited key's. The key's line, when a lookup finds it there, gives way,
// all of it, to the edit's key line (none for a remove), and the rest of
// the text is copied behind: INI_UPDATED. The key in a later piece of a
// line (another key's, or the header's) is refused. Returns one of those,
// an INI_PIECE_, or INI_FILE_ERROR.
static int16_t ini_next_piece(struct ini_scan *s, const struct ini_edit *edit)
{
    int got = ini_next_unit(s);
    if (got < 0)
        return INI_FILE_ERROR;
    if (got == 0)
        return INI_PIECE_TEXT_ENDS;
    if (s->unit.kind != INI_UNIT_KEY)
        return INI_PIECE_SECTION_ENDS;
    if (!s->unit.wanted)
        return ini_copy_unit(s) != 0 ? INI_FILE_ERROR : INI_PIECE_COPIED;
    if (s->unit.continued)
        return INI_REFUSED_LATER_PIECE;
    if ((edit->value ? ini_replace_unit(s, edit->value) : ini_drop_line(s)) !=
            0 ||
        ini_copy_rest(s) != 0)
        return INI_FILE_ERROR;
    return INI_UPDATED;
}

// The put's scan. Inside the first occurrence it keeps, for the line L of
// the last key piece that is not blank (the header's line until there is
// one), where L begins and, once it has ended, where it ends; so when the
// occurrence ends, the key line goes right after L, or right before it
// when the occurrence ends inside L. The pieces between that place and the
// end are copied again behind the key line (see ini_put_at).
static int16_t ini_put_scan(struct ini_scan *s, const struct ini_edit *edit,
                            int *seen)
{
    enum ini_header_end end;
    int16_t piece = ini_enter_occurrence(s, &end, seen);
    if (piece == INI_PIECE_NO_SECTION)
        return ini_put_section(s, edit);
    if (piece != INI_PIECE_COPIED)
        return piece;
    const int ends = end == INI_HEADER_ENDS_LINE;

    struct ini_place line_start = ini_here(s->in, s->out); // of the line read
    struct ini_place l_start = line_start, l_end = line_start;
    int in_header_line = !ends; // the piece read goes on the header's line
    int l_is_header = 1;
    int l_ended = ends;
    for (;;) {
        if (!s->unit.continues) {
            line_start = ini_here(s->in, s->out);
            in_header_line = 0;
        }
        piece = ini_next_piece(s, edit);
        if (piece == INI_PIECE_SECTION_ENDS) {
            if (l_ended)
                return ini_put_at(s, edit, l_end);
            // It ends inside L: before L, which the header's line cannot
            // have before it.
            if (l_is_header)
                return INI_REFUSED_HEADER_LINE;
            return ini_put_at(s, edit, l_start);
        }
        if (piece != INI_PIECE_COPIED)
            break;
        if (!ini_is_blank(s->unit.text)) {
            l_start = line_start;
            l_is_header = in_header_line;
            l_ended = 0;
        }
        if (!l_ended && !s->unit.continues) {
            l_end = ini_here(s->in, s->out);
            l_ended = 1;
        }
    }
    if (piece != INI_PIECE_TEXT_ENDS)
        return piece;
    if (l_ended)
        return ini_put_at(s, edit, l_end);
    // L is the text's last line, and has no newline: it gains one, unless
    // it is a header that the newline would give another name.
    if (end == INI_HEADER_OPEN)
        return INI_REFUSED_OPEN_HEADER;
    if (plat_write(s->out, "\n", 1) != 0 ||
        ini_write_key_line(s->out, edit->key, edit->value) != 0)
        return INI_FILE_ERROR;
    return INI_UPDATED;
}

// The removal's scan, of the key s->key or, with none, of the section
// itself: the line of the key that a lookup finds, or the section's first
// occurrence (the header's line and every line behind it in the
// occurrence), is not copied under the classic rules; under the common
// rules every line of the key in every occurrence, or every occurrence.
static int16_t ini_remove_scan(struct ini_scan *s, int *seen)
{
    const struct ini_unit *u = &s->unit;
    const int every = s->rules->every_occurrence, whole = !s->key;
    int removed = 0, got;
    while ((got = ini_seek_section(s)) > 0) {
        *seen = 1;
        if ((whole ? ini_drop_line(s) : ini_copy_unit(s)) != 0)
            return INI_FILE_ERROR;
        removed |= whole;
        while ((got = ini_next_unit(s)) > 0 &&
               (u->kind == INI_UNIT_KEY || u->kind == INI_UNIT_PASS)) {
            if (!whole && !u->wanted) {
                if (ini_copy_unit(s) != 0)
                    return INI_FILE_ERROR;
                continue;
            }
            if (!whole && u->continued)
                return INI_REFUSED_LATER_PIECE;
            if (ini_drop_line(s) != 0)
                return INI_FILE_ERROR;
            removed = 1;
            if (!every && !whole)
                return ini_copy_rest(s) != 0 ? INI_FILE_ERROR : INI_UPDATED;
        }
        if (got < 0)
            return INI_FILE_ERROR;
        if (!every && whole)
            return ini_copy_rest(s) != 0 ? INI_FILE_ERROR : INI_UPDATED;
        if (got == 0 || !every)
            break; // the text, or the first occurrence, ended
    }
    if (got < 0)
        return INI_FILE_ERROR;
    return removed ? INI_UPDATED : INI_NOT_FOUND;
}

// A refusal gets its reason here: the line met is the file's, so the
// argument is none.
static int16_t ini_refused(int16_t result, struct ini_reason *reason)
{
    if (result >= 0)
        return result;
    if (reason && reason->step == INI_STEP_NONE)
        ini_note_refusal(reason, INI_REFUSAL(INI_ARG_NONE, -result));
    ini_fail(reason, INI_STEP_ARGUMENTS, INI_FILE_INI);
    return INI_FILE_ERROR;
}

static int16_t ini_put(struct plat_file *ini, struct plat_file *tmp,
                       const struct ini_edit *edit, int *, int *seen,
                       struct ini_reason *reason)
{
    struct ini_scan s;
    ini_scan_begin(&s, edit->rules, ini, tmp, edit->section, edit->key);
    return ini_refused(ini_put_scan(&s, edit, seen), reason);
}

// A failed walk whose text the rules refused says so.
static int16_t ini_walked(const struct ini_scan *s, int16_t result,
                          struct ini_reason *reason)
{
    if (result == INI_FILE_ERROR && s->step)
        ini_fail(reason, s->step, INI_FILE_INI);
    return ini_refused(result, reason);
}

static int16_t ini_remove(struct plat_file *ini, struct plat_file *tmp,
                          const struct ini_edit *edit, int *, int *seen,
                          struct ini_reason *reason)
{
    struct ini_scan s;
    ini_scan_begin(&s, edit->rules, ini, tmp, edit->section, edit->key);
    return ini_walked(&s, ini_remove_scan(&s, seen), reason);
}

// A put's INI file, created when missing (step 2 above ini_update).
static int ini_create_missing(struct plat_file *f, const char *file_name,
                              const char *tmp_name, struct ini_reason *reason)
{
    int exists = plat_exists(file_name);
    if (exists > 0)
        return 0;
    if (exists == 0 && plat_open(f, file_name, "wtx") == 0) {
        int closed = plat_close(f);
        // A name that turns out to be "tmp.ini" itself was made here: it
        // goes again.
        if (plat_same_file(file_name, tmp_name)) {
            plat_remove(file_name);
            if (reason && reason->step == INI_STEP_NONE)
                ini_note_refusal(reason,
                                 INI_REFUSAL(INI_ARG_FILE, INI_WHY_TMP_INI));
            ini_fail(reason, INI_STEP_ARGUMENTS, INI_FILE_NONE);
            return -1;
        }
        if (closed == 0 && plat_sync_dir(file_name) == 0)
            return 0;
        ini_fail(reason, INI_STEP_WRITE, INI_FILE_INI);
        return -1;
    }
    // The cause is the failed call's, not that of the look that follows.
    struct ini_reason why = {INI_STEP_NONE, INI_FILE_NONE, 0, -1, 0, 0};
    ini_fail(&why, INI_STEP_CREATE, INI_FILE_INI);
    if (exists == 0 && plat_exists(file_name) == 1)
        return 0; // created meanwhile: used as it is
    if (reason && reason->step == INI_STEP_NONE)
        *reason = why;
    return -1;
}

int16_t ini_edit_checked(const char *file_name, const struct ini_edit *edit,
                         int16_t refused, const struct ini_options *options)
{
    struct ini_reason *reason = options ? options->reason : 0;
    ini_note_refusal(reason, 0);
    const int16_t result = ini_edit_file(file_name, edit, !refused, options);
    if (refused > 0)
        ini_note_refusal(reason, refused);
    return result;
}

int16_t ini_put_value_ex(const char *file_name, const char *section,
                         const char *key, const char *value,
                         const struct ini_options *options)
{
    const struct ini_rules *rules = ini_rules_of(options);
    const int classic = rules == &ini_classic;
    const struct ini_change change = {section, key, value};
    const struct ini_edit edit = {classic ? ini_put : ini_apply_scan,
                                  ini_create_missing,
                                  rules,
                                  section,
                                  key,
                                  value,
                                  &change,
                                  1};
    return ini_edit_checked(file_name, &edit,
                            classic ? ini_is_put(section, key, value)
                                    : ini_common_takes(section, key, value),
                            options);
}

int16_t ini_put_value(const char *file_name, const char *section,
                      const char *key, const char *value)
{
    const struct ini_edit edit = {
        ini_put, ini_create_missing, &ini_classic, section, key, value, 0, 0};
    return ini_edit_file(file_name, &edit, !ini_is_put(section, key, value), 0);
}

int16_t ini_remove_key_ex(const char *file_name, const char *section,
                          const char *key, const struct ini_options *options)
{
    const struct ini_rules *rules = ini_rules_of(options);
    // No key line has the empty key: a key of NULL finds nothing, and
    // removes no section (the removal without a key).
    const struct ini_edit edit = {ini_remove,     0, rules, section,
                                  key ? key : "", 0, 0,     0};
    return ini_edit_checked(
        file_name, &edit,
        rules == &ini_classic ? 0 : ini_common_takes(section, key, 0), options);
}

int16_t ini_remove_key(const char *file_name, const char *section,
                       const char *key)
{
    return ini_remove_key_ex(file_name, section, key, 0);
}

int16_t ini_remove_section_ex(const char *file_name, const char *section,
                              const struct ini_options *options)
{
    const struct ini_rules *rules = ini_rules_of(options);
    const struct ini_edit edit = {ini_remove, 0, rules, section, 0, 0, 0, 0};
    return ini_edit_checked(file_name, &edit,
                            rules == &ini_classic ? ini_is_header_name(section)
                            : section[0]
                                ? ini_common_takes(section, 0, 0)
                                : INI_REFUSAL(INI_ARG_SECTION, INI_WHY_EMPTY),
                            options);
}

int16_t ini_remove_section(const char *file_name, const char *section)
{
    return ini_remove_section_ex(file_name, section, 0);
}
