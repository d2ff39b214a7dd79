// ini_call: one lookup or one update as a process of its own, for the
// benchmark to time against `cat` as a user meets both.
//
//   ini_call get FILE SECTION KEY        prints the value
//   ini_call set FILE SECTION KEY VALUE
//   ini_call put FILE SECTION KEY VALUE
//   ini_call remove FILE SECTION KEY
//
// The calls read by the classic rules, or by the common ones where
// INI_CALL_RULES is "common" in the environment. The exit status is the
// call's result code. With INI_CALL_PEAK set in the
// environment it also prints its peak resident memory in KiB on standard
// error; the parent cannot learn it, since a process that is spawned
// inherits the parent's peak.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ini/ini.h"

namespace
{

int finish(int result)
{
    if (!getenv("INI_CALL_PEAK"))
        return result;
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            fprintf(stderr, "%ld\n", atol(line + 6));
    if (f)
        fclose(f);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const char *rules = getenv("INI_CALL_RULES");
    struct ini_options o = {};
    o.rules = rules && strcmp(rules, "common") == 0 ? INI_RULES_COMMON
                                                    : INI_RULES_CLASSIC;
    if (argc == 5 && strcmp(argv[1], "get") == 0) {
        char value[INI_LINE_SIZE];
        int r = ini_get_value_ex(argv[2], argv[3], argv[4], value, &o);
        if (r == INI_FOUND)
            puts(value);
        return finish(r);
    }
    if (argc == 6 && strcmp(argv[1], "set") == 0)
        return finish(ini_set_value_ex(argv[2], argv[3], argv[4], argv[5], &o));
    if (argc == 6 && strcmp(argv[1], "put") == 0)
        return finish(ini_put_value_ex(argv[2], argv[3], argv[4], argv[5], &o));
    if (argc == 5 && strcmp(argv[1], "remove") == 0)
        return finish(ini_remove_key_ex(argv[2], argv[3], argv[4], &o));
    fputs("usage: ini_call get FILE SECTION KEY\n"
          "       ini_call set FILE SECTION KEY VALUE\n"
          "       ini_call put FILE SECTION KEY VALUE\n"
          "       ini_call remove FILE SECTION KEY\n",
          stderr);
    return 2;
}
