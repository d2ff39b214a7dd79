// ini: reads or replaces one value of an INI file from the command line,
// for scripts and batch files; the module's example of use.
//
//   ini get FILE SECTION KEY          prints the value and a newline
//   ini set FILE SECTION KEY VALUE    replaces the value
//
// Exit status (ERRORLEVEL on DOS): 0 done, 1 section or key not found,
// 2 file error, 3 wrong usage. The same source builds "ini" on Linux and
// INI.COM on DOS.
#include "cmd_out.h"
#include "ini/ini.h"

enum { CMD_DONE = 0, CMD_NOT_FOUND = 1, CMD_FILE_ERROR = 2, CMD_USAGE = 3 };

static const char CMD_USAGE_TEXT[] =
    "usage: ini get FILE SECTION KEY\n"
    "       ini set FILE SECTION KEY VALUE\n"
    "get prints the key's value, set replaces it.\n"
    "Exit status: 0 done, 1 not found, 2 file error, 3 wrong usage.\n";

// Returns 1 when `word` is `name` (lower case) without regard to ASCII
// letter case: DOS users type commands in either.
static int cmd_is(const char *word, const char *name)
{
    for (; *name; word++, name++) {
        char c = *word;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != *name)
            return 0;
    }
    return *word == 0;
}

// Prints "ini: WHAT FILE" on the error output and returns CMD_FILE_ERROR.
static int cmd_file_error(const char *what, const char *file_name)
{
    cmd_err("ini: ");
    cmd_err(what);
    cmd_err(file_name);
    cmd_err("\n");
    return CMD_FILE_ERROR;
}

static int cmd_get(const char *file_name, const char *section, const char *key)
{
    char value[INI_LINE_SIZE];
    switch (ini_get_value(file_name, section, key, value)) {
    case INI_FOUND:
        if (cmd_out(value) != 0 || cmd_out("\n") != 0)
            return cmd_file_error("cannot write the value of ", file_name);
        return CMD_DONE;
    case INI_NOT_FOUND:
        return CMD_NOT_FOUND;
    default:
        return cmd_file_error("cannot read ", file_name);
    }
}

static int cmd_set(const char *file_name, const char *section, const char *key,
                   const char *value)
{
    switch (ini_set_value(file_name, section, key, value)) {
    case INI_UPDATED:
        return CMD_DONE;
    case INI_NOT_FOUND:
        return CMD_NOT_FOUND;
    default:
        return cmd_file_error("cannot update ", file_name);
    }
}

int main(int argc, char **argv)
{
    if (argc == 5 && cmd_is(argv[1], "get"))
        return cmd_get(argv[2], argv[3], argv[4]);
    if (argc == 6 && cmd_is(argv[1], "set"))
        return cmd_set(argv[2], argv[3], argv[4], argv[5]);
    cmd_err(CMD_USAGE_TEXT);
    return CMD_USAGE;
}
