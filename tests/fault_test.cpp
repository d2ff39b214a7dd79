// One update (a set, a put, a remove) with each of its platform calls
// failing in turn: no failure may lose the old text without the complete
// new text kept in a journal that the next update finishes, nor end
// INI_UPDATED without the new text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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
// The other updates take a shorter one (`lines`): what they add to the set
// is their scan, and their copy back is the set's.
void make_texts(std::string *old_text, std::string *new_text, int lines = 300)
{
    std::string head = "; settings\r\n[header1]\r\nb = 2\r\n";
    std::string tail;
    for (int i = 0; i < lines; i++)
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

// The updates that fail: a set, a put that adds a key behind the last one
// of an occurrence (so the blank line behind it is copied again), a
// remove, and a put that creates a missing file. A cut-off copy back of
// `journaled` comes before them (none before the put that creates).
struct Op {
    const char *what;
    int16_t (*call)();
    bool missing; // test.ini does not exist before
    std::string old_text, new_text, journaled;
    int16_t again; // what the call gives on its new text
};

int16_t set_a()
{
    return ini_set_value("test.ini", "header1", "a", "9");
}

int16_t put_k()
{
    return ini_put_value("test.ini", "header1", "k", "v");
}

int16_t remove_a()
{
    return ini_remove_key("test.ini", "header1", "a");
}

std::vector<Op> make_ops()
{
    std::string old_text, new_text, short_old, short_new;
    make_texts(&old_text, &new_text);
    make_texts(&short_old, &short_new, 20);
    const size_t a = short_old.find("a = 1\r\n") + 7;
    std::string put_old =
        short_old.substr(0, a) + "\r\n; more\r\n" + short_old.substr(a);
    std::string put_new =
        short_old.substr(0, a) + "k=v\r\n\r\n; more\r\n" + short_old.substr(a);
    std::string removed = short_old.substr(0, a - 7) + short_old.substr(a);
    return {
        {"set", set_a, false, old_text, new_text, new_text, INI_UPDATED},
        {"put", put_k, false, put_old, put_new, put_new, INI_UPDATED},
        {"remove", remove_a, false, short_old, removed, short_old,
         INI_NOT_FOUND},
        {"put creating the file", put_k, true, "", "[header1]\r\nk=v\r\n", "",
         INI_UPDATED},
    };
}

// Each update as the system reserves room, and one that makes its file
// longer once more with room reserved by writing (the seam's no_fallocate),
// as where the file system cannot reserve it: a fault past the reserve then
// leaves the old text with a Ctrl-Z and zero bytes behind it.
std::vector<std::pair<Op, int>> runs_of(const std::vector<Op> &ops)
{
    std::vector<std::pair<Op, int>> runs;
    for (const Op &op : ops) {
        runs.push_back({op, 0});
        if (op.new_text.size() > op.old_text.size())
            runs.push_back({op, 1});
    }
    return runs;
}

// For CUT_OFF, test.ini holds the mark and a part of the journaled text,
// and tmp.ini the record of that copy back: the update does it again,
// then makes its own change (a set or a put finds nothing to change but
// the line it writes again).
void set_up(const Op &op, Before before)
{
    unlink("tmp.ini");
    if (before == CUT_OFF) {
        write_file("test.ini", JOURNAL_MARK + op.journaled.substr(9, 991));
        write_file("tmp.ini", journal_of(op.journaled, "test.ini"));
    } else {
        if (op.missing)
            unlink("test.ini");
        else
            write_file("test.ini", op.old_text);
        // A stale record of the module's own. One whose file is gone
        // stops every update: where test.ini is missing, it is another
        // file's.
        if (before == LEFT_OVER && op.missing)
            write_file("other.ini", "[other]\r\n");
        if (before == LEFT_OVER)
            write_file("tmp.ini",
                       journal_of("[stale]\r\n",
                                  op.missing ? "other.ini" : "test.ini"));
    }
}

TEST_F(Faults, NoFaultLosesData)
{
    for (const auto &[op, by_writing] : runs_of(make_ops())) {
        const std::string &old_text = op.old_text, &new_text = op.new_text;
        const std::string what =
            std::string(op.what) + (by_writing ? ", reserved by writing" : "");
        for (Before before : {NO_TMP, LEFT_OVER, CUT_OFF}) {
            if (before == CUT_OFF && op.missing)
                continue;
            // A clean run counts the calls of each kind.
            set_up(op, before);
            plat_seam_reset();
            plat_seam.no_fallocate = by_writing;
            ASSERT_EQ(op.call(), INI_UPDATED) << what;
            ASSERT_EQ(read_file("test.ini"), new_text) << what;
            struct plat_seam_state clean = plat_seam;
            int runs = 0;
            printf("%s, %s:", what.c_str(), BEFORE_NAMES[before]);
            for (int kind = 0; kind < PLAT_OP_COUNT; kind++)
                printf(" %s %ld", OP_NAMES[kind], clean.calls[kind]);
            printf("\n");

            for (int kind = 0; kind < PLAT_OP_COUNT; kind++) {
                for (long n = 1; n <= clean.calls[kind]; n++) {
                    set_up(op, before);
                    plat_seam_reset();
                    plat_seam.fail_at[kind] = n;
                    plat_seam.no_fallocate = by_writing;
                    int16_t result = op.call();
                    int open_streams = plat_seam.open_streams;
                    plat_seam_reset();
                    runs++;

                    std::string where = what + ", " + OP_NAMES[kind] + " #" +
                                        std::to_string(n) + ", " +
                                        BEFORE_NAMES[before];
                    std::string ini = read_file("test.ini");
                    EXPECT_TRUE(result == INI_UPDATED ||
                                result == INI_FILE_ERROR)
                        << where << ": result " << result;
                    if (result == INI_UPDATED) {
                        EXPECT_EQ(ini, new_text) << where;
                    }
                    // A file that is missing reads as empty, as it is
                    // left once created.
                    if (ini != old_text && ini != new_text &&
                        ini != op.journaled) {
                        const std::string tmp = read_file("tmp.ini");
                        EXPECT_TRUE(is_journal_of(tmp, new_text) ||
                                    is_journal_of(tmp, op.journaled))
                            << where << ": the new text is lost";
                    }
                    EXPECT_EQ(open_streams, 0) << where;

                    // The next update, without faults, ends the story
                    // (a remove whose key is gone finds nothing to do).
                    result = op.call();
                    ini = read_file("test.ini");
                    EXPECT_EQ(ini, new_text) << where;
                    EXPECT_TRUE(result == INI_UPDATED || result == op.again)
                        << where << ": result " << result;
                    EXPECT_FALSE(file_exists("tmp.ini")) << where;
                }
            }
            printf("%s, %s: %d faulted runs\n", what.c_str(),
                   BEFORE_NAMES[before], runs);
        }
    }
}

} // namespace
