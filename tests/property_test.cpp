// Lookups, updates, puts, removes and listings of generated files against a
// plain second reading of the rules (ini_model): a few thousand seeded
// cases each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "ini_model.h"
#include "test_util.h"

namespace
{

class Property : public ScratchDir
{
};

// Few names, so that sections and keys match often.
const char *const NAMES[] = {"s", "a", "S", "A", "ab", "t", ""};
const int NAME_COUNT = 7;

// A section or key to look for: mostly one that the files hold.
std::string wanted(std::mt19937 &rng)
{
    return NAMES[rng() % 4 ? rng() % 4 : rng() % NAME_COUNT];
}

// A random file: headers (some malformed), comments, blank and indented
// lines, '=' runs, key lines, long lines, CR LF or bare LF, now and then a
// lone CR, a zero byte or a Ctrl-Z.
std::string generate(std::mt19937 &rng)
{
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto name = [&] { return wanted(rng); };
    std::string raw;
    int lines = pick(30);
    for (int i = 0; i < lines; i++) {
        std::string line;
        switch (pick(24)) {
        case 0:
        case 1:
        case 2:
            line = "[" + name() + "]";
            break;
        case 3:
            line = std::string(pick(2) ? "[[" : "[ ") + name() +
                   (pick(2) ? "]" : "");
            break;
        case 4:
            line = ";" + name();
            break;
        case 5:
            line = std::string(pick(3), ' ') + (pick(2) ? ";x" : "[s]");
            break;
        case 6:
            line = std::string(1 + pick(3), '=');
            break;
        case 7:
            line = std::string(pick(100) + 60, "xk=[;"[pick(5)]) + "k = v";
            break;
        case 8:
            line = "";
            break;
        default:
            line = std::string(pick(4) ? "" : "  ") + name() +
                   std::string(pick(4) ? 1 : pick(3), " =\t"[pick(3)]) +
                   name() + (pick(3) ? "" : " tail");
            break;
        }
        int extra = pick(40);
        if (extra == 0)
            line += '\r';
        else if (extra == 1)
            line += '\0';
        else if (extra == 2)
            line += '\x1a';
        if (i + 1 < lines || pick(2))
            line += pick(3) ? "\r\n" : "\n";
        raw += line;
    }
    return raw;
}

TEST_F(Property, LookupAgreesWithTheModel)
{
    for (unsigned seed = 0; seed < 3000; seed++) {
        std::mt19937 rng(seed);
        std::string raw = generate(rng);
        std::string section = wanted(rng), key = wanted(rng);
        write_file("test.ini", raw);
        std::string want_value;
        int want = model::get(raw, section, key, &want_value);
        char value[INI_LINE_SIZE] = "untouched";
        int got =
            ini_get_value("test.ini", section.c_str(), key.c_str(), value);
        ASSERT_EQ(got, want) << "seed " << seed << ", [" << section << "] "
                             << key << " in " << shown(raw);
        ASSERT_EQ(std::string(value),
                  got == INI_FOUND ? want_value : "untouched")
            << "seed " << seed << " in " << shown(raw);
    }
}

TEST_F(Property, UpdateAgreesWithTheModel)
{
    for (unsigned seed = 0; seed < 3000; seed++) {
        std::mt19937 rng(seed);
        std::string raw = generate(rng);
        std::string section = wanted(rng), key = wanted(rng);
        std::string value = rng() % 2 ? "9" : "new value";
        write_file("test.ini", raw);
        unlink("tmp.ini");
        std::string want_raw;
        bool want_tmp;
        int want = model::set(raw, section, key, value, &want_raw, &want_tmp);
        int got = ini_set_value("test.ini", section.c_str(), key.c_str(),
                                value.c_str());
        std::string where = "seed " + std::to_string(seed) + ", [" + section +
                            "] " + key + " in " + shown(raw);
        ASSERT_EQ(got, want) << where;
        ASSERT_EQ(shown(read_file("test.ini")), shown(want_raw)) << where;
        ASSERT_EQ(file_exists("tmp.ini"), want_tmp) << where;
    }
}

// The value a lookup delivers for a key line "key=value": the first token
// of `value`, upper-cased.
std::string delivered(const std::string &value)
{
    return model::value("k=" + value);
}

TEST_F(Property, PutThenGetFindsTheValue)
{
    // Fewer seeds: nearly every put rewrites the file, and puts it on disk.
    const char *const values[] = {"9", "new value", "", "=x y", "a\tb"};
    for (unsigned seed = 0; seed < 1000; seed++) {
        std::mt19937 rng(seed);
        std::string raw = generate(rng);
        std::string section = wanted(rng), key = wanted(rng);
        std::string value = values[rng() % 5];
        write_file("test.ini", raw);
        std::string want_raw;
        int want = model::put(raw, section, key, value, &want_raw);
        int got = ini_put_value("test.ini", section.c_str(), key.c_str(),
                                value.c_str());
        std::string where = "seed " + std::to_string(seed) + ", [" + section +
                            "] " + key + "=" + value + " in " + shown(raw);
        ASSERT_EQ(got, want) << where;
        ASSERT_EQ(shown(read_file("test.ini")), shown(want_raw)) << where;
        ASSERT_FALSE(file_exists("tmp.ini")) << where;
        if (got != INI_UPDATED)
            continue;
        char found[INI_LINE_SIZE];
        ASSERT_EQ(
            ini_get_value("test.ini", section.c_str(), key.c_str(), found),
            INI_FOUND)
            << where;
        ASSERT_EQ(std::string(found), delivered(value)) << where;
    }
}

// After a remove, the lines are those before but the one the lookup found,
// and a lookup finds what the plain reading finds in them.
TEST_F(Property, RemoveThenGetFindsTheRest)
{
    for (unsigned seed = 0; seed < 3000; seed++) {
        std::mt19937 rng(seed);
        std::string raw = generate(rng);
        std::string section = wanted(rng), key = wanted(rng);
        write_file("test.ini", raw);
        std::string want_raw;
        int want = model::remove(raw, section, key, &want_raw);
        int got = ini_remove_key("test.ini", section.c_str(), key.c_str());
        std::string where = "seed " + std::to_string(seed) + ", [" + section +
                            "] " + key + " in " + shown(raw);
        ASSERT_EQ(got, want) << where;
        std::string after = read_file("test.ini");
        ASSERT_EQ(shown(after), shown(want_raw)) << where;
        ASSERT_FALSE(file_exists("tmp.ini")) << where;
        if (got != INI_UPDATED)
            continue;
        ASSERT_EQ(model::pieces(model::decode(after)).size() + 1,
                  model::pieces(model::decode(raw)).size())
            << where;
        std::string want_value;
        char found[INI_LINE_SIZE] = "";
        int want_get = model::get(after, section, key, &want_value);
        ASSERT_EQ(
            ini_get_value("test.ini", section.c_str(), key.c_str(), found),
            want_get)
            << where;
        if (want_get == INI_FOUND) {
            ASSERT_EQ(std::string(found), want_value) << where;
        }
    }
}

// The listing gives what the plain reading does, and agrees with the
// lookup: the first time a key is listed, a lookup finds that value; a key
// that is not listed, a lookup does not find.
// The files the listing is checked on: fewer where each call costs a
// hundred times more (under Wine, which serves every open and lock).
#ifndef PROPERTY_LISTING_FILES
#define PROPERTY_LISTING_FILES 3000
#endif

TEST_F(Property, ListingAgreesWithTheLookup)
{
    for (unsigned seed = 0; seed < PROPERTY_LISTING_FILES; seed++) {
        std::mt19937 rng(seed);
        std::string raw = generate(rng);
        write_file("test.ini", raw);
        std::string where =
            "seed " + std::to_string(seed) + " in " + shown(raw);

        struct ini_cursor cursor;
        memset(&cursor, 0, sizeof cursor);
        char name[INI_LINE_SIZE], key[INI_LINE_SIZE], value[INI_LINE_SIZE];
        std::vector<std::string> names;
        int r;
        while ((r = ini_next_section("test.ini", &cursor, name)) == INI_FOUND)
            names.push_back(name);
        ASSERT_EQ(r, INI_NOT_FOUND) << where;
        ASSERT_EQ(names, model::sections(raw)) << where;

        for (int i = 0; i < NAME_COUNT; i++)
            names.push_back(NAMES[i]);
        for (const std::string &section : names) {
            memset(&cursor, 0, sizeof cursor);
            std::vector<std::pair<std::string, std::string>> listed;
            while ((r = ini_next_key("test.ini", section.c_str(), &cursor, key,
                                     value)) == INI_FOUND)
                listed.push_back({key, value});
            ASSERT_EQ(r, INI_NOT_FOUND) << where;
            bool seen;
            ASSERT_TRUE(listed == model::keys(raw, section, &seen))
                << where << ", [" << section << "]";
            ASSERT_EQ(cursor.section_seen, seen ? 1 : 0) << where;

            std::vector<std::string> asked;
            for (const auto &kv : listed)
                asked.push_back(kv.first);
            for (int i = 0; i < NAME_COUNT; i++)
                asked.push_back(NAMES[i]);
            for (const std::string &k : asked) {
                const std::pair<std::string, std::string> *first = nullptr;
                for (const auto &kv : listed)
                    if (!first && model::upper(kv.first) == model::upper(k))
                        first = &kv;
                r = ini_get_value("test.ini", section.c_str(), k.c_str(),
                                  value);
                ASSERT_EQ(r, first ? INI_FOUND : INI_NOT_FOUND)
                    << where << ", [" << section << "] " << k;
                if (first) {
                    ASSERT_EQ(std::string(value), first->second)
                        << where << ", [" << section << "] " << k;
                }
            }
        }
    }
}

} // namespace
