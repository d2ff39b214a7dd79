// ini_line.h - how a line piece is split and matched. Every function takes
// a zero-terminated piece and ignores ASCII letter case, so the pieces need
// not be upper-cased first.
#ifndef INI_LINE_H
#define INI_LINE_H

#include <stddef.h>

#include "plat.h"

// Returns 1 when the header `line` names `section`: its first token over
// "[]" equals it; with `section` NULL, when it has such a token. A header
// without one ("[" alone) names nothing.
int ini_section_is(const char *line, const char *section);

// Fills in `filter` so that the stream's pass stops at every header piece
// (read with `size`) that may name `section`, and at few others: the
// piece's first byte is '[', and either its name begins right after it
// (its first and last characters in either case and the delimiter or end
// after it, then the others) or a delimiter follows the '['.
void ini_header_filter(const char *section, int size,
                       struct plat_pass_filter *filter);

// The pass's test of the byte at `offset` that the `n` bytes of `set`
// pass, and a few more (the bits they all share); and the one that a
// character `c` of a name passes in either case.
struct plat_pass_test ini_test_of(unsigned offset, const unsigned char *set,
                                  int n);
struct plat_pass_test ini_name_test(unsigned offset, char c);

// Returns 1 when the key field of `line` equals `key`: the text from the
// first character to the end of the first token over "= \n\t", or the
// whole line when it has no token.
int ini_key_is(const char *line, const char *key);

// Copies the value of the key line `line` (its second token over
// "= \n\t", upper-cased) into `value_out` of `size` bytes; a line without
// one gives the empty string.
void ini_value(const char *line, char *value_out, size_t size);

// Writes "key=value" and a newline to `out`. Returns 0 or -1.
int ini_write_key_line(struct plat_file *out, const char *key,
                       const char *value);

// Returns 1 when the classic rules' set takes `key` and `value`: the line
// "key=value" fits one piece and holds no LF, CR or Ctrl-Z.
int ini_fits_key_line(const char *key, const char *value);

// Why a set under the classic rules refuses `key` and `value`
// (ini_refusal.h), 0 when it takes them: "key=value" and its newline must
// fit one line piece, and neither may hold an LF, a CR or a Ctrl-Z.
int16_t ini_key_line_refusal(const char *key, const char *value);

#endif
