/* A DOS program in C using the installed package: prints the value of the
   key named on its command line through the runtime's printing. */
#include <ini/dosrt.h>
#include <ini/ini.h>

int main(int argc, char **argv)
{
    char value[INI_LINE_SIZE];
    int16_t result;
    if (argc != 4) {
        dos_puts(DOS_STDERR, "usage: consumer FILE SECTION KEY\n");
        return 3;
    }
    result = ini_get_value(argv[1], argv[2], argv[3], value);
    if (result != INI_FOUND)
        return result;
    dos_printf("%s = %s\n", argv[3], value);
    return 0;
}
