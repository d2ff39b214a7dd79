// Why a call failed, as the _ex calls report it: the step, the file and
// the system's error code, for each kind of failure a user meets.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ini/ini.h"
#include "plat.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

// Checks that a failing call reports the step it failed in, the file concerned and the system's
// error code through the reason its options point to. One table drives lookup, update, put and
// remove over the same small set of files, which is written afresh for each row. A second test
// reads the platform seam's log of calls to see in which directory tmp.ini was used.
class Reason : public ScratchDir
{
};

enum Call { GET, SET, PUT, REMOVE };

// The system's codes for what the cases meet.
#ifdef _WIN32
const long NO_FILE = 2 /* ERROR_FILE_NOT_FOUND */,
           NO_PATH = 3 /* ERROR_PATH_NOT_FOUND */,
           A_DIRECTORY = 5 /* ERROR_ACCESS_DENIED, as Windows opens one */;
const char *const A_DEVICE = "NUL";
#else
const long NO_FILE = ENOENT, NO_PATH = ENOENT, A_DIRECTORY = EISDIR;
const char *const A_DEVICE = "/dev/null";
#endif

struct Case {
    const char *what;
    Call call;
    const char *file;    // the INI file
    const char *tmp_dir; // options.tmp_dir
    const char *section, *key, *value;
    int16_t result, step, file_kind;
    long error;
    int16_t argument = INI_ARG_NONE, why = 0; // of a refusal
};

TEST_F(Reason, EachFailureSaysWhereAndWhy)
{
    ASSERT_EQ(mkdir("dir", 0755), 0);
    const Case cases[] = {
        {"no such file", GET, "none.ini", nullptr, "s", "a", nullptr,
         INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, NO_FILE},
        {"a directory", GET, "dir", nullptr, "s", "a", nullptr, INI_FILE_ERROR,
         INI_STEP_OPEN, INI_FILE_INI, A_DIRECTORY},
        {"a device", GET, A_DEVICE, nullptr, "s", "a", nullptr, INI_FILE_ERROR,
         INI_STEP_OPEN, INI_FILE_INI, PLAT_ERROR_NOT_FILE},
        {"update: a device", SET, A_DEVICE, nullptr, "s", "a", "1",
         INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, PLAT_ERROR_NOT_FILE},
        {"no section", GET, "app.ini", nullptr, "t", "a", nullptr,
         INI_NOT_FOUND, INI_STEP_NO_SECTION, INI_FILE_INI, 0},
        {"no key", GET, "app.ini", nullptr, "s", "b", nullptr, INI_NOT_FOUND,
         INI_STEP_NO_KEY, INI_FILE_INI, 0},
        {"update: no such file", SET, "none.ini", nullptr, "s", "a", "1",
         INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, NO_FILE},
        {"update: no section", SET, "app.ini", nullptr, "t", "a", "1",
         INI_NOT_FOUND, INI_STEP_NO_SECTION, INI_FILE_INI, 0},
        {"update: no key", SET, "app.ini", nullptr, "s", "b", "1",
         INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0},
        {"update: a value with a newline", SET, "app.ini", nullptr, "s", "a",
         "1\n[x]", INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0,
         INI_ARG_VALUE, INI_WHY_LF},
        {"update: no such directory for tmp.ini", SET, "app.ini", "nodir", "s",
         "a", "1", INI_FILE_ERROR, INI_STEP_LOCK, INI_FILE_DIRECTORY, NO_FILE},
        {"update: tmp.ini not the module's", SET, "app.ini", "dir", "s", "a",
         "1", INI_FILE_ERROR, INI_STEP_NOT_OURS, INI_FILE_TMP, 0},
        {"update: tmp.ini itself", SET, "dir/tmp.ini", "dir", "s", "a", "1",
         INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0, INI_ARG_FILE,
         INI_WHY_TMP_INI},
        // A journal left by a cut-off update of another file, which cannot
        // be finished: the step says so; a file since replaced carries no
        // earlier call's error code.
        {"update: a journal of another file that is gone", SET, "app.ini",
         "gone", "s", "a", "1", INI_FILE_ERROR, INI_STEP_RECOVER, INI_FILE_INI,
         NO_FILE},
        {"update: a journal of another file since replaced", SET, "app.ini",
         "replaced", "s", "a", "1", INI_FILE_ERROR, INI_STEP_RECOVER,
         INI_FILE_INI, 0},
        {"put: a section name with a bracket", PUT, "app.ini", nullptr, "s]",
         "a", "1", INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0,
         INI_ARG_SECTION, INI_WHY_CLOSE_BRACKET},
        {"put: a key no lookup finds", PUT, "app.ini", nullptr, "s", "a b", "1",
         INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0, INI_ARG_KEY,
         INI_WHY_SPACE},
        {"put: the key in a later piece of a long line", PUT, "long.ini",
         nullptr, "s", "k", "1", INI_FILE_ERROR, INI_STEP_ARGUMENTS,
         INI_FILE_INI, 0, INI_ARG_NONE, INI_WHY_LATER_PIECE},
        {"put: no such directory for the new file", PUT, "nodir/app.ini",
         nullptr, "s", "a", "1", INI_FILE_ERROR, INI_STEP_CREATE, INI_FILE_INI,
         NO_PATH},
        {"put: tmp.ini not the module's", PUT, "new.ini", "dir", "s", "a", "1",
         INI_FILE_ERROR, INI_STEP_NOT_OURS, INI_FILE_TMP, 0},
        {"put: a new file that turns out to be tmp.ini itself", PUT, "tmp.ini",
         nullptr, "s", "a", "1", INI_FILE_ERROR, INI_STEP_ARGUMENTS,
         INI_FILE_NONE, 0, INI_ARG_FILE, INI_WHY_TMP_INI},
        {"remove: no such file", REMOVE, "none.ini", nullptr, "s", "a", nullptr,
         INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, NO_FILE},
        {"remove: no section", REMOVE, "app.ini", nullptr, "t", "a", nullptr,
         INI_NOT_FOUND, INI_STEP_NO_SECTION, INI_FILE_INI, 0},
        {"remove: no key", REMOVE, "app.ini", nullptr, "s", "b", nullptr,
         INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0},
        {"remove: the key in a later piece of a long line", REMOVE, "long.ini",
         nullptr, "s", "k", nullptr, INI_FILE_ERROR, INI_STEP_ARGUMENTS,
         INI_FILE_INI, 0, INI_ARG_NONE, INI_WHY_LATER_PIECE},
    };
    // The journals of a copy back into gone/other.ini, since removed, and
    // into replaced/other.ini, since renamed away and another file put
    // under its name.
    for (const char *dir : {"gone", "replaced"}) {
        ASSERT_EQ(mkdir(dir, 0755), 0);
        const std::string other = std::string(dir) + "/other.ini";
        write_file(other, JOURNAL_MARK + "\r\nk=1\r\n");
        write_file(std::string(dir) + "/tmp.ini",
                   journal_of("[o]\r\nk=2\r\n", other));
    }
    ASSERT_EQ(unlink("gone/other.ini"), 0);
    ASSERT_EQ(rename("replaced/other.ini", "replaced/kept.ini"), 0);
    write_file("replaced/other.ini", "[o]\r\nk=3\r\n");
    // "k" begins the second piece of the line of "x".
    const std::string long_text =
        "[s]\r\nx=" + std::string(97, 'v') + "k=2\r\n";
    for (const Case &c : cases) {
        write_file("app.ini", "[s]\r\na=1\r\n");
        write_file("long.ini", long_text);
        write_file("dir/tmp.ini", "mine\r\n");
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        struct ini_options o = {c.tmp_dir, 0, &why, 0, 0, 0};
        char value[INI_LINE_SIZE];
        errno = EBADF; // some earlier call's: no reason may carry it
        int16_t r =
            c.call == SET
                ? ini_set_value_ex(c.file, c.section, c.key, c.value, &o)
            : c.call == PUT
                ? ini_put_value_ex(c.file, c.section, c.key, c.value, &o)
            : c.call == REMOVE
                ? ini_remove_key_ex(c.file, c.section, c.key, &o)
                : ini_get_value_ex(c.file, c.section, c.key, value, &o);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(why.step, c.step) << c.what;
        EXPECT_EQ(why.file, c.file_kind) << c.what;
        EXPECT_EQ(read_file("long.ini"), long_text) << c.what;
        EXPECT_FALSE(file_exists("new.ini")) << c.what;
        EXPECT_FALSE(file_exists("tmp.ini")) << c.what;
        EXPECT_EQ(why.error, c.error)
            << c.what << ": " << strerror((int)why.error);
        EXPECT_EQ(why.argument, c.argument) << c.what;
        EXPECT_EQ(why.why, c.why) << c.what;
    }
    // Success leaves no reason.
    struct ini_reason why = {99, 99, 99, 99, 99, 99};
    struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
    EXPECT_EQ(ini_set_value_ex("app.ini", "s", "a", "2", &o), INI_UPDATED);
    EXPECT_EQ(why.step, INI_STEP_NONE);
    EXPECT_EQ(why.error, 0);
    EXPECT_EQ(why.argument, INI_ARG_NONE);
    EXPECT_EQ(why.why, 0);

    // Nor do the listings.
    for (int keys = 0; keys < 2; keys++) {
        struct ini_cursor cursor = {0, 0};
        char name[INI_LINE_SIZE], value[INI_LINE_SIZE];
        why = {99, 99, 99, 99, 99, 99};
        EXPECT_EQ(
            keys ? ini_next_key_ex("app.ini", "s", &cursor, name, value, &o)
                 : ini_next_section_ex("app.ini", &cursor, name, &o),
            INI_FOUND);
        EXPECT_EQ(why.step, INI_STEP_NONE);
        EXPECT_EQ(why.argument, INI_ARG_NONE);
        EXPECT_EQ(why.why, 0);
    }
}

// Each refusal of an edit's arguments names the argument and the rule it
// breaks (the first one, the section looked at first, then the key, then
// the value), under either rules; nothing is written.
TEST_F(Reason, EachRefusalSaysWhichAndWhy)
{
    enum Edit { E_SET, E_PUT, E_REMOVE, E_REMOVE_SECTION };
    const int16_t KEY_VALUE = INI_ARG_KEY | INI_ARG_VALUE;
    const std::string v97(97, 'v'), s98(98, 's');
    const struct {
        const char *what;
        Edit edit;
        int rules;
        const char *section, *key, *value;
        int16_t argument, why;
    } cases[] = {
        // The common rules.
        {"section with ']'", E_PUT, INI_RULES_COMMON, "a]b", "k", "v",
         INI_ARG_SECTION, INI_WHY_CLOSE_BRACKET},
        {"section with a blank at its start", E_SET, INI_RULES_COMMON, " s",
         "k", "v", INI_ARG_SECTION, INI_WHY_BLANK_END},
        {"section with a CR", E_REMOVE, INI_RULES_COMMON, "s\r", "k", nullptr,
         INI_ARG_SECTION, INI_WHY_CR},
        {"section \"\" removed", E_REMOVE_SECTION, INI_RULES_COMMON, "",
         nullptr, nullptr, INI_ARG_SECTION, INI_WHY_EMPTY},
        {"section with a Ctrl-Z removed", E_REMOVE_SECTION, INI_RULES_COMMON,
         "s\x1a", nullptr, nullptr, INI_ARG_SECTION, INI_WHY_CTRL_Z},
        {"empty key", E_PUT, INI_RULES_COMMON, "s", "", "v", INI_ARG_KEY,
         INI_WHY_EMPTY},
        {"key that begins a comment", E_PUT, INI_RULES_COMMON, "s", "#k", "v",
         INI_ARG_KEY, INI_WHY_FIRST},
        {"key that begins a header", E_REMOVE, INI_RULES_COMMON, "s", "[k",
         nullptr, INI_ARG_KEY, INI_WHY_FIRST},
        {"key with '='", E_SET, INI_RULES_COMMON, "s", "a=b", "v", INI_ARG_KEY,
         INI_WHY_EQUALS},
        {"key with a tab at its end", E_SET, INI_RULES_COMMON, "s", "k\t", "v",
         INI_ARG_KEY, INI_WHY_BLANK_END},
        {"key with an LF", E_PUT, INI_RULES_COMMON, "s", "k\n", "v",
         INI_ARG_KEY, INI_WHY_LF},
        {"value with a blank at its end", E_SET, INI_RULES_COMMON, "s", "k",
         "v ", INI_ARG_VALUE, INI_WHY_BLANK_END},
        {"value with a Ctrl-Z", E_PUT, INI_RULES_COMMON, "s", "k", "v\x1aw",
         INI_ARG_VALUE, INI_WHY_CTRL_Z},
        {"the section before the key", E_PUT, INI_RULES_COMMON, "s]", "=", "v ",
         INI_ARG_SECTION, INI_WHY_CLOSE_BRACKET},
        {"the key before the value", E_SET, INI_RULES_COMMON, "s", "=", "v ",
         INI_ARG_KEY, INI_WHY_EQUALS},

        // The classic rules.
        {"set: key with an LF", E_SET, INI_RULES_CLASSIC, "s", "k\n", "v",
         INI_ARG_KEY, INI_WHY_LF},
        {"set: value with a CR", E_SET, INI_RULES_CLASSIC, "s", "k", "v\r",
         INI_ARG_VALUE, INI_WHY_CR},
        {"set: key and value over 97", E_SET, INI_RULES_CLASSIC, "s", "k",
         v97.c_str(), KEY_VALUE, INI_WHY_TOO_LONG},
        {"put: empty section", E_PUT, INI_RULES_CLASSIC, "", "k", "v",
         INI_ARG_SECTION, INI_WHY_EMPTY},
        {"put: section with '['", E_PUT, INI_RULES_CLASSIC, "a[b", "k", "v",
         INI_ARG_SECTION, INI_WHY_OPEN_BRACKET},
        {"put: section over 97", E_PUT, INI_RULES_CLASSIC, s98.c_str(), "k",
         "v", INI_ARG_SECTION, INI_WHY_TOO_LONG},
        {"put: empty key", E_PUT, INI_RULES_CLASSIC, "s", "", "v", INI_ARG_KEY,
         INI_WHY_EMPTY},
        {"put: key that begins a comment", E_PUT, INI_RULES_CLASSIC, "s", ";k",
         "v", INI_ARG_KEY, INI_WHY_FIRST},
        {"put: key with a blank", E_PUT, INI_RULES_CLASSIC, "s", "a b", "v",
         INI_ARG_KEY, INI_WHY_SPACE},
        {"put: key with a tab", E_PUT, INI_RULES_CLASSIC, "s", "a\tb", "v",
         INI_ARG_KEY, INI_WHY_TAB},
        {"put: key with '='", E_PUT, INI_RULES_CLASSIC, "s", "a=b", "v",
         INI_ARG_KEY, INI_WHY_EQUALS},
        {"put: value with an LF", E_PUT, INI_RULES_CLASSIC, "s", "k", "v\nw",
         INI_ARG_VALUE, INI_WHY_LF},
        {"put: key and value over 97", E_PUT, INI_RULES_CLASSIC, "s", "k",
         v97.c_str(), KEY_VALUE, INI_WHY_TOO_LONG},
        {"remove section: with ']'", E_REMOVE_SECTION, INI_RULES_CLASSIC, "s]",
         nullptr, nullptr, INI_ARG_SECTION, INI_WHY_CLOSE_BRACKET},
    };
    const std::string text = "[s]\r\nk=1\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("app.ini", text);
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        struct ini_options o = {nullptr, 0, &why, c.rules, 0, 0};
        int16_t r =
            c.edit == E_SET
                ? ini_set_value_ex("app.ini", c.section, c.key, c.value, &o)
            : c.edit == E_PUT
                ? ini_put_value_ex("app.ini", c.section, c.key, c.value, &o)
            : c.edit == E_REMOVE
                ? ini_remove_key_ex("app.ini", c.section, c.key, &o)
                : ini_remove_section_ex("app.ini", c.section, &o);
        EXPECT_EQ(r, INI_FILE_ERROR);
        EXPECT_EQ(why.step, INI_STEP_ARGUMENTS);
        EXPECT_EQ(why.file, INI_FILE_NONE);
        EXPECT_EQ(why.error, 0);
        EXPECT_EQ(why.argument, c.argument);
        EXPECT_EQ(why.why, c.why);
        EXPECT_EQ(read_file("app.ini"), text);
    }
}

// The lines that a classic put refuses to write beside: where the section's
// first occurrence ends inside its header's own line, and where an
// unclosed header ends the text. The file is the one at fault, not an
// argument.
TEST_F(Reason, ARefusedLineSaysWhy)
{
    const struct {
        const char *what;
        std::string text;
        int16_t why;
    } cases[] = {
        {"a header line whose next piece is a header",
         "[s]" + std::string(96, ' ') + "[t]\r\n", INI_WHY_HEADER_LINE},
        {"an unclosed header at the text's end", "[s", INI_WHY_OPEN_HEADER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("app.ini", c.text);
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
        EXPECT_EQ(ini_put_value_ex("app.ini", "s", "k", "1", &o),
                  INI_FILE_ERROR);
        EXPECT_EQ(why.step, INI_STEP_ARGUMENTS);
        EXPECT_EQ(why.file, INI_FILE_INI);
        EXPECT_EQ(why.argument, INI_ARG_NONE);
        EXPECT_EQ(why.why, c.why);
        EXPECT_EQ(read_file("app.ini"), c.text);
        EXPECT_FALSE(file_exists("tmp.ini"));
    }
}

// tmp.ini goes where the caller says, and is locked and looked for there.
TEST_F(Reason, TmpGoesToTheDirectoryGiven)
{
    ASSERT_EQ(mkdir("dir", 0755), 0);
    write_file("dir/app.ini", "[s]\r\na=1\r\n");
    plat_seam_reset();
    struct ini_options o = {"dir", 0, nullptr, 0, 0, 0};
    EXPECT_EQ(ini_set_value_ex("dir/app.ini", "s", "a", "2", &o), INI_UPDATED);
    bool in_dir = false, in_cwd = false;
    for (int i = 0; i < plat_seam.logged; i++) {
        in_dir |= std::string(plat_seam.log[i].name) ==
                  std::string("dir") + PLAT_PATH_SEPARATOR + "tmp.ini";
        in_cwd |= std::string(plat_seam.log[i].name) == "tmp.ini";
    }
    plat_seam_reset();
    EXPECT_TRUE(in_dir);
    EXPECT_FALSE(in_cwd);
    EXPECT_EQ(read_file("dir/app.ini"), "[s]\r\na=2\r\n");
}

} // namespace
