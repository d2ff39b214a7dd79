// The built initest, run as a user would: its whole output, byte for byte.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "test_util.h"

namespace
{

// Runs the built program through a pipe and compares all it prints with a text put together from
// five expected results. Each test sets up test.ini, or leaves it absent, then calls run_initest
// and compares with expected_output. The child inherits the test's working directory, so both mean
// the same file by the relative name test.ini. The tests also check what the run leaves on disk,
// since the program's fifth step updates the file.
class Initest : public ScratchDir
{
};

// Its output as it stands (on Windows, every newline a CR LF, as on DOS).
std::string run_initest()
{
    std::string out;
#ifdef _WIN32
    // Binary mode keeps each CR LF as printed; text mode would turn it into a bare LF and hide the
    // difference.
    FILE *p = popen(INITEST_PATH, "rb");
#else
    FILE *p = popen(INITEST_PATH, "r");
#endif
    // This text can't equal any expected output, so the caller's comparison fails and shows the
    // cause.
    if (!p)
        return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    return out;
}

std::string expected_output(const std::string &test1, const std::string &test2,
                            const std::string &test3, const std::string &test4,
                            const std::string &test5)
{
    std::string text = "\n\nINI File Parse Test\nFilename: Test.ini\n\n"
                       "Test1: Find [header] a =\n" +
                       test1 + "\n\n\nTest2: Find [header2] address=\n" +
                       test2 + "\n\n\nTest3: Find [header3] d =\n" + test3 +
                       "\n\n\nTest4: Find [header2] c =\n" + test4 +
                       "\n\n\nTest5: Update [header1] a = 9\n" + test5 + "\n\n";
#ifdef _WIN32
    // The insert moves the newline to i + 1, so the step of 2 lands just past it; a smaller step
    // would find the same newline again without end.
    for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2)
        text.insert(i, "\r");
#endif
    return text;
}

TEST_F(Initest, SampleTwice)
{
    std::string sample = read_file(SAMPLE_PATH);
    ASSERT_FALSE(sample.empty());
    write_file("test.ini", sample);
    EXPECT_EQ(run_initest(),
              expected_output("Found Data: 1", "Address = 3f8", "d = 42",
                              "c = HELLO", "Update Successful"));
    std::string rewritten = sample;
    // The 7 bytes of the old line become 5, as the update writes no spaces around the equals sign.
    // If the sample lacks that line, find gives npos and replace throws.
    rewritten.replace(rewritten.find("a = 1\r\n"), 7, "a=9\r\n");
    EXPECT_EQ(read_file("test.ini"), rewritten);
    EXPECT_FALSE(file_exists("tmp.ini"));

    EXPECT_EQ(run_initest(),
              expected_output("Found Data: 9", "Address = 3f8", "d = 42",
                              "c = HELLO", "Update Successful"));
    EXPECT_EQ(read_file("test.ini"), rewritten);
}

TEST_F(Initest, NoTestIni)
{
    EXPECT_EQ(run_initest(),
              expected_output("INI File Error", "address not found",
                              "d not found", "c not found",
                              "Update Not Successful"));
    EXPECT_FALSE(file_exists("test.ini"));
    EXPECT_FALSE(file_exists("tmp.ini"));
}

TEST_F(Initest, NumbersAndMissingKeys)
{
    struct Case {
        std::string file;
        std::string test1, test2, test3, test4, test5;
    };
    // Numbers are expected cut to 16 bits: 70000 - 65536 = 4464, 1abcd gives abcd, and -1 gives
    // 65535.
    const Case cases[] = {
        {"[header2]\naddress = 1abcd\n[header3]\nd = 70000\n", "Data NOT Found",
         "Address = abcd", "d = 4464", "c not found", "Update Not Successful"},
        {"[header2]\naddress = ff\n[header3]\nd = zz\n", "Data NOT Found",
         "Address = ff", "d = 255", "c not found", "Update Not Successful"},
        {"[header2]\naddress = zz\n[header3]\nd = -1\n", "Data NOT Found",
         "Address = 0", "d = 65535", "c not found", "Update Not Successful"},
        {"[header2]\naddress = 0X3F8\nc=\n", "Data NOT Found", "Address = 3f8",
         "d not found", "c = ", "Update Not Successful"},
        {"[header1]\n;x\na = 1\n", "Data NOT Found", "address not found",
         "d not found", "c not found", "Update Not Successful"},
    };
    for (const Case &c : cases) {
        write_file("test.ini", c.file);
        EXPECT_EQ(run_initest(),
                  expected_output(c.test1, c.test2, c.test3, c.test4, c.test5))
            << shown(c.file);
        // Every case expects its update to fail, so the file must keep its bytes.
        EXPECT_EQ(read_file("test.ini"), c.file);
    }
}

} // namespace
