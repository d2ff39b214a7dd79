// initest: runs five fixed tests of the INI module on "test.ini" in the
// current directory and prints their outcomes. Arguments are ignored.
#include <stdint.h>

#include "ini/ini.h"
#include "plat_console.h"

static const char TEST_FILE[] = "test.ini";

// Scans `value` with `format` into `number`, keeping its low 16 bits; a
// value that does not scan leaves the number as it was.
static void scan_number(const char *value, const char *format, uint16_t *number)
{
    unsigned int wide = *number;
    plat_sscanf(value, format, &wide);
    *number = (uint16_t)wide;
}

int main()
{
    char value[INI_LINE_SIZE];
    uint16_t number = 0;

    plat_printf("\n\nINI File Parse Test");
    plat_printf("\nFilename: Test.ini");

    plat_printf("\n\nTest1: Find [header] a =");
    int16_t result = ini_get_value(TEST_FILE, "header1", "a", value);
    if (result == INI_FOUND)
        plat_printf("\nFound Data: %s", value);
    else if (result == INI_NOT_FOUND)
        plat_printf("\nData NOT Found");
    else if (result == INI_FILE_ERROR)
        plat_printf("\nINI File Error");

    plat_printf("\n\n\nTest2: Find [header2] address=");
    if (ini_get_value(TEST_FILE, "header2", "address", value) == INI_FOUND) {
        scan_number(value, "%x", &number);
        plat_printf("\nAddress = %x", (unsigned int)number);
    } else {
        plat_printf("\naddress not found");
    }

    plat_printf("\n\n\nTest3: Find [header3] d =");
    if (ini_get_value(TEST_FILE, "header3", "d", value) == INI_FOUND) {
        scan_number(value, "%u", &number);
        plat_printf("\nd = %u", (unsigned int)number);
    } else {
        plat_printf("\nd not found");
    }

    plat_printf("\n\n\nTest4: Find [header2] c =");
    if (ini_get_value(TEST_FILE, "header2", "c", value) == INI_FOUND)
        plat_printf("\nc = %s", value);
    else
        plat_printf("\nc not found");

    plat_printf("\n\n\nTest5: Update [header1] a = 9");
    if (ini_set_value(TEST_FILE, "header1", "a", "9") == INI_UPDATED)
        plat_printf("\nUpdate Successful");
    else
        plat_printf("\nUpdate Not Successful");

    plat_printf("\n\n");
    return 0;
}
