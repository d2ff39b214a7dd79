// cmd_edit.h - the ini command's verbs over the module's edit operations
// (cmd_edit.cpp).
#ifndef INICMD_CMD_EDIT_H
#define INICMD_CMD_EDIT_H

#include "cmd.h"

// set -c: puts the value of `c` (made by cmd_begin, value set), adding the
// key or the section where missing. Returns the exit status.
int cmd_put(struct cmd_call *c);

// del FILE SECTION [KEY]: removes the key, or with a NULL `key` every
// occurrence of the section (the common rules only), under `rules`.
// Returns the exit status.
int cmd_del(const char *file, const char *section, const char *key, int rules);

// list FILE [SECTION]: prints each section name (NULL `section`), or each
// key=value of the section as `rules` read it. Returns the exit status.
int cmd_list(const char *file, const char *section, int rules);

#endif
