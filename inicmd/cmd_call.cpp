// The ini command's calls of the module on the user's INI file and its
// output on standard output.
#include "cmd.h"

char cmd_key[CMD_TEXT_SIZE], cmd_value[CMD_TEXT_SIZE + 2];

int cmd_show(const char *text)
{
    if (plat_out(text) != 0) {
        cmd_fail_name("cannot write to standard output", "",
                      plat_console_error());
        return CMD_FILE_ERROR;
    }
    return CMD_DONE;
}

int cmd_print(const char *text)
{
    int status = cmd_show(text);
    // The newline is tried only after the text went out, so a failed write gives one message, not
    // two.
    return status != CMD_DONE ? status : cmd_show("\n");
}

// How long each call waits for each of its locks, in seconds.
static unsigned long cmd_wait = 30;

void cmd_lock_wait(unsigned long seconds)
{
    cmd_wait = seconds;
}

int cmd_begin(struct cmd_call *c, const char *file, const char *section,
              const char *key, int writes, int rules)
{
    c->file = c->path = file;
    c->section = section;
    c->key = key;
    c->value = 0;
    c->writes = writes;
    c->reason.step = INI_STEP_NONE;
    c->reason.file = INI_FILE_NONE;
    c->reason.error = 0;
    c->reason.argument = INI_ARG_NONE;
    c->reason.why = 0;
    c->options.tmp_dir = c->tmp_dir;
    c->options.hold_signals = 1;
    c->options.reason = &c->reason;
    c->options.rules = rules;
    c->options.size = CMD_TEXT_SIZE;
    c->options.lock_wait = cmd_wait;
    if (plat_dir_of(file, c->tmp_dir, sizeof c->tmp_dir) != 0) {
        cmd_fail_name("the directory's name is too long: ", file, 0);
        return CMD_FILE_ERROR;
    }
    if (!writes && file[0] == '-' && file[1] == 0) {
        const char *dir = "";
        enum plat_copy copied = plat_stdin_copy(c->copy, sizeof c->copy, &dir);
        if (copied == PLAT_COPY_MADE) {
            c->path = c->copy;
        } else if (copied != PLAT_COPY_NONE) {
            cmd_fail_copy(copied, dir);
            return CMD_FILE_ERROR;
        }
    }
    return CMD_DONE;
}

void cmd_end(struct cmd_call *c)
{
    if (c->path != c->file)
        plat_stdin_done(c->path);
}

// Returns the length of `text`, 0 for NULL, counting no further than one
// byte past the longest text the command takes.
static unsigned long cmd_text_length(const char *text)
{
    unsigned long n = 0;
    while (text != 0 && text[n] && n <= PLAT_TEXT_LIMIT)
        n++;
    return n;
}

int cmd_fits(struct cmd_call *c)
{
    const char *const texts[] = {c->section, c->key, c->value};
    const int16_t arguments[] = {INI_ARG_SECTION, INI_ARG_KEY, INI_ARG_VALUE};
    for (unsigned i = 0; i < 3; i++)
        if (cmd_text_length(texts[i]) > PLAT_TEXT_LIMIT)
            return cmd_refuse(c, arguments[i], INI_WHY_TOO_LONG);
    return CMD_DONE;
}

int cmd_refuse(struct cmd_call *c, int16_t argument, int16_t why)
{
    c->reason.step = INI_STEP_ARGUMENTS;
    c->reason.file = INI_FILE_NONE;
    c->reason.argument = argument;
    c->reason.why = why;
    return cmd_failed(c, INI_FILE_ERROR);
}
