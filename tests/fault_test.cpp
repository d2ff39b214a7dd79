// One update with each of its platform calls failing in turn: no failure
// may lose the old text without the complete new text kept in a journal
// that the next update finishes, nor end INI_UPDATED without the new text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class Faults : public ScratchDir
{
};

const char *const OP_NAMES[PLAT_OP_COUNT] = {
    "open", "read",    "write",   "sync",   "sync-dir", "seek",
    "size", "cut",     "close",   "remove", "exists",   "identify",
    "lock", "reserve", "publish", "relock", "lock-wait"};

// A file of a few hundred lines with the key near the start, so that a
// fault can strike before, during and after the replaced line.
void make_texts(std::string *old_text, std::string *new_text)
{
    std::string head = "; settings\r\n[header1]\r\nb = 2\r\n";
    std::string tail;
    for (int i = 0; i < 300; i++)
        tail += "key" + std::to_string(i) + " = value " + std::to_string(i) +
                (i % 50 == 0 ? "\r\n[more]\r\n" : "\r\n");
    tail += std::string(250, 'z') + "\r\n";
    *old_text = head + "a = 1\r\n" + tail;
    *new_text = head + "a=9\r\n" + tail;
}

// What the directory holds before the update.
enum Before { NO_TMP, LEFT_OVER, CUT_OFF };
const char *const BEFORE_NAMES[] = {"without tmp.ini", "left-over tmp.ini",
                                    "cut-off copy back"};

// For CUT_OFF, test.ini holds the mark and a part of the new text, and
// tmp.ini the record of that copy back: the update does it again, then
// finds nothing to change but the line it sets again.
void set_up(Before before, const std::string &old_text,
            const std::string &new_text)
{
    unlink("tmp.ini");
    if (before == CUT_OFF) {
        write_file("test.ini", JOURNAL_MARK + new_text.substr(9, 991));
        write_file("tmp.ini", journal_of(new_text, "test.ini"));
    } else {
        write_file("test.ini", old_text);
        if (before == LEFT_OVER) // a stale record of the module's own
            write_file("tmp.ini", journal_of("[stale]\r\n", "test.ini"));
    }
}

TEST_F(Faults, NoFaultLosesData)
{
    std::string old_text, new_text;
    make_texts(&old_text, &new_text);

    for (Before before : {NO_TMP, LEFT_OVER, CUT_OFF}) {
        // A clean run counts the calls of each kind.
        set_up(before, old_text, new_text);
        plat_seam_reset();
        ASSERT_EQ(ini_set_value("test.ini", "header1", "a", "9"), INI_UPDATED);
        ASSERT_EQ(read_file("test.ini"), new_text);
        struct plat_seam_state clean = plat_seam;
        int runs = 0;
        printf("%s:", BEFORE_NAMES[before]);
        for (int op = 0; op < PLAT_OP_COUNT; op++)
            printf(" %s %ld", OP_NAMES[op], clean.calls[op]);
        printf("\n");

        for (int op = 0; op < PLAT_OP_COUNT; op++) {
            for (long n = 1; n <= clean.calls[op]; n++) {
                set_up(before, old_text, new_text);
                plat_seam_reset();
                plat_seam.fail_at[op] = n;
                int16_t result = ini_set_value("test.ini", "header1", "a", "9");
                int open_streams = plat_seam.open_streams;
                plat_seam_reset();
                runs++;

                std::string where = std::string(OP_NAMES[op]) + " #" +
                                    std::to_string(n) + ", " +
                                    BEFORE_NAMES[before];
                std::string ini = read_file("test.ini");
                EXPECT_TRUE(result == INI_UPDATED || result == INI_FILE_ERROR)
                    << where << ": result " << result;
                if (result == INI_UPDATED) {
                    EXPECT_EQ(ini, new_text) << where;
                }
                if (ini != old_text && ini != new_text) {
                    EXPECT_TRUE(is_journal_of(read_file("tmp.ini"), new_text))
                        << where << ": the new text is lost";
                }
                EXPECT_EQ(open_streams, 0) << where;

                // The next update, without faults, ends the story.
                EXPECT_EQ(ini_set_value("test.ini", "header1", "a", "9"),
                          INI_UPDATED)
                    << where;
                EXPECT_EQ(read_file("test.ini"), new_text) << where;
                EXPECT_FALSE(file_exists("tmp.ini")) << where;
            }
        }
        printf("%s: %d faulted runs\n", BEFORE_NAMES[before], runs);
    }
}

} // namespace
