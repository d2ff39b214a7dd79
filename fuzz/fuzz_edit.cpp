// Fuzzes ini_put_value, ini_remove_key and the listing: any bytes as
// "test.ini", a section, a key and a value from the input; the first
// byte chooses the call.
//  - A put or a remove gives the result and the file bytes that the plain
//    reading of the rules gives, leaves no "tmp.ini", and changes nothing
//    but on INI_UPDATED.
//  - Put then get: after INI_UPDATED a lookup finds the value, as it
//    delivers values (its first token, upper-cased).
//  - Remove then get: after INI_UPDATED the text has one line less, that
//    line is the one the lookup found, and a lookup finds what the plain
//    reading finds in what is left.
//  - List against get: the sections and the keys of the section are the
//    plain reading's; the first time the key is listed, a lookup finds it
//    with that value, and a key that is not listed a lookup does not find.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "ini/ini.h"
#include "ini_model.h"

namespace
{

void check_put(const std::string &before, const std::string &section,
               const std::string &key, const std::string &value)
{
    int result =
        ini_put_value("test.ini", section.c_str(), key.c_str(), value.c_str());
    std::string after = fuzz_read("test.ini");
    FUZZ_CHECK(access("tmp.ini", F_OK) != 0);
    std::string want_after;
    FUZZ_CHECK(result == model::put(before, section, key, value, &want_after));
    FUZZ_CHECK(after == want_after);
    FUZZ_CHECK(result == INI_UPDATED || result == INI_FILE_ERROR);
    if (result != INI_UPDATED) {
        FUZZ_CHECK(after == before);
        return;
    }
    char got[INI_LINE_SIZE];
    FUZZ_CHECK(ini_get_value("test.ini", section.c_str(), key.c_str(), got) ==
               INI_FOUND);
    FUZZ_CHECK(std::string(got) == model::value("k=" + value));
}

void check_remove(const std::string &before, const std::string &section,
                  const std::string &key)
{
    int result = ini_remove_key("test.ini", section.c_str(), key.c_str());
    std::string after = fuzz_read("test.ini");
    FUZZ_CHECK(access("tmp.ini", F_OK) != 0);
    std::string want_after;
    FUZZ_CHECK(result == model::remove(before, section, key, &want_after));
    FUZZ_CHECK(after == want_after);
    if (result != INI_UPDATED) {
        FUZZ_CHECK(after == before);
        return;
    }
    // One line less: the first that differs is the one that went, and its
    // first piece is the one a lookup found.
    std::vector<std::string> old_lines = model::lines(before),
                             new_lines = model::lines(after);
    FUZZ_CHECK(new_lines.size() + 1 == old_lines.size());
    size_t gone = 0;
    while (gone < new_lines.size() && new_lines[gone] == old_lines[gone])
        gone++;
    old_lines.erase(old_lines.begin() + (long)gone);
    FUZZ_CHECK(old_lines == new_lines);
    std::string want_value;
    FUZZ_CHECK(model::get(before, section, key, &want_value) == INI_FOUND);
    char got[INI_LINE_SIZE] = "";
    int found = ini_get_value("test.ini", section.c_str(), key.c_str(), got);
    FUZZ_CHECK(found == model::get(after, section, key, &want_value));
    FUZZ_CHECK(found != INI_FOUND || std::string(got) == want_value);
}

void check_listing(const std::string &file, const std::string &section,
                   const std::string &key)
{
    struct ini_cursor cursor;
    memset(&cursor, 0, sizeof cursor);
    char name[INI_LINE_SIZE], k[INI_LINE_SIZE], v[INI_LINE_SIZE];
    std::vector<std::string> names;
    int r;
    while ((r = ini_next_section("test.ini", &cursor, name)) == INI_FOUND)
        names.push_back(name);
    FUZZ_CHECK(r == INI_NOT_FOUND);
    FUZZ_CHECK(names == model::sections(file));

    memset(&cursor, 0, sizeof cursor);
    std::vector<std::pair<std::string, std::string>> listed;
    while ((r = ini_next_key("test.ini", section.c_str(), &cursor, k, v)) ==
           INI_FOUND)
        listed.push_back({k, v});
    FUZZ_CHECK(r == INI_NOT_FOUND);
    bool seen;
    FUZZ_CHECK(listed == model::keys(file, section, &seen));
    FUZZ_CHECK(cursor.section_seen == (seen ? 1 : 0));

    // A key of blanks, tabs, '=' and newlines alone names a blank piece,
    // which the listing passes over.
    if (key.find_first_not_of("= \t\n") == std::string::npos)
        return;
    const std::pair<std::string, std::string> *first = nullptr;
    for (const auto &kv : listed)
        if (!first && model::upper(kv.first) == model::upper(key))
            first = &kv;
    r = ini_get_value("test.ini", section.c_str(), key.c_str(), v);
    FUZZ_CHECK(r == (first ? INI_FOUND : INI_NOT_FOUND));
    FUZZ_CHECK(!first || std::string(v) == first->second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch_dir();
    FuzzInput in = fuzz_split(data, size, 3);
    unlink("tmp.ini");
    fuzz_write("test.ini", in.file);
    switch (in.flags / 24 % 3) { // independent of the first name's length
    case 0:
        check_put(in.file, in.names[0], in.names[1], in.names[2]);
        break;
    case 1:
        check_remove(in.file, in.names[0], in.names[1]);
        break;
    default:
        check_listing(in.file, in.names[0], in.names[1]);
        break;
    }
    return 0;
}
