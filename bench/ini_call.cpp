// ini_call: one lookup or one update as a process of its own, for the
// benchmark to time against `cat` as a user meets both.
//
//   ini_call get FILE SECTION KEY        prints the value
//   ini_call set FILE SECTION KEY VALUE
//
// The exit status is the call's result code.
#include <stdio.h>
#include <string.h>

#include "ini/ini.h"

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "get") == 0) {
        char value[INI_LINE_SIZE];
        int r = ini_get_value(argv[2], argv[3], argv[4], value);
        if (r == INI_FOUND)
            puts(value);
        return r;
    }
    if (argc == 6 && strcmp(argv[1], "set") == 0)
        return ini_set_value(argv[2], argv[3], argv[4], argv[5]);
    fputs("usage: ini_call get FILE SECTION KEY\n"
          "       ini_call set FILE SECTION KEY VALUE\n",
          stderr);
    return 2;
}
