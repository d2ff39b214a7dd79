// Several processes updating and looking up at once, in one directory and
// so through one tmp.ini: no update is lost or reported falsely, and no
// lookup sees a file half-written.
#include <gtest/gtest.h>

#include <unistd.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "child.h"
#include "ini/ini.h"
#include "plat_os.h"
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
    child_pipe_close_end(&held.write_end);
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

// Holds the lock of kind args[1] ("shared", "exclusive", "directory") on
// args[0], as another process may (a script's flock, a lookup stopped in a
// debugger), until it is given a byte: it writes one to the end args[2]
// once it holds the lock, then reads from args[3].
CHILD_MAIN(lock_holder)
{
    const std::string &kind = args.at(1);
    struct plat_lock lock;
    if (plat_lock(&lock, args.at(0).c_str(),
                  kind == "shared"      ? PLAT_LOCK_SHARED
                  : kind == "exclusive" ? PLAT_LOCK_EXCLUSIVE
                                        : PLAT_LOCK_DIRECTORY,
                  0) != 0)
        return 1;
    char c;
    child_pipe_write(std::stoi(args.at(2)), 'h');
    child_pipe_read(std::stoi(args.at(3)), &c);
    plat_unlock(&lock);
    return 0;
}

// Another process that holds a lock (lock_holder) until it is let go.
struct LockHolder {
    child_pipe held, release;
    child_process child;
    // Returns once the lock of `kind` on `name` is held; false when the
    // process could not be started or took no lock.
    bool start(const char *name, const char *kind)
    {
        if (!child_pipe_open(&held) || !child_pipe_open(&release) ||
            !child_start(&child, "lock_holder",
                         {name, kind, std::to_string(held.write_end),
                          std::to_string(release.read_end)}))
            return false;
        child_pipe_close_end(&held.write_end);
        char c;
        return child_pipe_read(held.read_end, &c);
    }
    // Lets the lock go; returns the process's exit status.
    int let_go()
    {
        child_pipe_write(release.write_end, 'g');
        int status = child_wait(&child);
        child_pipe_close(&held);
        child_pipe_close(&release);
        return status;
    }
};

enum Verb { GET, SET, LIST };

// Every lock the module takes waits at most the caller's limit: a lock
// that another process holds longer fails the call after about that long,
// with a reason that names the lock, and nothing changed. One given up
// within the limit is taken.
TEST_F(Concurrency, NoLockWaitsLongerThanTheLimit)
{
    struct Case {
        const char *what;
        Verb verb;
        const char *held, *kind; // what the other process locks, and how
        bool journal;            // tmp.ini: a cut-off copy back into other.ini
        int16_t result, file;
    };
    const Case cases[] = {
        {"an update, the file read", SET, "test.ini", "shared", false,
         INI_FILE_ERROR, INI_FILE_INI},
        {"an update, the file written", SET, "test.ini", "exclusive", false,
         INI_FILE_ERROR, INI_FILE_INI},
        {"an update, the directory", SET, "tmp.ini", "directory", false,
         INI_FILE_ERROR, INI_FILE_DIRECTORY},
        {"an update, the file a journal names", SET, "other.ini", "exclusive",
         true, INI_FILE_ERROR, INI_FILE_INI},
        {"a lookup", GET, "test.ini", "exclusive", false, INI_FILE_ERROR,
         INI_FILE_INI},
        {"a listing", LIST, "test.ini", "exclusive", false, INI_FILE_ERROR,
         INI_FILE_INI},
        {"a lookup beside a reader", GET, "test.ini", "shared", false,
         INI_FOUND, INI_FILE_NONE},
    };
    const std::string text = "[s]\r\na=1\r\n";
    const std::string other = "[o]\r\nk=2\r\n";
    for (const Case &c : cases) {
        write_file("test.ini", text);
        write_file("other.ini",
                   c.journal ? JOURNAL_MARK + other.substr(9) : other);
        if (c.journal)
            write_file("tmp.ini", journal_of(other, "other.ini"));
        const std::string tmp = c.journal ? read_file("tmp.ini") : "";
        LockHolder holder;
        ASSERT_TRUE(holder.start(c.held, c.kind)) << c.what;

        struct ini_reason why = {0, 0, 0, 0, 0, 0};
        struct ini_options o = {nullptr, 0, &why, 0, 0, 1};
        char value[INI_LINE_SIZE];
        struct ini_cursor cursor = {0, 0};
        const auto start = std::chrono::steady_clock::now();
        int16_t r = c.verb == SET
                        ? ini_set_value_ex("test.ini", "s", "a", "9", &o)
                    : c.verb == GET
                        ? ini_get_value_ex("test.ini", "s", "a", value, &o)
                        : ini_next_section_ex("test.ini", &cursor, value, &o);
        const double waited = std::chrono::duration<double>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        EXPECT_EQ(holder.let_go(), 0) << c.what;

        EXPECT_EQ(r, c.result) << c.what;
        if (c.result == INI_FILE_ERROR) {
            EXPECT_EQ(why.step, INI_STEP_LOCK) << c.what;
            EXPECT_EQ(why.file, c.file) << c.what;
            EXPECT_EQ(why.error, 0) << c.what;
            EXPECT_GE(waited, 0.9) << c.what;
        }
        EXPECT_LT(waited, 5.0) << c.what;
        EXPECT_EQ(read_file("test.ini"), text) << c.what;
        EXPECT_EQ(file_exists("tmp.ini"), c.journal) << c.what;
        if (c.journal) {
            EXPECT_EQ(read_file("tmp.ini"), tmp) << c.what;
            EXPECT_EQ(read_file("other.ini"), JOURNAL_MARK + other.substr(9))
                << c.what;
            unlink("tmp.ini");
        }
    }

    // A lock given up within the limit is taken, the call goes on.
    write_file("test.ini", text);
    LockHolder holder;
    ASSERT_TRUE(holder.start("test.ini", "exclusive"));
    int let_go = -1;
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        let_go = holder.let_go();
    });
    struct ini_options o = {nullptr, 0, nullptr, 0, 0, 5};
    EXPECT_EQ(ini_set_value_ex("test.ini", "s", "a", "9", &o), INI_UPDATED);
    giver.join();
    EXPECT_EQ(let_go, 0);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
}

#ifndef _WIN32
// Ctrl-C (SIGINT) ends an update that waits for a lock, with a limit or
// without, as it ends any program: at once, with nothing changed.
TEST_F(Concurrency, ACtrlCEndsALockWait)
{
    const std::string text = "[s]\r\na=1\r\n";
    write_file("test.ini", text);
    LockHolder holder;
    ASSERT_TRUE(holder.start("test.ini", "shared"));
    for (unsigned long limit : {0ul, 30ul}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGINT, SIG_DFL); // as a shell starts a program
            struct ini_options o = {nullptr, 1, nullptr, 0, 0, limit};
            _exit(ini_set_value_ex("test.ini", "s", "a", "9", &o));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, SIGINT), 0);
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const double waited = std::chrono::duration<double>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << limit << ": status " << status;
        EXPECT_LT(waited, 5.0) << limit;
    }
    EXPECT_EQ(holder.let_go(), 0);
    EXPECT_EQ(read_file("test.ini"), text);
    EXPECT_FALSE(file_exists("tmp.ini"));
}
#endif

#ifndef _WIN32
// The common-rules set of test.ini, held right before its call number
// args[0] as held_update is; it writes its result and reason, as
// "result step file error", to why.txt.
CHILD_MAIN(held_common_set)
{
    plat_seam_reset();
    plat_seam.hold_at = std::stol(args.at(0));
    plat_seam.hold_signal = std::stoi(args.at(1));
    plat_seam.hold_release = std::stoi(args.at(2));
    struct ini_reason why = {};
    struct ini_options o = {};
    o.reason = &why;
    o.rules = INI_RULES_COMMON;
    const int16_t r = ini_set_value_ex("test.ini", "s", "a", "9", &o);
    write_file("why.txt", std::to_string(r) + " " + std::to_string(why.step) +
                              " " + std::to_string(why.file) + " " +
                              std::to_string(why.error));
    return 0;
}

// An editor saves test.ini (a new file renamed over the name) while an
// update runs, right before the update reopens it to copy back: the update
// leaves the editor's file as it is and says the file was replaced. That
// is a verdict on the file, not a failed call of the system's: its reason
// carries no error code (the command would print some earlier call's
// words after it).
TEST_F(Concurrency, AFileReplacedDuringTheUpdateIsReportedAsSuch)
{
    const std::string text = "[s]\na=1\n";
    write_file("test.ini", text);
    plat_seam_reset();
    struct ini_options o = {};
    o.rules = INI_RULES_COMMON;
    ASSERT_EQ(ini_set_value_ex("test.ini", "s", "a", "9", &o), INI_UPDATED);
    // The first call on test.ini after tmp.ini got its name: the one that
    // begins the check that test.ini is still the file scanned.
    long hold_at = 0;
    bool published = false;
    for (int i = 0; i < plat_seam.logged && !hold_at; i++) {
        const plat_seam_call &call = plat_seam.log[i];
        published |= call.op == PLAT_OP_PUBLISH;
        if (published && std::string(call.name) == "test.ini")
            hold_at = i + 1;
    }
    ASSERT_GT(hold_at, 0);
    write_file("test.ini", text);

    child_pipe held, release;
    ASSERT_TRUE(child_pipe_open(&held));
    ASSERT_TRUE(child_pipe_open(&release));
    child_process update;
    ASSERT_TRUE(
        child_start(&update, "held_common_set",
                    {std::to_string(hold_at), std::to_string(held.write_end),
                     std::to_string(release.read_end)}));
    child_pipe_close_end(&held.write_end);
    char c;
    ASSERT_TRUE(child_pipe_read(held.read_end, &c));
    ASSERT_EQ(rename("test.ini", "saved-before.ini"), 0);
    write_file("test.ini", "[s]\na=editor\n");
    ASSERT_TRUE(child_pipe_write(release.write_end, 'g'));
    EXPECT_EQ(child_wait(&update), 0);
    child_pipe_close(&held);
    child_pipe_close(&release);

    EXPECT_EQ(read_file("test.ini"), "[s]\na=editor\n");
    EXPECT_EQ(read_file("saved-before.ini"), text);
    EXPECT_EQ(read_file("why.txt"), std::to_string(INI_FILE_ERROR) + " " +
                                        std::to_string(INI_STEP_CHANGED) + " " +
                                        std::to_string(INI_FILE_INI) + " 0");
}
#endif

} // namespace
