// The rules of the build's names (plat_os.h): where a name's directory
// ends, and that directory's own name. Functions of the name alone, which
// call nothing of the system: the module, its backends and the programs
// share them (a program that links a shared module builds them in a copy
// of its own, the module's being out of its reach).
#include "plat_os.h"

// A name's directory ends at its last '/', and where the separator is '\'
// (DOS, Windows) at its last '\' or a drive's ':' ("C:app.ini" is app.ini
// in C:'s current directory).
unsigned plat_dir_length(const char *name)
{
    unsigned len = 0;
    for (unsigned i = 0; name[i]; i++)
        if (name[i] == '/' || (PLAT_PATH_SEPARATOR == '\\' &&
                               (name[i] == '\\' || name[i] == ':')))
            len = i + 1;
    return len;
}

// Linux drops every '/' that ends the directory's part, but a root's:
// "cfg//app.ini" gives "cfg", "//app.ini" "/". DOS and Windows drop the
// one separator, but a root's, the first of the name or one after a
// drive's ':' ("\", "B:\", "\\?\C:\"), and keep a drive's ':' ("B:"); the
// current directory is "" there, since a DOS root directory has no "."
// entry.
int plat_dir_of(const char *name, char *dir, unsigned size)
{
    unsigned len = plat_dir_length(name);
    if (PLAT_PATH_SEPARATOR == '/') {
        while (len > 1 && name[len - 1] == '/')
            len--;
    } else if (len > 1 && name[len - 1] != ':' && name[len - 2] != ':') {
        len--;
    }
    if (len == 0 && PLAT_PATH_SEPARATOR == '/') {
        name = ".";
        len = 1;
    }
    if (len >= size)
        return -1;
    for (unsigned i = 0; i < len; i++)
        dir[i] = name[i];
    dir[len] = 0;
    return 0;
}
