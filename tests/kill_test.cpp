// An update (a set, a put, a remove; under the common rules also the removal
// of a section) killed (SIGKILL, or on Windows as abruptly) right before each
// of its platform calls in turn. Afterwards the INI file holds its old or its
// new text, or tmp.ini holds the new text with the record that names the
// file; then the next update, of the same file or of another one in the
// directory, leaves every file with a complete text of its own and never
// another's. An update that makes its file longer runs twice: with room
// reserved as the system does it, and by writing, as where the file system
// cannot reserve it (the seam's no_fallocate).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child.h"
#include "ini/ini.h"
#include "plat.h"
#include "plat_seam.h"
#include "test_util.h"
#include "update_ops.h"

namespace
{

class Kill : public ScratchDir
{
};

// A file of a few hundred lines, and over one stream buffer long, so that the
// copy back reaches the disk in more than one write.
std::string tail_of(int lines)
{
    std::string tail;
    for (int i = 0; i < lines || (lines == 300 && tail.size() <= PLAT_BUF_SIZE);
         i++)
        tail +=
            "key" + std::to_string(i) + " = " + std::string(160, 'v') + "\r\n";
    return tail;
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

// The steps of the update, as its comment in ini_update.cpp numbers them,
// and what a kill within each may leave: the INI file's old text, its new
// one, or the journal from which the next update finishes the copy.
enum End { OLD = 1, NEW = 2, JOURNAL = 4 };
struct Step {
    const char *name;
    int ends; // the End values a kill within it may leave
};
const Step STEPS[] = {
    {"1-2 locks and recovery", OLD},
    {"3 open and create", OLD},
    {"4 scan", OLD},
    {"5 record and name", OLD},
    {"6 name checked", OLD},
    {"7a reserve", OLD},
    {"7b mark", OLD | JOURNAL}, // the mark's write may be in the cache
    {"7c text and cut", JOURNAL},
    {"7d head", JOURNAL | NEW},
    {"8 remove tmp.ini", NEW},
};

// Returns the step (an index into STEPS) of each call of a clean run,
// by the calls that open each step in its log; [n] is call n (1-based, as
// kill_at counts).
std::vector<int> steps_of(const plat_seam_state &s)
{
    std::vector<int> step(s.logged + 2, 9);
    int at = 0;
    for (int i = 0; i < s.logged; i++) {
        const plat_op op = s.log[i].op;
        const std::string name = s.log[i].name;
        const bool ini = name == "test.ini", tmp = name == "tmp.ini";
        if (at == 0 && op == PLAT_OP_LOCK && ini)
            at = 1; // the INI file's lock
        else if (at == 1 && op == PLAT_OP_WRITE && tmp)
            at = 2; // the scan's first write
        else if (at == 2 && op == PLAT_OP_SEEK && tmp)
            at = 3; // the record begins
        else if (at == 3 && op == PLAT_OP_IDENTIFY && ini)
            at = 4; // the name checked: the file is not opened again
        else if (at == 4 && op == PLAT_OP_RESERVE)
            at = 5;
        else if (at == 5 && op == PLAT_OP_SEEK && ini)
            at = 6; // the mark's write
        step[i + 1] = at;
        if (at >= 6 && at <= 8 && op == PLAT_OP_SYNC && ini)
            at++; // what follows each of the three syncs is the next step
    }
    return step;
}

// The old text as room reserved by writing leaves it, from step 7a until
// the text is copied over it: a Ctrl-Z at its end and zero bytes up to the
// new text's length. Every reader reads the old text; the next update of
// the file cuts it at its own text's end.
std::string reserved(const std::string &old_text, const std::string &new_text)
{
    if (new_text.size() <= old_text.size())
        return old_text;
    return old_text + '\x1a' +
           std::string(new_text.size() - old_text.size() - 1, '\0');
}

// Windows reserves by writing wherever the file system cannot reserve
// clusters, which under Wine is always; Linux only on the seam's word.
#ifdef _WIN32
const bool SYSTEM_MAY_WRITE = true;
#else
const bool SYSTEM_MAY_WRITE = false;
#endif

// The update make_update_ops()[args[0]], killed right before its call
// number args[1], with room reserved by writing where args[2] is 1.
CHILD_MAIN(killed_update)
{
    const std::vector<UpdateOp> ops = make_update_ops(tail_of);
    plat_seam_reset();
    plat_seam.kill_at = std::stol(args.at(1));
    plat_seam.no_fallocate = std::stoi(args.at(2));
    ops.at(std::stoul(args.at(0))).call();
    return 0;
}

TEST_F(Kill, AtEveryStepNothingIsLostOrMixed)
{
    const std::vector<UpdateOp> ops = make_update_ops(tail_of);
    for (const UpdateRun &run : update_runs(ops)) {
        const size_t which = run.which;
        const int by_writing = run.by_writing;
        const UpdateOp &op = ops[which];
        const std::string &old_text = op.old_text, &new_text = op.new_text;
        const std::string old_reserved = reserved(old_text, new_text);
        const std::string mode = by_writing ? ", reserved by writing" : "";
        for (bool left_over : {false, true}) {
            // A clean run counts the calls.
            set_up_update(op, left_over);
            plat_seam_reset();
            plat_seam.no_fallocate = by_writing;
            ASSERT_EQ(op.call(), INI_UPDATED) << op.what << mode;
            const long calls = plat_seam.total;
            ASSERT_LT(calls, PLAT_SEAM_LOG_SIZE);
            const std::vector<int> step = steps_of(plat_seam);
            int seen[10] = {0};

            int old_state = 0, new_state = 0, journal_state = 0, lost = 0;
            for (long n = 1; n <= calls; n++) {
                set_up_update(op, left_over);
                int status = child_run(
                    "killed_update", {std::to_string(which), std::to_string(n),
                                      std::to_string(by_writing)});
                const Step &st = STEPS[step[n]];
                std::string where = std::string(op.what) + mode +
                                    ", kill before call " + std::to_string(n) +
                                    " (step " + st.name + ")" +
                                    (left_over ? ", left-over tmp.ini" : "");
                ASSERT_EQ(status, CHILD_KILLED) << where;
                // Past step 7a, where room may have been reserved by
                // writing, the old text may have the reserve's tail.
                const bool tail =
                    (by_writing || SYSTEM_MAY_WRITE) && step[n] > 5;
                auto is_old = [&](const std::string &text) {
                    return text == old_text || (tail && text == old_reserved);
                };

                // A file that is missing reads as empty, as it is left
                // once created.
                std::string ini = read_file("test.ini");
                int end = 0;
                if (is_old(ini))
                    old_state++, end = OLD;
                else if (ini == new_text)
                    new_state++, end = NEW;
                else if (is_journal_of(read_file("tmp.ini"), new_text))
                    journal_state++, end = JOURNAL;
                else
                    lost++;
                EXPECT_TRUE(end & st.ends) << where << ": end state " << end;
                seen[step[n]] = 1;

                plat_seam_reset();
                // Every other kill point, another file's update comes
                // first: it finishes the cut-off copy back or removes a
                // stale tmp.ini, and never writes this file's text into
                // its own.
                if (n % 2 == 1) {
                    const Other &o = OTHERS[(n / 2) % 3];
                    write_file("other.ini", o.before);
                    EXPECT_EQ(ini_set_value("other.ini", "header1", "a", "7"),
                              o.result)
                        << where << ", " << o.what;
                    EXPECT_EQ(shown(read_file("other.ini")), shown(o.after))
                        << where << ", " << o.what;
                    ini = read_file("test.ini");
                    EXPECT_TRUE(is_old(ini) || ini == new_text)
                        << where << ", " << o.what
                        << ": test.ini holds neither";
                    EXPECT_FALSE(file_exists("tmp.ini"))
                        << where << ", " << o.what;
                }
                // Once the new text is whole, or finished from the journal,
                // a remove finds its key gone.
                const bool was_old = is_old(read_file("test.ini"));
                EXPECT_EQ(op.call(), was_old ? INI_UPDATED : op.again) << where;
                EXPECT_EQ(read_file("test.ini"), new_text) << where;
                EXPECT_FALSE(file_exists("tmp.ini")) << where;
            }
            EXPECT_EQ(lost, 0) << op.what << mode;
            // Each end state is reached: killed before the mark, after the
            // copy back, and in between, where only the journal holds it.
            EXPECT_GT(old_state, 0) << op.what << mode;
            EXPECT_GT(new_state, 0) << op.what << mode;
            EXPECT_GT(journal_state, 0) << op.what << mode;
            for (int i = 0; i < 10; i++)
                EXPECT_TRUE(seen[i])
                    << op.what << mode << ": no kill point in step "
                    << STEPS[i].name;
            printf("%s%s: kill points %ld%s: old text %d, new text %d, "
                   "journal for the rest %d, lost %d\n",
                   op.what, mode.c_str(), calls,
                   left_over ? " (left-over tmp.ini)" : "", old_state,
                   new_state, journal_state, lost);
        }
    }
}

} // namespace
