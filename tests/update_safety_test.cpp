// What a careful user found the update doing with stray files, devices,
// crashes and full disks, each as it must be now: nothing lost, nothing
// leaked from one file into another, nothing waited on forever.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <string>
#include <vector>

#include "child.h"
#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class UpdateSafety : public ScratchDir
{
};

const std::string A_TEXT = "[db]\r\npassword=hunter2\r\nuser=alice\r\n";

// Leaves behind what a failed update of A.ini leaves: the new text in
// tmp.ini, either because the disk had no room for it in A.ini (the seam
// fails the reserve) or because a later [db] ended before the key (a
// partial copy).
void fail_an_update_of_a(bool partial)
{
    if (partial) {
        write_file("A.ini", A_TEXT + "[db]\r\n[end]\r\n");
        ASSERT_EQ(ini_set_value("A.ini", "db", "user", "bob"), INI_NOT_FOUND);
    } else {
        write_file("A.ini", A_TEXT);
        plat_seam_reset();
        plat_seam.fail_at[PLAT_OP_RESERVE] = 1;
        ASSERT_EQ(ini_set_value("A.ini", "db", "user", "bob"), INI_FILE_ERROR);
        plat_seam_reset();
    }
    ASSERT_TRUE(file_exists("tmp.ini"));
}

TEST_F(UpdateSafety, NeverCopiesOneFilesTextIntoAnother)
{
    struct Case {
        const char *what;
        std::string b; // B.ini, unchanged by an update of a key it lacks
    };
    const Case cases[] = {
        {"empty", ""},
        {"empty text, bytes after a Ctrl-Z", "\x1a[app]\r\nmode=ega\r\n"},
        {"begins like tmp.ini", "[db]\r\n"},
    };
    for (bool partial : {false, true}) {
        for (const Case &c : cases) {
            fail_an_update_of_a(partial);
            write_file("B.ini", c.b);
            EXPECT_EQ(ini_set_value("B.ini", "app", "mode", "vga"),
                      INI_NOT_FOUND)
                << c.what;
            EXPECT_EQ(shown(read_file("B.ini")), shown(c.b)) << c.what;
            EXPECT_FALSE(file_exists("tmp.ini")) << c.what;
        }
    }
}

TEST_F(UpdateSafety, AStaleTmpRevertsNoLaterEdit)
{
    fail_an_update_of_a(false);
    // The user edits A.ini by hand: the line of "user" goes.
    write_file("A.ini", "[db]\r\npassword=hunter2\r\n");
    EXPECT_EQ(ini_set_value("A.ini", "db", "password", "s3cret"), INI_UPDATED);
    EXPECT_EQ(read_file("A.ini"), "[db]\r\npassword=s3cret\r\n");
    EXPECT_FALSE(file_exists("tmp.ini"));
}

std::string log_of(const plat_seam_state &s, int from)
{
    static const char *const names[PLAT_OP_COUNT] = {
        "open", "read",    "write",   "sync",   "sync-dir", "seek",
        "size", "cut",     "close",   "remove", "exists",   "identify",
        "lock", "reserve", "publish", "relock", "lock-wait"};
    std::string out;
    for (int i = from; i < s.logged; i++)
        out += std::string(names[s.log[i].op]) + " " + s.log[i].name + "\n";
    return out;
}

// The order in which the data reaches the disk: tmp.ini's text, record
// and directory entry before the INI file is truncated; the INI file
// before tmp.ini is removed; a new INI file's directory entry before the
// put goes on. Both for an update and for the finishing of a copy back
// that was cut off.
TEST_F(UpdateSafety, PutsEachStepOnDiskInOrder)
{
    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    std::string log = log_of(plat_seam, 0);
    size_t synced = log.find("sync tmp.ini\n");
    ASSERT_NE(synced, std::string::npos) << log;
    EXPECT_EQ(log.substr(synced), "sync tmp.ini\n"
                                  // its name only once it is whole
                                  "publish tmp.ini\n"
                                  "sync-dir tmp.ini\n"
                                  // the name still the file scanned,
                                  // which is written through its handle
                                  "identify test.ini\n"
                                  "reserve test.ini\n"
                                  // the mark, on disk first
                                  "seek test.ini\n"
                                  "write test.ini\n"
                                  "sync test.ini\n"
                                  // the rest of the text behind it
                                  "seek tmp.ini\n"
                                  "read tmp.ini\n"
                                  "seek test.ini\n"
                                  "read tmp.ini\n"
                                  "write test.ini\n"
                                  "cut test.ini\n"
                                  // the cut checked
                                  "size test.ini\n"
                                  "sync test.ini\n"
                                  // the text's head over the mark
                                  "seek test.ini\n"
                                  "write test.ini\n"
                                  "sync test.ini\n"
                                  "close test.ini\n"
                                  // removed while the name is still it
                                  "remove tmp.ini\n"
                                  "close tmp.ini\n");
    EXPECT_EQ(log.find("write tmp.ini", synced), std::string::npos);

    // A put that creates its file puts the file's directory entry on disk
    // before it goes on.
    plat_seam_reset();
    ASSERT_EQ(ini_put_value("new.ini", "s", "a", "1"), INI_UPDATED);
    log = log_of(plat_seam, 0);
    EXPECT_NE(log.find("open new.ini\n"
                       "close new.ini\n"
                       "sync-dir new.ini\n"
                       "lock new.ini\n"),
              std::string::npos)
        << log;

    write_file("test.ini", JOURNAL_MARK);
    write_file("tmp.ini", journal_of("[s]\r\na=9\r\n", "test.ini"));
    write_file("other.ini", "");
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("other.ini", "s", "a", "9"), INI_NOT_FOUND);
    log = log_of(plat_seam, 0);
    // The file is named by the full name the record holds.
#ifdef _WIN32
    const std::string full = "\\\\?\\";
#else
    const std::string full = "/";
#endif
    size_t mark = log.find("write " + full);
    size_t mark_synced = log.find("sync " + full);
    size_t cut = log.find("cut " + full),
           synced_ini = log.rfind("sync " + full);
    size_t removed = log.find("remove tmp.ini");
    ASSERT_NE(removed, std::string::npos) << log;
    EXPECT_LT(mark, mark_synced) << log;
    EXPECT_LT(mark_synced, cut) << log;
    EXPECT_LT(cut, synced_ini) << log;
    EXPECT_LT(synced_ini, removed) << log;
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
}

// The update ini_set_value(args[0], "s", "k", args[1]), killed right
// before its call number args[2] (0: never).
CHILD_MAIN(update_of_k)
{
    plat_seam_reset();
    plat_seam.kill_at = std::stol(args.at(2));
    return ini_set_value(args.at(0).c_str(), "s", "k", args.at(1).c_str());
}

// Runs ini_set_value(FILE, "s", "k", value) in a child, from the directory
// `dir`, killed right before its call number `kill_at` (0: never).
void update_in(const char *dir, const char *file, const char *value,
               long kill_at)
{
    int status =
        child_run("update_of_k", {file, value, std::to_string(kill_at)}, dir);
    if (kill_at == 0)
        ASSERT_EQ(status, INI_UPDATED);
    else
        ASSERT_EQ(status, CHILD_KILLED) << "not killed at " << kill_at;
}

// Returns the number, counted from 1, of the `nth` call of kind `op` on
// `name` in an update of `file` from `dir` (k=0 set to 0), as the seam
// counts them.
long call_number(const char *dir, const char *file, enum plat_op op,
                 const char *name, int nth)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir) != 0)
        return 0;
    std::string text = read_file(file);
    plat_seam_reset();
    int16_t result = ini_set_value(file, "s", "k", "0");
    write_file(file, text);
    long number = 0;
    for (int i = 0, seen = 0; i < plat_seam.logged && !number; i++)
        if (plat_seam.log[i].op == op &&
            std::string(plat_seam.log[i].name) == name && ++seen == nth)
            number = i + 1;
    plat_seam_reset();
    return chdir(cwd) == 0 && result == INI_UPDATED ? number : 0;
}

// A record that an update in one directory left behind after its copy
// back had ended, and a copy back from another directory cut off later:
// neither update's text is ever copied over the other's, and the one that
// was cut off is finished.
TEST_F(UpdateSafety, AnOldRecordElsewhereUndoesNothing)
{
    ASSERT_EQ(mkdir("A", 0700), 0);
    ASSERT_EQ(mkdir("B", 0700), 0);
    ASSERT_EQ(mkdir("d", 0700), 0);
    write_file("d/a.ini", "[s]\r\nk=0\r\n");
    write_file("d/o.ini", "[t]\r\nz=0\r\n");
    const char *file = "../d/a.ini";
    // A: killed before tmp.ini is removed, its copy back done.
    long removal = call_number("A", file, PLAT_OP_REMOVE, "tmp.ini", 1);
    ASSERT_GT(removal, 0);
    update_in("A", file, "1", removal);
    // B: two updates, then one killed with the file marked.
    update_in("B", file, "2", 0);
    update_in("B", file, "3", 0);
    long after_mark = call_number("B", file, PLAT_OP_WRITE, file, 2);
    ASSERT_GT(after_mark, 0);
    update_in("B", file, "4", after_mark);
    ASSERT_EQ(read_file("d/a.ini").substr(0, 1), "\x1a");

    // A's record is stale now: it is removed, nothing copied.
    ASSERT_EQ(chdir("A"), 0);
    EXPECT_EQ(ini_set_value("../d/o.ini", "t", "z", "1"), INI_UPDATED);
    EXPECT_FALSE(file_exists("tmp.ini"));
    ASSERT_EQ(chdir("../B"), 0);
    EXPECT_EQ(ini_set_value("../d/o.ini", "t", "z", "2"), INI_UPDATED);
    EXPECT_FALSE(file_exists("tmp.ini"));
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(read_file("d/a.ini"), "[s]\r\nk=4\r\n");
}

// A lookup (args[0] "get") or an update ("set") of args[1], its result
// the exit status.
CHILD_MAIN(call_on)
{
    char value[INI_LINE_SIZE];
    const char *name = args.at(1).c_str();
    return args.at(0) == "get" ? ini_get_value(name, "s", "k", value)
                               : ini_set_value(name, "s", "k", "v");
}

// Runs a lookup or an update (`call`) of `name` in a child that may take
// five seconds at most; returns its result, or -1 when it was still
// waiting then.
int within_five_seconds(const char *call, const char *name)
{
    int status = child_run("call_on", {call, name}, nullptr, 5000);
    return status >= 0 && status <= 255 ? status : -1;
}

TEST_F(UpdateSafety, RefusesDevicesAndPipesWithoutReadingThem)
{
    ASSERT_EQ(mkdir("dir.ini", 0700), 0);
#ifdef _WIN32
    // The system's devices, by every name that reaches them, and a pipe.
    const char *const names[] = {
        "NUL",        "nul.ini",      "CON",
        "COM1",       "sub\\AUX.txt", "CONIN$",
        "\\\\.\\NUL", "\\\\?\\NUL",   "\\\\.\\pipe\\ini",
        "dir.ini"};
#else
    ASSERT_EQ(mkfifo("fifo.ini", 0600), 0);
    const char *const names[] = {"/dev/zero", "/dev/null", "fifo.ini",
                                 "dir.ini"};
#endif
    for (const char *name : names) {
        EXPECT_EQ(within_five_seconds("get", name), INI_FILE_ERROR) << name;
        EXPECT_EQ(within_five_seconds("set", name), INI_FILE_ERROR) << name;
        EXPECT_FALSE(file_exists("tmp.ini")) << name;
    }
}

#ifndef _WIN32
// A disk that fills up while tmp.ini is written: the update fails, the
// INI file keeps its text, and the partial tmp.ini does not stay to keep
// the disk full. A limit on the size of files stands in for the disk.
TEST_F(UpdateSafety, RemovesThePartialTmpWhenTheDiskFills)
{
    std::string text = "[s]\r\nk=1\r\n";
    while (text.size() < 200000)
        text += "line=" + std::to_string(text.size()) + "\r\n";
    write_file("test.ini", text);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        struct ini_reason why = {0, 0, 0, 0, 0, 0};
        struct ini_options options = {nullptr, 0, &why, 0, 0, 0};
        int16_t r = ini_set_value_ex("test.ini", "s", "k", "2", &options);
        // The reason names the write of tmp.ini, not a read of test.ini.
        _exit(r != INI_FILE_ERROR          ? 1
              : why.step != INI_STEP_WRITE ? 2
              : why.file != INI_FILE_TMP   ? 3
              : why.error != EFBIG         ? 4
                                           : 0);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: not a file error; 2, 3, 4: the step, file or code is wrong";
    EXPECT_TRUE(read_file("test.ini") == text);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

#endif

} // namespace
