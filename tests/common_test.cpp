// The common rules (INI_RULES_COMMON), rule by rule: the file's bytes before
// each call, the call, its result and reason, and the bytes afterwards; the
// refusals; values that do not fit the caller's buffer; the listings. Each
// case is checked against the model of the rules too (common_model.h), so
// that the model the property tests trust is pinned by the same table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common_calls.h"
#include "common_model.h"
#include "ini/ini.h"
#include "plat.h"
#include "plat_seam.h"
#include "test_util.h"

namespace
{

class Common : public ScratchDir
{
};

const std::string BOM = "\xef\xbb\xbf";
const std::string NL = default_end(); // a put's line end in a text without one
const std::string X99(99, 'x'), X100(100, 'x'), X150(150, 'x'),
    X5000(5000, 'x');
// A line longer than the stream buffer, whichever the build's.
const std::string BEYOND(PLAT_BUF_SIZE + 57, 'y');

struct Case {
    const char *what;
    std::string before;
    CommonOp op;
    std::string section, key;
    std::string value; // a set's or a put's value; a get's value found
    int16_t result;
    std::string after; // the file afterwards (a get: unchanged)
    int16_t step;      // the reason's step
};

// Runs each case on a fresh "test.ini": the result, the reason's step, the
// bytes left, a get's value (its buffer untouched on every other result),
// no "tmp.ini" left and no stream left open; and the model's answer.
void run_cases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        const std::string where = std::string(c.what) + ": " +
                                  COMMON_OP_NAMES[c.op] + " [" +
                                  shown(c.section) + "] " + shown(c.key) + " " +
                                  shown(c.value) + " in " + shown(c.before);
        write_file("test.ini", c.before);
        plat_seam_reset();
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        std::string found = "none";
        bool untouched;
        int16_t r = common_call(c.op, "test.ini", c.section, c.key, c.value, 0,
                                &why, &found, &untouched);
        EXPECT_EQ(r, c.result) << where;
        EXPECT_EQ(why.step, c.step) << where;
        EXPECT_EQ(plat_seam.open_streams, 0) << where;
        const std::string after = c.op == GET ? c.before : c.after;
        EXPECT_EQ(shown(read_file("test.ini")), shown(after)) << where;
        EXPECT_FALSE(file_exists("tmp.ini")) << where;
        if (c.op == GET && c.result == INI_FOUND) {
            EXPECT_EQ(shown(found), shown(c.value)) << where;
        }
        if (c.op == GET && c.result != INI_FOUND) {
            EXPECT_TRUE(untouched) << where;
        }
        unlink("tmp.ini");

        std::string model_after, model_value = "none";
        EXPECT_EQ(modelled_call(c.op, c.before, c.section, c.key, c.value, 0,
                                &model_after, &model_value),
                  c.result)
            << "the model, " << where;
        EXPECT_EQ(shown(model_after), shown(after)) << "the model, " << where;
        if (c.op == GET && c.result == INI_FOUND) {
            EXPECT_EQ(shown(model_value), shown(c.value))
                << "the model, " << where;
        }
    }
}

const int16_t NONE = INI_STEP_NONE, NO_SECTION = INI_STEP_NO_SECTION,
              NO_KEY = INI_STEP_NO_KEY;

TEST_F(Common, TextAndLines)
{
    const std::string lone_cr = "[s]\na=1\rb=2\n";
    const std::string after_z = "[s]\na=1\n\x1a[s]\nb=2\n";
    const std::string utf16 = std::string("\xff\xfe[\0s\0]\0\n\0", 10);
    const std::string utf16_be = std::string("\xfe\xff\0[\0s\0]", 8);
    run_cases({
        {"a byte-order mark hides no header", BOM + "[general]\nname=alice\n",
         GET, "general", "name", "alice", INI_FOUND, "", NONE},
        {"... and stays where it is", BOM + "[general]\nname=alice\n", SET,
         "general", "name", "bob", INI_UPDATED, BOM + "[general]\nname=bob\n",
         NONE},
        {"... it is not part of the first line", BOM + "a=1\n", GET, "", "a",
         "1", INI_FOUND, "", NONE},
        {"the mark counts only at byte 0", "\n" + BOM + "[s]\na=1\n", GET, "s",
         "a", "", INI_NOT_FOUND, "", NO_SECTION},
        {"... elsewhere it is a byte of its line", "\n" + BOM + "[s]\na=1\n",
         GET, "", "a", "1", INI_FOUND, "", NONE},
        {"mixed LF and CR LF: each line keeps its own",
         "[s]\r\na=1\nb=2\r\nc=3\n", SET, "s", "b", "9", INI_UPDATED,
         "[s]\r\na=1\nb=9\r\nc=3\n", NONE},
        {"a CR before the LF belongs to the line end", "[s]\r\na = 1 \r\n", GET,
         "s", "a", "1", INI_FOUND, "", NONE},
        {"any other CR is an ordinary byte", lone_cr, GET, "s", "a", "1\rb=2",
         INI_FOUND, "", NONE},
        {"... and ends no line", lone_cr, GET, "s", "b", "", INI_NOT_FOUND, "",
         NO_KEY},
        {"... also right before a CR LF", "[s]\nk=1\r\r\n", GET, "s", "k",
         "1\r", INI_FOUND, "", NONE},
        {"... which a set replaces with the value", "[s]\nk=1\r\r\n", SET, "s",
         "k", "2", INI_UPDATED, "[s]\nk=2\r\n", NONE},
        {"the last line without a line end", "[s]\na=1", GET, "s", "a", "1",
         INI_FOUND, "", NONE},
        {"... set, and still without one", "[s]\na=1", SET, "s", "a", "22",
         INI_UPDATED, "[s]\na=22", NONE},
        {"the text ends at a Ctrl-Z", after_z, GET, "s", "b", "", INI_NOT_FOUND,
         "", NO_KEY},
        {"... an edit writes the text alone", after_z, SET, "s", "a", "9",
         INI_UPDATED, "[s]\na=9\n", NONE},
        {"... also inside a line",
         "[s]\na=12\x1a"
         "3\n",
         GET, "s", "a", "12", INI_FOUND, "", NONE},
        {"UTF-16 is refused: get", utf16, GET, "s", "k", "", INI_FILE_ERROR, "",
         INI_STEP_UTF16},
        {"... set", utf16, SET, "s", "k", "v", INI_FILE_ERROR, utf16,
         INI_STEP_UTF16},
        {"... put", utf16, PUT, "s", "k", "v", INI_FILE_ERROR, utf16,
         INI_STEP_UTF16},
        {"... del", utf16, DEL, "s", "k", "", INI_FILE_ERROR, utf16,
         INI_STEP_UTF16},
        {"... del section", utf16, DEL_SECTION, "s", "", "", INI_FILE_ERROR,
         utf16, INI_STEP_UTF16},
        {"... big-endian too", utf16_be, PUT, "s", "k", "v", INI_FILE_ERROR,
         utf16_be, INI_STEP_UTF16},
        {"UTF-16 counts only by the first two bytes", "a=1\n\xff\xfe\n", GET,
         "", "a", "1", INI_FOUND, "", NONE},
        {"... and both of them", "\xff[s]\n", PUT, "s", "k", "v", INI_UPDATED,
         "\xff[s]\n\n[s]\nk=v\n", NONE},
    });
}

TEST_F(Common, KindsOfLine)
{
    const std::string other = "[s]\n[a\n[]\n[ ]x]\n=x\n \t=a=b\nplain\nk=1\n";
    run_cases({
        {"a comment does not end the section",
         "[PHP]\n; About\nmemory_limit = 128M\n", GET, "PHP", "memory_limit",
         "128M", INI_FOUND, "", NONE},
        {"... a put replaces the key behind it",
         "[PHP]\n; About\nmemory_limit = 128M\n", PUT, "PHP", "memory_limit",
         "256M", INI_UPDATED, "[PHP]\n; About\nmemory_limit = 256M\n", NONE},
        {"'#' begins a comment too", "[s]\n#a=1\n a=2\n", GET, "s", "a", "2",
         INI_FOUND, "", NONE},
        {"an indented comment", "[s]\n \t; a=1\n", GET, "s", "a", "",
         INI_NOT_FOUND, "", NO_KEY},
        {"blank lines inside a section", "[s]\n\n \t\n\r\na=1\n", GET, "s", "a",
         "1", INI_FOUND, "", NONE},
        {"an indented key", "[global]\n   workgroup = WG\n", GET, "global",
         "workgroup", "WG", INI_FOUND, "", NONE},
        {"an indented header", "  \t[s]  \n\tk = 1\n", GET, "s", "k", "1",
         INI_FOUND, "", NONE},
        {"a header with a trailing comment", "[db] ; the database\nhost=h\n",
         GET, "db", "host", "h", INI_FOUND, "", NONE},
        {"the name without its blanks", "[ \tmy s \t]\nk=1\n", GET, "my s", "k",
         "1", INI_FOUND, "", NONE},
        {"the name runs to the first ']'", "[[a]]\nk=1\n", GET, "[a", "k", "1",
         INI_FOUND, "", NONE},
        {"... [[a]] does not name a", "[[a]]\nk=1\n", GET, "a", "k", "",
         INI_NOT_FOUND, "", NO_SECTION},
        {"other lines are passed over: [a, [], [ ]x], =x, =a=b, no '='", other,
         GET, "s", "k", "1", INI_FOUND, "", NONE},
        {"... [a heads nothing", other, GET, "a", "k", "", INI_NOT_FOUND, "",
         NO_SECTION},
        {"... nor does [ ]x]", other, GET, " ", "k", "", INI_NOT_FOUND, "",
         NO_SECTION},
        {"... the first '=' needs a byte before it", other, GET, "s", "=a", "",
         INI_NOT_FOUND, "", NO_KEY},
        {"... [a=b is no key line", "[s]\n[a=b\n", GET, "s", "[a", "",
         INI_NOT_FOUND, "", NO_KEY},
        {"the key before the first '=', the value after it, both trimmed",
         "[s]\n  Port \t= 80 ; http  \n", GET, "s", "port", "80 ; http",
         INI_FOUND, "", NONE},
        {"values as written, case kept", "[u]\nDescription=My Web App\n", GET,
         "u", "Description", "My Web App", INI_FOUND, "", NONE},
        {"a value with '=' and blanks", "[s]\nk = a = b  c \n", GET, "s", "k",
         "a = b  c", INI_FOUND, "", NONE},
        {"no quotes removed, no escapes", "[s]\nk = \"x y\" \\t\n", GET, "s",
         "k", "\"x y\" \\t", INI_FOUND, "", NONE},
        {"an empty value", "[s]\nk =  \t\n", GET, "s", "k", "", INI_FOUND, "",
         NONE},
        {"a key with blanks inside", "[s]\nmy key = 1\n", GET, "s", "MY KEY",
         "1", INI_FOUND, "", NONE},
        {"':' is no delimiter", "[s]\nk: 1\nk:=2\n", GET, "s", "k:", "2",
         INI_FOUND, "", NONE},
        {"names match without regard to ASCII case", "[Sect]\nKey=v\n", GET,
         "sECT", "kEY", "v", INI_FOUND, "", NONE},
        {"... of ASCII alone", "[\xc4]\nk=1\n", GET, "\xe4", "k", "",
         INI_NOT_FOUND, "", NO_SECTION},
        {"... every other byte must be equal", "[s]\nk\xc4=1\n", GET, "s",
         "k\xe4", "", INI_NOT_FOUND, "", NO_KEY},
    });
}

TEST_F(Common, SectionsAndTheLookup)
{
    const std::string dup = "[s]\nx=0\n[t]\na=1\n[S]\na=2\n[s]\na=3\n";
    run_cases({
        {"keys before the first header: the section \"\"", "a=1\n[s]\nb=2\n",
         GET, "", "a", "1", INI_FOUND, "", NONE},
        {"... only those", "a=1\n[s]\nb=2\n", GET, "", "b", "", INI_NOT_FOUND,
         "", NO_KEY},
        {"... every text has it", "", GET, "", "a", "", INI_NOT_FOUND, "",
         NO_KEY},
        {"a section is every occurrence: the first key in file order", dup, GET,
         "s", "a", "2", INI_FOUND, "", NONE},
        {"duplicate keys: the first", "[s]\na=1\nA=2\n", GET, "s", "a", "1",
         INI_FOUND, "", NONE},
        {"get checks no name: a key \"\"", "[s]\n=1\n", GET, "s", "", "",
         INI_NOT_FOUND, "", NO_KEY},
        {"... a name with a blank at an end", "[s]\na=1\n", GET, " s", "a", "",
         INI_NOT_FOUND, "", NO_SECTION},
        {"... a CR in a name may match a CR of the file", "[s\rt]\na\rb=1\n",
         GET, "s\rt", "a\rb", "1", INI_FOUND, "", NONE},
        {"... a key holding a zero byte is not the key before it",
         std::string("[s]\na\0b=1\n", 10), GET, "s", "a", "", INI_NOT_FOUND, "",
         NO_KEY},
        {"... nor a name", std::string("[s\0t]\na=1\n", 10), GET, "s", "a", "",
         INI_NOT_FOUND, "", NO_SECTION},
    });
}

TEST_F(Common, SetReplacesTheValueInPlace)
{
    run_cases({
        {"the value's place takes the value, every other byte stays",
         "[s]\n  Key \t=\t old value  \r\n", SET, "s", "key", "new",
         INI_UPDATED, "[s]\n  Key \t=\t new  \r\n", NONE},
        {"an empty value's place stands after the blanks", "[s]\nk =  \n", SET,
         "s", "k", "v", INI_UPDATED, "[s]\nk =  v\n", NONE},
        {"... or right after the '='", "[s]\nk=\n", SET, "s", "k", "v",
         INI_UPDATED, "[s]\nk=v\n", NONE},
        {"an old value holding a zero byte", std::string("[s]\nk=a\0b\n", 10),
         SET, "s", "k", "v", INI_UPDATED, "[s]\nk=v\n", NONE},
        {"an old value longer than any buffer", "[s]\nk=" + X5000 + "\n", SET,
         "s", "k", "v", INI_UPDATED, "[s]\nk=v\n", NONE},
        {"a value of any length is written whole", "[s]\nk=1\n", SET, "s", "k",
         X5000, INI_UPDATED, "[s]\nk=" + X5000 + "\n", NONE},
        {"a value with '=' and blanks", "[s]\nk=1\n", SET, "s", "k", "a = b  c",
         INI_UPDATED, "[s]\nk=a = b  c\n", NONE},
        {"only the line the lookup stops at", "[s]\nk=1\nK=2\n[s]\nk=3\n", SET,
         "s", "k", "9", INI_UPDATED, "[s]\nk=9\nK=2\n[s]\nk=3\n", NONE},
        {"in the occurrence where it stands", "[s]\na=1\n[t]\nk=2\n[s]\nk=3\n",
         SET, "s", "k", "9", INI_UPDATED, "[s]\na=1\n[t]\nk=2\n[s]\nk=9\n",
         NONE},
        {"a key before the first header", "a=1\n[s]\n", SET, "", "a", "2",
         INI_UPDATED, "a=2\n[s]\n", NONE},
        {"no such key: nothing written", "[s]\na=1\n", SET, "s", "k", "v",
         INI_NOT_FOUND, "[s]\na=1\n", NO_KEY},
        {"no such section", "[s]\na=1\n", SET, "t", "a", "v", INI_NOT_FOUND,
         "[s]\na=1\n", NO_SECTION},
        {"\"\" holds no key here", "[s]\na=1\n", SET, "", "a", "2",
         INI_NOT_FOUND, "[s]\na=1\n", NO_KEY},
    });
}

TEST_F(Common, PutAddsAKeyLineToTheFirstOccurrence)
{
    run_cases({
        {"where get finds the key: as a set", "[s]\n k = 1 \n", PUT, "s", "k",
         "2", INI_UPDATED, "[s]\n k = 2 \n", NONE},
        {"... also in a later occurrence", "[s]\na=1\n[t]\n[s]\nk=2\n", PUT,
         "s", "k", "3", INI_UPDATED, "[s]\na=1\n[t]\n[s]\nk=3\n", NONE},
        {"right after the last key line of the first occurrence",
         "[s]\na=1\n;c\nb = 2\n\n[t]\n[s]\nc=3\n", PUT, "s", "k", "v",
         INI_UPDATED, "[s]\na=1\n;c\nb = 2\nk = v\n\n[t]\n[s]\nc=3\n", NONE},
        {"... in its layout", "[s]\n  a = 1\n\tb\t=\t2\n", PUT, "s", "k", "v",
         INI_UPDATED, "[s]\n  a = 1\n\tb\t=\t2\n\tk\t=\tv\n", NONE},
        {"... a copied layout with an empty value", "[s]\nk = \n", PUT, "s",
         "x", "y", INI_UPDATED, "[s]\nk = \nx = y\n", NONE},
        {"... and one without blanks after the '='", "[s]\nk =\n", PUT, "s",
         "x", "y", INI_UPDATED, "[s]\nk =\nx =y\n", NONE},
        {"without a key line: right after its header, in the layout of the "
         "file's first key line",
         "x = 1\n[s]\n;c\n\n[t]\n", PUT, "s", "k", "v", INI_UPDATED,
         "x = 1\n[s]\nk = v\n;c\n\n[t]\n", NONE},
        {"no key line in the file: K=V", "[s]\n;c\n", PUT, "s", "k", "v",
         INI_UPDATED, "[s]\nk=v\n;c\n", NONE},
        {"\"\": behind its last key line", "a=1\n\n[s]\n", PUT, "", "k", "v",
         INI_UPDATED, "a=1\nk=v\n\n[s]\n", NONE},
        {"... without one: at the text's start", "; top\n[s]\nb = 2\n", PUT, "",
         "k", "v", INI_UPDATED, "k = v\n; top\n[s]\nb = 2\n", NONE},
        {"... after the byte-order mark", BOM + "[s]\n", PUT, "", "k", "v",
         INI_UPDATED, BOM + "k=v\n[s]\n", NONE},
        {"... not a key line that would read as a byte-order mark there",
         "[s]\n", PUT, "", BOM + "k", "v", INI_FILE_ERROR, "[s]\n",
         INI_STEP_ARGUMENTS},
        {"... or make the file UTF-16", "", PUT, "", "\xff\xfek", "v",
         INI_FILE_ERROR, "", INI_STEP_ARGUMENTS},
        {"... such a key behind the mark", BOM + "[s]\n", PUT, "", BOM + "k",
         "v", INI_UPDATED, BOM + BOM + "k=v\n[s]\n", NONE},
        {"... or indented", "[s]\n  b = 2\n", PUT, "", "\xfe\xffk", "v",
         INI_UPDATED, "  \xfe\xffk = v\n[s]\n  b = 2\n", NONE},
        {"the file's line end, from its first line", "[s]\r\na=1\nb=2\n", PUT,
         "s", "k", "v", INI_UPDATED, "[s]\r\na=1\nb=2\nk=v\r\n", NONE},
        {"a last line without a line end gets one first", "[s]\r\na=1", PUT,
         "s", "k", "v", INI_UPDATED, "[s]\r\na=1\r\nk=v\r\n", NONE},
        {"... a lone CR before it then ends in CR LF", "[s]\na=1\r", PUT, "s",
         "k", "v", INI_UPDATED, "[s]\na=1\r\nk=v\n", NONE},
        {"a text without a line end: the system's", "[s]", PUT, "s", "k", "v",
         INI_UPDATED, "[s]" + NL + "k=v" + NL, NONE},
        {"... \"\" in an empty text", "", PUT, "", "k", "v", INI_UPDATED,
         "k=v" + NL, NONE},
        {"the text ends at a Ctrl-Z",
         "[s]\na=1\n\x1a"
         "b=2\n",
         PUT, "s", "k", "v", INI_UPDATED, "[s]\na=1\nk=v\n", NONE},
        {"a value with '=' and blanks, of any length", "[s]\n", PUT, "s", "k",
         "a = " + X5000, INI_UPDATED, "[s]\nk=a = " + X5000 + "\n", NONE},
    });
}

TEST_F(Common, PutAddsAMissingSectionAtTheEnd)
{
    run_cases({
        {"behind a blank line", "[t]\na = 1\n", PUT, "s", "k", "v", INI_UPDATED,
         "[t]\na = 1\n\n[s]\nk = v\n", NONE},
        {"a line end first", "[t]\r\na=1", PUT, "s", "k", "v", INI_UPDATED,
         "[t]\r\na=1\r\n\r\n[s]\r\nk=v\r\n", NONE},
        {"no blank line behind a blank one", "[t]\na=1\n \n", PUT, "s", "k",
         "v", INI_UPDATED, "[t]\na=1\n \n[s]\nk=v\n", NONE},
        {"... nor behind one without a line end", "[t]\na=1\n\t", PUT, "s", "k",
         "v", INI_UPDATED, "[t]\na=1\n\t\n[s]\nk=v\n", NONE},
        {"... judged as it stood before its line end: a lone CR", "[t]\n\r",
         PUT, "s", "k", "v", INI_UPDATED, "[t]\n\r\n\n[s]\nk=v\n", NONE},
        {"... a lone CR at the end of a key line", "[t]\na=1\r", PUT, "s", "k",
         "v", INI_UPDATED, "[t]\na=1\r\n\n[s]\nk=v\n", NONE},
        {"the header unindented, the key line as the file's first",
         "  [t]\n  a = 1\n\tb=2\n", PUT, "s", "k", "v", INI_UPDATED,
         "  [t]\n  a = 1\n\tb=2\n\n[s]\n  k = v\n", NONE},
        {"behind a first line of 3,000 bytes, the last line ended",
         "a=" + std::string(3000, 'v') + "\r\nb=2\n", PUT, "s", "k", "v",
         INI_UPDATED,
         "a=" + std::string(3000, 'v') + "\r\nb=2\n\r\n[s]\r\nk=v\r\n", NONE},
        {"... a last line of 3,000 bytes",
         "[t]\r\nb=" + X5000.substr(2000) + "\n", PUT, "s", "k", "v",
         INI_UPDATED, "[t]\r\nb=" + X5000.substr(2000) + "\n\r\n[s]\r\nk=v\r\n",
         NONE},
        {"an empty file", "", PUT, "s", "k", "v", INI_UPDATED,
         "[s]" + NL + "k=v" + NL, NONE},
        {"only the byte-order mark: an empty text", BOM, PUT, "s", "k", "v",
         INI_UPDATED, BOM + "[s]" + NL + "k=v" + NL, NONE},
        {"... also where a Ctrl-Z follows it", BOM + "\x1a[s]\nk=1\n", PUT, "s",
         "k", "v", INI_UPDATED, BOM + "[s]" + NL + "k=v" + NL, NONE},
        {"the text ends at a Ctrl-Z", "[t]\na=1\n\x1a[s]\nk=1\n", PUT, "s", "k",
         "v", INI_UPDATED, "[t]\na=1\n\n[s]\nk=v\n", NONE},
        {"a header only like it is no occurrence", "[ s\n;[s]\n", PUT, "s", "k",
         "v", INI_UPDATED, "[ s\n;[s]\n\n[s]\nk=v\n", NONE},
        {"a name that a header with brackets gives back", "", PUT, "[a", "k",
         "v", INI_UPDATED, "[[a]" + NL + "k=v" + NL, NONE},
    });
}

TEST_F(Common, DelRemovesTheKeyFromEveryOccurrence)
{
    run_cases({
        {"every key line of the key in every occurrence",
         "[s]\na=1\nA = 2\n[t]\na=3\n[s]\n  a=4\nb=5\n", DEL, "s", "a", "",
         INI_UPDATED, "[s]\n[t]\na=3\n[s]\nb=5\n", NONE},
        {"each with its own line end", "[s]\r\na=1\nb=2\r\na=3\r\n", DEL, "s",
         "a", "", INI_UPDATED, "[s]\r\nb=2\r\n", NONE},
        {"the last line: the one before keeps its line end", "[s]\nb=1\r\na=1",
         DEL, "s", "a", "", INI_UPDATED, "[s]\nb=1\r\n", NONE},
        {"behind a comment; the comment alike stays", "[s]\n;a=1\na=2\n\n", DEL,
         "s", "a", "", INI_UPDATED, "[s]\n;a=1\n\n", NONE},
        {"before the first header, behind the mark",
         BOM + "a=1\nb=2\n[s]\na=3\n", DEL, "", "a", "", INI_UPDATED,
         BOM + "b=2\n[s]\na=3\n", NONE},
        {"nothing after the Ctrl-Z",
         "[s]\na=1\nb=2\n\x1a"
         "a=3",
         DEL, "s", "a", "", INI_UPDATED, "[s]\nb=2\n", NONE},
        {"the text's only line: an empty file", "a=1\n", DEL, "", "a", "",
         INI_UPDATED, "", NONE},
        {"... but for its byte-order mark", BOM + "a=1", DEL, "", "a", "",
         INI_UPDATED, BOM, NONE},
        {"... not where the line it leaves first would read as a byte-order "
         "mark there, as a put refuses to write one",
         "a=1\n" + BOM + "b=2\n", DEL, "", "a", "", INI_FILE_ERROR,
         "a=1\n" + BOM + "b=2\n", INI_STEP_ARGUMENTS},
        {"... or make the file UTF-16", "a=1\n\xff\xfek=2\n[s]\nx=1\n", DEL, "",
         "a", "", INI_FILE_ERROR, "a=1\n\xff\xfek=2\n[s]\nx=1\n",
         INI_STEP_ARGUMENTS},
        {"no such key", "[s]\nb=1\n[t]\na=1\n", DEL, "s", "a", "",
         INI_NOT_FOUND, "[s]\nb=1\n[t]\na=1\n", NO_KEY},
        {"no such section", "[t]\na=1\n", DEL, "s", "a", "", INI_NOT_FOUND,
         "[t]\na=1\n", NO_SECTION},
    });
}

TEST_F(Common, DelSectionRemovesEveryOccurrence)
{
    run_cases({
        {"each from its header to the next header",
         "; top\n[s]\na=1\n;c\n\n[t]\nb=2\n[S] ; again\nc=3", DEL_SECTION, "s",
         "", "", INI_UPDATED, "; top\n[t]\nb=2\n", NONE},
        {"the lines before the first header stay", "a=1\n[s]\nb=2\n",
         DEL_SECTION, "s", "", "", INI_UPDATED, "a=1\n", NONE},
        {"the byte-order mark stays", BOM + "[s]\na=1\n[t]\n", DEL_SECTION, "s",
         "", "", INI_UPDATED, BOM + "[t]\n", NONE},
        {"... also alone", BOM + "[s]\na=1\n", DEL_SECTION, "s", "", "",
         INI_UPDATED, BOM, NONE},
        {"the text's only section: an empty file", "[s]\na=1\n", DEL_SECTION,
         "s", "", "", INI_UPDATED, "", NONE},
        {"other lines end nothing", "[s]\n[a\n[]\nk=1\n[t]\n", DEL_SECTION, "s",
         "", "", INI_UPDATED, "[t]\n", NONE},
        {"the other lines keep their line ends",
         "[t]\r\nx=1\n[s]\r\na=1\n[u]\n", DEL_SECTION, "s", "", "", INI_UPDATED,
         "[t]\r\nx=1\n[u]\n", NONE},
        {"nothing after the Ctrl-Z", "[t]\n[s]\na=1\n\x1a[s]\n", DEL_SECTION,
         "s", "", "", INI_UPDATED, "[t]\n", NONE},
        {"no header names it", "s=1\n[t]\n;[s]\n", DEL_SECTION, "s", "", "",
         INI_NOT_FOUND, "s=1\n[t]\n;[s]\n", NO_SECTION},
    });
}

// Lines of any length are whole lines: no piece of one is read as a line of
// its own, around 99 bytes (the classic rules' piece), the small builds'
// buffer and the stream buffer.
TEST_F(Common, LongLinesAreWholeLines)
{
    const std::string x97(97, 'x');
    const std::string spaces(5000, ' ');
    run_cases({
        {"a long comment holds no header", "[s]\n; " + x97 + "[t]\nb=1\n", GET,
         "s", "b", "1", INI_FOUND, "", NONE},
        {"a long value holds no key", "[s]\nv=" + x97 + "injected=1\n", GET,
         "s", "injected", "", INI_NOT_FOUND, "", NO_KEY},
        {"a key of 150 bytes", "[s]\n" + X150 + " = 1\n", GET, "s", X150, "1",
         INI_FOUND, "", NONE},
        {"a header of 150 bytes", "[" + X150 + "]\nk=1\n", GET, X150, "k", "1",
         INI_FOUND, "", NONE},
        {"5000 blanks", "[s]\n" + spaces + "\nk=1\n", GET, "s", "k", "1",
         INI_FOUND, "", NONE},
        {"a set of a value of 5000 bytes", "[s]\nk=" + X5000 + " \nb=2\n", SET,
         "s", "k", "v", INI_UPDATED, "[s]\nk=v \nb=2\n", NONE},
        {"a put of a key of 5000 bytes", "[s]\n", PUT, "s", X5000, "v",
         INI_UPDATED, "[s]\n" + X5000 + "=v\n", NONE},
        {"a put behind a line longer than the stream buffer",
         "[s]\nk=" + BEYOND + "\n;c\n", PUT, "s", "n", "v", INI_UPDATED,
         "[s]\nk=" + BEYOND + "\nn=v\n;c\n", NONE},
        {"a set in a line longer than the stream buffer, behind another",
         "[s]\n;" + BEYOND + "\n  k = " + BEYOND + " \n", SET, "s", "k", "v",
         INI_UPDATED, "[s]\n;" + BEYOND + "\n  k = v \n", NONE},
        {"a del behind one", "[s]\n;" + BEYOND + "\nk=1\n", DEL, "s", "k", "",
         INI_UPDATED, "[s]\n;" + BEYOND + "\n", NONE},
        {"a del section over one", "[s]\nk=" + BEYOND + "\n[t]\nk=2\n",
         DEL_SECTION, "s", "", "", INI_UPDATED, "[t]\nk=2\n", NONE},
        {"a header behind one", ";" + BEYOND + "\n[s]\nk=1\n", GET, "s", "k",
         "1", INI_FOUND, "", NONE},
    });
}

// An edit takes only names and a value that a lookup gives back as given;
// it refuses anything else before it looks at the file: nothing opened,
// created or written, a UTF-16 file or a missing one alike.
TEST_F(Common, EditsRefuseWhatCouldNotBeReadBack)
{
    struct Bad {
        CommonOp op;
        std::string section, key, value;
    };
    std::vector<Bad> bad = {{DEL_SECTION, "", "", ""}};
    for (const char *k : {"", " k", "k ", "\tk", "k\t", "k=x", "=k", ";k", "#k",
                          "[k", "k\n", "k\r", "k\x1a"})
        for (CommonOp op : {SET, PUT, DEL})
            bad.push_back({op, "s", k, "v"});
    for (const char *s :
         {" s", "s ", "\ts", "s]", "]", "[s]", "s\n", "s\r", "s\x1a"})
        for (CommonOp op : {SET, PUT, DEL, DEL_SECTION})
            bad.push_back({op, s, "k", "v"});
    for (const char *v :
         {" v", "v ", "\tv", "v\t", "v\n", "v\r", "v\x1a", "a\r\nb", " "})
        for (CommonOp op : {SET, PUT})
            bad.push_back({op, "s", "k", v});
    const std::string text = "[s]\nk=1\n";
    const std::string utf16 = std::string("\xff\xfe[\0s\0]\0", 8);
    for (const Bad &b : bad) {
        const std::string what = std::string(COMMON_OP_NAMES[b.op]) + " [" +
                                 shown(b.section) + "] " + shown(b.key) + "=" +
                                 shown(b.value);
        for (const std::string &before : {text, utf16}) {
            write_file("test.ini", before);
            plat_seam_reset();
            struct ini_reason why = {99, 99, 99, 99, 99, 99};
            EXPECT_EQ(common_call(b.op, "test.ini", b.section, b.key, b.value,
                                  0, &why, nullptr, nullptr),
                      INI_FILE_ERROR)
                << what;
            EXPECT_EQ(why.step, INI_STEP_ARGUMENTS) << what;
            EXPECT_EQ(why.file, INI_FILE_NONE) << what;
            EXPECT_EQ(plat_seam.calls[PLAT_OP_OPEN], 0) << what;
            EXPECT_EQ(read_file("test.ini"), before) << what;
        }
        EXPECT_EQ(common_call(b.op, "missing.ini", b.section, b.key, b.value, 0,
                              nullptr, nullptr, nullptr),
                  INI_FILE_ERROR)
            << what;
        EXPECT_FALSE(file_exists("missing.ini")) << what;
        EXPECT_FALSE(file_exists("tmp.ini")) << what;
    }
}

// What an edit does take comes back as given: a put, then a get finds the
// value exactly, a set of it again keeps the file, a del removes it.
TEST_F(Common, EditsTakeWhatALookupGivesBack)
{
    struct Fine {
        std::string section, key, value;
    };
    const Fine fine[] = {
        {"s", "k;#[]", "v"}, {"s", "k x", "v"},      {"[a", "k", "v"},
        {"s=t;#", "k", "v"}, {"s", "k", "=v w=\t;"}, {"s", "k", ""},
        {"s", "k", ";c"},    {"", "k", "v"},         {"S t", "]k", "\"v\""},
        {"s", "k", X5000},   {X5000, "k", "v"},
    };
    for (const Fine &f : fine) {
        const std::string what =
            "[" + shown(f.section) + "] " + shown(f.key) + "=" + shown(f.value);
        write_file("test.ini", "[s]\nx=1\n");
        ASSERT_EQ(common_call(PUT, "test.ini", f.section, f.key, f.value, 0,
                              nullptr, nullptr, nullptr),
                  INI_UPDATED)
            << what;
        const std::string put = read_file("test.ini");
        std::string found;
        ASSERT_EQ(common_call(GET, "test.ini", f.section, f.key, "", 8192,
                              nullptr, &found, nullptr),
                  INI_FOUND)
            << what << " in " << shown(put);
        EXPECT_EQ(shown(found), shown(f.value)) << what;
        EXPECT_EQ(common_call(SET, "test.ini", f.section, f.key, f.value, 0,
                              nullptr, nullptr, nullptr),
                  INI_UPDATED)
            << what;
        EXPECT_EQ(shown(read_file("test.ini")), shown(put)) << what;
        EXPECT_EQ(common_call(DEL, "test.ini", f.section, f.key, "", 0, nullptr,
                              nullptr, nullptr),
                  INI_UPDATED)
            << what;
        EXPECT_EQ(common_call(GET, "test.ini", f.section, f.key, "", 8192,
                              nullptr, &found, nullptr),
                  INI_NOT_FOUND)
            << what;
    }
}

// A missing file is INI_FILE_ERROR for every call but a put, which creates
// it as any new file.
TEST_F(Common, AMissingFileIsCreatedByAPutAlone)
{
    for (CommonOp op : {GET, SET, DEL, DEL_SECTION}) {
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        EXPECT_EQ(common_call(op, "none.ini", "s", "k", "v", 0, &why, nullptr,
                              nullptr),
                  INI_FILE_ERROR)
            << COMMON_OP_NAMES[op];
        EXPECT_EQ(why.step, INI_STEP_OPEN) << COMMON_OP_NAMES[op];
        EXPECT_FALSE(file_exists("none.ini")) << COMMON_OP_NAMES[op];
    }
    int16_t end, seen;
    bool untouched;
    EXPECT_TRUE(common_sections("none.ini", 0, &end, &untouched).empty());
    EXPECT_EQ(end, INI_FILE_ERROR);
    EXPECT_TRUE(
        common_keys("none.ini", "s", 0, &end, &seen, &untouched).empty());
    EXPECT_EQ(end, INI_FILE_ERROR);

    EXPECT_EQ(common_call(PUT, "none.ini", "s", "k", "v", 0, nullptr, nullptr,
                          nullptr),
              INI_UPDATED);
    EXPECT_EQ(shown(read_file("none.ini")), shown("[s]" + NL + "k=v" + NL));
    EXPECT_EQ(
        common_call(PUT, "new.ini", "", "k", "v", 0, nullptr, nullptr, nullptr),
        INI_UPDATED);
    EXPECT_EQ(shown(read_file("new.ini")), shown("k=v" + NL));
    EXPECT_FALSE(file_exists("tmp.ini"));
}

// A value that does not fit the caller's buffer with its zero, or that holds
// a zero byte, is INI_FILE_ERROR with the buffer untouched: never a cut
// value. Only a get and the listings are bound by it.
TEST_F(Common, AValueMustFitTheBufferWhole)
{
    struct SizeCase {
        const char *what;
        std::string before;
        unsigned long size;
        int16_t result;
        std::string value;
    };
    const std::string nul = std::string("a\0b", 3);
    const SizeCase cases[] = {
        {"99 bytes fit the 100 of size 0", "[s]\nk=" + X99 + "\n", 0, INI_FOUND,
         X99},
        {"100 do not", "[s]\nk=" + X100 + "\n", 0, INI_FILE_ERROR, ""},
        {"5000 bytes fit 5001", "[s]\nk=" + X5000, 5001, INI_FOUND, X5000},
        {"... not 5000", "[s]\nk=" + X5000, 5000, INI_FILE_ERROR, ""},
        {"a size of 1 holds the empty value", "[s]\nk= \n", 1, INI_FOUND, ""},
        {"... and nothing more", "[s]\nk=1\n", 1, INI_FILE_ERROR, ""},
        {"a zero byte", "[s]\nk=" + nul + "\n", 0, INI_FILE_ERROR, ""},
        {"... in a value that get does not stop at",
         "[s]\nj=" + nul + "\nk=1\n", 0, INI_FOUND, "1"},
        {"a line longer than the stream buffer", "[s]\nk=" + BEYOND + "\n",
         (unsigned long)BEYOND.size() + 1, INI_FOUND, BEYOND},
        {"... in a buffer one byte short", "[s]\nk=" + BEYOND + "\n",
         (unsigned long)BEYOND.size(), INI_FILE_ERROR, ""},
    };
    for (const SizeCase &c : cases) {
        write_file("test.ini", c.before);
        struct ini_reason why = {99, 99, 99, 99, 99, 99};
        std::string found = "none";
        bool untouched;
        EXPECT_EQ(common_call(GET, "test.ini", "s", "k", "", c.size, &why,
                              &found, &untouched),
                  c.result)
            << c.what;
        if (c.result == INI_FOUND) {
            EXPECT_EQ(found, c.value) << c.what;
        } else {
            EXPECT_TRUE(untouched) << c.what;
            EXPECT_EQ(why.step, INI_STEP_TOO_LONG) << c.what;
            EXPECT_EQ(why.file, INI_FILE_INI) << c.what;
        }
        std::string model_value;
        EXPECT_EQ(common::get(c.before, "s", "k",
                              c.size ? c.size : INI_LINE_SIZE, &model_value),
                  c.result)
            << "the model, " << c.what;
    }
}

TEST_F(Common, ListsEveryHeadersName)
{
    struct ListCase {
        const char *what;
        std::string before;
        unsigned long size;
        std::vector<std::string> names;
        int16_t end;
    };
    const std::string nul = std::string("[a\0b]\n", 6);
    const ListCase cases[] = {
        {"each header's name, in file order, as spelled at each",
         "a=1\n[App]\n;c\n  [ b c ] ; x\n[app]\n[[d]]\n[e\n[]\n[ ]x]\n#[f]\n"
         "\x1a[after]\n",
         0,
         {"App", "b c", "app", "[d"},
         INI_NOT_FOUND},
        {"\"\" is not listed", "a=1\nb=2\n", 0, {}, INI_NOT_FOUND},
        {"an empty text", BOM, 0, {}, INI_NOT_FOUND},
        {"a name of 99 bytes fits", "[" + X99 + "]\n", 0, {X99}, INI_NOT_FOUND},
        {"one of 100 does not: the names before it stand",
         "[a]\n[" + X100 + "]\n[b]\n",
         0,
         {"a"},
         INI_FILE_ERROR},
        {"... unless the buffer holds it",
         "[a]\n[" + X100 + "]\n[b]\n",
         101,
         {"a", X100, "b"},
         INI_NOT_FOUND},
        {"a zero byte", "[a]\n" + nul + "[b]\n", 0, {"a"}, INI_FILE_ERROR},
        {"UTF-16", std::string("\xfe\xff\0[\0a\0]", 8), 0, {}, INI_FILE_ERROR},
    };
    for (const ListCase &c : cases) {
        write_file("test.ini", c.before);
        int16_t end;
        bool untouched;
        EXPECT_EQ(common_sections("test.ini", c.size, &end, &untouched),
                  c.names)
            << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_TRUE(untouched) << c.what;
        std::vector<std::string> model_names;
        EXPECT_EQ(common::sections(c.before, c.size ? c.size : INI_LINE_SIZE,
                                   &model_names),
                  c.end)
            << "the model, " << c.what;
        EXPECT_EQ(model_names, c.names) << "the model, " << c.what;
    }
}

TEST_F(Common, ListsTheKeysOfEveryOccurrence)
{
    struct ListCase {
        const char *what;
        std::string before, section;
        unsigned long size;
        Items items;
        int16_t end, seen;
    };
    const std::string text = "x=0\n[s]\nA = 1 ; x\n;c\n\n  b=2\n=x\n \t=a=b\n"
                             "plain\n[t]\nc=3\n[S]\na=dup\nd =\n";
    const std::string nul = std::string("k\0=1\n", 5);
    const ListCase cases[] = {
        {"every key line of every occurrence, as spelled, values as get gives",
         text,
         "s",
         0,
         {{"A", "1 ; x"}, {"b", "2"}, {"a", "dup"}, {"d", ""}},
         INI_NOT_FOUND,
         1},
        {"the keys of \"\"", text, "", 0, {{"x", "0"}}, INI_NOT_FOUND, 1},
        {"... which every text has", "", "", 0, {}, INI_NOT_FOUND, 1},
        {"a section without an occurrence", text, "u", 0, {}, INI_NOT_FOUND, 0},
        {"a key of 100 bytes: the items before it stand",
         "[s]\na=1\n" + X100 + "=2\nb=3\n",
         "s",
         0,
         {{"a", "1"}},
         INI_FILE_ERROR,
         1},
        {"... a value of 100 bytes",
         "[s]\na=1\nk=" + X100 + "\n",
         "s",
         0,
         {{"a", "1"}},
         INI_FILE_ERROR,
         1},
        {"... unless the buffer holds them",
         "[s]\na=1\n" + X100 + "=" + X100 + "\n",
         "s",
         101,
         {{"a", "1"}, {X100, X100}},
         INI_NOT_FOUND,
         1},
        {"a zero byte in a key",
         "[s]\na=1\n" + nul,
         "s",
         0,
         {{"a", "1"}},
         INI_FILE_ERROR,
         1},
        {"... in a value",
         "[s]\nk=" + std::string("1\0", 2) + "\n",
         "s",
         0,
         {},
         INI_FILE_ERROR,
         1},
        {"the keys of another section are not met",
         "[t]\n" + X100 + "=" + nul + "[s]\na=1\n",
         "s",
         0,
         {{"a", "1"}},
         INI_NOT_FOUND,
         1},
    };
    for (const ListCase &c : cases) {
        write_file("test.ini", c.before);
        int16_t end, seen;
        bool untouched;
        EXPECT_TRUE(common_keys("test.ini", c.section, c.size, &end, &seen,
                                &untouched) == c.items)
            << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_TRUE(untouched) << c.what;
        if (c.end == INI_NOT_FOUND) {
            EXPECT_EQ(seen, c.seen) << c.what;
        }
        Items model_items;
        bool model_seen;
        EXPECT_EQ(common::keys(c.before, c.section,
                               c.size ? c.size : INI_LINE_SIZE, &model_items,
                               &model_seen),
                  c.end)
            << "the model, " << c.what;
        EXPECT_TRUE(model_items == c.items) << "the model, " << c.what;
    }
}

} // namespace
