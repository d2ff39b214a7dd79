// The ini command's messages: one line on the error output for each
// failure, naming the file (the INI file, or tmp.ini with its directory),
// the step that failed and the system's reason.
#include "cmd.h"
#include "cmd_out.h"

// A line is gathered here and written in one piece where it fits, so
// that it does not mix with other output; a longer one goes out in parts.
static char cmd_line[256];
static unsigned cmd_line_len;

static void cmd_flush(void)
{
    cmd_line[cmd_line_len] = 0;
    cmd_err(cmd_line);
    cmd_line_len = 0;
}

static void cmd_put(char c)
{
    if (cmd_line_len + 1 >= sizeof cmd_line)
        cmd_flush();
    cmd_line[cmd_line_len++] = c;
}

void cmd_say(const char *text)
{
    while (*text)
        cmd_put(*text++);
}

void cmd_say_name(const char *name)
{
    static const char hex[] = "0123456789abcdef";
    for (; *name; name++) {
        unsigned char c = (unsigned char)*name;
        if (c >= 0x20 && c != 0x7F) {
            cmd_put((char)c);
            continue;
        }
        cmd_put('\\');
        if (c == '\n') {
            cmd_put('n');
        } else if (c == '\r') {
            cmd_put('r');
        } else if (c == '\t') {
            cmd_put('t');
        } else {
            cmd_put('x');
            cmd_put(hex[c >> 4]);
            cmd_put(hex[c & 15]);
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
        cmd_put(digits[--i]);
}

void cmd_say_error(long error)
{
    if (error == 0)
        return;
    const char *text = cmd_error_text(error);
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
    cmd_put('\n');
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

// The INI file as the user named it; standard input for "-".
static void cmd_say_file(const struct cmd_call *c)
{
    if (c->path != c->file)
        cmd_say("standard input");
    else
        cmd_say_name(c->file);
}

// tmp.ini with the directory it is in, as the module was given it.
static void cmd_say_tmp(const struct cmd_call *c)
{
    const char *dir = *c->tmp_dir ? c->tmp_dir : ".";
    cmd_say_name(dir);
    unsigned len = 0;
    while (dir[len])
        len++;
    if (!cmd_ends_dir(dir[len - 1]))
        cmd_say(cmd_separator);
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

static unsigned cmd_length(const char *s)
{
    unsigned n = 0;
    while (s != 0 && s[n])
        n++;
    return n;
}

// What failed, for each step that has a file and a system's reason: the
// step's code, the text before the file's name, a zero byte, the text
// after it, a zero byte.
static const char cmd_steps[] = "\x02"
                                "cannot lock \0\0"
                                "\x03"
                                "cannot open \0\0"
                                "\x04"
                                "cannot read \0\0"
                                "\x05"
                                "cannot create \0\0"
                                "\x06"
                                "cannot write \0\0"
                                "\x08"
                                "cannot finish the cut-off update in \0\0"
                                "\x09"
                                "cannot open \0 for writing\0"
                                "\x0a"
                                "no room on the disk for the new text of \0\0"
                                "\x0b"
                                "cannot copy the new text back into \0\0"
                                "\x0c"
                                "cannot remove \0\0";

// Returns the next text after the zero byte that ends `text`.
static const char *cmd_next(const char *text)
{
    return text + cmd_length(text) + 1;
}

int cmd_failed(const struct cmd_call *c, int16_t result)
{
    const struct ini_reason *r = &c->reason;
    cmd_begin_line();
    if (result == INI_NOT_FOUND) {
        if (!c->writes)
            return CMD_NOT_FOUND; // a script asks: no message
        if (r->step == INI_STEP_NO_SECTION) {
            cmd_say("no section [");
            cmd_say_name(c->section);
            cmd_say("] in ");
        } else {
            cmd_say("no key ");
            cmd_say_name(c->key);
            cmd_say(" in section [");
            cmd_say_name(c->section);
            cmd_say("] of ");
        }
        cmd_say_file(c);
        cmd_said();
        return CMD_NOT_FOUND;
    }

    const char *t = cmd_steps;
    while (*t && *t != r->step)
        t = cmd_next(cmd_next(t + 1));
    if (r->step == INI_STEP_NOT_OURS) {
        cmd_say_reason_file(c);
        cmd_say(" is in the way: ini did not write it");
    } else if (r->step == INI_STEP_CHANGED) {
        cmd_say_file(c);
        cmd_say(" was replaced during the call");
    } else if (*t == 0) {
        // The arguments, or a step without a text: the verb and the file.
        cmd_say(c->writes ? "cannot update " : "cannot read ");
        cmd_say_file(c);
        if (r->step == INI_STEP_ARGUMENTS)
            cmd_say(c->value != 0 &&
                            cmd_length(c->key) + cmd_length(c->value) > 97
                        ? ": the key and the value are over 97 characters"
                        : ": a name or the value cannot be written as given");
    } else {
        cmd_say(t + 1);
        cmd_say_reason_file(c);
        cmd_say(cmd_next(t + 1));
    }
    cmd_say_error(r->error);
    if (r->step == INI_STEP_COPY_BACK) {
        cmd_say(" (the new text is in ");
        cmd_say_tmp(c);
        cmd_say(")");
    }
    cmd_said();
    return CMD_FILE_ERROR;
}
