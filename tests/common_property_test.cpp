// The common rules on generated files, seeded: every call gives the result,
// the value, the listing and the bytes that the model of the rules gives
// (common_model.h); a get after a set or a put gives the value exactly as
// given, a get after a del finds nothing, a listing agrees with get, and no
// byte outside the lines an edit was asked to change moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common_calls.h"
#include "common_model.h"
#include "ini/ini.h"
#include "test_util.h"

namespace
{

class CommonProperty : public ScratchDir
{
};

// Few names, in both cases, so that sections and keys match often.
const char *const NAMES[] = {"s", "S", "t", "a", "A", "ab"};

struct Gen {
    explicit Gen(unsigned seed) : rng(seed)
    {
    }
    int pick(int n)
    {
        return (int)(rng() % (unsigned)n);
    }
    std::string name()
    {
        return NAMES[pick(6)];
    }
    std::string blanks()
    {
        return std::string((size_t)(pick(3) ? 0 : 1 + pick(2)), " \t"[pick(2)]);
    }
    std::string value()
    {
        const char *const values[] = {"1",     "a b",   "x=y", "",
                                      "\"q\"", "v ; c", "[s]", "Mixed Case"};
        if (pick(30) == 0) // from the classic rules' piece to past 5,000
            return std::string((size_t)(90 + pick(pick(4) ? 200 : 5000)), 'v');
        return values[pick(8)];
    }
    std::mt19937 rng;
};

// A line's bytes, without its line end: headers (indented, with a comment
// behind, or malformed), comments, blank and other lines, key lines of
// every layout; now and then a lone CR or a zero byte.
std::string line(Gen &g)
{
    std::string l;
    switch (g.pick(16)) {
    case 0:
    case 1:
    case 2:
        l = g.blanks() + "[" + g.blanks() + g.name() + g.blanks() + "]" +
            (g.pick(4) ? "" : " ; c");
        break;
    case 3: {
        const char *const odd[] = {"[", "[]", "[ ]x]", "[[s]]", "[s=1"};
        l = g.pick(2) ? odd[g.pick(5)] : "[" + g.name();
        break;
    }
    case 4:
        l = g.blanks() + (g.pick(2) ? ";" : "#") + g.name() + "=1";
        break;
    case 5:
        l = g.blanks();
        break;
    case 6: {
        const char *const other[] = {"=x", " =a=b", "plain", "s: 1"};
        l = other[g.pick(4)];
        break;
    }
    default:
        l = g.blanks() + g.name() + g.blanks() + "=" + g.blanks() + g.value() +
            g.blanks();
        break;
    }
    int odd = g.pick(40);
    if (odd == 0)
        l += '\r';
    else if (odd == 1)
        l.insert(l.size() / 2, 1, '\0');
    else if (odd == 2)
        l.insert(l.size() / 2, 1, '\r');
    return l;
}

std::string generate(Gen &g)
{
    std::string raw;
    int head = g.pick(60);
    if (head < 6)
        raw = "\xef\xbb\xbf";
    else if (head == 6)
        raw = g.pick(2) ? "\xff\xfe" : "\xfe\xff";
    int lines = g.pick(25);
    for (int i = 0; i < lines; i++) {
        raw += line(g);
        if (i + 1 < lines || g.pick(2))
            raw += g.pick(3) ? "\n" : "\r\n";
    }
    if (g.pick(25) == 0)
        raw += "\x1a" + line(g) + "\n";
    return raw;
}

// The chunks of a text, each up to and with its LF, the bytes after its
// first Ctrl-Z and a byte-order mark at its start left out.
std::vector<std::string> chunks(const std::string &raw)
{
    std::string text = raw.substr(0, raw.find('\x1a'));
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0)
        text = text.substr(3);
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// The chunks of `before` that are not in `after` and those of `after` that
// are not in `before`, by a longest common subsequence.
void differ(const std::vector<std::string> &before,
            const std::vector<std::string> &after,
            std::vector<std::string> *removed, std::vector<std::string> *added)
{
    const size_t n = before.size(), m = after.size();
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = before[i] == after[j]
                            ? lcs[i + 1][j + 1] + 1
                            : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && before[i] == after[j]) {
            i++, j++;
        } else if (j == m || (i < n && lcs[i + 1][j] >= lcs[i][j + 1])) {
            removed->push_back(before[i++]);
        } else {
            added->push_back(after[j++]);
        }
    }
}

std::string without_end(std::string chunk)
{
    if (!chunk.empty() && chunk.back() == '\n')
        chunk.pop_back();
    if (!chunk.empty() && chunk.back() == '\r')
        chunk.pop_back();
    return chunk;
}

// After an edit: the byte-order mark where it was, and only the lines the
// edit was asked to change changed, removed or added.
void check_outside(CommonOp op, const std::string &before,
                   const std::string &after, const std::string &key,
                   const std::string &where)
{
    const std::string bom = "\xef\xbb\xbf";
    EXPECT_EQ(before.compare(0, 3, bom) == 0, after.compare(0, 3, bom) == 0)
        << where;
    std::vector<std::string> removed, added;
    differ(chunks(before), chunks(after), &removed, &added);
    switch (op) {
    case SET:
        EXPECT_LE(removed.size(), 1u) << where;
        EXPECT_EQ(added.size(), removed.size()) << where;
        break;
    case PUT: {
        // A replaced line (none where the value stays); or a new key line,
        // perhaps behind a last line that gains its line end; or a new section:
        // perhaps that line, a blank line, the header and the key line.
        EXPECT_LE(removed.size(), 1u) << where;
        EXPECT_GE(added.size(), removed.size()) << where;
        EXPECT_LE(added.size(), 3 + removed.size()) << where;
        if (removed.size() == 1 && added.size() > 1) {
            bool ended = false;
            for (const std::string &a : added)
                ended |= a == removed[0] + "\n" || a == removed[0] + "\r\n";
            EXPECT_TRUE(ended) << where << ": " << shown(removed[0]);
        }
        break;
    }
    case DEL:
        EXPECT_TRUE(added.empty()) << where;
        for (const std::string &r : removed) {
            common::Parsed p = common::parse(without_end(r));
            EXPECT_TRUE(p.kind == common::KEY && common::same(p.key, key))
                << where << ": " << shown(r);
        }
        break;
    default: // a del of a section
        EXPECT_TRUE(added.empty()) << where;
        EXPECT_FALSE(removed.empty()) << where;
        break;
    }
}

// The listing under the common rules against the model, and against get:
// the first time a key is listed, get finds that value; a key that is not
// listed, get does not find.
void check_listing(const std::string &raw, const std::string &section,
                   unsigned long size, const std::string &where)
{
    const size_t buffer = size ? size : INI_LINE_SIZE;
    int16_t end, seen;
    bool untouched;
    std::vector<std::string> names, want_names;
    names = common_sections("test.ini", size, &end, &untouched);
    EXPECT_EQ(end, common::sections(raw, buffer, &want_names)) << where;
    EXPECT_EQ(names, want_names) << where;

    Items items, want_items;
    bool want_seen;
    items = common_keys("test.ini", section, size, &end, &seen, &untouched);
    int16_t want_end =
        (int16_t)common::keys(raw, section, buffer, &want_items, &want_seen);
    EXPECT_EQ(end, want_end) << where;
    EXPECT_TRUE(items == want_items) << where;
    EXPECT_TRUE(untouched) << where;
    if (end == INI_NOT_FOUND) {
        EXPECT_EQ(seen, want_seen ? 1 : 0) << where;
    }
    if (end != INI_NOT_FOUND || !want_seen)
        return;
    std::vector<std::string> asked(NAMES, NAMES + 6);
    for (const auto &kv : items)
        asked.push_back(kv.first);
    for (const std::string &k : asked) {
        const std::pair<std::string, std::string> *first =
            first_listed(items, k);
        std::string found;
        int16_t r = common_call(GET, "test.ini", section, k, "", size, nullptr,
                                &found, nullptr);
        EXPECT_EQ(r, first ? INI_FOUND : INI_NOT_FOUND) << where << ", " << k;
        if (first && r == INI_FOUND) {
            EXPECT_EQ(found, first->second) << where << ", " << k;
        }
    }
}

// The files each property is checked on: fewer where each call costs a
// hundred times more (under Wine, which serves every open and lock).
#ifndef COMMON_PROPERTY_FILES
#define COMMON_PROPERTY_FILES 1500
#endif

// `op` (or the listing, where `listing`) on generated files, seed by seed.
void check_seeds(CommonOp op, bool listing)
{
    const unsigned long sizes[] = {0, 1, 3, 100, 8192};
    for (unsigned seed = 0; seed < COMMON_PROPERTY_FILES; seed++) {
        const unsigned gen_seed = seed * 8 + (unsigned)op + (listing ? 5 : 0);
        Gen g(gen_seed);
        const std::string raw = generate(g);
        std::string section = g.pick(6) ? g.name() : "";
        std::string key = g.name();
        std::string value = g.value();
        // Now and then a name or value that an edit refuses.
        const char *const bad[] = {" a", "a=", ";a", "s]", "a\r", "a "};
        if (g.pick(30) == 0)
            (g.pick(2) ? key : section) = bad[g.pick(6)];
        if (g.pick(30) == 0)
            value = g.pick(2) ? " v" : "v\n";
        const unsigned long size = sizes[g.pick(5)];
        const std::string where = "seed " + std::to_string(gen_seed) + ": " +
                                  (listing ? "list" : COMMON_OP_NAMES[op]) +
                                  " [" + shown(section) + "] " + shown(key) +
                                  "=" + shown(value) + " size " +
                                  std::to_string(size) + " in " + shown(raw);
        write_file("test.ini", raw);
        unlink("tmp.ini");
        if (listing) {
            check_listing(raw, section, size, where);
            if (::testing::Test::HasFailure())
                return;
            continue;
        }

        std::string found = "none", want_found = "none", want_after = raw;
        bool untouched;
        int16_t got = common_call(op, "test.ini", section, key, value, size,
                                  nullptr, &found, &untouched);
        int16_t want = modelled_call(op, raw, section, key, value, size,
                                     &want_after, &want_found);
        ASSERT_EQ(got, want) << where;
        const std::string after = read_file("test.ini");
        ASSERT_EQ(shown(after), shown(want_after)) << where;
        ASSERT_FALSE(file_exists("tmp.ini")) << where;
        if (op == GET) {
            ASSERT_EQ(shown(found), shown(want_found)) << where;
            if (got != INI_FOUND) {
                ASSERT_TRUE(untouched) << where;
            }
            continue;
        }
        if (got != INI_UPDATED)
            continue;
        check_outside(op, raw, after, key, where);

        // What the edit wrote, a get reads back: the value as given, or
        // nothing.
        found = "none";
        int16_t again = common_call(GET, "test.ini", section, key, "", 8192,
                                    nullptr, &found, nullptr);
        if (op == SET || op == PUT) {
            EXPECT_EQ(again, INI_FOUND) << where;
            EXPECT_EQ(shown(found), shown(value)) << where;
        } else {
            EXPECT_EQ(again, INI_NOT_FOUND) << where;
        }
        if (op == DEL_SECTION) {
            int16_t end;
            bool untouched_names;
            for (const std::string &name :
                 common_sections("test.ini", 8192, &end, &untouched_names))
                EXPECT_FALSE(common::same(name, section)) << where;
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_F(CommonProperty, GetAgreesWithTheModel)
{
    check_seeds(GET, false);
}

TEST_F(CommonProperty, SetAgreesWithTheModelAndGetReadsItBack)
{
    check_seeds(SET, false);
}

TEST_F(CommonProperty, PutAgreesWithTheModelAndGetReadsItBack)
{
    check_seeds(PUT, false);
}

TEST_F(CommonProperty, DelAgreesWithTheModelAndGetFindsNothing)
{
    check_seeds(DEL, false);
}

TEST_F(CommonProperty, DelSectionAgreesWithTheModel)
{
    check_seeds(DEL_SECTION, false);
}

TEST_F(CommonProperty, ListingAgreesWithTheModelAndWithGet)
{
    check_seeds(GET, true);
}

} // namespace
