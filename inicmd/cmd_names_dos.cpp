// Names as DOS writes them, which Windows takes as well: '\' or '/'
// between directories, and a drive's ':' ending a directory's name ("B:"
// being B:'s current directory). The build says which names are a root's.
#include "cmd_out.h"

int cmd_ends_dir(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

const char cmd_separator[] = "\\";

// The name's part before its last separator, the separator kept where it
// is a root's, or up to a drive's ':'; "" for a name without either, the
// current directory.
int cmd_dir_of(const char *file, char *dir, unsigned size)
{
    unsigned len = 0;
    for (unsigned i = 0; file[i]; i++)
        if (cmd_ends_dir(file[i]))
            len = i + 1;
    if (len > 0 && file[len - 1] != ':' && !cmd_is_root(file, len))
        len--; // the separator, but for the root's
    if (len >= size)
        return -1;
    for (unsigned i = 0; i < len; i++)
        dir[i] = file[i];
    dir[len] = 0;
    return 0;
}
