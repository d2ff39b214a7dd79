// An update killed (SIGKILL, or on Windows as abruptly) right before each
// of its platform calls in turn. Afterwards the INI file holds its old or its
// new text, or tmp.ini holds the new text with the record that names the file;
// then the next update, of the same file or of another one in the directory,
// leaves every file with a complete text of its own and never another's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "child.h"
#include "ini/ini.h"
#include "plat.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class Kill : public ScratchDir
{
};

// A file of a few hundred lines, and over one stream buffer long, so that the
// copy back reaches the disk in more than one write.
void make_texts(std::string *old_text, std::string *new_text)
{
    std::string head = "; settings\r\n[header1]\r\nb = 2\r\n";
    std::string tail;
    for (int i = 0; i < 300 || tail.size() <= PLAT_BUF_SIZE; i++)
        tail +=
            "key" + std::to_string(i) + " = " + std::string(160, 'v') + "\r\n";
    *old_text = head + "a = 1\r\n" + tail;
    *new_text = head + "a=9\r\n" + tail;
}

// Other files in the same directory, updated after the kill: one that is
// empty, one whose text is empty because it starts with Ctrl-Z, and one
// that begins like the killed update's file.
struct Other {
    const char *what;
    std::string before;
    int16_t result;
    std::string after;
};
const Other OTHERS[] = {
    {"empty", "", INI_NOT_FOUND, ""},
    {"Ctrl-Z first", "\x1a[header1]\r\na = 5\r\n", INI_NOT_FOUND,
     "\x1a[header1]\r\na = 5\r\n"},
    {"begins alike", "; settings\r\n[header1]\r\nb = 2\r\na = 5\r\n",
     INI_UPDATED, "; settings\r\n[header1]\r\nb = 2\r\na=7\r\n"},
};

// The update of test.ini, killed right before its call number args[0].
CHILD_MAIN(killed_update)
{
    plat_seam_reset();
    plat_seam.kill_at = std::stol(args.at(0));
    ini_set_value("test.ini", "header1", "a", "9");
    return 0;
}

TEST_F(Kill, AtEveryStepNothingIsLostOrMixed)
{
    std::string old_text, new_text;
    make_texts(&old_text, &new_text);

    for (bool left_over : {false, true}) {
        // A clean run counts the calls.
        write_file("test.ini", old_text);
        if (left_over)
            write_file("tmp.ini", "left over\r\n");
        plat_seam_reset();
        ASSERT_EQ(ini_set_value("test.ini", "header1", "a", "9"), INI_UPDATED);
        const long calls = plat_seam.total;

        int old_state = 0, new_state = 0, journal_state = 0, lost = 0;
        for (long n = 1; n <= calls; n++) {
            write_file("test.ini", old_text);
            unlink("tmp.ini");
            if (left_over)
                write_file("tmp.ini", "left over\r\n");
            int status = child_run("killed_update", {std::to_string(n)});
            std::string where = "kill before call " + std::to_string(n) +
                                (left_over ? ", left-over tmp.ini" : "");
            ASSERT_EQ(status, CHILD_KILLED) << where;

            std::string ini = read_file("test.ini");
            if (ini == old_text)
                old_state++;
            else if (ini == new_text)
                new_state++;
            else if (is_journal_of(read_file("tmp.ini"), new_text))
                journal_state++;
            else
                lost++;

            plat_seam_reset();
            // Every other kill point, another file's update comes first:
            // it finishes the cut-off copy back or removes a stale tmp.ini,
            // and never writes this file's text into its own.
            if (n % 2 == 1) {
                const Other &o = OTHERS[(n / 2) % 3];
                write_file("other.ini", o.before);
                EXPECT_EQ(ini_set_value("other.ini", "header1", "a", "7"),
                          o.result)
                    << where << ", " << o.what;
                EXPECT_EQ(shown(read_file("other.ini")), shown(o.after))
                    << where << ", " << o.what;
                ini = read_file("test.ini");
                EXPECT_TRUE(ini == old_text || ini == new_text)
                    << where << ", " << o.what << ": test.ini holds neither";
                EXPECT_FALSE(file_exists("tmp.ini")) << where << ", " << o.what;
            }
            EXPECT_EQ(ini_set_value("test.ini", "header1", "a", "9"),
                      INI_UPDATED)
                << where;
            EXPECT_EQ(read_file("test.ini"), new_text) << where;
            EXPECT_FALSE(file_exists("tmp.ini")) << where;
        }
        EXPECT_EQ(lost, 0);
        printf("kill points %ld%s: old text %d, new text %d, "
               "journal for the rest %d, lost %d\n",
               calls, left_over ? " (left-over tmp.ini)" : "", old_state,
               new_state, journal_state, lost);
    }
}

} // namespace
