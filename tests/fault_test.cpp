// One update (a set, a put, a remove; under the common rules also the
// removal of a section) with each of its platform calls failing in turn: no
// failure may lose the old text without the complete new text kept in a
// journal that the next update finishes, nor end INI_UPDATED without the new
// text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"
#include "update_ops.h"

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
std::string tail_of(int lines)
{
    std::string tail;
    for (int i = 0; i < lines; i++)
        tail += "key" + std::to_string(i) + " = value " + std::to_string(i) +
                (i % 50 == 0 ? "\r\n[more]\r\n" : "\r\n");
    tail += std::string(250, 'z') + "\r\n";
    return tail;
}

// What the directory holds before the update.
enum Before { NO_TMP, LEFT_OVER, CUT_OFF };
const char *const BEFORE_NAMES[] = {"without tmp.ini", "left-over tmp.ini",
                                    "cut-off copy back"};

// For CUT_OFF, test.ini holds the mark and a part of the journaled text,
// and tmp.ini the record of that copy back: the update does it again,
// then makes its own change (a set or a put finds nothing to change but
// the line it writes again). None comes before the put that creates.
void set_up(const UpdateOp &op, Before before)
{
    if (before == CUT_OFF) {
        unlink("tmp.ini");
        write_file("test.ini", JOURNAL_MARK + op.journaled.substr(9, 991));
        write_file("tmp.ini", journal_of(op.journaled, "test.ini"));
    } else {
        set_up_update(op, before == LEFT_OVER);
    }
}

TEST_F(Faults, NoFaultLosesData)
{
    const std::vector<UpdateOp> ops = make_update_ops(tail_of);
    for (const UpdateRun &run : update_runs(ops)) {
        const UpdateOp &op = ops[run.which];
        const int by_writing = run.by_writing;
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
            // The INI file's last close, the copy back's, as the closes
            // are counted.
            long last_close = 0;
            ASSERT_EQ(clean.logged, clean.total) << what;
            for (int i = 0, closes = 0; i < clean.logged; i++) {
                if (clean.log[i].op != PLAT_OP_CLOSE)
                    continue;
                closes++;
                if (std::string(clean.log[i].name) == "test.ini")
                    last_close = closes;
            }
            ASSERT_GT(last_close, 0) << what;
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
                    // A close that fails may have lost what was written
                    // last: the copy back is not known to be whole.
                    if (kind == PLAT_OP_CLOSE && n == last_close) {
                        EXPECT_EQ(result, INI_FILE_ERROR) << where;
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
