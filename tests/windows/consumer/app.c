/* Looks up [s] k of app.ini, prints it and sets it to 2. */
#include <ini/ini.h>
#include <stdio.h>

int main(void)
{
    char value[INI_LINE_SIZE];
    int16_t found = ini_get_value("app.ini", "s", "k", value);
    if (found != INI_FOUND)
        return 1;
    printf("%s\n", value);
    return ini_set_value("app.ini", "s", "k", "2") == INI_UPDATED ? 0 : 2;
}
