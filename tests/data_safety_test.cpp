// What reviews under real power cuts, a crash-state explorer and hostile
// users found, each as it must be now: a torn sector write at the file's
// head never loses a text, a full disk never leaves a marked file, no FIFO
// or device is opened by a racer's swap, and the checks that guard each of
// these are pinned by a test that fails without them.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

// Every fsync of the test binary passes here, so that a test can see the
// platform layer really ask the system to put data on disk (the seam sees
// only the calls above it).
static std::atomic<long> fsyncs{0};
// The inode whose size each fsync notes in synced_sizes (0: none).
static std::atomic<ino_t> watched{0};
static std::atomic<long> synced_sizes[16];
static std::atomic<int> synced_count{0};
extern "C" int fsync(int fd)
{
    fsyncs++;
    struct stat st;
    if (watched && fstat(fd, &st) == 0 && st.st_ino == watched &&
        synced_count < 16)
        synced_sizes[synced_count++] = (long)st.st_size;
    return (int)syscall(SYS_fsync, fd);
}

// The bytes that every getrandom of the test binary gives while not empty,
// so that a test can choose the bytes an update draws its mark from.
static std::string drawn;
extern "C" ssize_t getrandom(void *buf, size_t n, unsigned flags)
{
    if (drawn.empty())
        return (ssize_t)syscall(SYS_getrandom, buf, n, flags);
    for (size_t i = 0; i < n; i++)
        ((char *)buf)[i] = drawn[i % drawn.size()];
    return (ssize_t)n;
}

namespace
{

class DataSafety : public ScratchDir
{
};

// Returns the call number (1-based, as kill_at and hold_at count) of the
// `nth` logged call of kind `op` on `name`; nth < 0 counts from the end.
long call_number(const plat_seam_state &s, plat_op op, const char *name,
                 int nth)
{
    int seen = 0, count = 0;
    for (int i = 0; i < s.logged; i++)
        if (s.log[i].op == op && std::string(s.log[i].name) == name)
            count++;
    int want = nth >= 0 ? nth : count + nth + 1;
    for (int i = 0; i < s.logged; i++)
        if (s.log[i].op == op && std::string(s.log[i].name) == name &&
            ++seen == want)
            return i + 1;
    return -1;
}

// Runs an update of test.ini in a child killed right before call `kill_at`.
void set_killed(const char *key, const char *value, long kill_at)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        plat_seam_reset();
        plat_seam.kill_at = kill_at;
        ini_set_value("test.ini", "s", key, value);
        _exit(0);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::string get(const char *file, const char *section, const char *key)
{
    char value[INI_LINE_SIZE];
    int16_t r = ini_get_value(file, section, key, value);
    return r == INI_FOUND ? value : r == INI_NOT_FOUND ? "<none>" : "<error>";
}

std::string replaced(std::string text, const std::string &from,
                     const std::string &to)
{
    size_t at = text.find(from);
    return at == std::string::npos ? "<no " + from + ">"
                                   : text.replace(at, from.size(), to);
}

// Every state that the two 9-byte writes at the file's head can leave when
// torn at any byte (each byte old or new, in any combination), and the
// text's own writes torn at many offsets: each is recognised and
// finished. A lookup reads the old or the new text whole; the next update
// leaves the whole old or new text with its own change; nothing else.
TEST_F(DataSafety, TornWritesAtTheHeadKeepAWholeText)
{
    const std::string tail = [] {
        std::string t;
        for (int i = 0; i < 40; i++)
            t += "k" + std::to_string(i) + "=" + std::string(60, 'v') + "\r\n";
        return t;
    }();
    struct Case {
        const char *what;
        std::string old_text, new_text; // after setting a=9
        const char *next_key;           // what the next update sets to 7
    };
    const Case cases[] = {
        {"heads differ from the sixth byte on",
         "[s]\r\na = 1 ; old\r\nb=2\r\n" + tail, "[s]\r\na=9\r\nb=2\r\n" + tail,
         "b"},
        {"old file shorter than the mark", "[s]\na=1", "[s]\r\na=9\r\n", "a"},
    };
    long states = 0;
    for (const Case &c : cases) {
        // A clean run finds the calls; then the update is killed right
        // after its mark is on disk, and right after its last sync.
        write_file("test.ini", c.old_text);
        plat_seam_reset();
        ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
        ASSERT_EQ(read_file("test.ini"), c.new_text);
        const long mark_synced =
            call_number(plat_seam, PLAT_OP_SYNC, "test.ini", 1);
        const long last_sync =
            call_number(plat_seam, PLAT_OP_SYNC, "test.ini", -1);
        ASSERT_GT(mark_synced, 0);
        write_file("test.ini", c.old_text);
        set_killed("a", "9", mark_synced + 1);
        const std::string journal = read_file("tmp.ini");
        ASSERT_TRUE(is_journal_of(journal, c.new_text)) << c.what;
        const std::string mark = read_file("test.ini").substr(0, 9);
        ASSERT_EQ(mark[0], '\x1a');
        write_file("test.ini", c.old_text);
        unlink("tmp.ini");
        set_killed("a", "9", last_sync + 1);
        ASSERT_EQ(read_file("test.ini"), c.new_text) << c.what;

        // The state `bytes` with the journal beside it: what a lookup, the
        // next update and a lookup after it find.
        auto check = [&](const std::string &bytes, bool becomes_new,
                         const std::string &where) {
            write_file("test.ini", bytes);
            write_file("tmp.ini", journal);
            const std::string base = becomes_new ? c.new_text : c.old_text;
            EXPECT_EQ(get("test.ini", "s", "a"), becomes_new ? "9" : "1")
                << c.what << ", " << where;
            plat_seam_reset();
            EXPECT_EQ(ini_set_value("test.ini", "s", c.next_key, "7"),
                      INI_UPDATED)
                << c.what << ", " << where;
            const std::string want =
                c.next_key[0] == 'a'
                    ? "[s]\r\na=7\r\n"
                    : replaced(base, "\r\nb=2\r\n", "\r\nb=7\r\n");
            EXPECT_EQ(shown(read_file("test.ini")), shown(want))
                << c.what << ", " << where;
            EXPECT_FALSE(file_exists("tmp.ini")) << c.what << ", " << where;
            states++;
        };

        // The mark's write torn: each byte the mark's or the old one, a
        // byte past the old end landed, absent or a zero (a hole); and
        // where the file grows and room was reserved by writing, over the
        // Ctrl-Z and the zero bytes that the reservation put behind the
        // old text.
        const unsigned k = 9, old_len = (unsigned)c.old_text.size();
        const size_t new_len = c.new_text.size();
        for (int reserved = 0; reserved < 1 + (new_len > old_len); reserved++)
            for (unsigned landed = 0; landed < (1u << k); landed++) {
                std::string bytes = c.old_text;
                if (reserved)
                    bytes += '\x1a' + std::string(new_len - old_len - 1, '\0');
                size_t end = bytes.size();
                for (unsigned i = 0; i < k; i++)
                    if (landed & (1u << i)) {
                        if (i >= bytes.size())
                            bytes.resize(i + 1, '\0');
                        bytes[i] = mark[i];
                        end = end > i + 1 ? end : i + 1;
                    }
                bytes.resize(end, '\0');
                check(bytes, landed != 0,
                      std::string(reserved ? "reserved, " : "") +
                          "mark torn, landed bytes " + std::to_string(landed));
            }
        // The head's write over the mark torn: each byte the new one or
        // the mark's.
        for (unsigned landed = 0; landed < (1u << k); landed++) {
            std::string bytes = c.new_text;
            for (unsigned i = 0; i < k; i++)
                if (!(landed & (1u << i)))
                    bytes[i] = mark[i];
            check(bytes, true,
                  "head torn, landed bytes " + std::to_string(landed));
        }
        // The text's writes behind the mark torn at many offsets, the cut
        // not yet done: the mark, part of the new text, then the old bytes.
        for (unsigned t = 9; t < c.new_text.size(); t += t < 40 ? 1 : 37) {
            std::string bytes = mark + c.new_text.substr(9, t - 9);
            if (t < old_len)
                bytes += c.old_text.substr(t);
            check(bytes, true, "text torn at byte " + std::to_string(t));
        }
    }
    printf("torn states tried and kept whole: %ld\n", states);
}

// The mark that a copy back would write, from the record of the journal
// `tmp` of the text `text`.
std::string mark_of(const std::string &tmp, const std::string &text)
{
    const size_t at = tmp.find("\r\nmark ", text.size());
    return at == std::string::npos ? "" : "\x1a" + tmp.substr(at + 7, 8);
}

// A journal is finished only into a file that its own copy back marked.
// Heads that only look torn (a byte the mark shares with the old head, a
// body that is neither the old text it was drawn from nor the new text, a
// file too short for any torn write to leave) and a file that the update
// never began to rewrite are left as they are, and the journal goes: its
// update had failed. And the mark never shares a byte with the old head or
// the new one at its place, whatever bytes it is drawn from.
TEST_F(DataSafety, OnlyItsOwnCopyBackIsFinished)
{
    std::string tail;
    for (int i = 0; i < 5; i++)
        tail += "k" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    enum Call { SET, PUT, REMOVE };
    struct Case {
        const char *what;
        std::string old_text;
        Call call;
        std::string (*state)(const std::string &mark, const std::string &old,
                             const std::string &now);
    };
    const Case cases[] = {
        {"an old text that begins with a Ctrl-Z, as the mark does",
         "\x1a[o]\r\nk=1\r\n", PUT,
         [](const std::string &, const std::string &old, const std::string &) {
             return old;
         }},
        {"an empty file with the Ctrl-Z of a room reserved by writing", "", PUT,
         [](const std::string &, const std::string &, const std::string &now) {
             return '\x1a' + std::string(now.size() - 1, '\0');
         }},
        {"a head torn with the old text, whose bytes changed since",
         "[s]\r\na = 1 ; old\r\n" + tail, SET,
         [](const std::string &mark, const std::string &old,
            const std::string &) {
             std::string bytes = old;
             bytes[3] = mark[3];
             bytes[40] = 'w';
             return bytes;
         }},
        {"a head torn with the new text, not followed by it",
         "[s]\r\na = 1 ; old\r\n" + tail, SET,
         [](const std::string &mark, const std::string &,
            const std::string &now) {
             std::string bytes = now;
             bytes[0] = mark[0];
             bytes[40] = 'w';
             return bytes;
         }},
        {"a file shorter than the new text's head, which is shorter than a "
         "mark",
         "[s]\r\na=1\r\n", REMOVE,
         [](const std::string &mark, const std::string &, const std::string &) {
             return mark.substr(0, 3);
         }},
    };
    for (const Case &c : cases) {
        // The journal of an update that failed before the copy back, the
        // file untouched.
        write_file("test.ini", c.old_text);
        plat_seam_reset();
        plat_seam.fail_at[PLAT_OP_RESERVE] = 1;
        const int16_t r =
            c.call == SET   ? ini_set_value("test.ini", "s", "a", "9")
            : c.call == PUT ? ini_put_value("test.ini", "s", "a", "9")
                            : ini_remove_key("test.ini", "s", "a");
        plat_seam_reset();
        ASSERT_EQ(r, INI_FILE_ERROR) << c.what;
        const std::string new_text =
            c.call == SET   ? replaced(c.old_text, "a = 1 ; old", "a=9")
            : c.call == PUT ? "[s]\r\na=9\r\n"
                            : "[s]\r\n";
        const std::string journal = read_file("tmp.ini");
        ASSERT_TRUE(is_journal_of(journal, new_text)) << c.what;
        const std::string mark = mark_of(journal, new_text);
        ASSERT_EQ(mark.size(), 9u) << c.what;

        const std::string bytes = c.state(mark, c.old_text, new_text);
        write_file("test.ini", bytes);
        EXPECT_EQ(ini_set_value("test.ini", "zz", "k", "1"), INI_NOT_FOUND)
            << c.what;
        EXPECT_EQ(shown(read_file("test.ini")), shown(bytes)) << c.what;
        EXPECT_FALSE(file_exists("tmp.ini")) << c.what;
    }

    // Marks drawn from the very bytes of the old head, or of the new one.
    const std::string old_text = "[s]\r\na = 1 ; old\r\n";
    const std::string new_text = "[s]\r\na=9\r\n";
    for (const std::string &from : {old_text, new_text}) {
        write_file("test.ini", old_text);
        plat_seam_reset();
        plat_seam.fail_at[PLAT_OP_RESERVE] = 1;
        drawn = from.substr(1, 8);
        const int16_t r = ini_set_value("test.ini", "s", "a", "9");
        drawn.clear();
        plat_seam_reset();
        ASSERT_EQ(r, INI_FILE_ERROR);
        const std::string mark = mark_of(read_file("tmp.ini"), new_text);
        ASSERT_EQ(mark.size(), 9u);
        for (unsigned i = 1; i < 9; i++) {
            EXPECT_NE(mark[i], old_text[i])
                << "byte " << i << " of " << shown(from);
            EXPECT_NE(mark[i], new_text[i])
                << "byte " << i << " of " << shown(from);
        }
        unlink("tmp.ini");
    }
}

// A partial copy (a later occurrence of the section ended without the key)
// stays for the user, with a record whose file bears no mark: it is the
// module's own, and the next update removes it.
TEST_F(DataSafety, APartialCopyIsTheModulesOwn)
{
    write_file("test.ini", "[s]\r\na=1\r\n[s]\r\nb=2\r\n[t]\r\n");
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_NOT_FOUND);
    EXPECT_TRUE(
        is_journal_of(read_file("tmp.ini"), "[s]\r\na=9\r\n[s]\r\nb=2\r\n"));
    write_file("other.ini", "[o]\r\nk=1\r\n");
    EXPECT_EQ(ini_set_value("other.ini", "o", "k", "2"), INI_UPDATED);
    EXPECT_FALSE(file_exists("tmp.ini"));
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n[s]\r\nb=2\r\n[t]\r\n");
}

// A lookup of a file that a cut-off update left marked reads the text it
// is becoming from that update's tmp.ini: in the current directory, or
// beside the file, or in the directory the caller names.
TEST_F(DataSafety, AMarkedFileReadsAsTheTextItIsBecoming)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("aside", 0755), 0);
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    const std::string old_text = "[s]\r\na=1\r\nb=2\r\n";
    for (const char *tmp_dir : {"", "sub", "aside"}) {
        write_file("sub/app.ini", old_text);
        struct ini_options o = {tmp_dir, 0, nullptr, 0, 0, 0};
        plat_seam_reset();
        ASSERT_EQ(ini_set_value_ex("sub/app.ini", "s", "a", "9", &o),
                  INI_UPDATED);
        long mark_synced =
            call_number(plat_seam, PLAT_OP_SYNC, "sub/app.ini", 1);
        write_file("sub/app.ini", old_text);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            plat_seam_reset();
            plat_seam.kill_at = mark_synced + 1;
            ini_set_value_ex("sub/app.ini", "s", "a", "9", &o);
            _exit(0);
        }
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(read_file("sub/app.ini")[0], '\x1a') << tmp_dir;
        // Both keys, from here and (for a journal beside the file) from
        // another directory; a key in neither text is still not found.
        auto get_here = [&o](const char *key) {
            char value[INI_LINE_SIZE];
            int16_t r = ini_get_value_ex("sub/app.ini", "s", key, value, &o);
            return r == INI_FOUND       ? std::string(value)
                   : r == INI_NOT_FOUND ? std::string("<none>")
                                        : std::string("<error>");
        };
        EXPECT_EQ(get_here("a"), "9") << tmp_dir;
        EXPECT_EQ(get_here("b"), "2") << tmp_dir;
        EXPECT_EQ(get_here("c"), "<none>") << tmp_dir;
        if (std::string(tmp_dir) == "sub") {
            ASSERT_EQ(chdir("elsewhere"), 0);
            EXPECT_EQ(get("../sub/app.ini", "s", "a"), "9");
            ASSERT_EQ(chdir(".."), 0);
        }
        // The next update from where the journal is finishes it.
        ASSERT_EQ(ini_set_value_ex("sub/app.ini", "s", "b", "3", &o),
                  INI_UPDATED);
        EXPECT_EQ(read_file("sub/app.ini"), "[s]\r\na=9\r\nb=3\r\n") << tmp_dir;
        EXPECT_FALSE(file_exists(*tmp_dir ? std::string(tmp_dir) + "/tmp.ini"
                                          : std::string("tmp.ini")));
    }
}

// A copy back cut off after the mark, its journal where a lookup finds it
// but not where the next update keeps its own tmp.ini: in the current
// directory of a plain call while the command keeps tmp.ini beside the
// file, or beside a link to the file while the next update names the file
// itself. A lookup reads the text the file is becoming; the next update,
// a put under the common rules as the command makes it, must finish that
// copy back or refuse, and never take the mark's Ctrl-Z for the end of an
// empty text, write its own text over the file and so let the journal of
// the whole text go as stale.
TEST_F(DataSafety, AnUpdateNeverWritesOverAFileMarkedByAJournalElsewhere)
{
    struct Case {
        const char *what;
        const char *cut_name, *cut_tmp_dir; // the update cut off
        const char *journal;                // where it left tmp.ini
    };
    const Case cases[] = {
        {"journal in the current directory", "sub/app.ini", "", "tmp.ini"},
        // A journal beside another name of the file (a link) is not looked
        // for: updates of one file keep to one name.
    };
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("link", 0755), 0);
    ASSERT_EQ(symlink("../sub/app.ini", "link/app.ini"), 0);
    const std::string old_text = "[s]\r\na=1\r\nb=2\r\n";
    const std::string journaled = "[s]\r\na=9\r\nb=2\r\n";
    for (const Case &c : cases) {
        unlink("tmp.ini");
        unlink("link/tmp.ini");
        write_file("sub/app.ini", old_text);
        struct ini_options cut = {};
        cut.tmp_dir = c.cut_tmp_dir;
        plat_seam_reset();
        ASSERT_EQ(ini_set_value_ex(c.cut_name, "s", "a", "9", &cut),
                  INI_UPDATED)
            << c.what;
        const long mark_synced =
            call_number(plat_seam, PLAT_OP_SYNC, c.cut_name, 1);
        ASSERT_GT(mark_synced, 0) << c.what;
        write_file("sub/app.ini", old_text);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            plat_seam_reset();
            plat_seam.kill_at = mark_synced + 1;
            ini_set_value_ex(c.cut_name, "s", "a", "9", &cut);
            _exit(0);
        }
        int status;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(read_file("sub/app.ini")[0], '\x1a') << c.what;
        ASSERT_TRUE(is_journal_of(read_file(c.journal), journaled)) << c.what;
        const std::string marked = read_file("sub/app.ini");
        EXPECT_EQ(get(c.cut_name, "s", "b"), "2") << c.what;

        // The command's put: tmp.ini beside the file as it names it.
        struct ini_options beside = {};
        beside.tmp_dir = "sub";
        beside.rules = INI_RULES_COMMON;
        const int16_t r =
            ini_put_value_ex("sub/app.ini", "s", "n", "v", &beside);
        const std::string after = read_file("sub/app.ini");
        if (r == INI_UPDATED) {
            EXPECT_EQ(shown(after), shown(journaled + "n=v\r\n")) << c.what;
        } else {
            EXPECT_EQ(r, INI_FILE_ERROR) << c.what;
            EXPECT_EQ(shown(after), shown(marked)) << c.what;
            EXPECT_TRUE(is_journal_of(read_file(c.journal), journaled))
                << c.what;
        }
        // Whatever it did, the text is not lost: the next update from
        // where the journal lies finds it whole.
        EXPECT_EQ(ini_set_value_ex(c.cut_name, "s", "b", "3", &cut),
                  INI_UPDATED)
            << c.what;
        EXPECT_NE(read_file("sub/app.ini").find("a=9\r\nb=3\r\n"),
                  std::string::npos)
            << c.what << ": " << shown(read_file("sub/app.ini"));
    }
}

// Where a cut is ignored (some DOS drives), a Ctrl-Z at the new end keeps
// every reader from the old tail: no junk line, no second key.
TEST_F(DataSafety, AnIgnoredCutDoesNotShow)
{
    write_file("test.ini", "[s]\r\nk=a-long-old-value\r\nother=4711\r\n");
    plat_seam_reset();
    plat_seam.ignore_cut = 1;
    EXPECT_EQ(ini_set_value("test.ini", "s", "k", "1"), INI_UPDATED);
    plat_seam_reset();
    const std::string bytes = read_file("test.ini");
    EXPECT_EQ(shown(bytes.substr(0, bytes.find('\x1a'))),
              shown("[s]\r\nk=1\r\nother=4711\r\n"));
    EXPECT_EQ(get("test.ini", "s", "other"), "4711");
    EXPECT_EQ(ini_set_value("test.ini", "s", "other", "5"), INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\nk=1\r\nother=5\r\n");
}

// A small file system that fills: the disk has room for tmp.ini but not
// for the INI file to grow. With fallocate (tmpfs has it) and without (the
// seam turns it off, as on vfat or ext4 without extents), the update fails
// before the file is marked: it keeps its old text and reads as it did.
TEST_F(DataSafety, AFullDiskLeavesTheFileAsItWas)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    ASSERT_EQ(mkdir("disk", 0755), 0);
    ASSERT_EQ(mount("tmpfs", "disk", "tmpfs", 0, "size=256k"), 0)
        << strerror(errno);
    ASSERT_EQ(chdir("disk"), 0);
    for (int no_fallocate : {0, 1}) {
        // Two pages less 20 bytes; the new value makes it three pages.
        const std::string old_text =
            "[s]\r\nk=1\r\n" + std::string(8192 - 20 - 10, 'x') + "\r\n";
        write_file("test.ini", old_text);
        int fd = open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // Room for tmp.ini (its text and record: four pages) and no more.
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        ASSERT_EQ(ftruncate(fd, st.st_size - 4 * 4096), 0);
        close(fd);
        plat_seam_reset();
        plat_seam.no_fallocate = no_fallocate;
        EXPECT_EQ(
            ini_set_value("test.ini", "s", "k", std::string(60, 'n').c_str()),
            INI_FILE_ERROR)
            << no_fallocate;
        plat_seam_reset();
        EXPECT_EQ(shown(read_file("test.ini")), shown(old_text))
            << no_fallocate;
        EXPECT_EQ(get("test.ini", "s", "k"), "1") << no_fallocate;
        // Room again: the next update removes the stale journal and works.
        ASSERT_EQ(unlink("filler"), 0);
        EXPECT_EQ(ini_set_value("test.ini", "s", "k", "2"), INI_UPDATED);
        EXPECT_FALSE(file_exists("tmp.ini"));
    }
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(umount("disk"), 0);
}

// Counts the opens of the inode at `name` while `fn` runs.
template <class F> int opens_of(const char *name, F fn)
{
    int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(in, 0);
    EXPECT_GE(inotify_add_watch(in, name, IN_OPEN), 0);
    fn();
    int opens = 0;
    alignas(struct inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0)
        for (char *p = buf; p < buf + n; p += sizeof(struct inotify_event) +
                                              ((struct inotify_event *)p)->len)
            opens++;
    close(in);
    return opens;
}

// A racer swaps a FIFO in under the INI file's name, in a loop, while
// lookups and updates run; a FIFO named tmp.ini stops an update before it
// is opened. Not one open of the FIFO happens.
TEST_F(DataSafety, NoFifoIsEverOpened)
{
    write_file("test.ini", "[s]\r\na=1\r\n");
    ASSERT_EQ(mkfifo("swap", 0600), 0);
    int opens = opens_of("swap", [] {
        std::atomic<bool> stop{false};
        std::thread racer([&] {
            while (!stop)
                syscall(SYS_renameat2, AT_FDCWD, "test.ini", AT_FDCWD, "swap",
                        2 /* RENAME_EXCHANGE */);
        });
        for (int i = 0; i < 2000; i++) {
            char value[INI_LINE_SIZE];
            ini_get_value("test.ini", "s", "a", value);
            if (i % 4 == 0)
                ini_set_value("test.ini", "s", "a", "2");
        }
        stop = true;
        racer.join();
    });
    EXPECT_EQ(opens, 0);

    // The racer may have left either name on the FIFO.
    unlink("swap");
    unlink("test.ini");
    unlink("tmp.ini");
    ASSERT_EQ(mkfifo("tmp.ini", 0600), 0);
    write_file("test.ini", "[s]\r\na=1\r\n");
    opens = opens_of("tmp.ini", [] {
        struct ini_reason why;
        struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
        EXPECT_EQ(ini_set_value_ex("test.ini", "s", "a", "2", &o),
                  INI_FILE_ERROR);
        EXPECT_EQ(why.step, INI_STEP_NOT_OURS);
        EXPECT_EQ(why.file, INI_FILE_TMP);
    });
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");
}

// Runs `call` in a child that stops right before its call `hold_at`;
// `meanwhile` runs then, and the child goes on. Returns the child's exit
// status (its result) or -1.
template <class F, class G> int held_at(long hold_at, F call, G meanwhile)
{
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        plat_seam_reset();
        plat_seam.hold_at = hold_at;
        plat_seam.hold_signal = to_parent[1];
        plat_seam.hold_release = to_child[0];
        _exit(call());
    }
    char c;
    if (read(to_parent[0], &c, 1) == 1)
        meanwhile(pid);
    (void)!write(to_child[1], "g", 1);
    int status;
    waitpid(pid, &status, 0);
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]})
        close(fd);
    return WIFEXITED(status)     ? WEXITSTATUS(status)
           : WIFSIGNALED(status) ? 1000 + WTERMSIG(status)
                                 : -1;
}

// What an update of other.ini finds: a copy back into test.ini of
// CUT_OFF_TEXT that a crash cut off, test.ini marked, tmp.ini its journal.
const std::string CUT_OFF_TEXT = "[s]\r\na=9\r\n";
void leave_cut_off()
{
    write_file("test.ini", JOURNAL_MARK);
    write_file("tmp.ini", journal_of(CUT_OFF_TEXT, "test.ini"));
    write_file("other.ini", "[o]\r\nk=1\r\n");
}

// Returns the number of the `nth` call `op` on test.ini, by the full name
// the journal holds, in a clean update of other.ini that finishes the copy
// back leave_cut_off leaves (and leaves again), or -1.
long recovery_call(plat_op op, int nth)
{
    char full[4096];
    leave_cut_off();
    if (!realpath("test.ini", full))
        return -1;
    plat_seam_reset();
    const int16_t r = ini_set_value("other.ini", "o", "k", "2");
    const std::string logged(full, strnlen(full, 15)); // as the seam logs it
    const long at = r == INI_UPDATED && read_file("test.ini") == CUT_OFF_TEXT
                        ? call_number(plat_seam, op, logged.c_str(), nth)
                        : -1;
    plat_seam_reset();
    leave_cut_off();
    return at;
}

// Puts another file in place of test.ini, as another process may.
void rename_over(pid_t)
{
    write_file("new.ini", "[s]\r\na=5\r\n");
    rename("new.ini", "test.ini");
}

// A lookup of test.ini held right before its first call `op` on it while
// another file is renamed over the name must read that file, and log
// `again` calls of `again_op`, in which it took the lock again: `fault`
// where it does not.
void expect_lookup_over_rename(plat_op op, plat_op again_op, long again,
                               const char *fault)
{
    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    char value[INI_LINE_SIZE];
    ASSERT_EQ(ini_get_value("test.ini", "s", "a", value), INI_FOUND);
    const long hold_at = call_number(plat_seam, op, "test.ini", 1);
    ASSERT_GT(hold_at, 0);
    int got = held_at(
        hold_at,
        [again_op, again] {
            char v[INI_LINE_SIZE];
            int16_t r = ini_get_value("test.ini", "s", "a", v);
            return r == INI_FOUND && v[0] == '5' &&
                           plat_seam.calls[again_op] == again
                       ? 0
                       : 1;
        },
        rename_over);
    EXPECT_EQ(got, 0) << fault;
}

// A file renamed over the name between the lock and the open is not the
// file locked: a lookup takes the lock again (two locks logged) and reads
// the new file; an update stops, with that file untouched. And a file
// renamed over the name between a lock's open and its flock is locked
// again, on the new file. Nor is a file renamed over the name after the
// scan written, or one renamed over the file that a cut-off copy back is
// to finish.
TEST_F(DataSafety, OnlyTheLockedFileIsReadOrWritten)
{
    expect_lookup_over_rename(PLAT_OP_OPEN, PLAT_OP_LOCK, 2,
                              "the lookup read a file it had not locked");

    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    long open_at = call_number(plat_seam, PLAT_OP_OPEN, "test.ini", 1);
    write_file("test.ini", "[s]\r\na=1\r\n");
    int got = held_at(
        open_at, [] { return ini_set_value("test.ini", "s", "a", "9"); },
        rename_over);
    EXPECT_EQ(got, INI_FILE_ERROR);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=5\r\n");
    EXPECT_FALSE(file_exists("tmp.ini"));

    // Between the lock's open and its flock: the lock is taken again.
    expect_lookup_over_rename(
        PLAT_OP_LOCK_WAIT, PLAT_OP_RELOCK, 1,
        "the lock stayed on a file the name no longer names");

    // Between the scan and the copy back, which writes through the handle
    // that scanned (step 6 checks the name, its last look at test.ini
    // before the copy): the new file is left alone, and the new text stays
    // in tmp.ini for the user, whose record names a file that the name no
    // longer holds, so that the next update keeps it too.
    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    const long checked_at =
        call_number(plat_seam, PLAT_OP_IDENTIFY, "test.ini", -1);
    ASSERT_GT(checked_at, 0);
    write_file("test.ini", "[s]\r\na=1\r\n");
    got = held_at(
        checked_at, [] { return ini_set_value("test.ini", "s", "a", "9"); },
        rename_over);
    EXPECT_EQ(got, INI_FILE_ERROR)
        << "the copy back went to a file renamed away";
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=5\r\n");
    EXPECT_TRUE(is_journal_of(read_file("tmp.ini"), "[s]\r\na=9\r\n"));
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "6"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=5\r\n");
    ASSERT_EQ(unlink("tmp.ini"), 0);

    // Between the recovery's look at a cut-off copy back and its reopen of
    // the file to finish it (its second open by the record's full name):
    // the new file is not written, and the journal stays.
    const long reopen_at = recovery_call(PLAT_OP_OPEN, 2);
    ASSERT_GT(reopen_at, 0);
    const std::string journal = read_file("tmp.ini");
    got = held_at(
        reopen_at, [] { return ini_set_value("other.ini", "o", "k", "2"); },
        rename_over);
    EXPECT_EQ(got, INI_FILE_ERROR)
        << "the recovery finished its copy back in a file renamed over it";
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=5\r\n");
    EXPECT_EQ(read_file("tmp.ini"), journal);
    EXPECT_EQ(read_file("other.ini"), "[o]\r\nk=1\r\n");
}

// The platform layer really asks the system to put each step on disk.
TEST_F(DataSafety, EverySyncReachesTheSystem)
{
    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    long before = fsyncs;
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(fsyncs - before, plat_seam.calls[PLAT_OP_SYNC] +
                                   plat_seam.calls[PLAT_OP_SYNC_DIR]);
    EXPECT_GE(plat_seam.calls[PLAT_OP_SYNC], 4); // tmp.ini, mark, text, head
}

// Where room is reserved by writing, the Ctrl-Z at the old end reaches the
// disk alone, before the zero bytes behind it: a power cut between them
// can then leave a longer file (FAT keeps the new size with the blocks'
// old contents) but never bytes before a Ctrl-Z that readers would take
// for lines.
TEST_F(DataSafety, ARoomWrittenPutsItsCtrlZOnDiskFirst)
{
    const std::string old_text = "[s]\r\na=1\r\n";
    write_file("test.ini", old_text);
    struct stat st;
    ASSERT_EQ(stat("test.ini", &st), 0);
    plat_seam_reset();
    plat_seam.no_fallocate = 1;
    synced_count = 0;
    watched = st.st_ino;
    int r = ini_set_value("test.ini", "s", "a", std::string(40, 'x').c_str());
    watched = 0;
    plat_seam_reset();
    ASSERT_EQ(r, INI_UPDATED);
    long first_longer = -1;
    for (int i = 0; i < synced_count && first_longer < 0; i++)
        if (synced_sizes[i] > (long)old_text.size())
            first_longer = synced_sizes[i];
    EXPECT_EQ(first_longer, (long)old_text.size() + 1);
}

// With its signals held, an update interrupted (SIGINT) while it rewrites
// the file finishes first and then ends by the signal: no marked file.
// Without, it would die with the file marked. The same for the copy back
// it finishes from a journal left behind.
TEST_F(DataSafety, HeldSignalsWaitForTheCopyBack)
{
    const std::string old_text = "[s]\r\na=1\r\n";
    write_file("test.ini", old_text);
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    // The update's own copy back into test.ini, or the one it finishes
    // there, by the file's full name, for a journal left behind before it
    // updates other.ini.
    const long in_copy[2] = {call_number(plat_seam, PLAT_OP_CUT, "test.ini", 1),
                             recovery_call(PLAT_OP_CUT, 1)};
    ASSERT_GT(in_copy[0], 0);
    ASSERT_GT(in_copy[1], 0);
    for (int recovery : {0, 1}) {
        for (int hold : {1, 0}) {
            if (recovery) {
                leave_cut_off();
            } else {
                unlink("tmp.ini");
                write_file("test.ini", old_text);
            }
            int got = held_at(
                in_copy[recovery],
                [hold, recovery] {
                    struct ini_options o = {nullptr, hold, nullptr, 0, 0, 0};
                    return (int)(recovery ? ini_set_value_ex("other.ini", "o",
                                                             "k", "2", &o)
                                          : ini_set_value_ex("test.ini", "s",
                                                             "a", "9", &o));
                },
                [](pid_t pid) { kill(pid, SIGINT); });
            const std::string where =
                std::string(recovery ? "recovery" : "update") +
                (hold ? ", held" : "");
            EXPECT_EQ(got, 1000 + SIGINT) << where;
            if (hold) {
                EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n") << where;
            } else {
                EXPECT_EQ(read_file("test.ini")[0], '\x1a') << where;
                EXPECT_EQ(get("test.ini", "s", "a"), "9") << where;
            }
            if (recovery) {
                EXPECT_EQ(read_file("other.ini"), "[o]\r\nk=1\r\n") << where;
            } else if (hold) {
                EXPECT_FALSE(file_exists("tmp.ini")) << where;
            }
        }
    }
}

// A lookup, an update, a put that creates its file, a remove and a
// listing's step each run on a thread with a 128 KiB stack, the default of
// musl-based systems.
TEST_F(DataSafety, CallsFitASmallStack)
{
#if defined(__SANITIZE_ADDRESS__)
    const size_t stack = 512 * 1024; // the sanitizer's frames are larger
#else
    const size_t stack = 128 * 1024;
#endif
    write_file("test.ini", "[s]\r\na=1\r\n");
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
    static int16_t results[6];
    pthread_t t;
    ASSERT_EQ(pthread_create(
                  &t, &attr,
                  [](void *) -> void * {
                      char v[INI_LINE_SIZE];
                      results[0] = ini_get_value("test.ini", "s", "a", v);
                      results[1] = ini_set_value("test.ini", "s", "a", "9");
                      // An update that first finishes a cut-off copy back.
                      write_file("tmp.ini",
                                 journal_of("[s]\r\na=7\r\n", "test.ini"));
                      write_file("test.ini", JOURNAL_MARK);
                      results[2] = ini_set_value("test.ini", "s", "a", "8");
                      results[3] = ini_put_value("new.ini", "s", "k", "v");
                      results[4] = ini_remove_key("new.ini", "s", "k");
                      struct ini_cursor cursor = {};
                      char k[INI_LINE_SIZE];
                      results[5] = ini_next_key("test.ini", "s", &cursor, k, v);
                      return nullptr;
                  },
                  nullptr),
              0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(results[0], INI_FOUND);
    EXPECT_EQ(results[1], INI_UPDATED);
    EXPECT_EQ(results[2], INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=8\r\n");
    EXPECT_EQ(results[3], INI_UPDATED);
    EXPECT_EQ(results[4], INI_UPDATED);
    EXPECT_EQ(read_file("new.ini"), "[s]\r\n");
    EXPECT_EQ(results[5], INI_FOUND);
}

// Runs `fn` in a child process as the user `uid` (its group the same
// number, no other groups; 0: root, as the test) from the directory `dir`,
// and returns what it returns, or 90 when the switch failed.
template <class F> int as_user(uid_t uid, const char *dir, F fn)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if ((uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 ||
                          setuid(uid) != 0)) ||
            chdir(dir) != 0)
            _exit(90);
        _exit(fn());
    }
    int status;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const uid_t NOBODY = 65534, SOMEONE = 65533;

// A directory "shared" that every user may write, in a scratch directory
// that every user may pass through.
void make_shared_directory()
{
    ASSERT_EQ(chmod(".", 0711), 0);
    ASSERT_EQ(mkdir("shared", 0777), 0);
    ASSERT_EQ(chmod("shared", 0777), 0);
}

// A stale journal of a file that may not be written (a read-only file, or
// one on a read-only mount) is told stale by reading it, so it never stops
// the updates of other files in the directory.
TEST_F(DataSafety, AReadOnlyFilesJournalBlocksNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the case as another user";
    make_shared_directory();
    // nobody, who cannot write a file whose mode says so
    EXPECT_EQ(as_user(NOBODY, "shared",
                      [] {
                          write_file("ro.ini", "[s]\r\nk=1\r\n");
                          write_file("other.ini", "[s]\r\nk=1\r\n");
                          write_file("tmp.ini",
                                     journal_of("[s]\r\nk=2\r\n", "ro.ini"));
                          if (chmod("ro.ini", 0444) != 0)
                              return 91;
                          return ini_set_value("other.ini", "s", "k", "2") ==
                                             INI_UPDATED &&
                                         !file_exists("tmp.ini") &&
                                         read_file("ro.ini") == "[s]\r\nk=1\r\n"
                                     ? 0
                                     : 92;
                      }),
              0);
}

// In a directory that users share, an update refused for a file that its
// user may not write (as a user found it, a read-only file of another)
// leaves no tmp.ini: the next update, by the file's owner or anyone,
// finds nothing in its way.
TEST_F(DataSafety, AFileThatMayNotBeWrittenLeavesNothingInTheWay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the case as another user";
    make_shared_directory();
    const std::string text = "[s]\r\nk=v\r\n";
    write_file("shared/a.ini", text); // root's
    ASSERT_EQ(chmod("shared/a.ini", 0444), 0);
    const int status = as_user(NOBODY, "shared", [&text] {
        struct ini_reason why = {0, 0, 0, 0, 0, 0};
        struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
        int16_t r = ini_set_value_ex("a.ini", "s", "k", "x", &o);
        return r != INI_FILE_ERROR           ? 1
               : why.step != INI_STEP_REOPEN ? 2
               : why.file != INI_FILE_INI    ? 3
               : why.error != EACCES         ? 4
               : file_exists("tmp.ini")      ? 5
               : read_file("a.ini") != text  ? 6
                                             : 0;
    });
    EXPECT_EQ(status, 0) << "1: not a file error; 2, 3, 4: the step, file or "
                            "code is wrong; 5: tmp.ini stays; 6: a.ini changed";
    // Its owner, who may write it, updates it next.
    EXPECT_EQ(as_user(0, "shared",
                      [] {
                          return ini_set_value("a.ini", "s", "k", "y") ==
                                             INI_UPDATED &&
                                         !file_exists("tmp.ini")
                                     ? 0
                                     : 1;
                      }),
              0);
    EXPECT_EQ(read_file("shared/a.ini"), "[s]\r\nk=y\r\n");
}

// A tmp.ini that another user's update left in a shared directory is
// reported for what it is, with its owner; only that user finishes or
// removes it. One that holds no record is the owner's all the same where
// it cannot be read, and not the module's where it can (as root may).
TEST_F(DataSafety, AnotherUsersTmpNamesItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the case as another user";
    make_shared_directory();
    struct Case {
        const char *what;
        bool journal; // nobody's tmp.ini is a partial copy, else notes
        uid_t who;    // the user whose update meets it
        int16_t step;
        long owner;
    };
    const Case cases[] = {
        {"a journal, met by another user", true, SOMEONE, INI_STEP_OTHER_OWNER,
         (long)NOBODY},
        {"a journal, met by root", true, 0, INI_STEP_OTHER_OWNER, (long)NOBODY},
        {"no record, unreadable", false, SOMEONE, INI_STEP_OTHER_OWNER,
         (long)NOBODY},
        {"no record, read by root", false, 0, INI_STEP_NOT_OURS, -1},
    };
    for (const Case &c : cases) {
        const bool journal = c.journal;
        ASSERT_EQ(as_user(NOBODY, "shared",
                          [journal] {
                              unlink("tmp.ini");
                              write_file("b.ini",
                                         "[s]\r\nk=1\r\n[s]\r\n[t]\r\n");
                              if (!journal) {
                                  write_file("tmp.ini", "notes\r\n");
                                  return chmod("tmp.ini", 0600) == 0 ? 0 : 1;
                              }
                              return ini_set_value("b.ini", "s", "k", "2") ==
                                                 INI_NOT_FOUND &&
                                             file_exists("tmp.ini")
                                         ? 0
                                         : 2;
                          }),
                  0)
            << c.what;
        const std::string tmp = read_file("shared/tmp.ini");
        write_file("shared/o.ini", "[s]\r\nk=1\r\n");
        ASSERT_EQ(chmod("shared/o.ini", 0666), 0);
        const int got = as_user(c.who, "shared", [] {
            struct ini_reason why = {0, 0, 0, 0, 0, 0};
            struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
            int16_t r = ini_set_value_ex("o.ini", "s", "k", "2", &o);
            // The reason, through the exit status: the step and the owner.
            return r != INI_FILE_ERROR         ? 255
                   : why.owner == (long)NOBODY ? why.step * 10 + 1
                   : why.owner == -1           ? why.step * 10 + 2
                                               : why.step * 10 + 3;
        });
        EXPECT_EQ(got, c.step * 10 + (c.owner == -1 ? 2 : 1)) << c.what;
        EXPECT_EQ(read_file("shared/tmp.ini"), tmp) << c.what;
        EXPECT_EQ(read_file("shared/o.ini"), "[s]\r\nk=1\r\n") << c.what;
    }
    // Its owner's next update removes the stale journal, and goes on.
    EXPECT_EQ(as_user(NOBODY, "shared",
                      [] {
                          unlink("tmp.ini");
                          return ini_set_value("b.ini", "s", "k", "2") ==
                                             INI_NOT_FOUND &&
                                         file_exists("tmp.ini") &&
                                         ini_set_value("o.ini", "s", "k",
                                                       "2") == INI_UPDATED &&
                                         !file_exists("tmp.ini")
                                     ? 0
                                     : 1;
                      }),
              0);
}

// A copy back cut off after the mark, its journal another user's (readable
// by its owner alone): a lookup by a user who cannot read the journal does
// not know the text, and must say so; the marked file is no empty text in
// which a key or a section is not found.
TEST_F(DataSafety, AMarkedFileWhoseJournalCannotBeReadIsNoEmptyText)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the case as another user";
    ASSERT_EQ(chmod(".", 0711), 0); // the scratch directory, to pass through
    ASSERT_EQ(mkdir("shared", 0777), 0);
    ASSERT_EQ(chmod("shared", 0777), 0);
    const std::string journaled = "[s]\r\na=9\r\nb=2\r\n";
    write_file("shared/test.ini", JOURNAL_MARK + journaled.substr(9));
    ASSERT_EQ(chmod("shared/test.ini", 0644), 0);
    write_file("shared/tmp.ini", journal_of(journaled, "shared/test.ini"));
    ASSERT_EQ(chmod("shared/tmp.ini", 0600), 0);
    struct ini_options o = {};
    o.tmp_dir = "shared";
    o.rules = INI_RULES_COMMON;
    char value[INI_LINE_SIZE];
    ASSERT_EQ(ini_get_value_ex("shared/test.ini", "s", "b", value, &o),
              INI_FOUND);
    ASSERT_STREQ(value, "2");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // nobody, who may read the INI file but not the journal
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        const int16_t got =
            ini_get_value_ex("shared/test.ini", "s", "b", value, &o);
        struct ini_cursor cursor = {};
        char name[INI_LINE_SIZE];
        const int16_t listed =
            ini_next_section_ex("shared/test.ini", &cursor, name, &o);
        _exit(got == INI_FILE_ERROR && listed == INI_FILE_ERROR ? 0
              : got == INI_NOT_FOUND                            ? 91
                                                                : 92);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << (WEXITSTATUS(status) == 91
                ? "the lookup found no key b in the text it could not read"
                : "the lookup or the listing did not fail");
    EXPECT_EQ(read_file("shared/test.ini"), JOURNAL_MARK + journaled.substr(9));
}

// A file renamed over tmp.ini while an update is about to remove it is
// somebody's: it stays.
TEST_F(DataSafety, RemovesOnlyItsOwnTmp)
{
    write_file("test.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    ASSERT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    long remove_at = call_number(plat_seam, PLAT_OP_REMOVE, "tmp.ini", -1);
    ASSERT_GT(remove_at, 0);
    write_file("test.ini", "[s]\r\na=1\r\n");
    int got = held_at(
        remove_at, [] { return (int)ini_set_value("test.ini", "s", "a", "9"); },
        [](pid_t) {
            write_file("mine.txt", "my notes\r\n");
            rename("mine.txt", "tmp.ini");
        });
    EXPECT_EQ(got, INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
    EXPECT_EQ(read_file("tmp.ini"), "my notes\r\n");
}

// The driver, four lookups and an update, runs whole under `ulimit -s 128`.
TEST_F(DataSafety, TheDriverRunsUnderASmallStackLimit)
{
    write_file("test.ini", read_file(SAMPLE_PATH));
    const std::string command =
        std::string("bash -c 'ulimit -s 128 && exec \"$0\"' ") + INITEST_PATH +
        " > out.txt";
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_NE(read_file("out.txt").find("Update Successful"), std::string::npos)
        << read_file("out.txt");
}

} // namespace
