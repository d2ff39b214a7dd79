// ini_scan.h - how every operation walks a text: the line rules it reads
// the text by, and the one loop that finds a section's header.
//
// A set of line rules cuts the text into units (a piece of a line, or a
// whole line), tells what each unit is and writes what an edit puts in.
// The operations are written once over units: a lookup, a set, a put, a
// remove and the listings each say only what they do inside a section,
// and ini_seek_section takes them there.
#ifndef INI_SCAN_H
#define INI_SCAN_H

#include "ini/ini.h"
#include "plat.h"

struct ini_scan;

// What a unit is to the loops.
enum ini_unit_kind {
    INI_UNIT_KEY,    // a key line (or its first piece): it may hold the key
    INI_UNIT_HEADER, // a section's header: it ends the occurrence before it
    INI_UNIT_BREAK,  // no key line, no header, and it ends the occurrence
    INI_UNIT_PASS    // no key line, no header, passed over
};

// The unit last read.
struct ini_unit {
    int16_t kind;      // enum ini_unit_kind
    int16_t wanted;    // a header that names the section looked for, or a
                       // key line whose key is the key looked for
    int16_t continued; // it goes on a line begun by the unit before
    int16_t continues; // its line goes on in the next unit
    int n;             // its bytes in `text` (the classic rules' piece)
    // A whole line (the common rules), in offsets from its first byte:
    // where it lies in the file, where its own bytes begin (past a mark),
    // its length with its line end, where that begins, the span of its key
    // or its name, its '=', the value's place and the value's end (not
    // before its place), and which of them hold a zero byte (INI_ZERO_*).
    unsigned long at, begin, length, end, from, to, eq, value, value_end;
    int16_t zero;
    char text[INI_LINE_SIZE];
};

enum { INI_ZERO_NAME = 1, INI_ZERO_VALUE = 2 };

// A set of line rules. Each set is one constant of this type, which holds
// what every operation takes of the rules; what only the listings and a
// put take is in struct ini_spelling, so that a program that only looks up
// and sets links none of it.
struct ini_rules {
    // Begins the walk s (its fields above `held` set): the bulk pass's
    // filter for the headers that may name s->section (NULL: every header),
    // in a build that passes in bulk (PLAT_FAST), and the streams' modes.
    void (*begin)(struct ini_scan *s);
    // Reads the next unit of s->in into s->unit, classified for s->section
    // and s->key. Returns 1, 0 at the end of the text, -1 on a failure.
    int (*read)(struct ini_scan *s);
    // Copies the value of s->unit, a key line, into `out` of `size` bytes.
    // Returns 0, or the step (INI_STEP_*) at which the rules refuse to
    // deliver it as it stands.
    int (*value)(const struct ini_scan *s, char *out, unsigned size);
    // Copies the unit held to s->out, and passes over what is left of its
    // line without copying it. Each returns 0 or -1.
    int (*copy)(struct ini_scan *s);
    int (*drop)(struct ini_scan *s);
    // Writes to s->out the unit s->unit, a key line that matches, with
    // `value` for its value, and passes over what is left of its line.
    // Returns 0, or -1 on a failure.
    int (*replace)(struct ini_scan *s, const char *value);
    // The bulk pass's unit: the size of a piece, or 0 for whole lines.
    int16_t size;
    // 1: a section is all of its occurrences, and a lookup reads them all;
    // 0: a lookup reads the first occurrence alone, which ends at its first
    // unit that is not a key line.
    int16_t every_occurrence;
};

// How the listings spell what they give: the key of s->unit, a key line,
// or the name of s->unit, a header that names a section, copied into `out`
// of `size` bytes as the file spells it. Each returns 0, INI_NO_KEY for a
// key line without a key (the classic rules' blank pieces, passed over),
// or a step as ini_rules.value.
struct ini_spelling {
    int (*key)(const struct ini_scan *s, char *out, unsigned size);
    int (*name)(const struct ini_scan *s, char *out, unsigned size);
    // Returns 0 when the key and the value of s->unit, a key line, each
    // fit a buffer of `size` bytes as `key` and ini_rules.value would
    // give them, else their step; NULL where they always fit.
    int (*fits)(const struct ini_scan *s, unsigned size);
};
enum { INI_NO_KEY = -1 };

// The spelling of the classic and the common rules.
extern const struct ini_spelling ini_classic_spelling, ini_common_spelling;

// The spelling of `rules`.
const struct ini_spelling *ini_spelling_of(const struct ini_rules *rules);

// The common rules: whole lines of the file's bytes, of any length,
// classified by their content (ini_common.cpp).
extern const struct ini_rules ini_common;

// Copies the bytes [from, to) of s->unit, a whole line of the common
// rules (offsets from its first byte), to s->out, read again from the
// buffer or the file, and comes back to where the stream stood. Returns 0
// or -1.
int ini_copy_line_bytes(struct ini_scan *s, unsigned long from,
                        unsigned long to);

// Returns 1 when the bytes [from, to) of s->unit, a whole line of the
// common rules, equal `name` without regard to ASCII letter case, 0 when
// they do not, -1 when a read failed; read again as ini_copy_line_bytes
// reads them, the stream comes back to where it stood.
int ini_line_names(struct ini_scan *s, unsigned long from, unsigned long to,
                   const char *name);

// The rules that `options` choose (NULL: the classic ones).
const struct ini_rules *ini_rules_of(const struct ini_options *options);

// The size of each buffer a call fills, as `options` give it.
static inline unsigned ini_size_of(const struct ini_options *options)
{
    return options && options->size ? (unsigned)options->size : INI_LINE_SIZE;
}

// The classic rules: pieces of at most 99 characters, in text mode, each
// classified by its first character (ini_line.cpp).
extern const struct ini_rules ini_classic;

// One walk through a text. The large parts come last, here and in struct
// ini_unit: on DOS a field near the start of its struct takes a shorter
// instruction.
struct ini_scan {
    const struct ini_rules *rules;
    struct plat_file *in;
    struct plat_file *out; // what is passed is copied here; NULL: read only
    const char *section;   // the section looked for; NULL: every header
    const char *key;       // the key looked for; NULL: none
    int16_t held;          // s->unit has been read and not yet handed on
    int16_t root;          // it stands before the text's first line, in ""
    int16_t first;         // the next unit is read, not passed: it may begin
                           // with a byte-order mark
    int16_t step;          // why the walk failed, where the text is at fault
    unsigned long start;   // where the text's first line begins (past a mark)
    struct ini_unit unit;
    struct plat_pass_filter header;
};

// Begins a walk through `in` by `rules`, which copies what it passes to
// `out` (NULL: none), looking for `section` (NULL: any header) and `key`
// (NULL: none).
void ini_scan_begin(struct ini_scan *s, const struct ini_rules *rules,
                    struct plat_file *in, struct plat_file *out,
                    const char *section, const char *key);

// The one loop that finds a section: goes on from where the walk stands
// (a unit still held first) to the next header that names the section,
// copying to s->out what it passes, in bulk where units cannot be such a
// header. Returns 1 with that header held in s->unit, for the caller to
// copy or drop; 0 when the text ends first; -1 on a failure.
int ini_seek_section(struct ini_scan *s);

// Reads the next unit into s->unit, which is then held: the caller copies
// it (ini_copy_unit), drops it, or leaves it for ini_seek_section.
// Returns 1, 0 at the end of the text, -1 on a failure.
int ini_next_unit(struct ini_scan *s);

// Copies the unit held to s->out. Returns 0 or -1.
int ini_copy_unit(struct ini_scan *s);

// Passes over what is left of the line of the unit held, which is
// dropped, and over nothing else. Returns 0 or -1.
int ini_drop_line(struct ini_scan *s);

// Writes the key line held, with `value` for its value, in its place
// (ini_rules.replace). Returns 0 or -1.
int ini_replace_unit(struct ini_scan *s, const char *value);

// Copies the rest of the text to s->out. Returns 0 or -1.
int ini_copy_rest(struct ini_scan *s);

#endif
