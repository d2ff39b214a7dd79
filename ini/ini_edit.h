// ini_edit.h - what one update does to an INI file: a set, a put or a
// remove. Every one goes through the update of ini_set.cpp (its locks, its
// journal, its copy back); only the scan that writes the new text into
// "tmp.ini" is each one's own.
#ifndef INI_EDIT_H
#define INI_EDIT_H

#include "ini/ini.h"
#include "plat.h"

enum ini_edit_kind {
    INI_EDIT_SET,   // replace the key's lines (ini_set_value)
    INI_EDIT_PUT,   // make a lookup find the value (ini_put_value)
    INI_EDIT_REMOVE // remove the line a lookup finds (ini_remove_key)
};

struct ini_edit {
    enum ini_edit_kind kind;
    const char *section;
    const char *key;
    const char *value; // NULL for a remove
};

// Rewrites the INI file `file_name` with the change of `kind`, through
// "tmp.ini", once the call has checked its arguments (ini_set.cpp; value
// is NULL for a remove, `options` may be). The edit is built there and
// passed on by value where it leaves the update, so that its kind stays a
// constant where a program only sets, and the branches of the other
// kinds drop out.
int16_t ini_edit_file(const char *file_name, enum ini_edit_kind kind,
                      const char *section, const char *key, const char *value,
                      const struct ini_options *options);

// Writes "key=value\n" to `out` (ini_set.cpp). Returns 0 or -1.
int ini_write_key_line(struct plat_file *out, const char *key,
                       const char *value);

// The put's and the remove's own parts of the update, in ini_edit.cpp.
// The update refers to them weakly, so that a program that never puts or
// removes (INITEST.COM) does not link their code: only its calls pull
// ini_edit.cpp out of the library, and the update never calls them then.
#define INI_EDIT_PART __attribute__((weak))

// The scan of a put or a remove: copies the INI file `ini` into `tmp`
// with the change `edit` asks for. Returns INI_UPDATED when the
// whole new text reached `tmp`, INI_NOT_FOUND when a remove finds no key
// (a put always finds a place or refuses), INI_FILE_ERROR when the change
// is refused or a read or write failed.
INI_EDIT_PART int16_t ini_edit_scan(struct plat_file *ini,
                                    struct plat_file *tmp,
                                    struct ini_edit edit);

// Creates the INI file of a put when nothing has its name, through the
// stream `f` (closed before and after). Returns 0 when the file is there,
// created now or by another meanwhile, or -1.
INI_EDIT_PART int ini_create_missing(struct plat_file *f,
                                     const char *file_name);

#endif
