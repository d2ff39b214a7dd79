// Lookups and updates of generated files against a plain second reading of
// the rules (ini_model): a few thousand seeded cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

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

} // namespace
