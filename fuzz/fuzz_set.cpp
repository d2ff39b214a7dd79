// Fuzzes ini_set_value: any bytes as "test.ini", a section, a key and a
// value from the input.
//  - The result is a documented one, and the one the plain reading of the
//    rules gives, with the same file bytes afterwards.
//  - INI_NOT_FOUND and INI_FILE_ERROR leave the file's bytes alone, and
//    leave no "tmp.ini" but when an earlier occurrence of the section had
//    its line replaced.
//  - INI_UPDATED changes no line but replaced key lines, each now
//    "key=value"; and when the key and value are single tokens and no line
//    reaches 99 characters, a lookup then gives the value upper-cased.
// With the first byte's high bit set, the file is first put in the form an
// update writes and left in "tmp.ini" with the record naming the INI file,
// which holds the copy back's mark and a part of it behind, as after an
// update cut off while copying back: the call must then give what it gives
// on the whole text.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "ini/ini.h"
#include "ini_model.h"
#include "journal_record.h"

namespace
{

bool single_token(const std::string &s)
{
    return !s.empty() && s.find_first_of("= \t\n\x1a") == std::string::npos &&
           s[0] != ';' && s[0] != '[';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch_dir();
    FuzzInput in = fuzz_split(data, size, 3);
    const std::string &section = in.names[0], &key = in.names[1],
                      &value = in.names[2];
    std::string before = in.file;
    unlink("tmp.ini");
    if (in.flags & 0x80) {
        // A refused key or value leaves the cut-off copy as it is.
        before = model::encode(model::decode(in.file));
        if (before.empty() ||
            (key + value).find_first_of("\r\n\x1a") != std::string::npos ||
            key.size() + value.size() > 97)
            return 0;
        // The mark takes as many bytes as the text has, 9 at most.
        size_t k = before.size() < 9 ? before.size() : 9;
        fuzz_write(
            "test.ini",
            JOURNAL_MARK.substr(0, k) +
                before.substr(k, before.size() * (in.flags & 0x7F) / 128));
        fuzz_write("tmp.ini", journal_of(before, "test.ini"));
    } else {
        fuzz_write("test.ini", before);
    }

    int result =
        ini_set_value("test.ini", section.c_str(), key.c_str(), value.c_str());
    std::string after = fuzz_read("test.ini");
    bool tmp_left = access("tmp.ini", F_OK) == 0;

    FUZZ_CHECK(result == INI_UPDATED || result == INI_NOT_FOUND ||
               result == INI_FILE_ERROR);
    std::string want_after;
    bool want_tmp;
    FUZZ_CHECK(result ==
               model::set(before, section, key, value, &want_after, &want_tmp));
    FUZZ_CHECK(after == want_after);
    FUZZ_CHECK(tmp_left == want_tmp);

    if (result != INI_UPDATED) {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(!tmp_left || result == INI_NOT_FOUND);
        return 0;
    }
    FUZZ_CHECK(!tmp_left);
    std::vector<std::string> old_lines = model::lines(before),
                             new_lines = model::lines(after);
    FUZZ_CHECK(old_lines.size() == new_lines.size());
    std::string key_line = key + "=" + value + "\n";
    bool long_line = false;
    for (size_t i = 0; i < old_lines.size(); i++) {
        if (new_lines[i] != old_lines[i])
            FUZZ_CHECK(new_lines[i] == key_line &&
                       model::kind(old_lines[i]) == LINE_KEY &&
                       model::key_is(old_lines[i].substr(0, 99), key));
        long_line |= new_lines[i].size() >= 99;
    }
    if (single_token(key) && (value.empty() || single_token(value)) &&
        !long_line) {
        char got[INI_LINE_SIZE];
        FUZZ_CHECK(ini_get_value("test.ini", section.c_str(), key.c_str(),
                                 got) == INI_FOUND);
        FUZZ_CHECK(std::string(got) == model::upper(value));
    }
    return 0;
}
