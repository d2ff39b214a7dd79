// The rules by which one line piece is classified, split and matched.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <string>

#include "ini/ini.h"
#include "ini_line.h"
#include "test_util.h"

namespace
{

// Checks how one piece of an INI line is classified, how its section name and key field are
// compared with a wanted name, and how its value is cut out. The tables pair an input string with
// the expected answer, and the functions are called on plain strings, so a mismatch points at a
// rule and not at file handling. Two further tests guard memory: one lays lines against a page
// boundary, the other puts a marker byte behind the output buffer.
struct KindCase {
    const char *line;
    int16_t kind;
};

TEST(LineKind, ByFirstCharacterOnly)
{
    // Besides the first character, one thing decides: a piece that is empty or holds nothing but
    // '=' is invalid. One other character is enough for a key line, even the newline, so "==\n" is
    // LINE_KEY while "=====" is LINE_INVALID.
    const KindCase cases[] = {
        {"; comment\n", LINE_COMMENT},
        {";", LINE_COMMENT},
        {"[HEADER1]\n", LINE_SECTION},
        {"[", LINE_SECTION},
        {"[]\n", LINE_SECTION},
        {"A = 1\n", LINE_KEY},
        {"\n", LINE_KEY},           // blank line
        {"   \n", LINE_KEY},        // only blanks
        {" [HEADER1]\n", LINE_KEY}, // indented header
        {" ;X\n", LINE_KEY},        // indented comment
        {"\t;X\n", LINE_KEY},
        {"==\n", LINE_KEY},
        {"=A", LINE_KEY},
        {"", LINE_INVALID},
        {"=", LINE_INVALID},
        {"=====", LINE_INVALID},
        {"\r", LINE_KEY}, // a lone CR is a character
    };
    for (const KindCase &c : cases)
        EXPECT_EQ(ini_line_kind(c.line), c.kind) << shown(c.line);
}

TEST(LineKind, NinetyNineEqualsSignsAreInvalid)
{
    // 99 characters are what an INI_LINE_SIZE buffer holds beside its zero byte, so the whole of a
    // full piece must be scanned.
    std::string line(99, '=');
    EXPECT_EQ(ini_line_kind(line.c_str()), LINE_INVALID);
    // Now 98 '=' and a newline: the deciding character is the very last one.
    line.back() = '\n';
    EXPECT_EQ(ini_line_kind(line.c_str()), LINE_KEY);
}

// The piece is only read, and not past its zero byte: each line lies at
// the very end of a read-only page, so a write to it, or a read past it,
// faults.
TEST(LineKind, OnlyReadsTheLine)
{
#ifdef _WIN32
    // Protection applies to whole pages, so the two halves of the block must each start on a page
    // boundary.
    const long page = 4096;
    char *mem = (char *)VirtualAlloc(nullptr, 2 * page,
                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(mem, nullptr);
    // VirtualProtect fails without a place to store the old protection; the value itself is not
    // used.
    DWORD was;
    // `how` is 2 for read and write, 1 for read only, 0 for no access. Both versions return 0 on
    // success, so the code below serves both systems.
    auto protect = [&](char *at, int how) {
        return VirtualProtect(at, page,
                              how == 2   ? PAGE_READWRITE
                              : how == 1 ? PAGE_READONLY
                                         : PAGE_NOACCESS,
                              &was)
                   ? 0
                   : -1;
    };
#else
    const long page = sysconf(_SC_PAGESIZE);
    char *mem = (char *)mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    ASSERT_NE(mem, MAP_FAILED);
    auto protect = [&](char *at, int how) {
        return mprotect(at, page,
                        how == 2   ? PROT_READ | PROT_WRITE
                        : how == 1 ? PROT_READ
                                   : PROT_NONE);
    };
#endif
    // The second page stays closed for the whole test, so reading the first byte after a line's
    // zero byte faults.
    ASSERT_EQ(protect(mem + page, 0), 0);
    const std::string lines[] = {"[header1]\n", ";x", "a=1\n",
                                 "==", std::string(99, 'k')};
    const int16_t kinds[] = {LINE_SECTION, LINE_COMMENT, LINE_KEY, LINE_INVALID,
                             LINE_KEY};
    for (size_t i = 0; i < 5; i++) {
        // The 1 is for the zero byte: ";x" starts at page - 3 and its zero byte lands on page - 1,
        // the last readable byte.
        char *at = mem + page - lines[i].size() - 1;
        // The round before left the page read-only, so it must be opened again before the copy.
        ASSERT_EQ(protect(mem, 2), 0);
        memcpy(at, lines[i].c_str(), lines[i].size() + 1);
        ASSERT_EQ(protect(mem, 1), 0);
        EXPECT_EQ(ini_line_kind(at), kinds[i]) << lines[i];
    }
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(mem, 0, MEM_RELEASE);
#else
    munmap(mem, 2 * page);
#endif
}

struct MatchCase {
    const char *line;
    const char *name;
    bool matches;
};

TEST(SectionName, FirstTokenOverBrackets)
{
    // Brackets of either kind are delimiters: a leading run is skipped, and the name ends at the
    // next bracket or at the end of the piece. "[]HEADER1[\n" thus names HEADER1, and the X in
    // "[HEADER1]X\n" is not looked at. Case is ignored, but blanks count and the lengths must
    // agree.
    const MatchCase cases[] = {
        {"[HEADER1]\n", "header1", true},
        {"[header1]\n", "HEADER1", true},
        {"[HEADER1]", "header1", true},
        {"[HEADER1\n", "header1", false}, // the newline belongs to the name
        {"[HEADER1\n", "HEADER1\n", true},
        {"[ HEADER1 ]\n", "header1", false},
        {"[ HEADER1 ]\n", " header1 ", true},
        {"[[HEADER1]]\n", "header1", true},
        {"[]HEADER1[\n", "header1", true},
        {"[]\n", "\n", true},
        {"[]\n", "", false},
        {"[", "", false}, // no token: names nothing
        {"[HEADER1]X\n", "header1", true},
        {"[HEADER12]\n", "header1", false},
        {"[HEADER1]\n", "header12", false},
        {"[HEAD ER]\n", "head er", true},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(ini_section_is(c.line, c.name) != 0, c.matches)
            << shown(c.line) << " vs " << shown(c.name);
}

TEST(KeyField, RunsFromFirstCharacterToEndOfFirstToken)
{
    // Blank, tab, '=' and newline end the key, but a leading run of them is kept: in "=A=1\n" the
    // field starts at the first '=' and stops before the second, giving "=A".
    const MatchCase cases[] = {
        {"A = 1\n", "a", true},
        {"a=1\n", "A", true},
        {"A\n", "a", true},
        {"A", "a", true},
        {"A\t1\n", "a", true},
        {"  A = 1\n", "a", false}, // the leading run belongs to the field
        {"  A = 1\n", "  a", true},
        {" A=1\n", " A", true},
        {"=A=1\n", "=a", true},
        {"AB=1\n", "a", false},
        {"A1=1\n", "a", false},
        {"A=1\n", "ab", false},
        {"\n", "\n", true}, // a line of delimiters is its own field
        {"  \n", "  \n", true},
        {"\n", "", false},
        {"A\r=1\n", "a", false}, // a CR is part of the key
        {"A\r=1\n", "a\r", true},
        {";A=1\n", ";a", true},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(ini_key_is(c.line, c.name) != 0, c.matches)
            << shown(c.line) << " vs " << shown(c.name);
}

struct ValueCase {
    const char *line;
    const char *value;
};

TEST(Value, SecondTokenUpperCased)
{
    // A run of delimiters counts as one, so "a==5" gives 5. A semicolon is no delimiter: "a=5;x"
    // gives "5;X", while in "a = 3f8 ; port" the blank ends the value. Without a second token the
    // result is an empty string.
    const ValueCase cases[] = {
        {"a = 1\n", "1"},
        {"c = hello\n", "HELLO"},
        {"address = 3f8\n", "3F8"},
        {"a = 5 6\n", "5"},
        {"a 5\n", "5"},
        {"a==5\n", "5"},
        {"a=b=c\n", "B"},
        {"a = 3f8 ; port\n", "3F8"},
        {"a=5;x\n", "5;X"},
        {"a=\n", ""},
        {"a\n", ""},
        {"a", ""},
        {"a = 1", "1"},
        {"\ta\t=\t2\t\n", "2"},
        {"a = x\r\n", "X\r"},         // only a lone CR can reach a value
        {"a = caf\xe9\n", "CAF\xe9"}, // only ASCII letters change
    };
    for (const ValueCase &c : cases) {
        char value[INI_LINE_SIZE];
        ini_value(c.line, value, sizeof value);
        EXPECT_STREQ(value, c.value) << shown(c.line);
    }
}

TEST(Value, NeverWritesPastTheBuffer)
{
    std::string line = "a " + std::string(200, 'v');
    char value[INI_LINE_SIZE + 1];
    // The marker lies one byte beyond the size passed below, where a zero byte written one place
    // too far would land.
    value[INI_LINE_SIZE] = '#';
    ini_value(line.c_str(), value, INI_LINE_SIZE);
    // Of the 200 characters 99 are kept, which leaves room for the zero byte.
    EXPECT_EQ(std::string(value), std::string(99, 'V'));
    EXPECT_EQ(value[INI_LINE_SIZE], '#');
}

} // namespace
