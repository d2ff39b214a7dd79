// Fuzzes ini_line_kind on any text of at most 99 bytes: a documented kind,
// the plain reading's kind, and the text left as it was.
#include <stdio.h>
#include <string.h>

#include "fuzz_input.h"
#include "ini/ini.h"
#include "ini_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char line[INI_LINE_SIZE];
    size_t len = size < INI_LINE_SIZE - 1 ? size : INI_LINE_SIZE - 1;
    memcpy(line, data, len);
    line[len] = 0;
    char copy[INI_LINE_SIZE];
    memcpy(copy, line, sizeof line);

    int kind = ini_line_kind(line);
    FUZZ_CHECK(kind == LINE_KEY || kind == LINE_COMMENT ||
               kind == LINE_SECTION || kind == LINE_INVALID);
    FUZZ_CHECK(kind == model::kind(std::string(line, len)));
    FUZZ_CHECK(memcmp(copy, line, sizeof line) == 0);
    return 0;
}
