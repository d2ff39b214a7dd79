// One update with each of its platform calls failing in turn: no failure
// may lose the old text without the complete new text kept somewhere.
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

const char *const OP_NAMES[PLAT_OP_COUNT] = {"open",   "read",  "write", "sync",
                                             "rewind", "close", "remove"};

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

TEST_F(Faults, NoFaultLosesData)
{
    std::string old_text, new_text;
    make_texts(&old_text, &new_text);

    int runs = 0;
    for (bool left_over : {false, true}) {
        // A clean run counts the calls of each kind.
        write_file("test.ini", old_text);
        unlink("tmp.ini");
        if (left_over)
            write_file("tmp.ini", "stale\r\n");
        plat_seam_reset();
        ASSERT_EQ(ini_set_value("test.ini", "header1", "a", "9"), INI_UPDATED);
        ASSERT_EQ(read_file("test.ini"), new_text);
        struct plat_seam_state clean = plat_seam;
        printf("%s: open %ld, read %ld, write %ld, sync %ld, rewind %ld, "
               "close %ld, remove %ld calls\n",
               left_over ? "with a left-over tmp.ini" : "without tmp.ini",
               clean.calls[PLAT_OP_OPEN], clean.calls[PLAT_OP_READ],
               clean.calls[PLAT_OP_WRITE], clean.calls[PLAT_OP_SYNC],
               clean.calls[PLAT_OP_REWIND], clean.calls[PLAT_OP_CLOSE],
               clean.calls[PLAT_OP_REMOVE]);
        for (int op = 0; op < PLAT_OP_COUNT; op++) {
            for (long n = 1; n <= clean.calls[op]; n++) {
                write_file("test.ini", old_text);
                unlink("tmp.ini");
                if (left_over)
                    write_file("tmp.ini", "stale\r\n");
                plat_seam_reset();
                plat_seam.fail_at[op] = n;
                int16_t result = ini_set_value("test.ini", "header1", "a", "9");
                int open_streams = plat_seam.open_streams;
                plat_seam_reset();
                runs++;

                std::string ini = read_file("test.ini");
                std::string where = std::string(OP_NAMES[op]) + " #" +
                                    std::to_string(n) +
                                    (left_over ? ", left-over tmp.ini" : "");
                EXPECT_TRUE(result == INI_UPDATED || result == INI_FILE_ERROR)
                    << where << ": result " << result;
                if (result == INI_UPDATED) {
                    EXPECT_EQ(ini, new_text) << where;
                }
                if (ini != old_text && ini != new_text) {
                    EXPECT_EQ(read_file("tmp.ini"), new_text)
                        << where << ": the new text is lost";
                }
                EXPECT_EQ(open_streams, 0) << where;
            }
        }
    }
    printf("faulted runs: %d\n", runs);
}

} // namespace
