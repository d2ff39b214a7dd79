// The ini command's calls of the module on the user's INI file, its
// output on standard output and the filling of a copy of standard input.
#include "cmd.h"
#include "cmd_out.h"

int cmd_show(const char *text)
{
    if (cmd_out(text) != 0) {
        cmd_fail_name("cannot write to standard output", "", cmd_out_error());
        return CMD_FILE_ERROR;
    }
    return CMD_DONE;
}

int cmd_print(const char *text)
{
    int status = cmd_show(text);
    return status != CMD_DONE ? status : cmd_show("\n");
}

int cmd_stdin_fill(const char *path, const char *dir,
                   int (*put)(const char *buf, long len), long (*error)(void))
{
    char buf[65536];
    for (;;) {
        long got = cmd_in(buf, sizeof buf);
        if (got == 0)
            return 1;
        if (got < 0) {
            cmd_fail_name("cannot read standard input", "", error());
            break;
        }
        if (put(buf, got) != 0) {
            cmd_fail_copy(dir, error());
            break;
        }
    }
    cmd_stdin_done(path);
    return -1;
}

int cmd_begin(struct cmd_call *c, const char *file, const char *section,
              const char *key, int writes)
{
    c->file = c->path = file;
    c->section = section;
    c->key = key;
    c->value = 0;
    c->writes = writes;
    c->reason.step = INI_STEP_NONE;
    c->reason.file = INI_FILE_NONE;
    c->reason.error = 0;
    c->options.tmp_dir = c->tmp_dir;
    c->options.hold_signals = 1;
    c->options.reason = &c->reason;
    if (plat_dir_of(file, c->tmp_dir, sizeof c->tmp_dir) != 0) {
        cmd_fail_name("the directory's name is too long: ", file, 0);
        return CMD_FILE_ERROR;
    }
    if (!writes && file[0] == '-' && file[1] == 0) {
        int copied = cmd_stdin_copy(c->copy, sizeof c->copy);
        if (copied < 0)
            return CMD_FILE_ERROR;
        if (copied > 0)
            c->path = c->copy;
    }
    return CMD_DONE;
}

void cmd_end(struct cmd_call *c)
{
    if (c->path != c->file)
        cmd_stdin_done(c->path);
}
