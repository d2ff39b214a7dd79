// Several processes updating and looking up at once, in one directory and
// so through one tmp.ini: no update is lost or reported falsely, and no
// lookup sees a file half-written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "child.h"
#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class Concurrency : public ScratchDir
{
};

const int WRITERS = 4, READERS = 2, ROUNDS = 100, LOOKUPS = 400;

std::string shared_text(int value)
{
    std::string text = "[s]\r\n";
    for (int w = 0; w < WRITERS; w++)
        text += "k" + std::to_string(w) + "=" + std::to_string(value) + "\r\n";
    return text;
}

std::string own_name(int w)
{
    return "own" + std::to_string(w) + ".ini";
}

// Returns how many updates did not end INI_UPDATED.
int write_rounds(int w)
{
    int failed = 0;
    std::string key = "k" + std::to_string(w);
    for (int i = 1; i <= ROUNDS; i++) {
        std::string v = std::to_string(i);
        failed += ini_set_value("shared.ini", "s", key.c_str(), v.c_str()) !=
                  INI_UPDATED;
        failed += ini_set_value(own_name(w).c_str(), "o", "k", v.c_str()) !=
                  INI_UPDATED;
    }
    return failed;
}

// Returns how many lookups found no value, or one the file never held: a
// key is always there, and its values only grow.
int read_rounds(int r)
{
    int bad = 0, last[2 * WRITERS] = {0};
    for (int i = 0; i < LOOKUPS; i++) {
        int w = (i + r) % WRITERS;
        bool own = i % 2 == 1;
        std::string key = own ? "k" : "k" + std::to_string(w);
        char value[INI_LINE_SIZE];
        int16_t result = ini_get_value(own ? own_name(w).c_str() : "shared.ini",
                                       own ? "o" : "s", key.c_str(), value);
        char *end;
        long v = strtol(value, &end, 10);
        int &seen = last[2 * w + own];
        if (result != INI_FOUND || *end != 0 || end == value || v < seen ||
            v > ROUNDS)
            bad++;
        else
            seen = (int)v;
    }
    return bad;
}

// Writer or reader number args[1] ("write" or "read" in args[0]); the exit
// status counts what went wrong.
CHILD_MAIN(rounds)
{
    int p = std::stoi(args.at(1));
    int count = args.at(0) == "write" ? write_rounds(p) : read_rounds(p);
    return count > 255 ? 255 : count;
}

TEST_F(Concurrency, UpdatesAndLookupsLoseNothing)
{
    write_file("shared.ini", shared_text(0));
    for (int w = 0; w < WRITERS; w++)
        write_file(own_name(w), "[o]\r\nk=0\r\n");

    child_process children[WRITERS + READERS];
    for (int p = 0; p < WRITERS + READERS; p++)
        ASSERT_TRUE(
            child_start(&children[p], "rounds",
                        {p < WRITERS ? "write" : "read", std::to_string(p)}));
    int failed_updates = 0, bad_lookups = 0, wrong_files = 0;
    for (int p = 0; p < WRITERS + READERS; p++) {
        int status = child_wait(&children[p]);
        ASSERT_TRUE(status >= 0 && status <= 255) << status;
        (p < WRITERS ? failed_updates : bad_lookups) += status;
    }
    wrong_files += read_file("shared.ini") != shared_text(ROUNDS);
    for (int w = 0; w < WRITERS; w++)
        wrong_files += read_file(own_name(w)) !=
                       "[o]\r\nk=" + std::to_string(ROUNDS) + "\r\n";
    printf("%d writers x %d rounds x 2 files, %d readers x %d lookups: "
           "%d updates not INI_UPDATED, %d bad lookups, %d of %d files "
           "wrong\n",
           WRITERS, ROUNDS, READERS, LOOKUPS, failed_updates, bad_lookups,
           wrong_files, WRITERS + 1);
    EXPECT_EQ(failed_updates, 0);
    EXPECT_EQ(bad_lookups, 0);
    EXPECT_EQ(wrong_files, 0);
    EXPECT_EQ(read_file("shared.ini"), shared_text(ROUNDS));
    EXPECT_FALSE(file_exists("tmp.ini"));
}

// The update of test.ini, held right before its call number args[0] until
// it is given a byte: it writes one to the end args[1] first, then reads
// from args[2].
CHILD_MAIN(held_update)
{
    plat_seam_reset();
    plat_seam.hold_at = std::stol(args.at(0));
    plat_seam.hold_signal = std::stoi(args.at(1));
    plat_seam.hold_release = std::stoi(args.at(2));
    return ini_set_value("test.ini", "s", "a", "9");
}

// A lookup that starts while an update copies back, with the INI file
// marked and the text not yet written, waits for the update and reads the
// new text.
TEST_F(Concurrency, ALookupDuringTheCopyBackReadsTheNewText)
{
    const std::string text = "[s]\r\na=1\r\n" + std::string(5000, ';') + "\r\n";
    write_file("test.ini", text);
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    // The second write to test.ini, the first after its mark, counted
    // from 1.
    long hold_at = 0;
    int writes = 0;
    for (int i = 0; i < plat_seam.logged && !hold_at; i++) {
        const plat_seam_call &call = plat_seam.log[i];
        if (std::string(call.name) == "test.ini" && call.op == PLAT_OP_WRITE &&
            ++writes == 2)
            hold_at = i + 1;
    }
    ASSERT_GT(hold_at, 0);
    write_file("test.ini", text);

    child_pipe held, release;
    ASSERT_TRUE(child_pipe_open(&held));
    ASSERT_TRUE(child_pipe_open(&release));
    child_process update;
    ASSERT_TRUE(
        child_start(&update, "held_update",
                    {std::to_string(hold_at), std::to_string(held.write_end),
                     std::to_string(release.read_end)}));
    char c;
    ASSERT_TRUE(child_pipe_read(held.read_end, &c));
    ASSERT_EQ(read_file("test.ini").substr(0, 1), "\x1a")
        << "held with the file marked";

    std::atomic<bool> done{false};
    int16_t result = 0;
    char value[INI_LINE_SIZE] = "";
    std::thread lookup([&] {
        result = ini_get_value("test.ini", "s", "a", value);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "the lookup did not wait for the update";
    ASSERT_TRUE(child_pipe_write(release.write_end, 'g'));
    lookup.join();
    EXPECT_EQ(child_wait(&update), INI_UPDATED);
    EXPECT_EQ(result, INI_FOUND);
    EXPECT_STREQ(value, "9");
    child_pipe_close(&held);
    child_pipe_close(&release);
}

} // namespace
