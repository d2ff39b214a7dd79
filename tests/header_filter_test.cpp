// The module's filter of header pieces (ini_header_filter) with the
// stream's pass: every header that names the wanted section must be
// stopped at, wherever it falls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ini/ini.h"
#include "ini_line.h"
#include "ini_model.h"
#include "plat.h"
#include "plat_os.h"
#include "test_util.h"

// A stream with a buffer of the build's lookup size beside it.
struct filter_stream : plat_file {
    unsigned char bytes[PLAT_BUF_SIZE];
    filter_stream()
    {
        plat_buffer(this, bytes, sizeof bytes);
    }
    filter_stream(const filter_stream &) = delete;
};

namespace
{

class HeaderFilter : public ScratchDir
{
};

// What text mode makes of `raw`, in pieces of at most 99 characters.
std::vector<std::string> text_pieces(const std::string &raw)
{
    std::vector<std::string> pieces;
    for (const auto &line : model::pieces(model::decode(raw)))
        pieces.insert(pieces.end(), line.begin(), line.end());
    return pieces;
}

// Passes over `raw` with the filter of `name` and checks that every header
// that names it was stopped at, and that what the pass wrote, with each
// piece it stopped at written after it, is the whole text.
void expect_stops(const std::string &raw, const std::string &name)
{
    write_file("t.ini", raw);
    std::string want_copy, want_stops;
    for (const std::string &piece : text_pieces(raw)) {
        if (model::kind(piece) == LINE_SECTION &&
            model::section_is(piece, name))
            want_stops += std::to_string(want_copy.size()) + ":" + piece;
        want_copy += model::encode(piece);
    }

    struct plat_pass_filter header;
    ini_header_filter(name.c_str(), 100, &header);
    filter_stream in, out;
    ASSERT_EQ(plat_open(&in, "t.ini", "rt"), 0);
    unlink("copy.ini");
    ASSERT_EQ(plat_open(&out, "copy.ini", "w+tx"), 0);
    ASSERT_EQ(plat_publish(&out, "copy.ini"), 0);
    std::string got_stops;
    char piece[100];
    int r;
    while ((r = plat_pass_pieces(&in, &out, &header, 100)) == 1) {
        int n = plat_read_piece(&in, piece, 100);
        ASSERT_GT(n, 0);
        std::string p(piece, (size_t)n);
        // Where the copy stands: what was written out and what waits.
        unsigned long at = plat_tell(&out);
        if (model::kind(p) == LINE_SECTION && model::section_is(p, name))
            got_stops += std::to_string(at) + ":" + p;
        ASSERT_EQ(plat_write(&out, piece, (size_t)n), 0);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(plat_close(&in), 0);
    EXPECT_EQ(plat_close(&out), 0);
    EXPECT_EQ(shown(got_stops), shown(want_stops))
        << "[" << name << "] in " << shown(raw);
    EXPECT_EQ(read_file("copy.ini"), want_copy)
        << "[" << name << "] in " << shown(raw);
}

// Passing over the headers that surely name another section: every header
// that names the wanted one must still be stopped at, also where it names
// it only once a CR, an LF, a zero byte, the piece's size or the buffer's
// end has been read, and with either case of its first letter. What the
// pass writes, with each piece it stops at written after it, must be the
// whole text.
TEST_F(HeaderFilter, StopsAtEveryHeaderThatNamesTheSection)
{
    struct Case {
        std::string raw, name;
    };
    const std::string n98(98, 'n'), x99(99, 'x');
    std::vector<Case> cases = {
        {"[ab]\r\n[AB]\r\n[aB]\r\n[Ab]\r\n[xb]\r\n[bb]\r\n", "ab"},
        {"[ab]\r\n[AB]\n[Ab]\r\n[ba]\r\n", "Ab"},
        {"[1x]\r\n[1X]\r\n[!x]\r\n[\x11x]\r\n", "1x"},
        {"[[ab]]\r\n[]ab\r\n[][ab\n[ ab]\r\n[abc]\r\n[a]\r\n", "ab"},
        {std::string("[ab\0c]\r\n[a\0b]\r\n[\0ab]\r\n", 19), "ab"},
        {"[ab\r\n[ab\rc]\r\n[ab\r]\r\n[ab\n", "ab"},
        {"[a\r\n[a\nxyz\r\n[A\n]\r\n[a\r]\r\n[a\r\rb\n", "a\n"},
        {"[\r\n[\n[x\r\n[\r\r\n[\0\r\n", "\n"},
        {"k = [ab]\r\n;[ab]\r\n [ab]\r\n[ab]", "ab"},
        {"[ab", "ab"},
        {"[a", "ab"},
        {"[ab]\r\n[]\r\n[[\r\n[\r\n", ""},
        {"[a]b]\r\n", "a]b"},
        {"[" + n98 + "]\r\n[" + n98 + "nn]\r\n[" + n98 + "\r\n", n98},
        {x99 + "[ab]\r\n" + x99 + "x[ab]\r\n" + x99 + x99 + "[AB\r\n", "ab"},
        {x99 + "[" + n98 + "tail]\r\n" + x99 + "\r\n[ab]", n98},
        // A Ctrl-Z right after the name ends it, though the file goes on.
        {"[ax]\r\n[ab\x1a]\r\n[ab]\r\n" + std::string(200, 'z'), "ab"},
        {std::string(70, ';') + "\r\n[ab\x1a" + std::string(200, 'z'), "ab"},
    };
    // The wanted header and its neighbours on and around each refill.
    for (size_t k = 0; k < 24; k++) {
        std::string fill;
        while (fill.size() + 14 < PLAT_BUF_SIZE - k)
            fill += "[ax]\r\nk = v\r\n";
        fill += std::string(PLAT_BUF_SIZE - k - fill.size(), '\n');
        cases.push_back({fill + "[ab]\r\nk = v\r\n" + fill, "ab"});
        cases.push_back({fill + "[AB\r\n" + fill + "[aB]", "ab"});
    }
    for (const Case &c : cases)
        expect_stops(c.raw, c.name);
}

// Names that share their first letters with the headers around them, the
// header in each form that names it or nearly does (a bracket run, a
// Ctrl-Z inside it or right after the name, a zero byte, the end of the
// file, the end of a piece of 99 characters, CR LF or a lone CR), placed
// on each side of the vector scan's 64- and 128-byte blocks and, in a text
// dense with headers, of the buffer's refills.
TEST_F(HeaderFilter, StopsWhereNamesShareTheirFirstLetters)
{
    const char *const names[] = {
        "last",     "lamp",      "la",   "l",
        "section1", "section10", "LAST", "lastlonger_than_8"};
    const std::string others = "[lamp1]\r\n[Lane]\r\n[las]\r\n[lasts]\r\n"
                               "[section12]\r\n[section1x]\r\n[l]\r\n";
    auto forms = [](const std::string &n) {
        const std::string x98(98, 'x');
        return std::vector<std::string>{
            "[" + n + "]\r\n",
            "[[" + n + "]]\r\n",
            "[]" + n + "\r\n",
            "[" + n + "\x1a" + "]\r\n",
            "[" + n.substr(0, n.size() / 2) + "\x1a" + n.substr(n.size() / 2) +
                "]\r\n",
            std::string("[") + n + '\0' + "]\r\n",
            "[" + n + "\r]\r\n",
            "[" + n + "\r\n",
            x98 + "\r\n" + "x[" + n + "]\r\n",
            x98 + "x[" + n + "]\r\n",
            x98 + "xx[" + n + "]\r\n",
            "[" + n,
        };
    };
    for (const char *name : names) {
        for (const std::string &form : forms(name)) {
            for (size_t k :
                 {0, 1, 7, 8, 9, 56, 62, 63, 64, 65, 126, 127, 128, 129}) {
                std::string raw = std::string(k, '\n') + others + form;
                expect_stops(raw + others, name);
                expect_stops(std::string(128 - k % 128, ';') + raw, name);
            }
            // Across the first refill, after a text dense with headers; and
            // with a CR LF pair split by it.
            std::string fill;
            while (fill.size() + others.size() < PLAT_BUF_SIZE)
                fill += others;
            for (size_t k : {0, 1, 99}) {
                std::string at = fill.substr(0, PLAT_BUF_SIZE - k - 1);
                expect_stops(at + "\r\n" + form + others, name);
                expect_stops(at + "\n" + form + others + form, name);
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Text dense with headers, where the first ones fail every test of the
// name and later ones pass the one test that the pass chose from them but
// not the rest: the scan that tried that test alone goes on with two, and
// every header that names the section is still stopped at, in either case
// and across the refills.
TEST_F(HeaderFilter, StopsWhereTheChosenTestStopsSufficing)
{
    std::string early, late;
    for (int i = 0; early.size() < 6000; i++)
        early += "[zzzz" + std::to_string(i % 10) + "]\r\nk = v\r\n";
    for (int i = 0; late.size() < 3 * PLAT_BUF_SIZE; i++)
        late += "[lxxx" + std::to_string(i % 10) + "]\r\nk = v\r\n" +
                (i % 997 == 996 ? "[LAST]\r\n" : "");
    for (const std::string &tail :
         {std::string("[last]\r\n"), std::string("[[last]]\r\n"),
          std::string("[last\x1a]\r\n")})
        expect_stops(early + late + tail + late.substr(0, 999), "last");
}

} // namespace
