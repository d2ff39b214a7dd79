/* A C program using the module through its installed header: prints the
   value of [s] k in the file named by its argument. */
#include <stdio.h>

#include <ini/ini.h>

int main(int argc, char **argv)
{
    char value[INI_LINE_SIZE];
    if (argc < 2)
        return 2;
    if (ini_get_value(argv[1], "s", "k", value) != INI_FOUND)
        return 1;
    printf("%s\n", value);
    return ini_line_kind("[s]") == LINE_SECTION ? 0 : 1;
}
