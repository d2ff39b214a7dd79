// What the Windows backend does in Win32 terms: the journal's names of a
// file, hidden until published, devices and long and non-ASCII names, the
// locks' handles, the 4 GiB limit of its offsets, the system's texts, and
// the command's words in UTF-16.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "ini/ini.h"
#include "plat_raw.h"
#include "test_stream.h"
#include "test_util.h"
#include "win.h"

namespace
{

// A stream with a buffer of a few hundred bytes.
using test_stream = buffered_stream<PLAT_MIN_BUF_SIZE + 400>;

class Windows : public ScratchDir
{
};

std::wstring wide(const std::string &utf8)
{
    wchar_t w[32768];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w, 32768);
    return n > 0 ? std::wstring(w) : std::wstring();
}

// The current directory as the API's full path, "\\?\" before it.
std::string full_cwd()
{
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    return std::string("\\\\?\\") + cwd;
}

// Writes `bytes` to the file at the full path `path` (UTF-16, any length).
bool write_wide(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    bool ok = h != INVALID_HANDLE_VALUE &&
              WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr) &&
              n == bytes.size();
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return ok;
}

std::string read_wide(const std::wstring &path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    char buf[4096];
    DWORD n;
    while (h != INVALID_HANDLE_VALUE &&
           ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.append(buf, n);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return bytes;
}

// The full name is the final path, in UTF-8 and from the drive on, and the
// key the volume's serial number and the file's index: the same file by
// every name, and by a second name (a hard link) too.
TEST_F(Windows, NamesAFileForTheJournal)
{
    ASSERT_EQ(mkdir("sub", 0), 0);
    write_file("sub/a.ini", "x\n");
    ASSERT_EQ(link("sub/a.ini", "b.ini"), 0);
    const std::string want = full_cwd() + "\\sub\\a.ini";
    std::string key;
    for (const char *name : {"sub/a.ini", "./sub/../sub/a.ini", "sub\\a.ini",
                             "SUB\\A.INI", "sub/a.ini.", "b.ini"}) {
        test_stream f;
        struct plat_file_id id;
        ASSERT_EQ(plat_open(&f, name, "rt"), 0) << name;
        EXPECT_EQ(plat_identify(&f, name, &id), 0);
        EXPECT_EQ(plat_is_file(&f, name, &id), 1);
        EXPECT_EQ(plat_close(&f), 0);
        if (std::string(name) != "b.ini") {
            EXPECT_STRCASEEQ(id.name, want.c_str()) << name;
        }
        if (key.empty())
            key = id.serial;
        EXPECT_EQ(std::string(id.serial), key) << name;
        EXPECT_EQ(key.find(':'), key.find_last_of(':')) << key;
    }
    write_file("c.ini", "x\n");
    test_stream f;
    struct plat_file_id id;
    ASSERT_EQ(plat_open(&f, "c.ini", "rt"), 0);
    EXPECT_EQ(plat_identify(&f, "c.ini", &id), 0);
    EXPECT_NE(std::string(id.serial), key);
    EXPECT_EQ(plat_close(&f), 0);

    EXPECT_EQ(plat_exists("sub/a.ini"), 1);
    EXPECT_EQ(plat_exists("sub"), 1);
    EXPECT_EQ(plat_exists("sub/missing.ini"), 0);
    EXPECT_EQ(plat_exists("missing/x.ini"), 0);
    EXPECT_EQ(plat_sync_dir("sub/x.ini"), 0);
    EXPECT_EQ(plat_sync_dir("x.ini"), 0);
    EXPECT_EQ(plat_sync_dir("missing/x.ini"), -1);
}

TEST_F(Windows, TellsWhetherTwoNamesAreOneFile)
{
    write_file("a.ini", "x\n");
    ASSERT_EQ(link("a.ini", "b.ini"), 0);
    write_file("d.ini", "x\n");
    EXPECT_EQ(plat_same_file("a.ini", "a.ini"), 1);
    EXPECT_EQ(plat_same_file("a.ini", ".\\A.INI"), 1);
    EXPECT_EQ(plat_same_file("a.ini", "b.ini"), 1);
    EXPECT_EQ(plat_same_file("a.ini", "d.ini"), 0);
    EXPECT_EQ(plat_same_file("a.ini", "missing.ini"), 0);
    EXPECT_EQ(plat_same_file("NUL", "NUL"), 0) << "a device is not opened";
    // The update refuses tmp.ini by any of its names.
    write_file("tmp.ini", "[s]\r\na=1\r\n");
    ASSERT_EQ(link("tmp.ini", "other.ini"), 0);
    for (const char *name : {"TMP.INI", ".\\tmp.ini", "other.ini"})
        EXPECT_EQ(ini_set_value(name, "s", "a", "9"), INI_FILE_ERROR) << name;
    EXPECT_EQ(read_file("tmp.ini"), "[s]\r\na=1\r\n");
}

// "w+tx" creates a hidden file that no other name shares; plat_publish
// shows it. A file with two names is not the user's own.
TEST_F(Windows, CreatesAHiddenFileOfItsOwn)
{
    write_file("there.ini", "keep\n");
    test_stream f;
    EXPECT_EQ(plat_open(&f, "there.ini", "w+tx"), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_FILE_EXISTS);
    EXPECT_EQ(read_file("there.ini"), "keep\n");

    ASSERT_EQ(plat_open(&f, "new.ini", "w+tx"), 0);
    EXPECT_TRUE(GetFileAttributesA("new.ini") & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(plat_is_unpublished(&f, "new.ini"), 1);
    EXPECT_EQ(plat_is_own(&f), 1);
    EXPECT_EQ(plat_write(&f, "a\n", 2), 0);
    EXPECT_EQ(plat_publish(&f, "new.ini"), 0);
    EXPECT_EQ(plat_is_unpublished(&f, "new.ini"), 0);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_FALSE(GetFileAttributesA("new.ini") & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(read_file("new.ini"), "a\r\n");

    ASSERT_EQ(plat_open(&f, "there.ini", "rb"), 0);
    EXPECT_EQ(plat_is_unpublished(&f, "there.ini"), 0);
    EXPECT_EQ(plat_is_own(&f), 1);
    EXPECT_EQ(plat_close(&f), 0);
    ASSERT_EQ(link("there.ini", "second.ini"), 0);
    ASSERT_EQ(plat_open(&f, "there.ini", "rb"), 0);
    EXPECT_EQ(plat_is_own(&f), 0) << "a file with two names";
    EXPECT_EQ(plat_close(&f), 0);
}

// "wtx" creates a file as any other is made: visible at once, and only
// where no file has the name.
TEST_F(Windows, CreatesANewFileAsAnyOther)
{
    write_file("a.ini", "keep\n");
    test_stream f;
    EXPECT_EQ(plat_open(&f, "a.ini", "wtx"), -1);
    EXPECT_EQ(read_file("a.ini"), "keep\n");
    ASSERT_EQ(plat_open(&f, "new.ini", "wtx"), 0);
    EXPECT_FALSE(GetFileAttributesA("new.ini") & FILE_ATTRIBUTE_HIDDEN);
    char piece[100];
    EXPECT_EQ(plat_read_piece(&f, piece, 100), -1) << "not for reading";
    EXPECT_EQ(plat_write(&f, "x\n", 2), 0);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_EQ(read_file("new.ini"), "x\r\n");
}

// Devices by every name that reaches them are refused before any open,
// with the system's code for it; so are names that are no UTF-8.
TEST_F(Windows, RefusesDevicesAndBadNamesWithAReason)
{
    test_stream f;
    for (const char *name : {"NUL", "con.ini", "COM1", "x\\..\\PRN.txt",
                             "\\\\.\\NUL", "\\\\?\\NUL", "\\\\.\\pipe\\x"}) {
        EXPECT_EQ(plat_open(&f, name, "rt"), -1) << name;
        EXPECT_EQ(plat_last_error(), PLAT_ERROR_NOT_FILE) << name;
    }
    EXPECT_EQ(plat_open(&f, "\xff.ini", "rt"), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(plat_open(&f, "", "rt"), -1);
    EXPECT_EQ(plat_open(&f, "missing.ini", "rt"), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_FILE_NOT_FOUND);
}

// Names in UTF-8, whatever the code pages, in the files' names and in the
// journal's record.
TEST_F(Windows, TakesNamesInUtf8)
{
    const std::string name = "caf\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac.ini";
    ASSERT_TRUE(write_wide(wide(name), "[s]\r\na=1\r\n"));
    char value[INI_LINE_SIZE];
    EXPECT_EQ(ini_get_value(name.c_str(), "s", "a", value), INI_FOUND);
    EXPECT_EQ(ini_set_value(name.c_str(), "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(read_wide(wide(name)), "[s]\r\na=9\r\n");
    EXPECT_FALSE(file_exists("tmp.ini"));

    test_stream f;
    struct plat_file_id id;
    ASSERT_EQ(plat_open(&f, name.c_str(), "rt"), 0);
    EXPECT_EQ(plat_identify(&f, name.c_str(), &id), 0);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_EQ(std::string(id.name), full_cwd() + "\\" + name);
}

// Paths longer than MAX_PATH work through "\\?\", up to what the record can
// name; longer ones are a file error.
TEST_F(Windows, TakesLongPathsUpToTheRecordsName)
{
    const std::string part(200, 'd');
    std::string rel;
    for (int i = 0; i < 4; i++) {
        rel += (i ? "\\" : "") + part;
        ASSERT_TRUE(
            CreateDirectoryW(wide(full_cwd() + "\\" + rel).c_str(), nullptr));
    }
    const std::string name = rel + "\\app.ini";
    ASSERT_GT(full_cwd().size() + name.size(), 800u);
    ASSERT_TRUE(write_wide(wide(full_cwd() + "\\" + name), "[s]\r\na=1\r\n"));
    char value[INI_LINE_SIZE];
    EXPECT_EQ(ini_get_value(name.c_str(), "s", "a", value), INI_FOUND);
    EXPECT_EQ(ini_set_value(name.c_str(), "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(read_wide(wide(full_cwd() + "\\" + name)), "[s]\r\na=9\r\n");
    const std::string full = full_cwd() + "\\" + name;
    EXPECT_EQ(ini_get_value(full.c_str(), "s", "a", value), INI_FOUND);

    // More than the record's 4096 bytes: refused as it stands.
    std::string too_long;
    while (too_long.size() < PLAT_NAME_SIZE)
        too_long += part + "\\";
    too_long += "app.ini";
    test_stream f;
    EXPECT_EQ(plat_open(&f, too_long.c_str(), "rt"), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(ini_set_value(too_long.c_str(), "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

// A lock's mandatory: a stream this thread opens on a file it holds locked
// is the lock's own open file (a duplicate of its handle), which may read
// and write it; another thread's stream is not.
TEST_F(Windows, AStreamOnALockedFileIsTheLocksOwn)
{
    write_file("a.ini", "0123456789");
    struct plat_lock lock;
    ASSERT_EQ(plat_lock(&lock, "a.ini", PLAT_LOCK_EXCLUSIVE, 0), 0);
    test_stream f;
    ASSERT_EQ(plat_open(&f, ".\\A.INI", "r+b"), 0);
    EXPECT_EQ(plat_lock_holds(&lock, &f), 1);
    // One open file: one position.
    LARGE_INTEGER three;
    three.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(lock.handle, three, nullptr, FILE_BEGIN));
    char c = 0;
    EXPECT_EQ(plat_raw_read(f.handle, &c, 1), 1);
    EXPECT_EQ(c, '3');
    EXPECT_EQ(plat_seek(&f, 0), 0);
    EXPECT_EQ(plat_write_bytes(&f, "ab", 2), 0);
    EXPECT_EQ(plat_close(&f), 0);

    // Another thread's stream has an open file of its own, at its start.
    ASSERT_TRUE(SetFilePointerEx(lock.handle, three, nullptr, FILE_BEGIN));
    char other_first = 0;
    std::thread other([&] {
        test_stream g;
        if (plat_open(&g, "a.ini", "rb") == 0) {
            plat_raw_read(g.handle, &other_first, 1);
            plat_close(&g);
        }
    });
    other.join();
    EXPECT_EQ(other_first, 'a');
    plat_unlock(&lock);
    EXPECT_EQ(read_file("a.ini"), "ab23456789");

    // Unlocked, a stream has an open file of its own.
    ASSERT_EQ(plat_open(&f, "a.ini", "rb"), 0);
    EXPECT_EQ(plat_raw_read(f.handle, &c, 1), 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(plat_close(&f), 0);
}

// The directory's lock is one for every name of the directory, and waits
// for another thread that holds it.
TEST_F(Windows, TheDirectorysLockIsOneMutex)
{
    ASSERT_EQ(mkdir("sub", 0), 0);
    struct plat_lock held;
    ASSERT_EQ(plat_lock(&held, "tmp.ini", PLAT_LOCK_DIRECTORY, 0), 0);
    std::atomic<bool> done{false};
    std::thread other([&] {
        struct plat_lock l;
        if (plat_lock(&l, "sub\\..\\TMP.INI", PLAT_LOCK_DIRECTORY, 0) == 0)
            plat_unlock(&l);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "the lock was taken twice";
    plat_unlock(&held);
    other.join();
    EXPECT_TRUE(done);
    // Another directory has a lock of its own.
    ASSERT_EQ(plat_lock(&held, "tmp.ini", PLAT_LOCK_DIRECTORY, 0), 0);
    done = false;
    std::thread elsewhere([&] {
        struct plat_lock l;
        if (plat_lock(&l, "sub\\tmp.ini", PLAT_LOCK_DIRECTORY, 0) == 0)
            plat_unlock(&l);
        done = true;
    });
    elsewhere.join();
    EXPECT_TRUE(done);
    plat_unlock(&held);
    struct plat_lock l;
    EXPECT_EQ(plat_lock(&l, "missing\\tmp.ini", PLAT_LOCK_DIRECTORY, 0), -1);
    EXPECT_EQ(plat_lock(&l, "sub", PLAT_LOCK_SHARED, 0), -1) << "a directory";
    EXPECT_EQ(plat_lock(&l, "NUL", PLAT_LOCK_SHARED, 0), -1) << "a device";
}

// Offsets are 32 bits: nothing is written past 4 GiB - 1, and a larger
// file's size is an error, not a wrong number. Room reserved never cuts.
TEST_F(Windows, KeepsWithinItsOffsetsAndNeverCutsToReserve)
{
    write_file("a.ini", std::string(1000, 'x'));
    test_stream f;
    ASSERT_EQ(plat_open(&f, "a.ini", "r+b"), 0);
    EXPECT_EQ(plat_reserve(&f, 10), 0);
    unsigned long size = 0;
    EXPECT_EQ(plat_size(&f, &size), 0);
    EXPECT_EQ(size, 1000u);
    ASSERT_EQ(plat_seek(&f, 0xFFFFFFF0ul), 0);
    EXPECT_EQ(plat_write_bytes(&f, std::string(32, 'y').data(), 32), 0);
    EXPECT_EQ(plat_sync(&f), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(plat_close(&f), -1);

    HANDLE h = CreateFileA("big.ini", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER past;
    past.QuadPart = 0x100000010ll;
    EXPECT_TRUE(SetFilePointerEx(h, past, nullptr, FILE_BEGIN) &&
                SetEndOfFile(h));
    CloseHandle(h);
    ASSERT_EQ(plat_open(&f, "big.ini", "rb"), 0);
    EXPECT_EQ(plat_size(&f, &size), -1);
    EXPECT_EQ(plat_last_error(), (long)ERROR_FILE_TOO_LARGE);
    plat_close(&f); // a stream whose call failed reports it again
}

TEST_F(Windows, GivesTheSystemsTextForAnError)
{
    char text[256];
    int n = win_error_text(ERROR_FILE_NOT_FOUND, text, sizeof text);
    EXPECT_GT(n, 0);
    EXPECT_EQ((size_t)n, strlen(text));
    EXPECT_NE(text[n - 1], '\n');
    EXPECT_NE(text[n - 1], '\r');
    EXPECT_NE(text[n - 1], ' ');
    EXPECT_STREQ((win_error_text(0x2345678, text, sizeof text), text),
                 "error 36984440");
    char small[8];
    win_error_text(ERROR_FILE_NOT_FOUND, small, sizeof small);
    EXPECT_LT(strlen(small), sizeof small);
}

// ini.exe takes its words in UTF-16 and hands them on in UTF-8; its
// messages go to a file in the console's code page (here, with no console,
// the OEM one).
TEST_F(Windows, TheCommandTakesAnyName)
{
    const std::string name = "\xc3\xb1-\xe6\x97\xa5.ini"; // "ñ-日.ini"
    ASSERT_TRUE(write_wide(wide(name), "[s]\r\nk=v\r\n"));
    EXPECT_EQ(program_run(INI_CMD_PATH, {"set", name, "s", "k", "\xc3\xa9"},
                          "out.txt", "err.txt"),
              0);
    EXPECT_EQ(read_wide(wide(name)), "[s]\r\nk=\xc3\xa9\r\n");
    EXPECT_EQ(program_run(INI_CMD_PATH, {"get", name, "s", "k"}, "out.txt",
                          "err.txt"),
              0);
    EXPECT_EQ(read_file("out.txt"), "\xc3\xa9\r\n") << "the value's bytes";

    const std::string missing = "\xc3\xb1.ini";
    EXPECT_EQ(program_run(INI_CMD_PATH, {"get", missing, "s", "k"}, "out.txt",
                          "err.txt"),
              2);
    char oem[16];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(GetOEMCP(), 0, L"\u00f1.ini", -1, oem,
                                sizeof oem, nullptr, &lossy);
    ASSERT_GT(n, 1);
    // The name, then the system's reason.
    const std::string err = read_file("err.txt");
    const std::string head = "ini: cannot open " + std::string(oem) + ": ";
    EXPECT_EQ(err.substr(0, head.size()), head) << shown(err);
    EXPECT_GT(err.size(), head.size() + 2) << shown(err);
    EXPECT_EQ(err.substr(err.size() - 2), "\r\n") << shown(err);
}

// Under the common rules ini.exe compares and writes a file's bytes as
// they stand: names and values from the command line are UTF-8, matched
// against the file's bytes without regard to ASCII letter case alone, so
// a file in another code page matches only where its bytes are the same.
TEST_F(Windows, TheCommandTakesTheFilesBytesAsTheyStand)
{
    struct {
        const char *what;
        std::string before;
        std::vector<std::string> args;
        int status;
        std::string out, after;
    } cases[] = {
        {"UTF-8 names and value",
         "[caf\xc3\xa9]\r\nn\xc3\xa4me = gr\xc3\xbcn\r\n",
         {"get", "a.ini", "Caf\xc3\xa9", "N\xc3\xa4ME"},
         0,
         "gr\xc3\xbcn\r\n",
         "[caf\xc3\xa9]\r\nn\xc3\xa4me = gr\xc3\xbcn\r\n"},
        {"no case beyond ASCII",
         "[caf\xc3\xa9]\r\nk=v\r\n",
         {"get", "a.ini", "CAF\xc3\x89", "k"},
         1,
         "",
         "[caf\xc3\xa9]\r\nk=v\r\n"},
        {"a value written as its UTF-8 bytes, the line end kept",
         "[s]\nk = v\n",
         {"set", "a.ini", "s", "k", "\xe2\x82\xac 5"},
         0,
         "",
         "[s]\nk = \xe2\x82\xac 5\n"},
        {"a name in another code page is other bytes",
         "[caf\xe9]\r\nk=v\r\n",
         {"get", "a.ini", "caf\xc3\xa9", "k"},
         1,
         "",
         "[caf\xe9]\r\nk=v\r\n"},
        {"and set -c adds the UTF-8 one",
         "[caf\xe9]\r\nk=v\r\n",
         {"set", "-c", "a.ini", "caf\xc3\xa9", "k", "w"},
         0,
         "",
         "[caf\xe9]\r\nk=v\r\n\r\n[caf\xc3\xa9]\r\nk=w\r\n"},
        {"a new line in a text without line ends ends in CR LF",
         "k=1",
         {"set", "-c", "a.ini", "", "j", "2"},
         0,
         "",
         "k=1\r\nj=2\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("a.ini", c.before);
        EXPECT_EQ(program_run(INI_CMD_PATH, c.args, "out.txt", "err.txt"),
                  c.status);
        EXPECT_EQ(read_file("out.txt"), c.out) << shown(read_file("out.txt"));
        EXPECT_EQ(read_file("err.txt"), "") << shown(read_file("err.txt"));
        EXPECT_EQ(read_file("a.ini"), c.after) << shown(read_file("a.ini"));
    }
}

} // namespace
