// Putting a value (adding the key or the section where it is missing),
// removing a key, and listing sections and keys: the file's bytes before
// and after each call, the refusals, and what a lookup finds afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ini/ini.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class Edit : public ScratchDir
{
};

// The file texts are std::string because some cases hold zero bytes. A successful edit turns the
// newlines of the whole text into CR LF, so `after` differs from `before` even on untouched lines;
// with INI_FILE_ERROR or INI_NOT_FOUND both are the same, bare LFs included.
struct EditCase {
    const char *what;
    std::string before;
    const char *section;
    const char *key;
    std::string value; // for a put
    int16_t result;
    std::string after; // the INI file afterwards
};

// These lengths fit the 99 characters a line is read in at a time, called a piece below. "a=" and
// X97 make exactly 99, so whatever follows, even the newline, falls into the next piece.
const std::string X96(96, 'x'), X97(97, 'x');
const std::string X99(99, 'x');

// Runs each case in a fresh "test.ini" with `call`, and checks the
// result, the bytes left, that no "tmp.ini" stays, and that no stream is
// left open.
template <typename Call>
void run_cases(const std::vector<EditCase> &cases, Call call)
{
    for (const EditCase &c : cases) {
        write_file("test.ini", c.before);
        // Without the reset, a stream left open in one case would be counted against the next.
        plat_seam_reset();
        EXPECT_EQ(call(c), c.result) << c.what;
        EXPECT_EQ(plat_seam.open_streams, 0) << c.what;
        EXPECT_EQ(shown(read_file("test.ini")), shown(c.after)) << c.what;
        EXPECT_FALSE(file_exists("tmp.ini")) << c.what;
        // The expectation above does not stop the loop, so a "tmp.ini" left by a failing case is
        // removed here before it can disturb the next.
        unlink("tmp.ini");
    }
}

int16_t put(const EditCase &c)
{
    return ini_put_value("test.ini", c.section, c.key, c.value.c_str());
}

// Ignores the case's value, which is why the removal cases leave it empty.
int16_t remove_key(const EditCase &c)
{
    return ini_remove_key("test.ini", c.section, c.key);
}

TEST_F(Edit, PutReplacesTheLineALookupFinds)
{
    // The new line spells the key as passed, not as the file did: "A = 1 ; old" becomes "a=9". The
    // two refusals have a key that a lookup finds in mid-line: after 99 characters, "a=1" starts a
    // piece of its own. Replacing the whole line would lose the other key or the header at its
    // front.
    const std::vector<EditCase> cases = {
        {"the line gives way as in a set", "[s]\nA = 1 ; old\nb=2\n", "s", "a",
         "9", INI_UPDATED, "[s]\r\na=9\r\nb=2\r\n"},
        {"names without regard to case", "[S]\nA=1\n", "s", "A", "nine",
         INI_UPDATED, "[S]\r\nA=nine\r\n"},
        {"later occurrences are left alone", "[s]\na=1\n[t]\n[s]\na=2\n", "s",
         "a", "9", INI_UPDATED, "[s]\r\na=9\r\n[t]\r\n[s]\r\na=2\r\n"},
        {"the first of two", "[s]\na=1\na=2\n", "s", "a", "9", INI_UPDATED,
         "[s]\r\na=9\r\na=2\r\n"},
        {"a long line gives way whole, its comment piece too",
         "[s]\na=" + X97 + ";c\nb=2\n", "s", "a", "9", INI_UPDATED,
         "[s]\r\na=9\r\nb=2\r\n"},
        {"the last line, without newline", "[s]\na=1", "s", "a", "9",
         INI_UPDATED, "[s]\r\na=9\r\n"},
        {"in a later piece of another key's line: refused",
         "[s]\n" + X99 + "a=1\n", "s", "a", "9", INI_FILE_ERROR,
         "[s]\n" + X99 + "a=1\n"},
        {"in a later piece of the header's line: refused",
         "[s]" + std::string(96, 'y') + "a=1\n", "s", "a", "9", INI_FILE_ERROR,
         "[s]" + std::string(96, 'y') + "a=1\n"},
    };
    run_cases(cases, put);
}

// The new key must land where a lookup still reaches it, inside the first occurrence of the
// section. A header, a comment or an invalid piece ends that occurrence; blank lines, which may
// hold tabs and '=', do not, but they do not move the insert point either.
TEST_F(Edit, PutAddsTheKeyBehindTheOccurrencesLastKey)
{
    // Where the occurrence ends in mid-line, the key goes before that line: "b=" and X97 fill one
    // piece, and the ";c" after it ends the occurrence, so a key behind the line would never be
    // found. If that line is the header's own, no place is left and the put is refused. "[[s" is
    // refused because a header without its bracket takes the newline into its name, turning "s"
    // into another one; in "[s\0x" the zero byte ends the name first. Texts with zero bytes need
    // their length spelled out.
    const std::vector<EditCase> cases = {
        {"behind the last key", "[s]\na=1\nb=2\n[t]\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\nb=2\r\nk=v\r\n[t]\r\n"},
        {"blank lines behind it stay behind it", "[s]\na=1\n\n \t=\n[t]\nc=3\n",
         "s", "k", "v", INI_UPDATED,
         "[s]\r\na=1\r\nk=v\r\n\r\n \t=\r\n[t]\r\nc=3\r\n"},
        {"blank lines between keys stay", "[s]\na=1\n\nb=2\n\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\n\r\nb=2\r\nk=v\r\n\r\n"},
        {"a comment ends the occurrence", "[s]\na=1\n;c\nk=2\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n;c\r\nk=2\r\n"},
        {"an indented key is a key line", "[s]\n  k=1\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\n  k=1\r\nk=v\r\n"},
        {"into the first of two occurrences", "[s]\nb=1\n[t]\n[s]\nk=2\n", "s",
         "k", "v", INI_UPDATED, "[s]\r\nb=1\r\nk=v\r\n[t]\r\n[s]\r\nk=2\r\n"},
        {"no key: behind the header", "[s]\n[t]\n", "s", "k", "v", INI_UPDATED,
         "[s]\r\nk=v\r\n[t]\r\n"},
        {"no key, blank lines: behind the header", "[s]\n\n\n;c\n", "s", "k",
         "v", INI_UPDATED, "[s]\r\nk=v\r\n\r\n\r\n;c\r\n"},
        {"no newline at the end: the key line gains one", "[s]\na=1", "s", "k",
         "v", INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n"},
        {"no newline at the end: the header gains one", "[s]", "s", "k", "v",
         INI_UPDATED, "[s]\r\nk=v\r\n"},
        {"no newline at the end: a blank last line", "[s]\na=1\n  ", "s", "k",
         "v", INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n  "},
        {"a long line at the insert point", "[s]\na=" + X97 + "yy\n\n[t]\n",
         "s", "k", "v", INI_UPDATED,
         "[s]\r\na=" + X97 + "yy\r\nk=v\r\n\r\n[t]\r\n"},
        {"a 99-character line and its newline piece",
         "[s]\na=" + X97 + "\n[t]\n", "s", "k", "v", INI_UPDATED,
         "[s]\r\na=" + X97 + "\r\nk=v\r\n[t]\r\n"},
        {"the occurrence ends inside the last key's line: before it",
         "[s]\na=1\nb=" + X97 + ";c\n", "s", "k", "v", INI_UPDATED,
         "[s]\r\na=1\r\nk=v\r\nb=" + X97 + ";c\r\n"},
        {"... also when its first piece is blank",
         "[s]\na=1\n" + std::string(99, ' ') + "b=1" + X96 + "[t]\n", "s", "k",
         "v", INI_UPDATED,
         "[s]\r\na=1\r\nk=v\r\n" + std::string(99, ' ') + "b=1" + X96 +
             "[t]\r\n"},
        {"a blank line that ends the occurrence inside it: behind the key",
         "[s]\na=1\n" + std::string(99, ' ') + ";c\n", "s", "k", "v",
         INI_UPDATED,
         "[s]\r\na=1\r\nk=v\r\n" + std::string(99, ' ') + ";c\r\n"},
        {"99 '=' make an invalid piece, which ends it",
         "[s]\na=1\n" + std::string(150, '=') + "\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n" + std::string(150, '=') + "\r\n"},
        {"the occurrence ends inside the header's line: refused",
         "[s]" + std::string(96, 'y') + ";c\nk=1\n", "s", "k", "v",
         INI_FILE_ERROR, "[s]" + std::string(96, 'y') + ";c\nk=1\n"},
        {"... also after a key piece of it",
         "[s]" + std::string(96, 'y') + "b=1" + X96 + "[t]\n", "s", "k", "v",
         INI_FILE_ERROR, "[s]" + std::string(96, 'y') + "b=1" + X96 + "[t]\n"},
        {"no newline behind a header without its bracket: refused, since "
         "one would join its name",
         "[[s", "s", "k", "v", INI_FILE_ERROR, "[[s"},
        {"... but not where its text ends first", std::string("[s\0x", 4), "s",
         "k", "v", INI_UPDATED, std::string("[s\0x\r\nk=v\r\n", 11)},
        {"a header in a later piece of a long line", X99 + "[s]\na=1\n", "s",
         "k", "v", INI_UPDATED, X99 + "[s]\r\na=1\r\nk=v\r\n"},
        {"a CR LF file", "[s]\r\na=1\r\n\r\n[t]\r\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\n"},
        {"nothing after a Ctrl-Z", "[s]\na=1\x1a\n[t]\n", "s", "k", "v",
         INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n"},
        {"zero bytes and lone CRs are kept",
         std::string("[s]\nx\0y\r\nb\rc\n", 13), "s", "k", "v", INI_UPDATED,
         std::string("[s]\r\nx\0y\r\nb\rc\r\nk=v\r\n", 20)},
    };
    run_cases(cases, put);
}

TEST_F(Edit, PutAddsTheSectionAtTheEnd)
{
    // A Ctrl-Z ends the text, and it is dropped together with what follows it; a section behind it
    // does not count as present. A newline is added first unless the text ends in LF, so "a=1\r"
    // becomes "a=1\r\r\n". The lookalikes fail on their names: "[ s ]" keeps its blanks, and "[s"
    // without a bracket has the newline in its name.
    const std::vector<EditCase> cases = {
        {"behind the text", "[t]\na=1\n", "s", "k", "v", INI_UPDATED,
         "[t]\r\na=1\r\n[s]\r\nk=v\r\n"},
        {"a newline first where the text has none", "[t]\na=1", "s", "k", "v",
         INI_UPDATED, "[t]\r\na=1\r\n[s]\r\nk=v\r\n"},
        {"a lone CR is no newline", "a=1\r", "s", "k", "v", INI_UPDATED,
         "a=1\r\r\n[s]\r\nk=v\r\n"},
        {"an empty file", "", "s", "k", "v", INI_UPDATED, "[s]\r\nk=v\r\n"},
        {"the text ends at a Ctrl-Z", "[t]\na=1\n\x1a[s]\nk=1\n", "s", "k", "v",
         INI_UPDATED, "[t]\r\na=1\r\n[s]\r\nk=v\r\n"},
        {"... even where it has no newline", "a=1\x1a\n", "s", "k", "v",
         INI_UPDATED, "a=1\r\n[s]\r\nk=v\r\n"},
        {"an empty text", "\x1a[s]\n", "s", "k", "v", INI_UPDATED,
         "[s]\r\nk=v\r\n"},
        {"a header that only looks alike", "[ s ]\n[s\n;[s]\n", "s", "k", "v",
         INI_UPDATED, "[ s ]\r\n[s\r\n;[s]\r\n[s]\r\nk=v\r\n"},
        {"the name as passed", "", "My Sect", "Key", "Val", INI_UPDATED,
         "[My Sect]\r\nKey=Val\r\n"},
    };
    run_cases(cases, put);
}

// A put's arguments must come back from the file as they went in: the
// header must name the section, and the key line must have the key as its
// key field, each in one piece. Nothing is opened, or created, otherwise.
TEST_F(Edit, PutRefusesWhatCouldNotBeReadBack)
{
    // Bare LFs make a rewrite visible: had a refused put copied the file, they would have come
    // back as CR LF.
    const std::string text = "[s]\na=1\n";
    const std::string w96(96, 'w');
    // Each pair is a section and a "key=value" text, split at its first '='. The lengths are the
    // largest accepted: 97 characters and two brackets make 99, while "k=" and 96 characters make
    // 98, leaving room in the piece for a newline.
    const std::pair<std::string, std::string> fine[] = {
        {std::string(97, 's'), "a=1"}, // "[...]" fills a piece
        {"s", "k=" + std::string(96, 'v')},
        {" s ", "k=v"},
        {"s;=\t", "k=v w"},
    };
    struct Bad {
        std::string section, key, value;
    };
    // Most of these would read back as something else. "a]b" would name section "a", and "[a" too,
    // since leading brackets are skipped. A key starting with ';' or '[' would make a comment or a
    // header, and a blank, tab or '=' inside it would cut it short. CR, LF and Ctrl-Z are refused
    // in all three arguments. The last two are one character too long: "k=" with 97 and "kk=" with
    // 96 both make 99.
    const Bad bad[] = {
        {"", "k", "v"},
        {"a]b", "k", "v"},
        {"[a", "k", "v"},
        {"a\nb", "k", "v"},
        {"a\rb", "k", "v"},
        {"a\x1a", "k", "v"},
        {std::string(98, 's'), "k", "v"},
        {"s", "", "v"},
        {"s", ";k", "v"},
        {"s", "[k", "v"},
        {"s", " k", "v"},
        {"s", "\tk", "v"},
        {"s", "=k", "v"},
        {"s", "k=x", "v"},
        {"s", "k x", "v"},
        {"s", "k\tx", "v"},
        {"s", "k\n", "v"},
        {"s", "k\r", "v"},
        {"s", "k\x1a", "v"},
        {"s", "k", "v\n"},
        {"s", "k", "v\r"},
        {"s", "k", "v\x1a"},
        {"s", "k", std::string(97, 'v')},
        {"s", "kk", w96},
    };
    for (const Bad &b : bad) {
        const std::string what =
            shown(b.section) + " " + shown(b.key) + "=" + shown(b.value);
        write_file("test.ini", text);
        plat_seam_reset();
        EXPECT_EQ(ini_put_value("test.ini", b.section.c_str(), b.key.c_str(),
                                b.value.c_str()),
                  INI_FILE_ERROR)
            << what;
        // The arguments are judged before the file is touched, so not even an open for reading may
        // have happened.
        EXPECT_EQ(plat_seam.calls[PLAT_OP_OPEN], 0) << what;
        EXPECT_EQ(read_file("test.ini"), text) << what;
        // The same arguments with a missing file, where a put would otherwise create one.
        EXPECT_EQ(ini_put_value("missing.ini", b.section.c_str(), b.key.c_str(),
                                b.value.c_str()),
                  INI_FILE_ERROR)
            << what;
        EXPECT_FALSE(file_exists("missing.ini")) << what;
        EXPECT_FALSE(file_exists("tmp.ini")) << what;
    }
    for (const auto &f : fine) {
        std::string key = f.second.substr(0, f.second.find('='));
        std::string value = f.second.substr(key.size() + 1);
        write_file("test.ini", text);
        EXPECT_EQ(ini_put_value("test.ini", f.first.c_str(), key.c_str(),
                                value.c_str()),
                  INI_UPDATED)
            << f.first << " " << f.second;
        char got[INI_LINE_SIZE];
        EXPECT_EQ(ini_get_value("test.ini", f.first.c_str(), key.c_str(), got),
                  INI_FOUND)
            << f.first << " " << f.second;
        // A lookup gives the value up to its first blank, tab or '=' and in upper case, so "v w"
        // is expected back as "V". Without such a character, find_first_of returns npos and the
        // whole value is taken.
        std::string first = value.substr(0, value.find_first_of(" \t="));
        for (char &c : first)
            c = (char)toupper((unsigned char)c);
        EXPECT_EQ(got, first) << f.first << " " << f.second;
    }
}

TEST_F(Edit, PutCreatesAMissingFile)
{
    // A umask of 027 takes write from the group and everything from others: 0666 becomes the 0640
    // expected below. The old mask is put back before the first check that can end the test.
    const mode_t old = umask(027);
    EXPECT_EQ(ini_put_value("new.ini", "s", "k", "v"), INI_UPDATED);
    umask(old);
    EXPECT_EQ(read_file("new.ini"), "[s]\r\nk=v\r\n");
    struct stat st;
    ASSERT_EQ(stat("new.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(file_exists("tmp.ini"));

    // In another directory, named from here.
    ASSERT_EQ(mkdir("sub", 0755), 0);
    EXPECT_EQ(ini_put_value("sub/app.ini", "s", "k", "v"), INI_UPDATED);
    EXPECT_EQ(read_file("sub/app.ini"), "[s]\r\nk=v\r\n");

    // Never in a missing directory, never through a link, never as
    // "tmp.ini" itself.
    EXPECT_EQ(ini_put_value("nodir/app.ini", "s", "k", "v"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("nodir"));
    // The link's target does not exist, so the name looks missing; a create that followed the link
    // would make "target.ini".
    ASSERT_EQ(symlink("target.ini", "link.ini"), 0);
    EXPECT_EQ(ini_put_value("link.ini", "s", "k", "v"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("target.ini"));
    // Three spellings of one file, so comparing the name as text would not be enough. The last
    // needs the "sub" made above to resolve.
    for (const char *name : {"tmp.ini", "./tmp.ini", "sub/../tmp.ini"}) {
        EXPECT_EQ(ini_put_value(name, "s", "k", "v"), INI_FILE_ERROR) << name;
        EXPECT_FALSE(file_exists("tmp.ini")) << name;
    }

    // A directory has the name: it cannot be opened as an INI file, and it must not be taken for a
    // missing one.
    ASSERT_EQ(mkdir("dir.ini", 0755), 0);
    EXPECT_EQ(ini_put_value("dir.ini", "s", "k", "v"), INI_FILE_ERROR);
}

// Another process creates the file between the put's look and its
// create: the put goes on with that file as it is.
TEST_F(Edit, PutGoesOnWithAFileCreatedMeanwhile)
{
    // A first, undisturbed put records its operations in the seam's log. The second put starts
    // from the same state and takes the same steps up to the create, so the position found here
    // tells where to hold it.
    plat_seam_reset();
    ASSERT_EQ(ini_put_value("test.ini", "s", "k", "v"), INI_UPDATED);
    long hold_at = 0; // the create, counted from 1
    // The log index counts from 0 and hold_at from 1, hence the + 1; a hold_at of 0 means that no
    // such open was found, and the loop stops at the first one.
    for (int i = 0; i < plat_seam.logged && !hold_at; i++)
        if (plat_seam.log[i].op == PLAT_OP_OPEN &&
            std::string(plat_seam.log[i].name) == "test.ini")
            hold_at = i + 1;
    ASSERT_GT(hold_at, 0);
    // The first put made the file; it must be missing again for the child to reach the create.
    ASSERT_EQ(unlink("test.ini"), 0);

    // `held` carries the child's word that it has arrived at the create, `release` the parent's
    // leave to go on.
    int held[2], release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child is a copy of the test process, so it leaves by _exit, which skips exit handlers
    // and does not write out copied stdio buffers a second time. Its exit status carries the put's
    // result to the parent.
    if (pid == 0) {
        plat_seam_reset();
        plat_seam.hold_at = hold_at;
        plat_seam.hold_signal = held[1];
        plat_seam.hold_release = release[0];
        _exit(ini_put_value("test.ini", "s", "k", "v"));
    }
    char c;
    // Blocks until the child stands at the create, so the order of the two processes does not
    // depend on timing. The file made below then appears after the child found none and before it
    // tries to create one.
    ASSERT_EQ(read(held[0], &c, 1), 1);
    EXPECT_FALSE(file_exists("test.ini"));
    write_file("test.ini", "[s]\r\na=1\r\n");
    ASSERT_EQ(write(release[1], "g", 1), 1);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == INI_UPDATED);
    // a=1 must survive: the put has to edit the other process's file, not write its own new one
    // over it.
    EXPECT_EQ(read_file("test.ini"), "[s]\r\na=1\r\nk=v\r\n");
    for (int fd : {held[0], held[1], release[0], release[1]})
        close(fd);
}

// An update cut off while copying back into a file that has since gone
// leaves the only whole text in "tmp.ini": a put must not create a new
// file under that name first, which would make the record look stale.
TEST_F(Edit, PutCreatesNoFileOverAJournalOfIt)
{
    write_file("gone.ini", "");
    const std::string journal = journal_of("[s]\r\na=9\r\n", "gone.ini");
    ASSERT_EQ(unlink("gone.ini"), 0);
    write_file("tmp.ini", journal);
    struct ini_reason why;
    struct ini_options o = {nullptr, 0, &why, 0, 0, 0};
    EXPECT_EQ(ini_put_value_ex("gone.ini", "s", "k", "v", &o), INI_FILE_ERROR);
    EXPECT_EQ(why.step, INI_STEP_RECOVER);
    EXPECT_EQ(why.file, INI_FILE_INI);
    EXPECT_FALSE(file_exists("gone.ini"));
    EXPECT_EQ(read_file("tmp.ini"), journal);
}

TEST_F(Edit, RemovesTheLineALookupFinds)
{
    // The line goes from its start to its newline, with all its pieces; the header and blank lines
    // around it stay. Leading blanks belong to a key's name: "  a" removes "  a=1" and leaves
    // "a=2", while plain "a" does not match an indented line. Only the first occurrence of the
    // section is searched. Unlike a put, a removal adds no newline to the end of the text: "b=2"
    // before a Ctrl-Z stays without one.
    const std::vector<EditCase> cases = {
        {"the line goes", "[s]\na=1\nb=2\n", "s", "a", "", INI_UPDATED,
         "[s]\r\nb=2\r\n"},
        {"the header stays", "[s]\na = 1\n[t]\n", "S", "A", "", INI_UPDATED,
         "[s]\r\n[t]\r\n"},
        {"the first of two", "[s]\na=1\na=2\n", "s", "a", "", INI_UPDATED,
         "[s]\r\na=2\r\n"},
        {"blank lines stay", "[s]\n\na=1\n\nb=2\n", "s", "a", "", INI_UPDATED,
         "[s]\r\n\r\n\r\nb=2\r\n"},
        {"a long line, all its pieces", "[s]\na=" + X97 + ";c\n[t]\nb=2\n", "s",
         "a", "", INI_UPDATED, "[s]\r\n[t]\r\nb=2\r\n"},
        {"the last line, without newline", "[s]\nb=1\na=1", "s", "a", "",
         INI_UPDATED, "[s]\r\nb=1\r\n"},
        {"an indented key, named with its blanks", "[s]\n  a=1\na=2\n", "s",
         "  a", "", INI_UPDATED, "[s]\r\na=2\r\n"},
        {"a CR LF file", "[s]\r\na=1\r\nb=2\r\n", "s", "b", "", INI_UPDATED,
         "[s]\r\na=1\r\n"},
        {"nothing after a Ctrl-Z", "[s]\na=1\nb=2\x1a[t]\n", "s", "a", "",
         INI_UPDATED, "[s]\r\nb=2"},
        {"in a later piece of another key's line: refused",
         "[s]\n" + X99 + "a=1\na=2\n", "s", "a", "", INI_FILE_ERROR,
         "[s]\n" + X99 + "a=1\na=2\n"},
        {"in a later piece of the header's line: refused",
         "[s]" + std::string(96, 'y') + "a=1\n", "s", "a", "", INI_FILE_ERROR,
         "[s]" + std::string(96, 'y') + "a=1\n"},
        {"only in a later occurrence", "[s]\nb=1\n[s]\na=1\n", "s", "a", "",
         INI_NOT_FOUND, "[s]\nb=1\n[s]\na=1\n"},
        {"behind a comment", "[s]\n;c\na=1\n", "s", "a", "", INI_NOT_FOUND,
         "[s]\n;c\na=1\n"},
        {"an indented key", "[s]\n  a=1\n", "s", "a", "", INI_NOT_FOUND,
         "[s]\n  a=1\n"},
        {"section absent", "[t]\na=1\n", "s", "a", "", INI_NOT_FOUND,
         "[t]\na=1\n"},
        {"an empty file", "", "s", "a", "", INI_NOT_FOUND, ""},
    };
    run_cases(cases, remove_key);
}

TEST_F(Edit, RemoveFileErrors)
{
    EXPECT_EQ(ini_remove_key("missing.ini", "s", "a"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("missing.ini"));
    // Here the update's own "tmp.ini" is the file named. The call must refuse it and leave its
    // text as it was, bare LFs included.
    write_file("tmp.ini", "[s]\na=1\n");
    EXPECT_EQ(ini_remove_key("tmp.ini", "s", "a"), INI_FILE_ERROR);
    EXPECT_EQ(read_file("tmp.ini"), "[s]\na=1\n");
    ASSERT_EQ(unlink("tmp.ini"), 0);
    ASSERT_EQ(mkdir("dir.ini", 0755), 0);
    EXPECT_EQ(ini_remove_key("dir.ini", "s", "a"), INI_FILE_ERROR);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

// Every section name of a file, through a cursor, and the INI_FILE_ERROR
// or INI_NOT_FOUND that ends the listing.
std::vector<std::string> sections_of(const char *file, int16_t *end)
{
    std::vector<std::string> names;
    struct ini_cursor cursor;
    // An all-zero cursor starts at the beginning of the file. Each call moves it on, so the same
    // cursor has to be passed until the listing ends.
    memset(&cursor, 0, sizeof cursor);
    char name[INI_LINE_SIZE];
    // The result that stops the loop stays in *end, which tells a finished listing from a file
    // that could not be read.
    while ((*end = ini_next_section(file, &cursor, name)) == INI_FOUND)
        names.push_back(name);
    return names;
}

// Every key of a section's first occurrence, as "key=value".
std::vector<std::string> keys_of(const char *file, const char *section,
                                 int16_t *end, int16_t *seen)
{
    // Besides the keys, the caller gets the cursor's section_seen, which tells a section without
    // keys from a missing one; both end with INI_NOT_FOUND.
    std::vector<std::string> keys;
    struct ini_cursor cursor;
    memset(&cursor, 0, sizeof cursor);
    char key[INI_LINE_SIZE], value[INI_LINE_SIZE];
    while ((*end = ini_next_key(file, section, &cursor, key, value)) ==
           INI_FOUND)
        keys.push_back(std::string(key) + "=" + value);
    *seen = cursor.section_seen;
    return keys;
}

TEST_F(Edit, ListsEverySectionAsSpelled)
{
    // A header needs its '[' at the start of a piece, so "; [no]" and "k=[no]" give nothing, while
    // "[f]" behind 99 characters counts. Leading brackets are skipped and the name runs to the
    // next bracket or the end of the piece: "[[d]]x" gives "d", "[e" keeps its newline, and "[]"
    // with a newline has just that newline as its name. Repeated sections are listed again, and
    // the Ctrl-Z hides "[after]".
    write_file("test.ini", "; [no]\nk=[no]\n[App]\nx=1\n[ b c ]\n[App]\n"
                           "[[d]]x\n[e\n[]\n" +
                               X99 + "[f]\n\x1a[after]\n");
    int16_t end;
    const std::vector<std::string> want = {"App", " b c ", "App", "d",
                                           "e\n", "\n",    "f"};
    EXPECT_EQ(sections_of("test.ini", &end), want);
    EXPECT_EQ(end, INI_NOT_FOUND);

    // After the brackets of "[" and "[]" nothing is left, not even a newline, so there is no name
    // to list.
    for (const char *text : {"", "a=1\n", "[", "[]", "\x1a[s]\n"}) {
        write_file("test.ini", text);
        EXPECT_TRUE(sections_of("test.ini", &end).empty()) << shown(text);
        EXPECT_EQ(end, INI_NOT_FOUND) << shown(text);
    }
    EXPECT_TRUE(sections_of("missing.ini", &end).empty());
    EXPECT_EQ(end, INI_FILE_ERROR);
}

TEST_F(Edit, ListsTheKeysALookupReads)
{
    // "==", the blank lines and the 99 blanks are passed over without ending the occurrence. "c="
    // and X97 fill a piece, so "d=4" on the same line is listed as a key of its own. ";end" ends
    // the occurrence, which keeps out f, and the second "[s]" with g is not visited.
    const std::string text = "[s]\nA = 1 ; x\n\n  b=2\n==\n \t\nc=" + X97 +
                             "d=4\n" + std::string(99, ' ') +
                             "\na=dup\nE\n;end\nf=5\n[s]\ng=6\n";
    write_file("test.ini", text);
    int16_t end, seen;
    // Keys come as spelled in the file, leading blanks included, and values in upper case. The
    // second "a" is listed though a lookup would stop at the first, and "E" without '=' has an
    // empty value.
    const std::vector<std::string> want = {
        "A=1", "  b=2", "c=" + std::string(97, 'X'), "d=4", "a=DUP", "E="};
    EXPECT_EQ(keys_of("test.ini", "S", &end, &seen), want);
    EXPECT_EQ(end, INI_NOT_FOUND);
    EXPECT_EQ(seen, 1);
    // The first time a key is listed, a lookup finds that value.
    char value[INI_LINE_SIZE];
    for (const char *k : {"a", "  B", "d", "e"})
        EXPECT_EQ(ini_get_value("test.ini", "s", k, value), INI_FOUND) << k;
    EXPECT_EQ(ini_get_value("test.ini", "s", "f", value), INI_NOT_FOUND);

    struct Case {
        const char *text;
        int16_t seen;
    };
    // `seen` is 1 as soon as the header is found, even at the very end of the text. "[s" with a
    // newline behind it is another name, and a header after a Ctrl-Z is not read, so both give 0.
    for (const Case &c :
         {Case{"[t]\na=1\n", 0}, Case{"[s]\n\n[t]\na=1\n", 1}, Case{"[s]", 1},
          Case{"", 0}, Case{"\x1a[s]\na=1", 0}, Case{"a=1\n[s\n", 0}}) {
        write_file("test.ini", c.text);
        EXPECT_TRUE(keys_of("test.ini", "s", &end, &seen).empty())
            << shown(c.text);
        EXPECT_EQ(end, INI_NOT_FOUND) << shown(c.text);
        EXPECT_EQ(seen, c.seen) << shown(c.text);
    }
    EXPECT_TRUE(keys_of("missing.ini", "s", &end, &seen).empty());
    EXPECT_EQ(end, INI_FILE_ERROR);
}

// The cursor stays at the end: later calls end there too, and neither
// buffer is written. A file marked by a cut-off copy back reads as empty,
// wherever the cursor stands, and the listing goes on once it is whole.
TEST_F(Edit, ListingEndsWhereTheTextDoes)
{
    const std::string text = "[s]\na=1\nb=2\n[t]\n";
    write_file("test.ini", text);
    // Two cursors go through the same file independently; the calls for one must not move the
    // other.
    struct ini_cursor keys, names;
    memset(&keys, 0, sizeof keys);
    memset(&names, 0, sizeof names);
    char key[INI_LINE_SIZE], value[INI_LINE_SIZE];
    ASSERT_EQ(ini_next_key("test.ini", "s", &keys, key, value), INI_FOUND);
    EXPECT_STREQ(key, "a");
    ASSERT_EQ(ini_next_section("test.ini", &names, key), INI_FOUND);
    EXPECT_STREQ(key, "s");

    // The mark takes the place of the first nine bytes, up to and including the 'b' of "b=2".
    // "[t]" is still there behind the section cursor's position, so a listing that looked only
    // from its offset on would miss the mark and return "t".
    write_file("test.ini", JOURNAL_MARK + text.substr(9));
    // The offsets must not move while the file is marked; otherwise the calls after the rewrite
    // below could not go on with "b" and "t".
    const struct ini_cursor keys_at = keys, names_at = names;
    EXPECT_EQ(ini_next_key("test.ini", "s", &keys, key, value), INI_NOT_FOUND);
    EXPECT_EQ(ini_next_section("test.ini", &names, key), INI_NOT_FOUND);
    EXPECT_EQ(keys.offset, keys_at.offset);
    EXPECT_EQ(names.offset, names_at.offset);

    write_file("test.ini", text);
    ASSERT_EQ(ini_next_key("test.ini", "s", &keys, key, value), INI_FOUND);
    EXPECT_STREQ(key, "b");
    ASSERT_EQ(ini_next_section("test.ini", &names, key), INI_FOUND);
    EXPECT_STREQ(key, "t");
    // A marker text in both buffers, so that a write by a call that finds nothing would show.
    strcpy(key, "untouched");
    strcpy(value, "untouched");
    // Repeated, because a call at the end must neither fail nor start again from the top.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ini_next_key("test.ini", "s", &keys, key, value),
                  INI_NOT_FOUND);
        EXPECT_EQ(ini_next_section("test.ini", &names, key), INI_NOT_FOUND);
    }
    EXPECT_STREQ(key, "untouched");
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(keys.section_seen, 1);
}

// While a cut-off copy back marks the file and its "tmp.ini" holds the
// whole text, the listing reads that text, as a lookup does.
TEST_F(Edit, ListingReadsTheTextAMarkedFileIsBecoming)
{
    const std::string text = "[s]\r\na=9\r\nb=2\r\n[u]\r\n";
    // The nine bytes under the mark hold "[s]" and "a=9", so both can come only from "tmp.ini" in
    // the lists below.
    write_file("test.ini", JOURNAL_MARK + text.substr(9));
    write_file("tmp.ini", journal_of(text, "test.ini"));
    int16_t end, seen;
    EXPECT_EQ(sections_of("test.ini", &end),
              (std::vector<std::string>{"s", "u"}));
    EXPECT_EQ(keys_of("test.ini", "s", &end, &seen),
              (std::vector<std::string>{"a=9", "b=2"}));
    EXPECT_EQ(end, INI_NOT_FOUND);
    // The lookup must agree with the listing on the same pair of files.
    char value[INI_LINE_SIZE];
    ASSERT_EQ(ini_get_value("test.ini", "s", "a", value), INI_FOUND);
    EXPECT_STREQ(value, "9");
}

} // namespace
