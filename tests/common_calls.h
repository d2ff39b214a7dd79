// The module's calls under the common rules, for the tests that check them
// against the model (common_model.h): one entry for each operation, the
// model's answer for it, and the listings run to their end.
#ifndef COMMON_CALLS_H
#define COMMON_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ini/ini.h"

enum CommonOp { GET, SET, PUT, DEL, DEL_SECTION };
extern const char *const COMMON_OP_NAMES[];

// Options for the common rules with buffers of `size` bytes (0:
// INI_LINE_SIZE), filling in `why` (may be NULL).
struct ini_options common_options(unsigned long size, struct ini_reason *why);

// `op` on `file` under the common rules. A get fills *value only on
// INI_FOUND; its buffer holds `size` bytes (0: INI_LINE_SIZE), and
// *untouched tells whether the buffer was left as it was on any other
// result.
int16_t common_call(CommonOp op, const char *file, const std::string &section,
                    const std::string &key, const std::string &value,
                    unsigned long size, struct ini_reason *why,
                    std::string *found, bool *untouched);

// What the model gives for `op` on a file holding `raw`: the result, the
// file afterwards (`raw` but on INI_UPDATED) and a get's value.
int16_t modelled_call(CommonOp op, const std::string &raw,
                      const std::string &section, const std::string &key,
                      const std::string &value, unsigned long size,
                      std::string *after, std::string *found);

typedef std::vector<std::pair<std::string, std::string>> Items;

// The first listed item whose key is `key`, as get finds it; NULL for
// none.
const std::pair<std::string, std::string> *first_listed(const Items &items,
                                                        const std::string &key);

// The section names and the keys of `section`, as the listings give them
// up to the call that ends them (*end: its result). Buffers of `size`
// bytes; *untouched tells whether the call that ended the listing left
// them as they were.
std::vector<std::string> common_sections(const char *file, unsigned long size,
                                         int16_t *end, bool *untouched);
Items common_keys(const char *file, const std::string &section,
                  unsigned long size, int16_t *end, int16_t *seen,
                  bool *untouched);

// The line end that a put writes into a text without one.
std::string default_end();

#endif
