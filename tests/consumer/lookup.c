/* A shared library of the consumer's own with the module linked into it:
   the module's code must be position-independent for that. */
#include <ini/ini.h>

int lookup_s_k(const char *file_name, char *value)
{
    return ini_get_value(file_name, "s", "k", value) == INI_FOUND;
}
