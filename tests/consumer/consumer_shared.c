/* The consumer again, through its shared library lookup: prints the value
   of [s] k in the file named by its argument. */
#include <stdio.h>

int lookup_s_k(const char *file_name, char *value);

int main(int argc, char **argv)
{
    char value[100]; /* INI_LINE_SIZE */
    if (argc < 2 || !lookup_s_k(argv[1], value))
        return 1;
    printf("%s\n", value);
    return 0;
}
