// Fuzzes the calls under the common rules: any bytes as "test.ini", a
// section, a key and a value from the input; the first byte chooses the
// call, and for a get or a listing the value's length the buffers' size.
//  - get, set, put, del of a key and del of a section give the result, the
//    value and the file bytes that the model of the rules gives
//    (common_model.h), leave no "tmp.ini", change nothing but on
//    INI_UPDATED, and a get leaves its buffer untouched on every other
//    result.
//  - Set or put then get: the value exactly as given. Del then get:
//    nothing. Del of a section: no header names it any more.
//  - The listings give the model's names and keys up to the model's end;
//    the first time the key is listed, get finds it with that value, and a
//    key that is not listed get does not find.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "common_calls.h"
#include "common_model.h"
#include "fuzz_input.h"

namespace
{

const unsigned long SIZES[] = {0, 1, 2, 8, 100};

void check_edit(CommonOp op, const std::string &before,
                const std::string &section, const std::string &key,
                const std::string &value)
{
    int16_t result = common_call(op, "test.ini", section, key, value, 0,
                                 nullptr, nullptr, nullptr);
    std::string after = fuzz_read("test.ini");
    FUZZ_CHECK(access("tmp.ini", F_OK) != 0);
    std::string want_after, none;
    int16_t want =
        modelled_call(op, before, section, key, value, 0, &want_after, &none);
    FUZZ_CHECK(result == want);
    FUZZ_CHECK(after == want_after);
    if (result != INI_UPDATED) {
        FUZZ_CHECK(after == before);
        return;
    }
    std::string found;
    int16_t again = common_call(GET, "test.ini", section, key, "", 8192,
                                nullptr, &found, nullptr);
    if (op == SET || op == PUT)
        FUZZ_CHECK(again == INI_FOUND && found == value);
    else
        FUZZ_CHECK(again == INI_NOT_FOUND);
    if (op == DEL_SECTION) {
        int16_t end;
        bool untouched;
        for (const std::string &name :
             common_sections("test.ini", 8192, &end, &untouched))
            FUZZ_CHECK(!common::same(name, section));
    }
}

void check_get(const std::string &file, const std::string &section,
               const std::string &key, unsigned long size)
{
    std::string found = "none", want_found = "none";
    bool untouched;
    int16_t result = common_call(GET, "test.ini", section, key, "", size,
                                 nullptr, &found, &untouched);
    FUZZ_CHECK(result == common::get(file, section, key,
                                     size ? size : INI_LINE_SIZE, &want_found));
    FUZZ_CHECK(found == want_found);
    FUZZ_CHECK(result == INI_FOUND || untouched);
    FUZZ_CHECK(fuzz_read("test.ini") == file);
}

void check_listing(const std::string &file, const std::string &section,
                   const std::string &key, unsigned long size)
{
    const size_t buffer = size ? size : INI_LINE_SIZE;
    int16_t end, seen;
    bool untouched;
    std::vector<std::string> want_names;
    std::vector<std::string> names =
        common_sections("test.ini", size, &end, &untouched);
    FUZZ_CHECK(end == common::sections(file, buffer, &want_names));
    FUZZ_CHECK(names == want_names);
    FUZZ_CHECK(untouched);

    Items want_items;
    bool want_seen;
    Items items =
        common_keys("test.ini", section, size, &end, &seen, &untouched);
    FUZZ_CHECK(end ==
               common::keys(file, section, buffer, &want_items, &want_seen));
    FUZZ_CHECK(items == want_items);
    FUZZ_CHECK(untouched);
    if (end != INI_NOT_FOUND)
        return;
    FUZZ_CHECK(seen == (want_seen ? 1 : 0));
    const std::pair<std::string, std::string> *first = first_listed(items, key);
    std::string found;
    int16_t r = common_call(GET, "test.ini", section, key, "", size, nullptr,
                            &found, nullptr);
    FUZZ_CHECK(r == (first ? INI_FOUND : INI_NOT_FOUND));
    FUZZ_CHECK(!first || found == first->second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_scratch_dir();
    FuzzInput in = fuzz_split(data, size, 3);
    unlink("tmp.ini");
    fuzz_write("test.ini", in.file);
    const unsigned long buffer = SIZES[in.names[2].size() % 5];
    const int op = in.flags / 24 % 6; // independent of the first name's length
    if (op == GET)
        check_get(in.file, in.names[0], in.names[1], buffer);
    else if (op <= DEL_SECTION)
        check_edit((CommonOp)op, in.file, in.names[0], in.names[1],
                   in.names[2]);
    else
        check_listing(in.file, in.names[0], in.names[1], buffer);
    return 0;
}
