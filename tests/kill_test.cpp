// An update killed (SIGKILL) right before each of its platform calls in
// turn: afterwards the INI file holds its old or its new text, or
// "tmp.ini" holds the new text, and a second update succeeds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

TEST_F(Kill, AtEveryStepNothingIsLost)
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

        int old_state = 0, new_state = 0, tmp_state = 0, lost = 0;
        for (long n = 1; n <= calls; n++) {
            write_file("test.ini", old_text);
            unlink("tmp.ini");
            if (left_over)
                write_file("tmp.ini", "left over\r\n");
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                plat_seam_reset();
                plat_seam.kill_at = n;
                ini_set_value("test.ini", "header1", "a", "9");
                _exit(0);
            }
            int status;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            std::string where = "kill before call " + std::to_string(n) +
                                (left_over ? ", left-over tmp.ini" : "");
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << where;

            std::string ini = read_file("test.ini");
            if (ini == old_text)
                old_state++;
            else if (ini == new_text)
                new_state++;
            else if (read_file("tmp.ini") == new_text)
                tmp_state++;
            else
                lost++;

            plat_seam_reset();
            EXPECT_EQ(ini_set_value("test.ini", "header1", "a", "9"),
                      INI_UPDATED)
                << where;
            EXPECT_EQ(read_file("test.ini"), new_text) << where;
            EXPECT_FALSE(file_exists("tmp.ini")) << where;
        }
        EXPECT_EQ(lost, 0);
        printf("kill points %ld%s: old text %d, new text %d, "
               "new text in tmp.ini %d, lost %d\n",
               calls, left_over ? " (left-over tmp.ini)" : "", old_state,
               new_state, tmp_state, lost);
    }
}

} // namespace
