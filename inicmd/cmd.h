// cmd.h - the parts of the ini command that its verbs share: exit
// statuses, one call of the module on the user's INI file, and the
// one-line messages that say what failed and why.
#ifndef INICMD_CMD_H
#define INICMD_CMD_H

#include <stdint.h>

#include "ini/ini.h"
#include "plat_console.h"
#include "plat_os.h"

// Exit status (ERRORLEVEL on DOS).
enum cmd_status {
    CMD_DONE = 0,
    CMD_NOT_FOUND = 1,
    CMD_FILE_ERROR = 2,
    CMD_USAGE = 3
};

// The size of each buffer that the module fills for the command under the
// common rules (a value, a key, a section's name): the longest text the
// command takes or gives, PLAT_TEXT_LIMIT bytes, and its zero. Under the
// classic rules the module fills INI_LINE_SIZE bytes of them.
#define CMD_TEXT_SIZE (PLAT_TEXT_LIMIT + 1)

// The command's buffers, in static storage (on DOS the stack is small),
// for the one verb that runs: the value, and beside it the key or the
// section's name of a listing. cmd_value has room for two bytes more,
// those of set -i's line past the longest value (its CR, then a byte that
// shows the line too long).
extern char cmd_key[CMD_TEXT_SIZE], cmd_value[CMD_TEXT_SIZE + 2];

// One call of the module on the INI file the user named.
struct cmd_call {
    const char *file;    // the INI file as the user named it
    const char *path;    // the name the module gets: `file`, or the copy of
                         // standard input when `file` is "-"
    const char *section; // as the user gave them; NULL for the list of
    const char *key;     // sections, a NULL key for a whole section
    const char *value;   // for a message about the arguments; NULL for none
    int writes;          // 1 for the verbs that write the file
    char tmp_dir[PLAT_NAME_SIZE]; // where tmp.ini goes: beside the INI file
    char copy[PLAT_NAME_SIZE];    // the copy of standard input, if any
    struct ini_reason reason;     // what the module says went wrong
    struct ini_options options;   // tmp_dir, signals held, reason, the
                                  // rules and the size of the buffers
};

// Sets how long every call that follows waits for each of its locks, in
// seconds (0: as long as it takes; 30 unless set). A lock not given in
// that time fails the call (the reason's step INI_STEP_LOCK, no error).
void cmd_lock_wait(unsigned long seconds);

// Makes `c` a call on `file`, `section` and `key` under `rules`
// (INI_RULES_COMMON or INI_RULES_CLASSIC): tmp.ini beside the INI file,
// the signals held while it is rewritten, buffers of CMD_TEXT_SIZE bytes,
// the reason cleared; a reader (writes 0) named "-" gets a copy of
// standard input. Returns 0, or the exit status after a message.
int cmd_begin(struct cmd_call *c, const char *file, const char *section,
              const char *key, int writes, int rules);

// For an edit under the common rules: whether the section, the key and
// the value of `c` fit the command's buffers, so that what the edit writes
// can be read back. Returns 0, or the exit status after a message that
// names the limit.
int cmd_fits(struct cmd_call *c);

// Refuses the argument `argument` of `c` (INI_ARG_*) for `why`
// (INI_WHY_*), as the module refuses one. Returns the exit status after
// the message.
int cmd_refuse(struct cmd_call *c, int16_t argument, int16_t why);

// Ends a call that cmd_begin made: removes the copy of standard input.
void cmd_end(struct cmd_call *c);

// Says why the module's call `c` ended with `result` (INI_NOT_FOUND or
// INI_FILE_ERROR) and returns the exit status: 1 for not found (readers
// say nothing then: a script asks whether a key is there), else 2.
int cmd_failed(const struct cmd_call *c, int16_t result);

// Writes `text` to standard output; cmd_print adds a newline. Each
// returns 0, or the exit status after a message.
int cmd_show(const char *text);
int cmd_print(const char *text);

// The pieces of one message line on the error output, "ini: " first:
// plain text, a name with its control characters escaped (LF as \n, CR as
// \r, tab as \t, any other as \xHH), and ": " with the system's words for
// `error` (nothing for 0). cmd_said ends the line and writes it.
void cmd_say(const char *text);
void cmd_say_name(const char *name);
void cmd_say_error(long error);
void cmd_said(void);

// "ini: WHAT NAME: REASON" as a whole line.
void cmd_fail_name(const char *what, const char *name, long error);

// The line that says why the copy of standard input could not be made:
// `copied` and `dir` as plat_stdin_copy gave them.
void cmd_fail_copy(enum plat_copy copied, const char *dir);

#endif
