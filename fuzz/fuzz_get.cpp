// Fuzzes ini_get_value: any bytes as "test.ini", a section and a key from
// the input. The lookup must agree with the plain reading of the rules,
// leave the file's bytes alone and fill the value only when found.
#include <stdio.h>
#include <string.h>

#include "fuzz_input.h"
#include "ini/ini.h"
#include "ini_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch_dir();
    FuzzInput in = fuzz_split(data, size, 2);
    const std::string &section = in.names[0], &key = in.names[1];
    fuzz_write("test.ini", in.file);

    char value[INI_LINE_SIZE];
    memset(value, '#', sizeof value);
    int result = ini_get_value("test.ini", section.c_str(), key.c_str(), value);

    FUZZ_CHECK(result == INI_FOUND || result == INI_NOT_FOUND);
    FUZZ_CHECK(fuzz_read("test.ini") == in.file);
    std::string want_value;
    FUZZ_CHECK(result == model::get(in.file, section, key, &want_value));
    if (result == INI_FOUND) {
        FUZZ_CHECK(memchr(value, 0, sizeof value) != NULL);
        FUZZ_CHECK(std::string(value) == want_value);
    } else {
        for (char c : value)
            FUZZ_CHECK(c == '#');
    }
    return 0;
}
