// Looking up a key's value in small fixture files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

// Checks ini_get_value from outside: a test writes test.ini, looks a key up, then compares the
// result code, the value buffer and, in the table test, the file itself. One test runs a table of
// small files through the same loop; the other two cover a path that cannot be read as a file and
// reads that fail part way. All work on the relative name test.ini, so they depend on the scratch
// directory the fixture provides. The fault test also shares the global plat_seam, which has to be
// reset around each injected fault.
class GetValue : public ScratchDir
{
};

// The file is a std::string because some rows hold zero bytes, which a plain C string would end
// at. Rows that expect no match leave the value empty, and it is then not compared.
struct LookupCase {
    const char *what;
    std::string file;
    const char *section;
    const char *key;
    int16_t result;
    std::string value; // expected when INI_FOUND
};

// Values are expected back in upper case, so 3f8 is looked up as 3F8 and hello as HELLO.
const std::string SAMPLE = "; comment\r\n[header1]\r\na = 1\r\n\r\n"
                           "[header2]\r\naddress = 3f8\r\nc = hello\r\n"
                           "[header3]\r\nd = 42\r\n";

TEST_F(GetValue, FollowsTheLineRules)
{
    // Exactly fills one piece of a long line, so whatever follows it in a row is matched as if it
    // began a new line.
    const std::string l99(99, 'x');
    // The length rows turn on 99 characters: "a=" and 97 v's make 99, so the www after them is
    // dropped and 97 V's are expected. Rows with a zero byte give their length, since the
    // constructor would otherwise stop at that byte. Literals are split after \x1a and \0 because
    // a following a, 3 or 2 would be taken as part of the escape.
    const LookupCase cases[] = {
        {"sample a", SAMPLE, "header1", "a", INI_FOUND, "1"},
        {"sample address", SAMPLE, "header2", "address", INI_FOUND, "3F8"},
        {"sample c", SAMPLE, "header2", "c", INI_FOUND, "HELLO"},
        {"sample d", SAMPLE, "header3", "d", INI_FOUND, "42"},
        {"names ignore case", SAMPLE, "HEADER2", "ADDRESS", INI_FOUND, "3F8"},
        {"bare LF", "[s]\nk = v\n", "s", "k", INI_FOUND, "V"},
        {"first token only", "[s]\na = 5 6\n", "s", "a", INI_FOUND, "5"},
        {"no equals sign", "[s]\na 5\n", "s", "a", INI_FOUND, "5"},
        {"trailing note", "[s]\na = 1 ; note\n", "s", "a", INI_FOUND, "1"},
        {"empty value", "[s]\na=\n", "s", "a", INI_FOUND, ""},
        {"key alone", "[s]\na\n", "s", "a", INI_FOUND, ""},
        {"last line without newline", "[s]\na = xyz", "s", "a", INI_FOUND,
         "XYZ"},
        {"blank line passed over", "[s]\n\nk=1\n", "s", "k", INI_FOUND, "1"},
        {"comment ends the section", "[s]\n;x\nk=1\n", "s", "k", INI_NOT_FOUND,
         ""},
        {"header ends the section", "[s]\n[t]\nk=1\n", "s", "k", INI_NOT_FOUND,
         ""},
        {"'=' alone at the end is invalid", "[s]\nx=1\n=", "s", "k",
         INI_NOT_FOUND, ""},
        {"indented key", "[s]\n  a = 1\n", "s", "a", INI_NOT_FOUND, ""},
        {"indented key, then the key", "[s]\n  a = 1\na = 2\n", "s", "a",
         INI_FOUND, "2"},
        {"indented header is a key line", "[s]\n [t]\nk=1\n", "s", "k",
         INI_FOUND, "1"},
        {"longer key", "[s]\nab=1\na1=2\n", "s", "a", INI_NOT_FOUND, ""},
        {"before the first header", "a=1\n[s]\nb=2\n", "s", "a", INI_NOT_FOUND,
         ""},
        {"in another section", "[t]\na=1\n[s]\nb=2\n", "s", "a", INI_NOT_FOUND,
         ""},
        {"only in a second occurrence", "[s]\nb=1\n[t]\n[s]\na=2\n", "s", "a",
         INI_NOT_FOUND, ""},
        {"first occurrence wins", "[s]\na=1\na=2\n[s]\na=3\n", "s", "a",
         INI_FOUND, "1"},
        {"empty file", "", "s", "a", INI_NOT_FOUND, ""},
        {"section absent", "[t]\na=1\n", "s", "a", INI_NOT_FOUND, ""},
        {"header without bracket", "[s\na=1\n", "s", "a", INI_NOT_FOUND, ""},
        {"blanks in brackets", "[ s ]\na=1\n", "s", "a", INI_NOT_FOUND, ""},
        {"doubled brackets", "[[s]]\na=1\n", "s", "a", INI_FOUND, "1"},
        {"Ctrl-Z ends the file",
         "[s]\n\x1a"
         "a=1\n",
         "s", "a", INI_NOT_FOUND, ""},
        {"Ctrl-Z ends the value",
         "[s]\na=12\x1a"
         "3\n",
         "s", "a", INI_FOUND, "12"},
        {"lone CR belongs to the value", "[s]\na=1\r\r\n", "s", "a", INI_FOUND,
         "1\r"},
        {"zero byte ends the text",
         std::string("[s]\na=1\0"
                     "2\n",
                     9),
         "s", "a", INI_FOUND, "1"},
        {"zero byte first is invalid", std::string("[s]\n\0a=1\na=2\n", 12),
         "s", "a", INI_NOT_FOUND, ""},
        {"value after the 99th character unseen",
         "[s]\na" + std::string(98, ' ') + "value\n", "s", "a", INI_FOUND, ""},
        {"value cut at the 99th character",
         "[s]\na=" + std::string(97, 'v') + "www\n", "s", "a", INI_FOUND,
         std::string(97, 'V')},
        {"second piece matches", "[s]\n" + l99 + "a=7\n", "s", "a", INI_FOUND,
         "7"},
        {"second piece ends the section", "[s]\n" + l99 + ";a=7\na=1\n", "s",
         "a", INI_NOT_FOUND, ""},
        {"99 characters then a blank piece", "[s]\n" + l99 + "\na=1\n", "s",
         "a", INI_FOUND, "1"},
        {"long line in another section",
         "[t]\n" + std::string(500, 'x') + "\n[s]\na=1\n", "s", "a", INI_FOUND,
         "1"},
        {"binary bytes", std::string("\xfe\n[\x01\x02]\xff\n\x80=\x81\n", 12),
         "\x01\x02", "\x80", INI_FOUND, "\x81"},
    };
    for (const LookupCase &c : cases) {
        write_file("test.ini", c.file);
        char value[INI_LINE_SIZE];
        // The filler makes any write visible: an empty value that was found must put a terminator
        // over the first '#', while a lookup that finds nothing must leave it there.
        memset(value, '#', sizeof value);
        int16_t result = ini_get_value("test.ini", c.section, c.key, value);
        EXPECT_EQ(result, c.result) << c.what << ": " << shown(c.file);
        if (c.result == INI_FOUND)
            EXPECT_EQ(std::string(value), c.value) << c.what;
        else
            EXPECT_EQ(value[0], '#') << c.what << ": value touched";
        // A lookup only reads, so the file must come back byte for byte, whatever the result.
        EXPECT_EQ(read_file("test.ini"), c.file) << c.what << ": file changed";
    }
}

// The first call runs before test.ini exists, the second with a directory of that name, which
// Linux lets a program open for reading but not read.
TEST_F(GetValue, FileErrors)
{
    char value[INI_LINE_SIZE] = "untouched";
    EXPECT_EQ(ini_get_value("test.ini", "s", "a", value), INI_FILE_ERROR);
    // Stops the test on failure, since the second lookup would only repeat the missing-file case.
    // Success also shows that the first lookup did not create test.ini.
    ASSERT_EQ(mkdir("test.ini", 0755), 0);
    EXPECT_EQ(ini_get_value("test.ini", "s", "a", value), INI_FILE_ERROR);
    // Both failed calls share the buffer, so one check at the end covers them.
    EXPECT_STREQ(value, "untouched");
}

TEST_F(GetValue, ReadErrorIsAFileError)
{
    // The key stands on the third line and the loop counts on one read per line: n = 1 fails at
    // the header, n = 2 at b=1 and n = 3 at the line with the key itself.
    write_file("test.ini", "[s]\nb=1\na=2\n");
    for (long n = 1; n <= 3; n++) {
        // Has to come before fail_at is set, as it would wipe the fault, and it starts the count
        // of reads afresh for each n.
        plat_seam_reset();
        plat_seam.fail_at[PLAT_OP_READ] = n;
        char value[INI_LINE_SIZE] = "untouched";
        EXPECT_EQ(ini_get_value("test.ini", "s", "a", value), INI_FILE_ERROR);
        EXPECT_STREQ(value, "untouched");
        // The error path must close the file too, not just report the failure.
        EXPECT_EQ(plat_seam.open_streams, 0);
    }
    // The seam is global, so the fault set for n = 3 would otherwise stay armed for later tests in
    // the same process.
    plat_seam_reset();
}

} // namespace
