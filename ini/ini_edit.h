// ini_edit.h - what one update does to an INI file: a set, a put or a
// remove. Every one goes through the update of ini_update.cpp (its locks,
// its journal, its copy back); only the scan that writes the new text into
// "tmp.ini" is each one's own, and a put may first create the file.
#ifndef INI_EDIT_H
#define INI_EDIT_H

#include "ini/ini.h"
#include "plat.h"

struct ini_edit;

// The scan of an update (step 4 above ini_update): copies the INI file
// `ini` into `tmp` with the change `edit` asks for. Returns INI_UPDATED
// when the whole new text reached `tmp`; INI_NOT_FOUND when there is
// nothing to change, with *seen 1 when the section has an occurrence and
// *replaced 1 when a set replaced a line of an earlier one; INI_FILE_ERROR
// when a read or write failed, or the change was refused (`reason` then
// says so).
typedef int16_t (*ini_scan_fn)(struct plat_file *ini, struct plat_file *tmp,
                               const struct ini_edit *edit, int *replaced,
                               int *seen, struct ini_reason *reason);

// Creates a missing INI file (step 2), through the stream `f` (closed
// before and after); `tmp_name` is the update's "tmp.ini". Returns 0 when
// the file is there, or -1 with `reason` filled in.
typedef int (*ini_create_fn)(struct plat_file *f, const char *file_name,
                             const char *tmp_name, struct ini_reason *reason);

// One update: its scan (NULL: the set's own, in ini_set.cpp) and, for a
// put, the creating of a missing file (NULL for the others). The update
// calls a put's and a remove's parts through these pointers, so that a
// program that only sets (INITEST.COM) links none of their code.
// One put of a list of them (ini_apply.cpp).
struct ini_change {
    const char *section;
    const char *key;
    const char *value;
};

struct ini_edit {
    ini_scan_fn scan;
    ini_create_fn create;
    const struct ini_rules *rules; // the line rules it reads the file by
    const char *section;
    const char *key;
    const char *value; // NULL for a remove
    // The puts of one update under the common rules (ini_apply.cpp).
    const struct ini_change *changes;
    unsigned count;
};

// The most changes one update takes: the plan of ini_apply.cpp keeps a
// few words for each in the call's frame.
#define INI_CHANGES_MAX (PLAT_FAST ? 256 : 32)

// The scan of puts under the common rules, of edit->changes
// (ini_apply.cpp).
int16_t ini_apply_scan(struct plat_file *ini, struct plat_file *tmp,
                       const struct ini_edit *edit, int *replaced, int *seen,
                       struct ini_reason *reason);

// The set's scan, the one of an edit whose `scan` is NULL (ini_set.cpp).
int16_t ini_set_scan(struct plat_file *ini, struct plat_file *tmp,
                     const struct ini_edit *edit, int *replaced, int *seen,
                     struct ini_reason *reason);

// Returns 0 when the common rules take `section`, `key` (NULL: none) and
// `value` (NULL: none) for an edit: a lookup finds the key as given, a
// header gives the name back, a lookup gives the value back, and none
// holds an LF, a CR, a Ctrl-Z or a zero byte; else the refusal of the
// first one refused (ini_refusal.h; ini_common.cpp).
int16_t ini_common_takes(const char *section, const char *key,
                         const char *value);

// Rewrites the INI file `file_name` with `edit` through "tmp.ini", in the
// steps told above ini_update (ini_update.cpp); `valid` is 0 when the call
// refused its arguments (step 1), `options` may be NULL.
int16_t ini_edit_file(const char *file_name, const struct ini_edit *edit,
                      int valid, const struct ini_options *options);

// ini_edit_file for a call that checked its arguments: `refused` is 0, why
// it refused them, which the reason of `options` then gives, or -1 for a
// refusal without a why (ini_edit.cpp).
int16_t ini_edit_checked(const char *file_name, const struct ini_edit *edit,
                         int16_t refused, const struct ini_options *options);

#endif
