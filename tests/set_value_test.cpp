// Replacing a key's value through "tmp.ini": the rewritten bytes, the
// refusals, and what is left behind.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{

class SetValue : public ScratchDir
{
};

struct UpdateCase {
    const char *what;
    std::string before;
    const char *section;
    const char *key;
    std::string value;
    int16_t result;
    std::string after; // the INI file afterwards
    bool tmp_left;     // "tmp.ini" remains
};

const std::string L99(99, 'x');

TEST_F(SetValue, RewritesTheMatchingLines)
{
    const UpdateCase cases[] = {
        {"the old line gives way", "[header1]\nA = 1 ; old\n", "header1", "a",
         "9", INI_UPDATED, "[header1]\r\na=9\r\n", false},
        {"other lines keep their bytes",
         "; Note\n[header1]\nb = x\na = 1\n\n[other]\nz = Q\n", "header1", "a",
         "9", INI_UPDATED,
         "; Note\r\n[header1]\r\nb = x\r\na=9\r\n\r\n[other]\r\nz = Q\r\n",
         false},
        {"key and value as passed", "[s]\na=1\n", "S", "A", "Nine", INI_UPDATED,
         "[s]\r\nA=Nine\r\n", false},
        {"last line without newline", "[s]\na = 1", "s", "a", "9", INI_UPDATED,
         "[s]\r\na=9\r\n", false},
        {"same value", "[s]\na = 9\n", "s", "a", "9", INI_UPDATED,
         "[s]\r\na=9\r\n", false},
        {"first key of the occurrence only", "[s]\na=1\na=2\n", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\na=2\r\n", false},
        {"every occurrence", "[s]\na=1\n[t]\na=1\n[s]\na=2\n", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\n[t]\r\na=1\r\n[s]\r\na=9\r\n", false},
        {"long line passes through whole",
         "[t]\n" + std::string(250, 'y') + "\n[s]\na=1\n", "s", "a", "9",
         INI_UPDATED, "[t]\r\n" + std::string(250, 'y') + "\r\n[s]\r\na=9\r\n",
         false},
        {"long key line gives way whole",
         "[s]\na=" + std::string(250, 'v') + "\nb=2\n", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\nb=2\r\n", false},
        {"99-character key line and its newline piece",
         "[s]\na=" + std::string(97, 'v') + "\nb=1\n", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\nb=1\r\n", false},
        {"a continuing piece is never replaced", "[s]\n" + L99 + "a=1\na=2\n",
         "s", "a", "9", INI_UPDATED, "[s]\r\n" + L99 + "a=1\r\na=9\r\n", false},
        {"a continuing piece still ends the section",
         "[s]\n" + L99 + ";c\na=2\n", "s", "a", "9", INI_NOT_FOUND,
         "[s]\n" + L99 + ";c\na=2\n", false},
        {"zero bytes are kept", std::string("[s]\nx\0y\na=1\0z\n", 14), "s",
         "a", "9", INI_UPDATED, std::string("[s]\r\nx\0y\r\na=9\r\n", 15),
         false},
        {"lone CR is kept", "[s]\nb=1\r\r\na=1\n", "s", "a", "9", INI_UPDATED,
         "[s]\r\nb=1\r\r\na=9\r\n", false},
        {"nothing after Ctrl-Z", "[s]\na=1\n\x1a junk\n", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\n", false},
        {"longest key line that fits one piece", "[s]\na=1\n", "s", "a",
         std::string(96, 'w'), INI_UPDATED,
         "[s]\r\na=" + std::string(96, 'w') + "\r\n", false},
        // A reader that ends lines at a lone CR would see "[evil]" here.
        {"value with a lone CR", "[s]\na=1\n", "s", "a", "x\r[evil]",
         INI_FILE_ERROR, "[s]\na=1\n", false},
        {"key with a lone CR", "[s]\na=1\n", "s", "a\r", "1", INI_FILE_ERROR,
         "[s]\na=1\n", false},
        {"section absent", "[t]\na=1\n", "s", "a", "9", INI_NOT_FOUND,
         "[t]\na=1\n", false},
        {"key absent", "[s]\nb=1\n", "s", "a", "9", INI_NOT_FOUND, "[s]\nb=1\n",
         false},
        {"empty file", "", "s", "a", "9", INI_NOT_FOUND, "", false},
        {"indented key", "[s]\n  a=1\n", "s", "a", "9", INI_NOT_FOUND,
         "[s]\n  a=1\n", false},
        {"comment between header and key", "[s]\n;x\na=1\n", "s", "a", "9",
         INI_NOT_FOUND, "[s]\n;x\na=1\n", false},
        {"later occurrence ends without the key", "[s]\na=1\n[s]\nb=2\n[t]\n",
         "s", "a", "9", INI_NOT_FOUND, "[s]\na=1\n[s]\nb=2\n[t]\n", true},
    };
    for (const UpdateCase &c : cases) {
        write_file("test.ini", c.before);
        int16_t result =
            ini_set_value("test.ini", c.section, c.key, c.value.c_str());
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(shown(read_file("test.ini")), shown(c.after)) << c.what;
        EXPECT_EQ(file_exists("tmp.ini"), c.tmp_left) << c.what;
        unlink("tmp.ini");
    }
}

// The module's own left-over (a stale record) gives way to the next
// update; a tmp.ini without the module's record is somebody's: every
// update refuses to run past it, whether the INI file exists or not, and
// it keeps its bytes.
TEST_F(SetValue, ReplacesOnlyItsOwnLeftOverTmp)
{
    write_file("test.ini", "[s]\na=1\n");
    write_file("tmp.ini", journal_of("[s]\r\na=5\r\n", "test.ini"));
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
    EXPECT_FALSE(file_exists("tmp.ini"));

    const std::string users = "[db]\r\npassword=hunter2\r\n";
    struct Case {
        const char *file, *key;
    } cases[] = {
        {"test.ini", "a"}, {"test.ini", "nokey"}, {"/nonexistent.ini", "a"}};
    for (const Case &c : cases) {
        write_file("tmp.ini", users);
        write_file("test.ini", "[s]\r\na=1\r\n");
        EXPECT_EQ(ini_set_value(c.file, "s", c.key, "2"), INI_FILE_ERROR)
            << c.file << " " << c.key;
        EXPECT_EQ(read_file("tmp.ini"), users) << c.file << " " << c.key;
        EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");
    }
}

// An update cut off while copying back leaves the INI file beginning with
// the mark of its record, and the record naming the file in tmp.ini: the
// next update, of whichever file, copies it back again first. A stale
// record is removed and never copied anywhere, a tmp.ini without a record
// that checks out is left alone, and a file that is not marked so is never
// written. (These records are of the first version, which earlier builds
// wrote: they are still finished.)
TEST_F(SetValue, FinishesOnlyTheCopyBackItsRecordMarked)
{
    const std::string full = "[s]\r\na=9\r\nb=2\r\n" + L99 + "\r\n";
    const std::string m = JOURNAL_MARK;
    struct Case {
        const char *what;
        std::string ini;                             // test.ini before
        std::string (*tmp)(const std::string &full); // tmp.ini before
        int16_t result;                              // of updating other.ini
        std::string after;                           // test.ini afterwards
        bool tmp_left;
    };
    auto journal = [](const std::string &text) {
        return journal_of(text, "test.ini");
    };
    auto bare = [](const std::string &text) { return text; };
    auto cut_record = [](const std::string &text) {
        std::string j = journal_of(text, "test.ini");
        return j.substr(0, j.size() - 3);
    };
    auto wrong_length = [](const std::string &text) {
        std::string j = journal_of(text + "x", "test.ini");
        return j.substr(0, text.size()) + j.substr(text.size() + 1);
    };
    auto no_magic = [](const std::string &text) {
        std::string j = journal_of(text, "test.ini");
        j[text.size() + 1] = 'X';
        return j;
    };
    auto no_text = [](const std::string &) {
        return journal_of("", "test.ini");
    };
    auto other_file = [](const std::string &text) {
        return journal_of(text, "test.ini", "0:0");
    };
    const Case cases[] = {
        {"marked, the old text behind", m + "\r\na=1\r\n", journal, INI_UPDATED,
         full, false},
        {"marked, nothing behind", m, journal, INI_UPDATED, full, false},
        {"marked, part of the text behind", m + full.substr(9, 5), journal,
         INI_UPDATED, full, false},
        {"marked, all behind", m + full.substr(9), journal, INI_UPDATED, full,
         false},
        // Not marked by this record: the copy back never began, or it
        // ended, or another update's copy back marked the file since.
        {"copy complete, tmp.ini not yet removed", full, journal, INI_UPDATED,
         full, false},
        {"edited since", "[s]\r\na=1\r\n", journal, INI_UPDATED,
         "[s]\r\na=1\r\n", false},
        {"emptied since", "", journal, INI_UPDATED, "", false},
        {"a Ctrl-Z first", "\x1a[s]\r\n", journal, INI_UPDATED, "\x1a[s]\r\n",
         false},
        {"marked by another update",
         "\x1a"
         "87654321" +
             full.substr(9),
         journal, INI_UPDATED,
         "\x1a"
         "87654321" +
             full.substr(9),
         false},
        // No trustworthy record: not the module's, so left alone, and no
        // update runs past it.
        {"no record: a left-over", m, bare, INI_FILE_ERROR, m, true},
        {"record cut short", m, cut_record, INI_FILE_ERROR, m, true},
        {"record's text length wrong", m, wrong_length, INI_FILE_ERROR, m,
         true},
        {"record without its first line", m, no_magic, INI_FILE_ERROR, m, true},
        // An empty text's copy back is a cut alone and sets no mark: its
        // record is stale, whatever mark the file bears.
        {"record of no text", m, no_text, INI_UPDATED, m, false},
        // Marked so, but another file: a copy of the cut-off one, perhaps,
        // with the text in tmp.ini the only whole one. Nothing is touched.
        {"another file with the record's mark", m, other_file, INI_FILE_ERROR,
         m, true},
    };
    for (const Case &c : cases) {
        write_file("test.ini", c.ini);
        const std::string tmp = c.tmp(full);
        write_file("tmp.ini", tmp);
        write_file("other.ini", "[o]\r\nk=1\r\n");
        EXPECT_EQ(ini_set_value("other.ini", "o", "k", "2"), c.result)
            << c.what;
        EXPECT_EQ(shown(read_file("test.ini")), shown(c.after)) << c.what;
        EXPECT_EQ(read_file("other.ini"),
                  c.result == INI_UPDATED ? "[o]\r\nk=2\r\n" : "[o]\r\nk=1\r\n")
            << c.what;
        EXPECT_EQ(file_exists("tmp.ini"), c.tmp_left) << c.what;
        if (c.tmp_left) {
            EXPECT_TRUE(read_file("tmp.ini") == tmp) << c.what;
        }
        unlink("tmp.ini");
    }
}

// A journal of each form of the record that this build reads (the forms
// in use are listed in ini_journal.cpp), as a copy back cut off left it:
// version 1 with the INI file's mark whole, version 2 with the mark torn
// by a power cut after its first 4 bytes, the old text behind. The next
// update, of another file, finishes each: the INI file holds the text of
// the journal, which is gone.
TEST_F(SetValue, FinishesTheJournalOfEveryRecordForm)
{
#ifdef _WIN32
    const char *forms[] = {"windows-1", "windows-2"};
#else
    const char *forms[] = {"linux-1", "linux-2"};
#endif
    for (const char *form : forms) {
        const std::string dir = std::string(JOURNALS_PATH) + "/" + form;
        write_file("test.ini", read_file(dir + "/in/test.ini"));
        write_file("tmp.ini",
                   journal_naming(read_file(dir + "/in/tmp.ini"), "test.ini"));
        write_file("other.ini", "[o]\r\nk=1\r\n");
        EXPECT_EQ(ini_set_value("other.ini", "o", "k", "2"), INI_UPDATED)
            << form;
        EXPECT_EQ(shown(read_file("test.ini")),
                  shown(read_file(dir + "/out/test.ini")))
            << form;
        EXPECT_EQ(read_file("other.ini"), "[o]\r\nk=2\r\n") << form;
        EXPECT_FALSE(file_exists("tmp.ini")) << form;
    }
}

TEST_F(SetValue, KeepsTheJournalOfAFileThatIsGoneOrReplaced)
{
    const std::string full = "[s]\r\na=9\r\n";
    write_file("gone.ini", "");
    const std::string journal = journal_of(full, "gone.ini");
    ASSERT_EQ(unlink("gone.ini"), 0);
    write_file("tmp.ini", journal);
    write_file("test.ini", "[s]\r\na=1\r\n");
    // The text in tmp.ini may be the only copy of gone.ini's.
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("tmp.ini"), journal);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");
    EXPECT_FALSE(file_exists("gone.ini"));

    // Another file under that name since (its inode numbers differ): the
    // file the record is about may bear its mark under another name (it
    // was renamed away), so nothing tells the record stale: kept, and
    // neither file touched.
    write_file("gone.ini", "[s]\r\n");
    const std::string other = journal_of(full, "gone.ini", "0:0");
    write_file("tmp.ini", other);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("gone.ini"), "[s]\r\n");
    EXPECT_EQ(read_file("tmp.ini"), other);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");
}

// Only a tmp.ini of the user's own with one name is ever read, removed or
// written; anything else stops the update with nothing touched.
TEST_F(SetValue, TouchesNoTmpThatIsNotItsOwn)
{
    const std::string full = "[s]\r\na=9\r\nevil=1\r\n";
    write_file("test.ini", "\x1a[s]\r\n");
    write_file("planted.ini", journal_of(full, "test.ini"));
    ASSERT_EQ(symlink("planted.ini", "tmp.ini"), 0);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("test.ini"), "\x1a[s]\r\n");
    EXPECT_EQ(read_file("planted.ini"), journal_of(full, "test.ini"));
    EXPECT_TRUE(file_exists("tmp.ini"));

    ASSERT_EQ(unlink("tmp.ini"), 0);
    write_file("linked.ini", "precious\r\n");
    ASSERT_EQ(link("linked.ini", "tmp.ini"), 0);
    write_file("test.ini", "[s]\r\na=1\r\n");
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("linked.ini"), "precious\r\n");
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");

#ifndef _WIN32 // where the test cannot give a file to another user
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(unlink("tmp.ini"), 0);
    write_file("tmp.ini", journal_of(full, "test.ini"));
    ASSERT_EQ(chown("tmp.ini", 12345, 12345), 0);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\n");
    EXPECT_EQ(read_file("tmp.ini"), journal_of(full, "test.ini"));
#endif
}

TEST_F(SetValue, KeepsTheJournalWhenTheCopyCannotBeFinished)
{
    const std::string full = "[s]\r\na=9\r\n";
    write_file("test.ini", JOURNAL_MARK);
    write_file("tmp.ini", journal_of(full, "test.ini"));
    plat_seam_reset();
    plat_seam.fail_at[PLAT_OP_WRITE] = 1;
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(plat_seam.open_streams, 0);
    plat_seam_reset();
    EXPECT_EQ(read_file("tmp.ini"), journal_of(full, "test.ini"));
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), full);
}

TEST_F(SetValue, RefusesALineItCannotWrite)
{
    const std::string x97(97, 'x');
    const std::string bad[][2] = {
        {"a\n", "9"},
        {"a", "9\n"},
        {"a\x1a", "9"},
        {"a", "9\x1a"
              "0"},
        // Longer than one piece: the tail would be read as a line of its
        // own, a key or a header.
        {"a", x97 + "z=evil"},
        {"a", x97 + "[t]"},
        {"a", std::string(97, 'w')},
        {std::string(60, 'a'), std::string(38, 'w')},
    };
    const std::string text = "[s]\na=1\n" + std::string(60, 'a') + "=1\n";
    write_file("test.ini", text);
    for (auto &kv : bad) {
        EXPECT_EQ(ini_set_value("test.ini", "s", kv[0].c_str(), kv[1].c_str()),
                  INI_FILE_ERROR)
            << shown(kv[0]) << "=" << shown(kv[1]);
        EXPECT_EQ(read_file("test.ini"), text);
        EXPECT_FALSE(file_exists("tmp.ini"));
    }
    EXPECT_EQ(ini_set_value("test.ini", "s", std::string(60, 'a').c_str(),
                            std::string(37, 'w').c_str()),
              INI_UPDATED);
}

TEST_F(SetValue, RefusesTheTemporaryFileItself)
{
    const std::string text = "[s]\na=1\n";
    write_file("tmp.ini", text);
    EXPECT_EQ(ini_set_value("tmp.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(ini_set_value("./tmp.ini", "s", "a", "9"), INI_FILE_ERROR);
    ASSERT_EQ(link("tmp.ini", "test.ini"), 0);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("tmp.ini"), text);
}

TEST_F(SetValue, NeverFollowsATmpLink)
{
    write_file("target.ini", "precious\n");
    ASSERT_EQ(symlink("target.ini", "tmp.ini"), 0);
    write_file("test.ini", "[s]\na=1\n");
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("target.ini"), "precious\n");
    EXPECT_EQ(read_file("test.ini"), "[s]\na=1\n");
#ifdef _WIN32
    EXPECT_TRUE(GetFileAttributesA("tmp.ini") & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    char target[64] = {0};
    EXPECT_EQ(readlink("tmp.ini", target, sizeof target - 1), 10);
    EXPECT_STREQ(target, "target.ini");
#endif
}

TEST_F(SetValue, MissingIniFile)
{
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("tmp.ini"));
    EXPECT_FALSE(file_exists("test.ini"));
}

TEST_F(SetValue, TmpCannotBeCreated)
{
    write_file("test.ini", "[s]\na=1\n");
    ASSERT_EQ(mkdir("tmp.ini", 0755), 0);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("test.ini"), "[s]\na=1\n");
    struct stat st;
    ASSERT_EQ(stat("tmp.ini", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// An INI file that may not be written is refused before tmp.ini is made,
// so that nothing is left in the way of the next update: "reopen", with
// the system's reason. Root may write a read-only file, so the seam fails
// the open for writing there (the second open, after the one that reads);
// Windows has the read-only attribute, which Wine run by root ignores.
TEST_F(SetValue, AFileThatMayNotBeWrittenLeavesNoTmp)
{
    write_file("test.ini", "[s]\na=1\n");
    plat_seam_reset();
    long refused = 0;
#ifdef _WIN32
    // Wine, run by root, writes such a file all the same.
    ASSERT_TRUE(SetFileAttributesW(L"test.ini", FILE_ATTRIBUTE_READONLY));
    HANDLE h = CreateFileW(L"test.ini", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        refused = ERROR_ACCESS_DENIED;
    } else {
        CloseHandle(h);
        plat_seam.fail_at[PLAT_OP_OPEN] = 2;
    }
#else
    if (geteuid() == 0) {
        plat_seam.fail_at[PLAT_OP_OPEN] = 2;
    } else {
        ASSERT_EQ(chmod("test.ini", 0444), 0);
        refused = EACCES;
    }
#endif
    struct ini_reason why = {0, 0, 0, 0, 0, 0};
    struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
    EXPECT_EQ(ini_set_value_ex("test.ini", "s", "a", "9", &o), INI_FILE_ERROR);
    const long opens = plat_seam.calls[PLAT_OP_OPEN];
    plat_seam_reset();
    EXPECT_EQ(why.step, INI_STEP_REOPEN);
    EXPECT_EQ(why.file, INI_FILE_INI);
    if (refused) {
        EXPECT_EQ(why.error, refused);
    }
    EXPECT_EQ(opens, 2) << "tmp.ini was created";
    EXPECT_EQ(read_file("test.ini"), "[s]\na=1\n");
    EXPECT_FALSE(file_exists("tmp.ini"));
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesW(L"test.ini", FILE_ATTRIBUTE_NORMAL));
#else
    ASSERT_EQ(chmod("test.ini", 0644), 0);
#endif
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
}

// A failure once tmp.ini holds the whole new text (here: no room for it in
// the INI file) leaves tmp.ini, for the user, readable by no other, with a
// record that names a file that does not bear its mark: the next update
// removes it.
TEST_F(SetValue, TmpStaysOnceItHoldsTheNewText)
{
    write_file("test.ini", "[s]\na=1\n");
    plat_seam_reset();
    plat_seam.fail_at[PLAT_OP_RESERVE] = 1;
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    plat_seam_reset();
    EXPECT_EQ(read_file("test.ini"), "[s]\na=1\n");
    EXPECT_TRUE(is_journal_of(read_file("tmp.ini"), "[s]\r\na=9\r\n"));
#ifndef _WIN32 // where a mode tells nothing
    struct stat st;
    ASSERT_EQ(stat("tmp.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    EXPECT_EQ(ini_set_value("test.ini", "s", "b", "2"), INI_NOT_FOUND);
    EXPECT_FALSE(file_exists("tmp.ini"));
    EXPECT_EQ(read_file("test.ini"), "[s]\na=1\n");
}

TEST_F(SetValue, DirectoryAsIniFile)
{
    ASSERT_EQ(mkdir("test.ini", 0755), 0);
    EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

} // namespace
