// The ini command's messages: one line on the error output for each
// failure, naming the file (the INI file, or tmp.ini with its directory),
// the step that failed and the system's reason.
#include "cmd.h"

// A line is gathered here and written in one piece where it fits, so
// that it does not mix with other output; a longer one goes out in parts.
static char cmd_line[256];
static unsigned cmd_line_len;

static void cmd_flush(void)
{
    cmd_line[cmd_line_len] = 0;
    plat_err(cmd_line);
    cmd_line_len = 0;
}

static void cmd_say_char(char c)
{
    if (cmd_line_len + 1 >= sizeof cmd_line)
        cmd_flush();
    cmd_line[cmd_line_len++] = c;
}

void cmd_say(const char *text)
{
    while (*text)
        cmd_say_char(*text++);
}

void cmd_say_name(const char *name)
{
    static const char hex[] = "0123456789abcdef";
    for (; name != 0 && *name; name++) {
        unsigned char c = (unsigned char)*name;
        if (c >= 0x20 && c != 0x7F) {
            cmd_say_char((char)c);
            continue;
        }
        cmd_say_char('\\');
        if (c == '\n') {
            cmd_say_char('n');
        } else if (c == '\r') {
            cmd_say_char('r');
        } else if (c == '\t') {
            cmd_say_char('t');
        } else {
            cmd_say_char('x');
            cmd_say_char(hex[c >> 4]);
            cmd_say_char(hex[c & 15]);
        }
    }
}

// Writes `n` in decimal.
static void cmd_say_number(unsigned long n)
{
    char digits[12];
    unsigned i = 0;
    do {
        digits[i++] = (char)('0' + n % 10);
        n /= 10;
    } while (n > 0 && i < sizeof digits);
    while (i > 0)
        cmd_say_char(digits[--i]);
}

void cmd_say_error(long error)
{
    if (error == 0)
        return;
    const char *text = plat_error_text(error);
    cmd_say(": ");
    if (text != 0) {
        cmd_say(text);
    } else {
        cmd_say("error ");
        cmd_say_number((unsigned long)error);
    }
}

void cmd_said(void)
{
    cmd_say_char('\n');
    cmd_flush();
}

static void cmd_begin_line(void)
{
    cmd_line_len = 0;
    cmd_say("ini: ");
}

void cmd_fail_name(const char *what, const char *name, long error)
{
    cmd_begin_line();
    cmd_say(what);
    cmd_say_name(name);
    cmd_say_error(error);
    cmd_said();
}

void cmd_fail_copy(enum plat_copy copied, const char *dir)
{
    const long error = plat_console_error();
    if (copied == PLAT_COPY_NO_DIR)
        cmd_fail_name("cannot copy standard input: no temporary directory", "",
                      error);
    else if (copied == PLAT_COPY_NO_READ)
        cmd_fail_name("cannot read standard input", "", error);
    else
        cmd_fail_name("cannot copy standard input into ", dir, error);
}

static unsigned cmd_length(const char *s)
{
    unsigned n = 0;
    while (s != 0 && s[n])
        n++;
    return n;
}

// The INI file as the user named it; standard input for "-".
static void cmd_say_file(const struct cmd_call *c)
{
    if (c->path != c->file)
        cmd_say("standard input");
    else
        cmd_say_name(c->file);
}

// tmp.ini with the directory it is in, as the module was given it: a
// separator between them unless the directory's name ends in one.
static void cmd_say_tmp(const struct cmd_call *c)
{
    static const char separator[] = {PLAT_PATH_SEPARATOR, 0};
    const char *dir = *c->tmp_dir ? c->tmp_dir : ".";
    cmd_say_name(dir);
    if (plat_dir_length(dir) != cmd_length(dir))
        cmd_say(separator);
    cmd_say("tmp.ini");
}

// The file that reason.file names.
static void cmd_say_reason_file(const struct cmd_call *c)
{
    switch (c->reason.file) {
    case INI_FILE_TMP:
        cmd_say_tmp(c);
        break;
    case INI_FILE_DIRECTORY:
        cmd_say("the directory ");
        cmd_say_name(*c->tmp_dir ? c->tmp_dir : ".");
        break;
    default:
        cmd_say_file(c);
        break;
    }
}

// What the call asked for that the module found too long or holding a
// zero byte: the value of a get, an item of a listing.
static void cmd_say_item(const struct cmd_call *c)
{
    if (c->section == 0) {
        cmd_say("a section name in ");
    } else {
        cmd_say(c->key != 0 ? "the value of " : "a key or value in [");
        if (c->key != 0) {
            cmd_say_name(c->key);
            cmd_say(" in [");
        }
        cmd_say_name(c->section);
        cmd_say("] of ");
    }
    cmd_say_file(c);
}

// The command's own messages, behind the steps': for a file that an open
// refused as no regular file (the INI file, or a tmp.ini in the way), and
// for a lock that another process held longer than the command waits
// (INI_STEP_LOCK without an error code).
enum {
    CMD_NOT_FILE = INI_STEP_OTHER_OWNER + 1,
    CMD_NOT_FILE_IN_WAY,
    CMD_LOCKED
};

// The codes for what the call gives in the texts below, besides plain text.
#define F "\001" // the INI file as the user named it
#define T "\002" // tmp.ini with its directory
#define R "\003" // the file the reason names (INI, tmp.ini, directory)
#define S "\004" // the section
#define K "\005" // the key
#define E "\006" // ": " and the system's reason, if it gave one
#define V "\007" // "update" for a verb that writes, else "read"
#define A "\010" // why the arguments were refused (cmd_why_texts)
#define I "\016" // the value or the item of a listing that was too long
#define L "\017" // the longest value, key or name the command takes
#define N "\021" // the refused argument's name, and " may not "
#define C "\022" // the key's first byte
#define M "\023" // the most characters or bytes the argument may hold
#define O "\024" // the user id of tmp.ini's owner

// The tables below hold texts, each after its key's byte and ended by a
// zero byte: the names of the arguments (INI_ARG_*) and why the arguments
// were refused (INI_WHY_*).
// clang-format off
static const char cmd_argument_texts[] =
    "\001the section name\0"
    "\002the key\0"
    "\004the value\0"
    "\006key and value together";
static const char cmd_why_texts[] =
    "\001" N "be empty\0"
    "\002" N "begin or end with a blank\0"
    "\003" N "begin with '" C "'\0"
    "\004" N "be longer than " M "\0"
    "\005" "key " K " stands past the first 99 characters of a line\0"
    "\006[" S "] ends inside its header's line: no place for the new key\0"
    "\007[" S "] ends the file without its ']': no place for the new key\0"
    "\010" "it is tmp.ini itself\0"
    "\t" N "hold a tab\0"
    "\n" N "hold an LF\0"
    "\r" N "hold a CR\0"
    "\032" N "hold a Ctrl-Z\0"
    " " N "hold a blank\0"
    "=" N "hold '='\0"
    "[" N "hold '['\0"
    "]" N "hold ']'";

// The message of each step, INI_STEP_NONE (0) to INI_STEP_OTHER_OWNER
// (18), then the command's own, each ended by a zero byte.
static const char cmd_step_texts[] =
    "cannot " V " " F E "\0"                                   // NONE
    "cannot " V " " F ": " A "\0"                              // ARGUMENTS
    "cannot lock " R E "\0"                                    // LOCK
    "cannot open " R E "\0"                                    // OPEN
    "cannot read " R E "\0"                                    // READ
    "cannot create " R E "\0"                                  // CREATE
    "cannot write " R E "\0"                                   // WRITE
    R " is in the way: ini did not write it" E "\0"            // NOT_OURS
    "cannot finish the cut-off update in " R E "\0"            // RECOVER
    "cannot open " R " for writing" E "\0"                     // REOPEN
    "no room on the disk for the new text of " R E "\0"        // NO_ROOM
    "cannot copy the new text back into " R E
        " (the new text is in " T ")\0"                        // COPY_BACK
    "cannot remove " R E "\0"                                  // REMOVE
    "no section [" S "] in " F "\0"                            // NO_SECTION
    "no key " K " in section [" S "] of " F "\0"               // NO_KEY
    F " was replaced during the call" E "\0"                  // CHANGED
    I " is longer than " L " bytes or holds a zero byte\0"     // TOO_LONG
    "cannot " V " " F ": it is UTF-16 text\0"                  // UTF16
    R " was left by an update of user " O ": only that user or "
        "an administrator can finish or remove it\0"           // OTHER_OWNER
    R " is not a regular file\0"                               // CMD_NOT_FILE
    R " is in the way: it is not a regular file\0"       // CMD_NOT_FILE_IN_WAY
    R " is locked by another process";                         // CMD_LOCKED
// clang-format on
#undef F
#undef T
#undef R
#undef S
#undef K
#undef E
#undef V
#undef A
#undef I
#undef L
#undef N
#undef C
#undef M
#undef O

// Returns the text after the one that `text` begins.
static const char *cmd_next_text(const char *text)
{
    return text + cmd_length(text) + 1;
}

// The text after the byte `key` in `table` of `size` bytes (see above),
// or NULL.
static const char *cmd_keyed(const char *table, unsigned size, int key)
{
    for (const char *t = table; t < table + size; t = cmd_next_text(t + 1))
        if ((unsigned char)*t == key)
            return t + 1;
    return 0;
}

static void cmd_say_step(const struct cmd_call *c, const char *text);

// Why the arguments were refused, as reason.argument and reason.why say;
// for a why that the command does not know, that they cannot be written
// as given.
static void cmd_say_refused(const struct cmd_call *c)
{
    const char *text =
        c->reason.why == 0
            ? 0
            : cmd_keyed(cmd_why_texts, sizeof cmd_why_texts, c->reason.why);
    cmd_say_step(c, text ? text
                         : "a name or the value cannot be written as given");
}

// Writes the message `text` of the call `c`, its codes expanded.
static void cmd_say_step(const struct cmd_call *c, const char *text)
{
    for (; *text; text++) {
        switch (*text) {
        case 1:
            cmd_say_file(c);
            break;
        case 2:
            cmd_say_tmp(c);
            break;
        case 3:
            cmd_say_reason_file(c);
            break;
        case 4:
            cmd_say_name(c->section);
            break;
        case 5:
            cmd_say_name(c->key);
            break;
        case 6:
            cmd_say_error(c->reason.error);
            break;
        case 7:
            cmd_say(c->writes ? "update" : "read");
            break;
        case 8:
            cmd_say_refused(c);
            break;
        case 14:
            cmd_say_item(c);
            break;
        case 15:
            cmd_say_number(PLAT_TEXT_LIMIT);
            break;
        case 17:
            cmd_say_name(cmd_keyed(cmd_argument_texts,
                                   sizeof cmd_argument_texts,
                                   c->reason.argument));
            cmd_say(" may not ");
            break;
        case 18: {
            const char first[2] = {c->key ? *c->key : '\0', 0};
            cmd_say_name(first);
            break;
        }
        case 19:
            if (c->options.rules == INI_RULES_CLASSIC) {
                cmd_say("97 characters");
            } else {
                cmd_say_number(PLAT_TEXT_LIMIT);
                cmd_say(" bytes");
            }
            break;
        case 20:
            cmd_say_number((unsigned long)c->reason.owner);
            break;
        default:
            cmd_say_char(*text);
        }
    }
}

int cmd_failed(const struct cmd_call *c, int16_t result)
{
    int step = c->reason.step;
    const long error = c->reason.error;
    if (result == INI_NOT_FOUND) {
        if (!c->writes)
            return CMD_NOT_FOUND; // a script asks: no message
        if (step != INI_STEP_NO_SECTION)
            step = INI_STEP_NO_KEY;
    } else if (step < 0 || step > INI_STEP_OTHER_OWNER) {
        step = INI_STEP_NONE;
    } else if (error == PLAT_ERROR_NOT_FILE &&
               (step == INI_STEP_OPEN || step == INI_STEP_REOPEN)) {
        step = CMD_NOT_FILE;
    } else if (error == PLAT_ERROR_NOT_FILE && step == INI_STEP_NOT_OURS) {
        step = CMD_NOT_FILE_IN_WAY;
    } else if (step == INI_STEP_LOCK && error == 0) {
        step = CMD_LOCKED;
    }
    const char *text = cmd_step_texts;
    for (; step > 0; step--)
        text = cmd_next_text(text);
    cmd_begin_line();
    cmd_say_step(c, text);
    cmd_said();
    return result == INI_NOT_FOUND ? CMD_NOT_FOUND : CMD_FILE_ERROR;
}
