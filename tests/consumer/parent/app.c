/* The parent project's program: prints the value of [app] name in the file
   named by its argument. */
#include <stdio.h>

#include <ini/ini.h>

int main(int argc, char **argv)
{
    char value[INI_LINE_SIZE];
    if (argc < 2 || ini_get_value(argv[1], "app", "name", value) != INI_FOUND)
        return 1;
    printf("parent: %s\n", value);
    return 0;
}
