// ini: reads or changes values of an INI file from the command line, for
// scripts and batch files; the module's example of use. The verbs, their
// options and their exit statuses are in the usage text below. The same
// source builds "ini" on Linux and INI.COM on DOS.
//
// Every call on the user's INI file writes tmp.ini beside that file, in
// its own directory, never in the current one (see cmd_begin).
#include "cmd.h"
#include "cmd_edit.h"
#include "cmd_version.h"

static const char CMD_USAGE_TEXT[] =
    "usage: ini get [-d DEFAULT] FILE SECTION KEY\n"
    "       ini set FILE SECTION KEY VALUE\n"
    "       ini set -i FILE SECTION KEY  (VALUE: a line of standard input)\n"
    "       ini set -c [-i] FILE SECTION KEY [VALUE]  (-c: add if missing)\n"
    "       ini del FILE SECTION [KEY]  (without KEY: the whole section)\n"
    "       ini list FILE [SECTION]\n"
    "       ini --help | -h | --version\n"
    "Options stand after the verb, in any order, before FILE; -- ends them.\n"
    "  --classic  the classic rules: values upper-cased, cut at a blank or "
    "'='\n"
    "  -d, --default DEFAULT  get prints it where FILE, SECTION or KEY is "
    "absent\n"
    "  --wait SECONDS  wait for each lock at most that long (30; 0: no "
    "limit)\n"
    "By default values are read and written whole, as the file holds them.\n"
    "Exit status: 0 done, 1 not found, 2 file error, 3 wrong usage.\n";

// The lines of the usage on what the build takes beyond the verbs, where
// it takes it.
static const char CMD_STDIN_NOTE[] =
    "FILE - is standard input for get and list.\n";
static const char CMD_SLASH_NOTE[] =
    "/I, /C and /D may stand for -i, -c and -d, /? for --help.\n";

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

// Returns 1 when `word` is the option "-L" for the letter `letter` (lower
// case), in either case, or "/L" where the build takes those.
static int cmd_is_option(const char *word, char letter)
{
    const char name[2] = {letter, 0};
    return (word[0] == '-' || (word[0] == '/' && PLAT_SLASH_OPTIONS)) &&
           cmd_is(word + 1, name);
}

// Returns 1 when `word` stands where an option may and is to be read as
// one: "-" and more, or a '/' and one character where the build takes
// those.
static int cmd_looks_like_option(const char *word)
{
    if (word[0] == '-')
        return word[1] != 0;
    return PLAT_SLASH_OPTIONS && word[0] == '/' && word[1] != 0 && word[2] == 0;
}

// Reads `word`, decimal digits alone, into *seconds. Returns 1, or 0 for
// anything else or a number past a day's seconds a thousand times over.
static int cmd_seconds(const char *word, unsigned long *seconds)
{
    unsigned long n = 0;
    for (const char *p = word; *p; p++) {
        if (*p < '0' || *p > '9' || n > 86400000ul / 10)
            return 0;
        n = n * 10 + (unsigned long)(*p - '0');
    }
    *seconds = n;
    return *word != 0 && n <= 86400000ul;
}

// Prints the usage on the error output (wrong usage) or on standard
// output (asked for). Returns the exit status.
static int cmd_usage(int asked)
{
    const char *const text[] = {CMD_USAGE_TEXT,
                                PLAT_STDIN_COPY ? CMD_STDIN_NOTE : "",
                                PLAT_SLASH_OPTIONS ? CMD_SLASH_NOTE : ""};
    int status = CMD_DONE;
    for (unsigned i = 0; i < 3 && status == CMD_DONE; i++) {
        if (!*text[i])
            continue;
        if (asked)
            status = cmd_show(text[i]);
        else
            plat_err(text[i]);
    }
    return asked ? status : CMD_USAGE;
}

// A verb that writes, given "-" for FILE: where "-" is standard input (the
// builds that copy it), that cannot be updated; elsewhere no such FILE is
// taken. Returns the exit status.
static int cmd_updates_stdin(void)
{
    if (!PLAT_STDIN_COPY)
        return cmd_usage(0);
    plat_err("ini: standard input cannot be updated\n");
    return CMD_USAGE;
}

// get [-d DEFAULT] FILE SECTION KEY, `args` the words after the options.
// With a `fallback` (DEFAULT), a section or key that is not there, or a
// FILE that is not (nor perhaps its directory), prints the fallback as
// given, whatever its length: it is no text of the file and fills no
// buffer. Every other failure stays one.
static int cmd_get(char **args, int rules, const char *fallback)
{
    struct cmd_call c;
    int status = cmd_begin(&c, args[0], args[1], args[2], 0, rules);
    if (status != CMD_DONE)
        return status;
    int16_t result =
        ini_get_value_ex(c.path, c.section, c.key, cmd_value, &c.options);
    cmd_end(&c);
    if (result == INI_FOUND)
        return cmd_print(cmd_value);
    if (fallback != 0 &&
        (result == INI_NOT_FOUND ||
         (c.reason.step == INI_STEP_OPEN && c.reason.file == INI_FILE_INI &&
          PLAT_ERROR_MISSING(c.reason.error))))
        return cmd_print(fallback);
    return cmd_failed(&c, result);
}

// Reads the value of "set -i": the first line of standard input, without
// its LF or CR LF, into cmd_value. Returns 0, or the exit status after a
// message: a value is never cut, nor one with a zero byte passed on cut
// there. The line stops where it is too long to be a value: under the
// classic rules at 99 bytes, too long for the module's line; under the
// common rules at two bytes past the longest value, a CR and one more,
// which cmd_fits refuses.
static int cmd_read_value(struct cmd_call *c)
{
    const unsigned long room = c->options.rules == INI_RULES_CLASSIC
                                   ? INI_LINE_SIZE - 1
                                   : PLAT_TEXT_LIMIT + 2;
    char *value = cmd_value;
    unsigned long len = 0;
    const char *fault = 0;
    for (;;) {
        char ch;
        long got = plat_in(&ch, 1);
        if (got < 0)
            fault = "cannot read standard input";
        else if (got == 0 && len == 0)
            fault = "no value on standard input";
        else if (got == 0 || ch == '\n')
            break;
        else if (ch == 0)
            fault = "a zero byte in the value";
        if (fault != 0) {
            cmd_fail_name(fault, "", 0);
            return CMD_FILE_ERROR;
        }
        value[len++] = ch;
        value[len] = 0;
        if (len >= room) {
            c->value = value;
            return cmd_refuse(c,
                              c->options.rules == INI_RULES_CLASSIC
                                  ? INI_ARG_KEY | INI_ARG_VALUE
                                  : INI_ARG_VALUE,
                              INI_WHY_TOO_LONG);
        }
    }
    if (len > 0 && value[len - 1] == '\r')
        value[len - 1] = 0;
    return CMD_DONE;
}

// set [-c] [-i] FILE SECTION KEY [VALUE], `args` the words after the
// options.
static int cmd_set(char **args, int from_stdin, int create, int rules)
{
    struct cmd_call c;
    int status = cmd_begin(&c, args[0], args[1], args[2], 1, rules);
    c.value = args[3];
    if (status == CMD_DONE && from_stdin) {
        status = cmd_read_value(&c);
        c.value = cmd_value;
    }
    if (status == CMD_DONE && rules == INI_RULES_COMMON)
        status = cmd_fits(&c);
    if (status != CMD_DONE)
        return status;
    if (create)
        return cmd_put(&c);
    int16_t result =
        ini_set_value_ex(c.path, c.section, c.key, c.value, &c.options);
    return result == INI_UPDATED ? CMD_DONE : cmd_failed(&c, result);
}

int main(int argc, char **argv)
{
    if (plat_args_cut()) {
        plat_err("ini: the command line is too long: DOS may have cut it; use "
                 "SET -I for a long value\n");
        return CMD_USAGE;
    }
    const char *verb = argc > 1 ? argv[1] : "";
    if (argc == 2 && (cmd_is(verb, "--help") || cmd_is(verb, "-h") ||
                      (PLAT_SLASH_OPTIONS && cmd_is(verb, "/?"))))
        return cmd_usage(1);
    if (argc == 2 && cmd_is(verb, "--version"))
        return cmd_print("ini " CMD_VERSION);

    // Options stand right after the verb, in any order; "--" ends them,
    // and "-" alone is a FILE: standard input for the verbs that read.
    char **args = argv + 2;
    int count = argc - 2, from_stdin = 0, create = 0, classic = 0, waits = 0;
    int defaults = 0;
    const char *fallback = 0; // get's DEFAULT, any word, "-" and "--" too
    unsigned long wait = 30;  // seconds for each lock; 0: as long as it takes
    while (count > 0 && cmd_looks_like_option(*args)) {
        const char *word = *args++;
        count--;
        if (cmd_is(word, "--"))
            break;
        if (cmd_is_option(word, 'i'))
            from_stdin++;
        else if (cmd_is_option(word, 'c') || cmd_is(word, "--create"))
            create++;
        else if (cmd_is(word, "--classic"))
            classic++;
        else if (count > 0 &&
                 (cmd_is_option(word, 'd') || cmd_is(word, "--default")))
            fallback = *args++, count--, defaults++;
        else if (cmd_is(word, "--wait") && count > 0 &&
                 cmd_seconds(*args, &wait))
            args++, count--, waits++;
        else
            return cmd_usage(0);
    }
    cmd_lock_wait(wait);
    // The common rules, or with --classic the classic ones, which remove
    // no section.
    const int rules = classic ? INI_RULES_CLASSIC : INI_RULES_COMMON;
    int reads_stdin = count > 0 && cmd_is(args[0], "-");
    if (classic > 1 || waits > 1 || defaults > cmd_is(verb, "get")) {
        // an option twice, or a DEFAULT for a verb other than get
    } else if (cmd_is(verb, "set")) {
        if (from_stdin < 2 && create < 2 && count == 4 - from_stdin)
            return reads_stdin ? cmd_updates_stdin()
                               : cmd_set(args, from_stdin, create, rules);
    } else if (from_stdin + create == 0) {
        if (count == 3 && cmd_is(verb, "get"))
            return cmd_get(args, rules, fallback);
        if ((count == 3 || (count == 2 && !classic)) && cmd_is(verb, "del"))
            return reads_stdin ? cmd_updates_stdin()
                               : cmd_del(args[0], args[1],
                                         count == 3 ? args[2] : 0, rules);
        if ((count == 1 || count == 2) && cmd_is(verb, "list"))
            return cmd_list(args[0], count == 2 ? args[1] : 0, rules);
    }
    return cmd_usage(0);
}
