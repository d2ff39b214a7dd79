/*
 * ini.h - look up and replace key values in INI text files.
 *
 * An INI file is read line by line in MS-DOS text mode: CR LF reads as a
 * newline, a CR on its own is an ordinary character, and a Ctrl-Z byte
 * (0x1A) ends the file. Each line is read in pieces of at most 99
 * characters, so a line buffer of INI_LINE_SIZE bytes holds one piece and
 * its terminating zero (99 + 1). A longer line arrives as several pieces,
 * and every piece is classified and matched as if it were a line of its own.
 *
 * Line rules, decided by the first character of a piece (no blanks are
 * skipped before it):
 *   ';'  comment (LINE_COMMENT)
 *   '['  section header (LINE_SECTION); its name is the first run of
 *        characters other than '[' and ']'
 *   else a key line (LINE_KEY) if it holds any character other than '=',
 *        otherwise LINE_INVALID (an empty text, or only '=' and no newline)
 * The key of a key line runs from its first character to the end of its
 * first token over "= \n\t", so an indented key never matches; its value is
 * the second token over the same set. There is no quoting, escaping or
 * trailing-comment syntax. Names are compared without regard to ASCII case.
 * A wanted section ends at its first line that is not a key line.
 *
 * The functions keep no state between calls, open and close their files
 * within the call, and use no dynamic memory. The strings passed in are
 * only read. A listing's place between calls is the caller's cursor.
 */
#ifndef INI_INI_H
#define INI_INI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the public functions: the only symbols that a shared build of the
   module, compiled with hidden visibility, exports. On Windows, where the
   module is a DLL too: exported while ini.dll is built (INI_BUILDING_DLL),
   imported by a program that uses it (INI_DLL, which the CMake package's
   ini::dll sets), and nothing for the static library. */
#if defined(_WIN32)
#if defined(INI_BUILDING_DLL)
#define INI_API __declspec(dllexport)
#elif defined(INI_DLL)
#define INI_API __declspec(dllimport)
#else
#define INI_API
#endif
#elif defined(__GNUC__) && __GNUC__ >= 4
#define INI_API __attribute__((visibility("default")))
#else
#define INI_API
#endif

/* Result codes of the calls below. */
#define INI_FOUND 3      /* the key was found and its value delivered */
#define INI_NOT_FOUND 4  /* the section or the key is absent */
#define INI_FILE_ERROR 5 /* a file could not be opened, read or written */
#define INI_UPDATED 6    /* the new value was written back */

/* Kinds of line returned by ini_line_kind. */
#define LINE_KEY 0
#define LINE_COMMENT 1
#define LINE_SECTION 2
#define LINE_INVALID (-1)

/* One line piece: at most 99 characters and the terminating zero. */
#define INI_LINE_SIZE 100

/*
 * Looks up `key` in the first occurrence of `section` of the INI file
 * `file_name` and copies its value, upper-cased, into `value_out`, which
 * must hold INI_LINE_SIZE bytes (a value never exceeds 97 characters).
 * A key line without a value yields the empty string. The file is never
 * written.
 *
 * Returns INI_FOUND with the value in `value_out`; INI_NOT_FOUND when the
 * section is absent or its first occurrence ends before the key; or
 * INI_FILE_ERROR when the file cannot be opened or a read fails. On every
 * result but INI_FOUND, `value_out` is left untouched.
 */
INI_API int16_t ini_get_value(const char *file_name, const char *section,
                              const char *key, char *value_out);

/*
 * Replaces, in every occurrence of `section` of the INI file `file_name`,
 * the first key line whose key is `key` by the line "key=value" (both as
 * passed, ending in a newline). Nothing is ever added: an absent section or
 * key leaves the file as it was.
 *
 * The new text is written to a new "tmp.ini" in the current directory
 * first, with a record that lets the next update finish a copy back that
 * a crash cut off, and copied back over the INI file only once it is
 * complete and on disk; "tmp.ini" is then removed. A "tmp.ini" that the
 * module did not write is never touched: the call gives INI_FILE_ERROR. The
 * rewritten file has CR LF line ends and ends at the first Ctrl-Z byte of the
 * old one; every line but the replaced ones keeps its bytes.
 *
 * Returns INI_UPDATED once the new text is in the INI file; INI_NOT_FOUND
 * when the section or key is absent or an occurrence of the section ends
 * before the key (the file is not rewritten); INI_FILE_ERROR when a file
 * cannot be opened, read or written, when `key` or `value` holds a newline,
 * a CR or a Ctrl-Z byte, or when `file_name` is "tmp.ini" itself. An INI
 * file that may not be written is refused before "tmp.ini" is made. When
 * the result is not INI_UPDATED but a line had been replaced, "tmp.ini" is
 * left behind: it holds the new text that did not reach the INI file.
 */
INI_API int16_t ini_set_value(const char *file_name, const char *section,
                              const char *key, const char *value);

/*
 * Why a call failed, for a message: the step it was at, the file that
 * step was about, the system's own error code and, for a refused argument,
 * which one and why. The *_ex calls fill it in when they return anything
 * but INI_FOUND or INI_UPDATED; nothing is kept between calls.
 */
struct ini_reason {
    int16_t step;     /* INI_STEP_* */
    int16_t file;     /* INI_FILE_* */
    long error;       /* errno on Linux, the DOS error code on DOS; 0: none */
    long owner;       /* INI_STEP_OTHER_OWNER: the user id of the owner of
                         "tmp.ini"; -1 for every other step */
    int16_t argument; /* INI_STEP_ARGUMENTS: which was refused, INI_ARG_* */
    int16_t why;      /* INI_STEP_ARGUMENTS: why, INI_WHY_*; both 0 for
                         every other failure */
};

/* Steps, for ini_reason.step. */
#define INI_STEP_NONE 0        /* no failure */
#define INI_STEP_ARGUMENTS 1   /* a name, key or value refused as passed */
#define INI_STEP_LOCK 2        /* taking a lock */
#define INI_STEP_OPEN 3        /* opening a file to read it */
#define INI_STEP_READ 4        /* reading */
#define INI_STEP_CREATE 5      /* creating "tmp.ini" */
#define INI_STEP_WRITE 6       /* writing, or putting on disk */
#define INI_STEP_NOT_OURS 7    /* a "tmp.ini" that this module did not write */
#define INI_STEP_RECOVER 8     /* finishing a cut-off update from "tmp.ini" */
#define INI_STEP_REOPEN 9      /* opening the INI file to write it */
#define INI_STEP_NO_ROOM 10    /* no room on the disk for the new text */
#define INI_STEP_COPY_BACK 11  /* writing the new text into the INI file */
#define INI_STEP_REMOVE 12     /* removing "tmp.ini" */
#define INI_STEP_NO_SECTION 13 /* INI_NOT_FOUND: the section is absent */
#define INI_STEP_NO_KEY 14     /* INI_NOT_FOUND: the key is absent */
#define INI_STEP_CHANGED 15    /* the INI file was replaced during the call */
#define INI_STEP_TOO_LONG 16   /* a value, key, name too long (common rules) */
#define INI_STEP_UTF16 17      /* the file is UTF-16 text (INI_RULES_COMMON) */

/* A "tmp.ini" that another user's update left (Linux), whose record only
   that user may read: only that user, or an administrator, can finish or
   remove it. ini_reason.owner is that user's id. */
#define INI_STEP_OTHER_OWNER 18

/* INI_STEP_LOCK with no error code: another process held the lock longer
   than ini_options.lock_wait. */

/* The arguments, for ini_reason.argument: the one refused, or with
   INI_ARG_KEY | INI_ARG_VALUE the two together. INI_ARG_NONE where the
   update refused the line it met (INI_WHY_LATER_PIECE and after). */
#define INI_ARG_NONE 0
#define INI_ARG_SECTION 1
#define INI_ARG_KEY 2
#define INI_ARG_VALUE 4
#define INI_ARG_FILE 8 /* the INI file's name */

/* Why, for ini_reason.why: the first rule broken, the arguments looked at
   in the order section, key, value (0: no reason given). Where the
   argument holds a byte that it may not hold, `why` is that byte: */
#define INI_WHY_TAB '\t'
#define INI_WHY_LF '\n'
#define INI_WHY_CR '\r'
#define INI_WHY_CTRL_Z 0x1A
#define INI_WHY_SPACE ' '
#define INI_WHY_EQUALS '='
#define INI_WHY_OPEN_BRACKET '['
#define INI_WHY_CLOSE_BRACKET ']'
/* Else it is empty; it begins or ends with a blank (the common rules); its
   first byte begins a comment or a header; it is longer than 97
   characters (the classic rules' line): */
#define INI_WHY_EMPTY 1
#define INI_WHY_BLANK_END 2
#define INI_WHY_FIRST 3
#define INI_WHY_TOO_LONG 4
/* Or the classic rules' update refused the line it met: the key is found
   in a later piece of a long line, another key's or the header's; the
   section's first occurrence ends inside its header's own line, which
   leaves no place for a new line; or its header, unclosed, ends the text,
   and a line end behind it would join its name: */
#define INI_WHY_LATER_PIECE 5
#define INI_WHY_HEADER_LINE 6
#define INI_WHY_OPEN_HEADER 7
/* Or the INI file is "tmp.ini" itself (INI_ARG_FILE): */
#define INI_WHY_TMP_INI 8

/* Files, for ini_reason.file. */
#define INI_FILE_NONE 0      /* no file: the arguments, say */
#define INI_FILE_INI 1       /* the INI file */
#define INI_FILE_TMP 2       /* "tmp.ini" */
#define INI_FILE_DIRECTORY 3 /* the directory that holds "tmp.ini" */

/*
 * What the *_ex calls take beyond the plain ones. Zeroed, it asks for what
 * the plain calls do.
 */
struct ini_options {
    /* The directory for "tmp.ini", without a trailing separator; NULL or
       "" for the current directory. Its lock is taken as an update's. */
    const char *tmp_dir;
    /* Not 0: hold off the signals that end a program from the command
       line (Linux: SIGINT, SIGTERM, SIGHUP, SIGQUIT; DOS: Ctrl-Break)
       while the INI file is being rewritten, and let them act once it is
       whole again. Nothing is installed: they are blocked, then
       unblocked. */
    int hold_signals;
    /* Filled in on a failure; NULL for none. */
    struct ini_reason *reason;
    /* The line rules: INI_RULES_CLASSIC (0, those above) or
       INI_RULES_COMMON (below). */
    int rules;
    /* The size in bytes of each buffer that a call fills (a value, a key,
       a section's name); 0: INI_LINE_SIZE. Only the common rules take
       another: under the classic rules every buffer holds INI_LINE_SIZE
       bytes. */
    unsigned long size;
    /* The longest wait, in seconds, for each lock the call takes: the INI
       file's (which a lookup and a listing share, and an update takes
       alone) and an update's of the directory of "tmp.ini"; 0: as long as
       it takes. A lock that another process holds longer is INI_FILE_ERROR
       with INI_STEP_LOCK, no error code, and INI_FILE_INI (the INI file,
       or the file that a journal left behind names, which an update
       finishes first) or INI_FILE_DIRECTORY for the lock that was waited
       for; nothing has been changed then. DOS, where one program runs at
       a time, takes no locks. */
    unsigned long lock_wait;
};

/*
 * The common rules, for INI files as people write them today. Blanks are
 * space and tab; names match without regard to ASCII letter case.
 *  - The text is the file's bytes up to its first Ctrl-Z. A UTF-8
 *    byte-order mark at its start is kept and is not part of the first
 *    line; a file that begins with a UTF-16 one (FE FF, FF FE) is refused
 *    by every call (INI_STEP_UTF16). A line ends at LF, a CR right before
 *    it belongs to the line end, and lines have no length limit. A line's
 *    content is the line without its line end and its leading and
 *    trailing blanks.
 *  - Kinds, by content: blank (empty); comment (';' or '#' first);
 *    header ('[' first, and a ']' after it with a byte that is not blank
 *    between: the name is what stands between the '[' and the first ']',
 *    trimmed, and what follows is ignored); key line (no '[' first, and an
 *    '=' with a byte that is not blank before it: the key is what stands
 *    before the first '=', the value what follows it, both trimmed, with
 *    no quotes, escapes or comments taken from it); any other line is
 *    passed over.
 *  - A section is every occurrence of its name; the lines before the
 *    first header are the section "". Comments, blank and other lines do
 *    not end one.
 *  - A lookup gives the first key line of the section, in file order,
 *    whose key is the key; a value that does not fit the buffer with its
 *    zero, or that holds a zero byte, is INI_FILE_ERROR (INI_STEP_TOO_LONG)
 *    with the buffer untouched. A set gives that line the new value in
 *    place of the old, keeping every other byte of it; a put, where
 *    there is no such line, adds one to the section's first occurrence,
 *    right after its last key line (or its header), in the layout of a
 *    key line of the file and with the file's line end, or adds the
 *    section at the text's end; a remove takes out every key line of the
 *    key in every occurrence. An edit takes a key that a lookup finds as
 *    given (not empty, no blank at either end, no '=', not beginning
 *    with ';', '#' or '['), a section name that a header gives back (no
 *    blank at either end, no ']'; "" the lines before the first header)
 *    and a value without a blank at either end; none holds an LF, a CR,
 *    a Ctrl-Z or a zero byte. Every byte that the edit was not asked to
 *    change stays as it was.
 */
#define INI_RULES_CLASSIC 0
#define INI_RULES_COMMON 1

/* ini_get_value and ini_set_value with options; NULL options are the
   plain calls. */
INI_API int16_t ini_get_value_ex(const char *file_name, const char *section,
                                 const char *key, char *value_out,
                                 const struct ini_options *options);
INI_API int16_t ini_set_value_ex(const char *file_name, const char *section,
                                 const char *key, const char *value,
                                 const struct ini_options *options);

/*
 * Makes ini_get_value find `value` for `key` in `section` of the INI file
 * `file_name` (as a lookup delivers it: the first token of `value`,
 * upper-cased), adding the key, or the section, where it is missing:
 *  - where a lookup finds the key, its line gives way to "key=value" as in
 *    ini_set_value; later occurrences of the section are left alone;
 *  - else, in the section's first occurrence, the line "key=value" goes
 *    right after the line of its last key piece that is not blank (only
 *    blanks, tabs and '='), or right after the header's line when there is
 *    none, so that blank lines behind stay behind it; where the occurrence
 *    ends inside that very line (a long line whose later piece is a
 *    comment or a header), right before that line;
 *  - else the section is added at the end of the text: "[section]" and
 *    "key=value", each on a line of its own. A missing INI file is created
 *    first, as any new file (Linux: mode 0666 less the umask); a crash,
 *    or a failure after it was created (a full disk, say), can leave it
 *    there empty.
 * Every other line keeps its bytes; the file is rewritten through
 * "tmp.ini" as by ini_set_value. ini_put_value_ex takes the options of
 * ini_set_value_ex.
 *
 * Returns INI_UPDATED once the new text is in the INI file. Returns
 * INI_FILE_ERROR, with nothing changed, for what ini_set_value refuses and
 * a key or value holding a CR; a section name that its header would not
 * give back (empty, holding '[', ']', a newline, a CR or a Ctrl-Z, or
 * longer than 97 characters); a key that no lookup could find as given
 * (empty, beginning with ';' or '[', or holding '=', a blank or a tab);
 * a key that a lookup finds in a later piece of a long line, which
 * belongs to another key or to the header; an occurrence that ends
 * inside its header's own line, which leaves no place for the new line,
 * or that is a header alone at the very end of the text, without its
 * closing bracket and newline (a newline would join its name); and a file
 * that cannot be created, opened, read or written (a file it created stays,
 * empty).
 */
INI_API int16_t ini_put_value(const char *file_name, const char *section,
                              const char *key, const char *value);
INI_API int16_t ini_put_value_ex(const char *file_name, const char *section,
                                 const char *key, const char *value,
                                 const struct ini_options *options);

/*
 * Removes from the INI file `file_name` the line in which ini_get_value
 * finds `key` of `section`, all its pieces; nothing else changes (the
 * header stays, even with no key left). The file is rewritten through
 * "tmp.ini" as by ini_set_value; ini_remove_key_ex takes the options of
 * ini_set_value_ex.
 *
 * Returns INI_UPDATED once the line is gone from the INI file;
 * INI_NOT_FOUND when a lookup would not find the key (the file is not
 * rewritten); INI_FILE_ERROR when the key is found in a later piece of a
 * long line (that line belongs to another key or to the header), when
 * `file_name` is "tmp.ini" itself, or when a file cannot be opened, read
 * or written.
 */
INI_API int16_t ini_remove_key(const char *file_name, const char *section,
                               const char *key);
INI_API int16_t ini_remove_key_ex(const char *file_name, const char *section,
                                  const char *key,
                                  const struct ini_options *options);

/*
 * Where a listing stands between its calls. Zero it to start, then pass it
 * to every call of that listing. Each call reads the file as a lookup
 * does (a file that a cut-off copy back marks: the text that its
 * "tmp.ini" holds). A file changed between two calls may be listed in
 * part old, in part new.
 */
struct ini_cursor {
    unsigned long offset; /* the byte of the file to go on from */
    int16_t section_seen; /* ini_next_key: 1 once the section was found */
};

/*
 * Gives the next section name of the INI file `file_name`: every header's
 * name in the order of the file, one for each occurrence (a name that
 * stands in two headers comes twice), as the file spells it (case kept,
 * nothing trimmed: the first run of characters other than '[' and ']',
 * which holds the newline when the closing bracket is missing: "[]" and
 * its newline name the newline). A header piece of brackets alone, with
 * no newline (the text's last line, or a piece of a long line), names
 * nothing and is passed over. Each call opens and closes the file.
 *
 * Returns INI_FOUND with the name in `name_out` (INI_LINE_SIZE bytes) and
 * the cursor moved past it; INI_NOT_FOUND when there are no more; or
 * INI_FILE_ERROR when the file cannot be opened or read. `name_out` is
 * written only on INI_FOUND.
 */
INI_API int16_t ini_next_section(const char *file_name,
                                 struct ini_cursor *cursor, char *name_out);

/*
 * Gives the next key of the first occurrence of `section` of the INI file
 * `file_name`, the one a lookup reads: every key piece of it in order but
 * the blank ones (only blanks, tabs, '=' and the newline), so a key that
 * stands there twice comes twice (a lookup finds the first). The key
 * comes as the file spells it, from the piece's first character to the end
 * of its first token over "= \n\t" (an indented key keeps its blanks), in
 * `key_out`; its value as ini_get_value delivers it, in `value_out` (both
 * INI_LINE_SIZE bytes). So the first time a key is given, a lookup of it
 * finds that value, and a lookup finds no key there that is not given.
 * Each call opens and closes the file.
 *
 * Returns INI_FOUND with the key and its value and the cursor moved past
 * them; INI_NOT_FOUND when there are no more, with cursor->section_seen 0
 * when the section has no occurrence and 1 when it had one; or
 * INI_FILE_ERROR when the file cannot be opened or read. The buffers are
 * written only on INI_FOUND.
 */
INI_API int16_t ini_next_key(const char *file_name, const char *section,
                             struct ini_cursor *cursor, char *key_out,
                             char *value_out);

/*
 * Removes from the INI file `file_name` every occurrence of `section`,
 * each from its header's line to the line before the next header or the
 * text's end, through "tmp.ini" as ini_set_value. Under the classic rules
 * a section ends at its first line that is not a key line, and the call
 * takes the first occurrence alone; ini_remove_section_ex takes options.
 *
 * Returns INI_UPDATED once the section is gone; INI_NOT_FOUND when no
 * header names it; INI_FILE_ERROR for a section "" or one that no header
 * could name, and as ini_set_value.
 */
INI_API int16_t ini_remove_section(const char *file_name, const char *section);
INI_API int16_t ini_remove_section_ex(const char *file_name,
                                      const char *section,
                                      const struct ini_options *options);

/* ini_next_section and ini_next_key with options (NULL: the plain
   calls): the rules, the buffers' size and a reason. Under the common
   rules the keys of `section` are those of every occurrence, the section
   "" always has one, and a name, key or value that does not fit its
   buffer or holds a zero byte is INI_FILE_ERROR (INI_STEP_TOO_LONG); the
   items given before it stand. */
INI_API int16_t ini_next_section_ex(const char *file_name,
                                    struct ini_cursor *cursor, char *name_out,
                                    const struct ini_options *options);
INI_API int16_t ini_next_key_ex(const char *file_name, const char *section,
                                struct ini_cursor *cursor, char *key_out,
                                char *value_out,
                                const struct ini_options *options);

/*
 * Returns the kind of the line piece `line` (zero-terminated, at most 99
 * characters). The piece is only read.
 */
INI_API int16_t ini_line_kind(const char *line);

#ifdef __cplusplus
}
#endif

#endif
