// message_table.h - the table of the ini command's messages: for every
// step at which a call can fail, and every why of a refused argument, a
// reason as the module gives it and the one line that the command says,
// exactly. inicmd_test.cpp runs it on Linux and under Wine, MSGTEST.COM
// (tests/dos/msgtest.cpp) on DOS; each builds the message with the
// command's own sources (cmd_begin, then cmd_failed on the reason).
//
// A '%' in a line stands for ": " and the system's words for the row's
// error code (plat_error_text), which are the system's, not the command's.
#ifndef MESSAGE_TABLE_H
#define MESSAGE_TABLE_H

#include <stdint.h>

#include "cmd.h"

// What differs between the builds: the separator that joins tmp.ini to its
// directory, the longest text the command takes, and the system's codes
// for a missing file, a refused access, a failed read or write, a full
// disk and a file in use.
#if defined(_WIN32)
#define MT_SEP "\\"
#define MT_LIMIT "65536"
enum { MT_NO_FILE = 2, MT_DENIED = 5, MT_IO = 30, MT_FULL = 112, MT_BUSY = 32 };
#elif defined(MESSAGE_TABLE_DOS)
#define MT_SEP "\\"
#define MT_LIMIT "4096"
enum {
    MT_NO_FILE = 2,
    MT_DENIED = 5,
    MT_IO = 0x1E,
    MT_FULL = 0x27,
    MT_BUSY = 0x20
};
#else
#include <errno.h>
#define MT_SEP "/"
#define MT_LIMIT "65536"
enum {
    MT_NO_FILE = ENOENT,
    MT_DENIED = EACCES,
    MT_IO = EIO,
    MT_FULL = ENOSPC,
    MT_BUSY = EBUSY
};
#endif

struct message_case {
    int16_t result, step, file; // what the call gave
    long error;
    int16_t argument, why;
    long owner; // INI_STEP_OTHER_OWNER's user id
    int writes, rules;
    const char *file_name, *section, *key, *value; // as the user gave them
    const char *said;                              // "": nothing
};

#define MT_COMMON INI_RULES_COMMON
#define MT_CLASSIC INI_RULES_CLASSIC
#define MT_ERR INI_FILE_ERROR
#define MT_REFUSED INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0
#define MT_KEY_VALUE (INI_ARG_KEY | INI_ARG_VALUE)
#define MT_CFG "cfg" MT_SEP "a.ini"

// clang-format off
static const struct message_case message_cases[] = {
    // Not found: a lookup says nothing (a script asks), an update says
    // what is missing.
    {INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0, 0, 0, -1, 0,
     MT_COMMON, "a.ini", "s", "k", 0, ""},
    {INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v",
     "ini: no key k in section [s] of a.ini\n"},
    {INI_NOT_FOUND, INI_STEP_NO_SECTION, INI_FILE_INI, 0, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v", "ini: no section [s] in a.ini\n"},

    // Each step, with the file it was about.
    {MT_ERR, INI_STEP_NONE, INI_FILE_NONE, 0, 0, 0, -1, 1, MT_COMMON,
     "a.ini", "s", "k", "v", "ini: cannot update a.ini\n"},
    {MT_ERR, INI_STEP_NONE, INI_FILE_NONE, 0, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s", "k", 0, "ini: cannot read a.ini\n"},
    {MT_ERR, 99, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON, "a.ini", "s", "k",
     0, "ini: cannot read a.ini\n"},
    {MT_ERR, INI_STEP_LOCK, INI_FILE_DIRECTORY, MT_DENIED, 0, 0, -1, 1,
     MT_COMMON, MT_CFG, "s", "k", "v",
     "ini: cannot lock the directory cfg%\n"},
    {MT_ERR, INI_STEP_LOCK, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON, MT_CFG,
     "s", "k", 0, "ini: " MT_CFG " is locked by another process\n"},
    {MT_ERR, INI_STEP_LOCK, INI_FILE_DIRECTORY, 0, 0, 0, -1, 1, MT_COMMON,
     MT_CFG, "s", "k", "v",
     "ini: the directory cfg is locked by another process\n"},
    {MT_ERR, INI_STEP_OPEN, INI_FILE_INI, MT_NO_FILE, 0, 0, -1, 0,
     MT_COMMON, MT_CFG, "s", "k", 0, "ini: cannot open " MT_CFG "%\n"},
    {MT_ERR, INI_STEP_OPEN, INI_FILE_INI, PLAT_ERROR_NOT_FILE, 0, 0, -1, 0,
     MT_COMMON, MT_CFG, "s", "k", 0,
     "ini: " MT_CFG " is not a regular file\n"},
    {MT_ERR, INI_STEP_OPEN, INI_FILE_INI, 99999, 0, 0, -1, 0, MT_CLASSIC,
     "a\r\001.ini", "s", "k", 0, "ini: cannot open a\\r\\x01.ini%\n"},
    {MT_ERR, INI_STEP_READ, INI_FILE_INI, MT_IO, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s", "k", 0, "ini: cannot read a.ini%\n"},
    {MT_ERR, INI_STEP_READ, INI_FILE_TMP, MT_IO, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s", "k", 0, "ini: cannot read ." MT_SEP "tmp.ini%\n"},
    {MT_ERR, INI_STEP_CREATE, INI_FILE_TMP, MT_DENIED, 0, 0, -1, 1,
     MT_COMMON, MT_CFG, "s", "k", "v",
     "ini: cannot create cfg" MT_SEP "tmp.ini%\n"},
    {MT_ERR, INI_STEP_CREATE, INI_FILE_INI, MT_NO_FILE, 0, 0, -1, 1,
     MT_COMMON, MT_CFG, "s", "k", "v", "ini: cannot create " MT_CFG "%\n"},
    {MT_ERR, INI_STEP_WRITE, INI_FILE_TMP, MT_FULL, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v",
     "ini: cannot write ." MT_SEP "tmp.ini%\n"},
    {MT_ERR, INI_STEP_WRITE, INI_FILE_DIRECTORY, MT_IO, 0, 0, -1, 1,
     MT_COMMON, MT_CFG, "s", "k", "v",
     "ini: cannot write the directory cfg%\n"},
    {MT_ERR, INI_STEP_NOT_OURS, INI_FILE_TMP, 0, 0, 0, -1, 1, MT_COMMON,
     MT_CFG, "s", "k", "v",
     "ini: cfg" MT_SEP "tmp.ini is in the way: ini did not write it\n"},
    {MT_ERR, INI_STEP_NOT_OURS, INI_FILE_TMP, PLAT_ERROR_NOT_FILE, 0, 0, -1,
     1, MT_COMMON, MT_CFG, "s", "k", "v",
     "ini: cfg" MT_SEP "tmp.ini is in the way: it is not a regular file\n"},
    {MT_ERR, INI_STEP_RECOVER, INI_FILE_TMP, MT_NO_FILE, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v",
     "ini: cannot finish the cut-off update in ." MT_SEP "tmp.ini%\n"},
    {MT_ERR, INI_STEP_RECOVER, INI_FILE_INI, MT_DENIED, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v",
     "ini: cannot finish the cut-off update in a.ini%\n"},
    {MT_ERR, INI_STEP_REOPEN, INI_FILE_INI, MT_DENIED, 0, 0, -1, 1,
     MT_CLASSIC, "a.ini", "s", "k", "v",
     "ini: cannot open a.ini for writing%\n"},
    {MT_ERR, INI_STEP_REOPEN, INI_FILE_INI, PLAT_ERROR_NOT_FILE, 0, 0, -1, 1,
     MT_COMMON, "a.ini", "s", "k", "v", "ini: a.ini is not a regular file\n"},
    {MT_ERR, INI_STEP_NO_ROOM, INI_FILE_INI, MT_FULL, 0, 0, -1,
     1, MT_COMMON, "a.ini", "s", "k", "v",
     "ini: no room on the disk for the new text of a.ini%\n"},
    {MT_ERR, INI_STEP_COPY_BACK, INI_FILE_INI, MT_IO, 0, 0, -1, 1,
     MT_COMMON, MT_CFG, "s", "k", "v",
     "ini: cannot copy the new text back into " MT_CFG "% (the new text is "
     "in cfg" MT_SEP "tmp.ini)\n"},
    {MT_ERR, INI_STEP_REMOVE, INI_FILE_TMP, MT_BUSY, 0, 0, -1, 1, MT_COMMON,
     "a.ini", "s", "k", "v", "ini: cannot remove ." MT_SEP "tmp.ini%\n"},
    {MT_ERR, INI_STEP_CHANGED, INI_FILE_INI, 0, 0, 0, -1, 1, MT_COMMON,
     "a.ini", "s", "k", "v", "ini: a.ini was replaced during the call\n"},
    {MT_ERR, INI_STEP_TOO_LONG, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s", "k", 0,
     "ini: the value of k in [s] of a.ini is longer than " MT_LIMIT
     " bytes or holds a zero byte\n"},
    {MT_ERR, INI_STEP_TOO_LONG, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s\n", 0, 0,
     "ini: a key or value in [s\\n] of a.ini is longer than " MT_LIMIT
     " bytes or holds a zero byte\n"},
    {MT_ERR, INI_STEP_TOO_LONG, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON,
     "a.ini", 0, 0, 0,
     "ini: a section name in a.ini is longer than " MT_LIMIT " bytes or "
     "holds a zero byte\n"},
    {MT_ERR, INI_STEP_UTF16, INI_FILE_INI, 0, 0, 0, -1, 0, MT_COMMON,
     "a.ini", "s", "k", 0, "ini: cannot read a.ini: it is UTF-16 text\n"},
    {MT_ERR, INI_STEP_UTF16, INI_FILE_INI, 0, 0, 0, -1, 1, MT_COMMON,
     "a.ini", "s", "k", "v", "ini: cannot update a.ini: it is UTF-16 text\n"},
    {MT_ERR, INI_STEP_OTHER_OWNER, INI_FILE_TMP, 0, 0, 0, 1000, 1, MT_COMMON,
     MT_CFG, "s", "k", "v",
     "ini: cfg" MT_SEP "tmp.ini was left by an update of user 1000: only "
     "that user or an administrator can finish or remove it\n"},

    // Each refusal of an argument, under the rules that refuse it.
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_EMPTY, -1, 1, MT_COMMON, "a.ini",
     "", 0, 0, "ini: cannot update a.ini: the section name may not be empty\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_EMPTY, -1, 1, MT_COMMON, "a.ini", "s",
     "", "v", "ini: cannot update a.ini: the key may not be empty\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_BLANK_END, -1, 1, MT_COMMON,
     "a.ini", " s", "k", "v",
     "ini: cannot update a.ini: the section name may not begin or end with "
     "a blank\n"},
    {MT_REFUSED, INI_ARG_VALUE, INI_WHY_BLANK_END, -1, 1, MT_COMMON, "a.ini",
     "s", "k", "v ",
     "ini: cannot update a.ini: the value may not begin or end with a "
     "blank\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_FIRST, -1, 1, MT_COMMON, "a.ini", "s",
     "#k", "v", "ini: cannot update a.ini: the key may not begin with '#'\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_FIRST, -1, 1, MT_CLASSIC, "a.ini", "s",
     ";k", "v", "ini: cannot update a.ini: the key may not begin with ';'\n"},
    {MT_REFUSED, MT_KEY_VALUE, INI_WHY_TOO_LONG, -1, 1, MT_CLASSIC, "a.ini",
     "s", "k", "v",
     "ini: cannot update a.ini: key and value together may not be longer "
     "than 97 characters\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_TOO_LONG, -1, 1, MT_CLASSIC,
     "a.ini", "s", "k", "v",
     "ini: cannot update a.ini: the section name may not be longer than 97 "
     "characters\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_TOO_LONG, -1, 1, MT_COMMON, "a.ini",
     "s", "k", "v",
     "ini: cannot update a.ini: the section name may not be longer than "
     MT_LIMIT " bytes\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_TOO_LONG, -1, 1, MT_COMMON, "a.ini",
     "s", "k", "v",
     "ini: cannot update a.ini: the key may not be longer than " MT_LIMIT
     " bytes\n"},
    {MT_REFUSED, INI_ARG_VALUE, INI_WHY_TOO_LONG, -1, 1, MT_COMMON, "a.ini",
     "s", "k", "v",
     "ini: cannot update a.ini: the value may not be longer than " MT_LIMIT
     " bytes\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_TAB, -1, 1, MT_CLASSIC, "a.ini", "s",
     "a\tb", "v", "ini: cannot update a.ini: the key may not hold a tab\n"},
    {MT_REFUSED, INI_ARG_VALUE, INI_WHY_LF, -1, 1, MT_COMMON, "a.ini", "s",
     "k", "a\nb", "ini: cannot update a.ini: the value may not hold an LF\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_CR, -1, 1, MT_CLASSIC, "a.ini", "s",
     "k\r", "v", "ini: cannot update a.ini: the key may not hold a CR\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_CTRL_Z, -1, 1, MT_COMMON, "a.ini",
     "s\032", "k", "v",
     "ini: cannot update a.ini: the section name may not hold a Ctrl-Z\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_SPACE, -1, 1, MT_CLASSIC, "a.ini", "s",
     "a b", "v", "ini: cannot update a.ini: the key may not hold a blank\n"},
    {MT_REFUSED, INI_ARG_KEY, INI_WHY_EQUALS, -1, 1, MT_COMMON, "a.ini", "s",
     "a=b", "v", "ini: cannot update a.ini: the key may not hold '='\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_OPEN_BRACKET, -1, 1, MT_CLASSIC,
     "a.ini", "a[b", "k", "v",
     "ini: cannot update a.ini: the section name may not hold '['\n"},
    {MT_REFUSED, INI_ARG_SECTION, INI_WHY_CLOSE_BRACKET, -1, 1, MT_COMMON,
     "a.ini", "a]b", "k", "v",
     "ini: cannot update a.ini: the section name may not hold ']'\n"},
    {MT_REFUSED, INI_ARG_FILE, INI_WHY_TMP_INI, -1, 1, MT_COMMON, "tmp.ini",
     "s", "k", "v", "ini: cannot update tmp.ini: it is tmp.ini itself\n"},
    {MT_REFUSED, 0, 0, -1, 1, MT_COMMON, "a.ini", "s", "k", "v",
     "ini: cannot update a.ini: a name or the value cannot be written as "
     "given\n"},

    // The line that a classic put or remove met.
    {MT_ERR, INI_STEP_ARGUMENTS, INI_FILE_INI, 0, 0, INI_WHY_LATER_PIECE, -1,
     1, MT_CLASSIC, "a.ini", "s", "k", 0,
     "ini: cannot update a.ini: key k stands past the first 99 characters "
     "of a line\n"},
    {MT_ERR, INI_STEP_ARGUMENTS, INI_FILE_INI, 0, 0, INI_WHY_HEADER_LINE, -1,
     1, MT_CLASSIC, "a.ini", "s", "k", "v",
     "ini: cannot update a.ini: [s] ends inside its header's line: no place "
     "for the new key\n"},
    {MT_ERR, INI_STEP_ARGUMENTS, INI_FILE_INI, 0, 0, INI_WHY_OPEN_HEADER, -1,
     1, MT_CLASSIC, "a.ini", "s", "k", "v",
     "ini: cannot update a.ini: [s] ends the file without its ']': no place "
     "for the new key\n"},
};
// clang-format on

#undef MT_COMMON
#undef MT_CLASSIC
#undef MT_ERR
#undef MT_REFUSED
#undef MT_KEY_VALUE
#undef MT_CFG

// Makes `c` the call of `row` (cmd_begin, then the reason). Returns 0, or
// what cmd_begin returned.
static inline int message_call(struct cmd_call *c,
                               const struct message_case *row)
{
    int status = cmd_begin(c, row->file_name, row->section, row->key,
                           row->writes, row->rules);
    if (status != 0)
        return status;
    c->value = row->value;
    c->reason.step = row->step;
    c->reason.file = row->file;
    c->reason.error = row->error;
    c->reason.argument = row->argument;
    c->reason.why = row->why;
    c->reason.owner = row->owner;
    return 0;
}

// The exit status that `row` ends the command with.
static inline int message_status(const struct message_case *row)
{
    return row->result == INI_NOT_FOUND ? CMD_NOT_FOUND : CMD_FILE_ERROR;
}

#endif
