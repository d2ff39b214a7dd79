// The text-mode streams: pieces, CR LF, Ctrl-Z and zero bytes, also where
// they fall across the stream's buffer refills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "ini_model.h"
#include "plat.h"
#include "plat_os.h"
#include "plat_seam.h"
#include "test_stream.h"
#include "test_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{

// A stream with a buffer of the build's lookup size beside it.
using test_stream = buffered_stream<PLAT_BUF_SIZE>;

class Stream : public ScratchDir
{
};

// Text mode's reading and writing of whole strings, from the model.
using model::decode;
using model::encode;

// What text mode (or bytes mode: the bytes up to the first Ctrl-Z) should
// make of `raw`, in pieces of at most `max` characters, cut one character
// at a time.
std::vector<std::string> model_pieces(const std::string &raw, size_t max,
                                      bool bytes = false)
{
    std::string text = bytes ? raw.substr(0, raw.find('\x1a')) : decode(raw);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        piece += c;
        if (c == '\n' || piece.size() == max) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> read_pieces(const std::string &name, int size,
                                     int mode = PLAT_MODE_TEXT)
{
    std::vector<std::string> pieces;
    test_stream f;
    EXPECT_EQ(plat_open(&f, name.c_str(), "rt"), 0);
    plat_text_mode(&f, mode);
    std::vector<char> buf((size_t)size + 1, '#');
    for (;;) {
        int n = plat_read_piece(&f, buf.data(), size);
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        EXPECT_LT(n, size);
        EXPECT_EQ(buf[(size_t)n], 0);
        EXPECT_EQ(buf[(size_t)size], '#'); // nothing past the buffer
        pieces.push_back(std::string(buf.data(), (size_t)n));
    }
    EXPECT_EQ(plat_close(&f), 0);
    return pieces;
}

// Text mode, and bytes mode (CR LF as two bytes, a Ctrl-Z still the end).
TEST_F(Stream, ReadsTextModePieces)
{
    struct Case {
        std::string raw;
        std::vector<std::string> pieces;
        int mode = PLAT_MODE_TEXT;
    };
    const int bytes = PLAT_MODE_BYTES;
    const std::string l99(99, 'x'), l98(98, 'x');
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\nb", {"a\n", "b"}},
        {"a\rb\r\r\n", {"a\rb\r\n"}}, // a lone CR is kept
        {"a\r", {"a\r"}},
        {"a\r\x1a\n", {"a\r"}}, // Ctrl-Z ends the file
        {"a\n\x1a"
         "b\n",
         {"a\n"}},
        {"\x1a", {}},
        {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        {l99 + "\n", {l99, "\n"}},
        {l98 + "\n", {l98 + "\n"}},
        {l98 + "\r\n", {l98 + "\n"}},
        {l99 + "\r\n", {l99, "\n"}},
        {l98 + "\r" + "x\n", {l98 + "\r", "x\n"}},
        {l99 + "yy\n", {l99, "yy\n"}},
        {"a\r\nb\r\n", {"a\r\n", "b\r\n"}, bytes},
        {"a\rb\r\r\nc", {"a\rb\r\r\n", "c"}, bytes},
        {"a\r\x1a\n", {"a\r"}, bytes}, // Ctrl-Z still ends the text
        {"\x1a\r\n", {}, bytes},
        {std::string("a\0\r\n", 4), {std::string("a\0\r\n", 4)}, bytes},
        {l98 + "\r\n", {l98 + "\r", "\n"}, bytes}, // 99 bytes a piece
        {l98 + "\n", {l98 + "\n"}, bytes},
        {l99 + "\r\n", {l99, "\r\n"}, bytes},
    };
    for (const Case &c : cases) {
        write_file("t.ini", c.raw);
        EXPECT_EQ(read_pieces("t.ini", 100, c.mode), c.pieces)
            << shown(c.raw) << " mode " << c.mode;
    }
}

// Files of every shape around the buffer's size, so that CR LF pairs,
// pieces and Ctrl-Z fall on and around each refill.
TEST_F(Stream, AgreesWithTheModelAcrossRefills)
{
    std::mt19937 rng(1234);
    const char alphabet[] = {'a', 'b', ' ', '=', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 60; round++) {
        size_t below = PLAT_BUF_SIZE > 120 ? PLAT_BUF_SIZE - 120 : 0;
        size_t size =
            below + (size_t)(rng() % 240) + (size_t)(round % 3) * PLAT_BUF_SIZE;
        std::string raw;
        while (raw.size() < size) {
            unsigned r = rng() % 100;
            if (r < 3)
                raw += std::string(rng() % 250, 'L'); // long lines
            else if (r < 50)
                raw += "\r\n";
            else
                raw += alphabet[rng() % sizeof alphabet];
        }
        if (round % 10 == 9)
            raw[raw.size() - 50] = 0x1A;
        write_file("t.ini", raw);
        for (int piece_size : {100, 2, 3}) {
            ASSERT_EQ(read_pieces("t.ini", piece_size),
                      model_pieces(raw, (size_t)piece_size - 1))
                << "round " << round << ", piece size " << piece_size;
            ASSERT_EQ(read_pieces("t.ini", piece_size, PLAT_MODE_BYTES),
                      model_pieces(raw, (size_t)piece_size - 1, true))
                << "round " << round << ", piece size " << piece_size;
        }
    }
}

// Passing over pieces up to the next '[' must agree with reading them one
// by one, and copy them as writing them would.
TEST_F(Stream, PassesOverPiecesAsReadingThemWould)
{
    std::mt19937 rng(99);
    const char alphabet[] = {'[', 'a', '\r', '\n', '\r', '\n', '\0', '='};
    for (int round = 0; round < 80; round++) {
        size_t size = (size_t)(rng() % (3 * PLAT_BUF_SIZE));
        std::string raw;
        while (raw.size() < size) {
            unsigned r = rng() % 100;
            if (r < 4) // long lines with '[' where pieces may begin
                raw += std::string(rng() % 400, 'L') + "[x" +
                       std::string(rng() % 200, 'L');
            else if (r < 8)
                raw += std::string(98 + rng() % 3, 'x') + "\r\n[s]\r\n";
            else if (r < 40)
                raw += "\r\n";
            else
                raw += alphabet[rng() % sizeof alphabet];
        }
        if (round == 0) {
            // A CR LF pair split by the first refill, where a piece of the
            // long line would begin at the LF if the pair were ignored.
            size_t k = PLAT_BUF_SIZE % 99;
            raw = std::string(k, '\n') +
                  std::string(PLAT_BUF_SIZE - 1 - k, 'x') + "\r\n[s]\r\n";
        }
        write_file("t.ini", raw);
        std::vector<std::string> pieces = model_pieces(raw, 99);

        std::string want_copy, want_read;
        size_t i = 0;
        for (;;) {
            while (i < pieces.size() && pieces[i][0] != '[')
                want_copy += encode(pieces[i++]);
            if (i == pieces.size())
                break;
            want_read += pieces[i++] + "|";
        }

        test_stream in, out;
        ASSERT_EQ(plat_open(&in, "t.ini", "rt"), 0);
        unlink("copy.ini");
        ASSERT_EQ(plat_open(&out, "copy.ini", "w+tx"), 0);
        ASSERT_EQ(plat_publish(&out, "copy.ini"), 0);
        std::string got_read;
        char piece[100];
        int r;
        struct plat_pass_filter any = {};
        any.first = '[';
        while ((r = plat_pass_pieces(&in, &out, &any, 100)) == 1) {
            int n = plat_read_piece(&in, piece, 100);
            ASSERT_GT(n, 0);
            got_read += std::string(piece, (size_t)n) + "|";
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(plat_close(&in), 0);
        EXPECT_EQ(plat_close(&out), 0);
        ASSERT_EQ(got_read, want_read) << "round " << round;
        ASSERT_EQ(read_file("copy.ini"), want_copy) << "round " << round;
    }
}

// Where the pieces of `raw` begin in it, read with pieces of at most
// `max` characters (0: whole lines) in `mode`, up to the text's end (a
// Ctrl-Z or the file's end).
std::vector<size_t> piece_starts(const std::string &raw, size_t max,
                                 int mode = PLAT_MODE_TEXT)
{
    size_t end = raw.find('\x1a');
    end = end == std::string::npos ? raw.size() : end;
    std::vector<size_t> starts;
    for (size_t i = 0; i < end;) {
        starts.push_back(i);
        for (size_t chars = 0; i < end && (max == 0 || chars < max);) {
            if (mode != PLAT_MODE_BYTES && raw[i] == '\r' && i + 1 < end &&
                raw[i + 1] == '\n') {
                i += 2;
                break;
            }
            if (raw[i++] == '\n')
                break;
            chars++;
        }
    }
    return starts;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether the piece in [at, piece_end) of `raw` passes `filter`: its
// `first` at its start, or after its blanks where the filter lets them
// stand, the tests taking the bytes as they stand from there. A test past
// the file's end passes, and so does one past the text's end, or one that
// a buffer holding the piece cannot reach (blanks before `first` take
// room), when `unread` says so.
bool passes(const plat_pass_filter &filter, const std::string &raw, size_t at,
            size_t piece_end, bool unread)
{
    size_t text_end = raw.find('\x1a');
    text_end = text_end == std::string::npos ? raw.size() : text_end;
    const size_t start = at;
    if (filter.flags & PLAT_PASS_INDENTED)
        while (at < piece_end && is_blank(raw[at]))
            at++;
    if (at >= piece_end || (unsigned char)raw[at] != filter.first)
        return false;
    if (filter.ways == 0)
        return true;
    for (int w = 0; w < filter.ways; w++) {
        bool all = true;
        for (int i = 0; i < filter.way[w].count; i++) {
            const plat_pass_test &t = filter.way[w].test[i];
            size_t b = at + t.offset;
            if (b >= raw.size() ||
                (unread && (b >= text_end || b >= start + PLAT_BUF_SIZE)))
                continue;
            all = all && ((unsigned char)raw[b] & t.mask) == t.value;
        }
        if (all)
            return true;
    }
    return false;
}

// A filter of random tests, some of which never pass, some always; blanks
// may stand before its `first` in one in three.
plat_pass_filter random_filter(std::mt19937 &rng)
{
    const unsigned char bytes[] = {'[',  'a',  'A', 'b', ']',
                                   '\r', '\n', 0,   0x1A};
    const unsigned char masks[] = {0xFF, 0xDF, 0xF9, 0xA0, 0x0F, 0};
    plat_pass_filter f = {};
    f.first = rng() % 4 ? '[' : 'a';
    f.ways = (unsigned char)(rng() % 3);
    f.flags = rng() % 3 ? 0 : PLAT_PASS_INDENTED;
    for (int w = 0; w < 2; w++) {
        f.way[w].count = (unsigned char)(rng() % (PLAT_PASS_TESTS + 1));
        for (int i = 0; i < f.way[w].count; i++) {
            plat_pass_test &t = f.way[w].test[i];
            // Mostly near the first byte; at most 98 bytes on, which every
            // buffer holds along with the piece.
            t.offset = (unsigned char)(rng() % 3 ? rng() % 10 : rng() % 99);
            t.mask = masks[rng() % sizeof masks];
            t.value = bytes[rng() % sizeof bytes] & t.mask;
            if (rng() % 40 == 0)
                t.value = (unsigned char)(rng() % 256); // may never pass
        }
    }
    return f;
}

// How a pass reads: the streams' mode and the pass's size (0: lines).
struct Reading {
    int mode, size;
};

// Passes over `raw` with `filter` as `how` says, each piece (line) it
// stops at read and written after it, and checks that it stopped at every
// piece that passes and at no piece that does not begin with `first` (or
// with blanks before it, where the filter lets them stand); the fast pass
// also at none that fails on bytes of the text. What it writes must be the
// whole text.
void expect_pass(const std::string &raw, const plat_pass_filter &filter,
                 Reading how, const std::string &where)
{
    write_file("t.ini", raw);
    const size_t max = how.size ? (size_t)how.size - 1 : 0;
    const std::vector<size_t> starts = piece_starts(raw, max, how.mode);
    const size_t text_end = std::min(raw.find('\x1a'), raw.size());
    std::string must, maybe, firsts;
    for (size_t i = 0; i < starts.size(); i++) {
        size_t at = starts[i];
        size_t end = i + 1 < starts.size() ? starts[i + 1] : text_end;
        std::string stop = std::to_string(at) + " ";
        if (passes(filter, raw, at, end, false))
            must += stop;
        if (passes(filter, raw, at, end, true))
            maybe += stop;
        if ((unsigned char)raw[at] == filter.first ||
            ((filter.flags & PLAT_PASS_INDENTED) && is_blank(raw[at])))
            firsts += stop;
    }

    test_stream in, out;
    ASSERT_EQ(plat_open(&in, "t.ini", "rt"), 0);
    unlink("copy.ini");
    ASSERT_EQ(plat_open(&out, "copy.ini", "w+tx"), 0);
    ASSERT_EQ(plat_publish(&out, "copy.ini"), 0);
    plat_text_mode(&in, how.mode);
    plat_text_mode(&out, how.mode);
    std::string stops;
    char piece[100];
    int r;
    while ((r = plat_pass_pieces(&in, &out, &filter, how.size)) == 1) {
        // Where the input stands: its offset in the file.
        stops += std::to_string(plat_tell(&in)) + " ";
        int n;
        do { // a line to its end, a piece at a time
            n = plat_read_piece(&in, piece, 100);
            ASSERT_GT(n, 0) << where;
            ASSERT_EQ(plat_write(&out, piece, (size_t)n), 0);
        } while (how.size == 0 && piece[n - 1] != '\n' &&
                 plat_tell(&in) < text_end);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(plat_close(&in), 0);
    EXPECT_EQ(plat_close(&out), 0);
    // Each list holds the one before it; the stops lie between.
    auto holds = [](const std::string &big, const std::string &small) {
        std::istringstream words(small);
        std::string w;
        while (words >> w)
            if ((" " + big).find(" " + w + " ") == std::string::npos)
                return false;
        return true;
    };
    EXPECT_TRUE(holds(stops, must))
        << where << ": must " << must << "\nstops " << stops;
    EXPECT_TRUE(holds(PLAT_FAST ? maybe : firsts, stops))
        << where << ": maybe " << maybe << "\nstops " << stops << "\n"
        << shown(raw);
    const std::string text = raw.substr(0, text_end);
    ASSERT_EQ(read_file("copy.ini"),
              how.mode == PLAT_MODE_BYTES ? text : encode(decode(raw)))
        << where;
}

// The pass with filters of random tests on random text, in pieces and in
// whole lines, in text mode and in bytes mode. The files cross the
// buffer's refills, and the vector scan's blocks, in every place.
TEST_F(Stream, StopsAtEveryPieceItsFilterPasses)
{
    std::mt19937 rng(2020);
    const char alphabet[] = {'[',  '[',  'a',  'A',  'b', ']', '\r',
                             '\n', '\r', '\n', '\0', '=', ' ', '\t'};
    const Reading readings[] = {{PLAT_MODE_TEXT, 100},
                                {PLAT_MODE_TEXT, 0},
                                {PLAT_MODE_BYTES, 100},
                                {PLAT_MODE_BYTES, 0}};
    for (int round = 0; round < 160; round++) {
        size_t size = (size_t)(rng() % (round % 4 ? 3000 : 3 * PLAT_BUF_SIZE));
        std::string raw;
        while (raw.size() < size) {
            unsigned r = rng() % 100;
            if (r < 3) // long lines, '[' where pieces may begin
                raw += std::string(rng() % 300, 'x') + "[a" +
                       std::string(rng() % 100, 'x');
            else if (r < 6)
                raw += std::string(97 + rng() % 4, 'x') + "\r\n";
            else if (r < 9) // indented: blanks, fewer than a buffer holds
                raw += "\n" + std::string(rng() % 60, rng() % 2 ? ' ' : '\t') +
                       "[a";
            else if (r < 30)
                raw += "\r\n";
            else
                raw += alphabet[rng() % sizeof alphabet];
        }
        if (round % 7 == 6 && !raw.empty())
            raw[rng() % raw.size()] = 0x1A; // the text ends there
        const plat_pass_filter filter = random_filter(rng);
        const Reading how = readings[(round / 4 + round) % 4];
        expect_pass(raw, filter, how,
                    "round " + std::to_string(round) + ", mode " +
                        std::to_string(how.mode) + ", size " +
                        std::to_string(how.size));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Lines with blanks before their `first`, and pieces and lines around the
// buffer's refills and the vector scan's blocks: each in every reading,
// with the filter that passes every `first` and with one that tests the
// byte after it, blanks allowed or not.
TEST_F(Stream, StopsAtIndentedAndWholeLines)
{
    const std::string b = PLAT_BUF_SIZE > 150 ? std::string(70, ' ') : "  ";
    std::vector<std::string> cases = {
        "  [a]\r\n\t[b]\n x [a]\n[a\n \t [a",
        "x [a\r\n  x\r\n[a\r\n" + std::string(300, ' ') + "\n",
        std::string(99, 'x') + "[a\n" + std::string(198, 'x') + "[a\r\n",
        std::string(98, ' ') + "[a\n" + std::string(99, '\t') + "[a\n",
        "[a\r\n [a \x1a[a\n [a",
        std::string(150, 'x') + "\r\n" + b + "[a" + std::string(150, 'x'),
    };
    // A line's start, its blanks, its `first` and a CR LF on each side of
    // a refill and of each block.
    for (size_t k : {1, 2, 3, 30, 62, 63, 64, 65, 97, 98, 99}) {
        const size_t at = PLAT_BUF_SIZE > 200 ? PLAT_BUF_SIZE - 150 + k : k;
        cases.push_back(std::string(at, 'x') + "\r\n" + b + "[a]\r\n");
        cases.push_back(std::string(at, '\n') + b + "[a" + b + "\r\n[a");
        cases.push_back(std::string(at, 'x') + "\r\n[b\r\n" + b + "[a\n");
    }
    plat_pass_filter filters[4] = {};
    for (int i = 0; i < 4; i++) {
        filters[i].first = '[';
        filters[i].flags = i % 2 ? PLAT_PASS_INDENTED : 0;
        filters[i].ways = (unsigned char)(i / 2);
        filters[i].way[0].count = 1;
        filters[i].way[0].test[0] = {1, 0xFF, 'a'};
    }
    const Reading readings[] = {{PLAT_MODE_TEXT, 100},
                                {PLAT_MODE_TEXT, 0},
                                {PLAT_MODE_BYTES, 100},
                                {PLAT_MODE_BYTES, 0}};
    for (const std::string &raw : cases)
        for (const plat_pass_filter &filter : filters)
            for (const Reading &how : readings) {
                expect_pass(raw, filter, how,
                            shown(raw) + ", flags " +
                                std::to_string(filter.flags) + ", ways " +
                                std::to_string(filter.ways) + ", mode " +
                                std::to_string(how.mode) + ", size " +
                                std::to_string(how.size));
                if (::testing::Test::HasFatalFailure())
                    return;
            }
}

// Text mode writes each LF as CR LF; bytes mode writes the bytes as they
// are.
TEST_F(Stream, WritesNewlinesAsCrLf)
{
    const std::string text("a\nb\r\n\0c\n\n\r", 10);
    const struct {
        int mode;
        std::string want;
    } cases[] = {
        {PLAT_MODE_TEXT, std::string("a\r\nb\r\r\n\0c\r\n\r\n\r", 14)},
        {PLAT_MODE_BYTES, text},
    };
    for (const auto &c : cases) {
        test_stream f;
        unlink("w.ini");
        ASSERT_EQ(plat_open(&f, "w.ini", "w+tx"), 0);
        ASSERT_EQ(plat_publish(&f, "w.ini"), 0);
        plat_text_mode(&f, c.mode);
        EXPECT_EQ(plat_write(&f, text.data(), text.size()), 0);
        EXPECT_EQ(plat_close(&f), 0);
        EXPECT_EQ(read_file("w.ini"), c.want) << c.mode;
    }
}

TEST_F(Stream, WritesLongTextThroughTheBuffer)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "line " + std::to_string(i) + "\n";
    test_stream f;
    ASSERT_EQ(plat_open(&f, "w.ini", "w+tx"), 0);
    ASSERT_EQ(plat_publish(&f, "w.ini"), 0);
    EXPECT_EQ(plat_write(&f, text.data(), text.size()), 0);
    ASSERT_EQ(plat_seek(&f, 0), 0);
    std::string back;
    char piece[100];
    int n;
    while ((n = plat_read_piece(&f, piece, 100)) > 0)
        back.append(piece, (size_t)n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_EQ(back, text);
}

// Only regular files open, in every mode, and a device or a pipe is never
// read from or waited on.
TEST_F(Stream, OpensOnlyRegularFiles)
{
    ASSERT_EQ(mkdir("dir.ini", 0755), 0);
#ifdef _WIN32
    // The system's devices by the names that reach them.
    const char *const others[] = {"dir.ini", "NUL",        "nul.ini",
                                  "CON",     "COM1 .txt",  "LPT1",
                                  "CONOUT$", "\\\\.\\NUL", "\\\\?\\NUL"};
#else
    ASSERT_EQ(mkfifo("fifo.ini", 0600), 0);
    const char *const others[] = {"dir.ini", "fifo.ini", "/dev/zero",
                                  "/dev/null", "/dev/tty"};
#endif
    test_stream f;
    for (const char *mode : {"rt", "rb", "r+b"}) {
        EXPECT_EQ(plat_open(&f, "missing.ini", mode), -1) << mode;
        for (const char *name : others)
            EXPECT_EQ(plat_open(&f, name, mode), -1) << name << " " << mode;
    }
    write_file("a.ini", "x\n");
    for (const char *mode : {"r", "w", "wt", "w+t", "r+", "r+t", "rtx", ""})
        EXPECT_EQ(plat_open(&f, "a.ini", mode), -1) << mode;
    EXPECT_EQ(read_file("a.ini"), "x\n");
}

// "w+tx": a new file only, never through a link, for its owner alone,
// with no name until it is published (`named`: with its name at once, as
// where the system keeps no file unnamed).
void expect_new_own_file(bool named)
{
    write_file("a.ini", "keep\n");
    write_file("target.ini", "keep\n");
    ASSERT_EQ(symlink("target.ini", "link.ini"), 0);
    ASSERT_EQ(symlink("missing.ini", "dangling.ini"), 0);
    test_stream f;
    for (const char *name : {"a.ini", "link.ini", "dangling.ini"})
        EXPECT_EQ(plat_open(&f, name, "w+tx"), -1) << name;
    EXPECT_EQ(read_file("a.ini"), "keep\n");
    EXPECT_EQ(read_file("target.ini"), "keep\n");
    EXPECT_FALSE(file_exists("missing.ini"));

#ifdef _WIN32
    ASSERT_EQ(plat_open(&f, "new.ini", "w+tx"), 0);
    EXPECT_EQ(file_exists("new.ini"), named);
    ASSERT_EQ(plat_publish(&f, "new.ini"), 0);
    EXPECT_EQ(plat_is_own(&f), 1);
    EXPECT_EQ(plat_close(&f), 0);
#else
    umask(0);
    ASSERT_EQ(plat_open(&f, "new.ini", "w+tx"), 0);
    EXPECT_EQ(file_exists("new.ini"), named);
    ASSERT_EQ(plat_publish(&f, "new.ini"), 0);
    EXPECT_EQ(plat_is_own(&f), 1);
    EXPECT_EQ(plat_close(&f), 0);
    umask(022);
    struct stat st;
    ASSERT_EQ(stat("new.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    ASSERT_EQ(link("new.ini", "second.ini"), 0);
    ASSERT_EQ(plat_open(&f, "new.ini", "rb"), 0);
    EXPECT_EQ(plat_is_own(&f), 0) << "a file with two names";
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_EQ(plat_open(&f, "link.ini", "rb"), -1) << "rb never follows a link";
}

#ifndef _WIN32
// Makes every open with O_TMPFILE in this process fail as it fails on a
// file system without it (EOPNOTSUPP). Returns false where the system
// takes no such filter.
bool refuse_tmpfile()
{
#if defined(__x86_64__)
    const unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    const unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    const unsigned tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;
    // openat(dir, name, flags), and open(name, flags) where there is one;
    // the last two statements refuse and allow.
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                 offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 4, 5),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
#ifdef __NR_open
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                 offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 0, 1),
#else
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof code / sizeof *code),
                                 code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

TEST_F(Stream, CreatesOnlyANewFileForItsOwner)
{
#ifdef _WIN32
    expect_new_own_file(true); // hidden, not unnamed
#else
    expect_new_own_file(false);
    // Where the file system has no O_TMPFILE, the file gets its name at
    // once, exclusively: the same checks, and a whole update, in a process
    // whose opens with O_TMPFILE fail so.
    ASSERT_EQ(mkdir("fallback", 0755), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir("fallback") != 0 || !refuse_tmpfile())
            _exit(90);
        expect_new_own_file(true);
        write_file("test.ini", "[s]\r\na=1\r\n");
        EXPECT_EQ(ini_set_value("test.ini", "s", "a", "9"), INI_UPDATED);
        EXPECT_EQ(read_file("test.ini"), "[s]\r\na=9\r\n");
        EXPECT_FALSE(file_exists("tmp.ini"));
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 90)
        GTEST_SKIP() << "this system takes no seccomp filter, so the path "
                        "without O_TMPFILE cannot be run";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "without O_TMPFILE: see above";
#endif
}

// "wtx" makes the INI file that a put creates: a new file only, never
// through a link, with the permissions the umask leaves, for writing only.
TEST_F(Stream, CreatesANewFileAsAnyNewFile)
{
    write_file("a.ini", "keep\n");
    write_file("target.ini", "keep\n");
    ASSERT_EQ(symlink("target.ini", "link.ini"), 0);
    ASSERT_EQ(symlink("missing.ini", "dangling.ini"), 0);
    test_stream f;
    for (const char *name : {"a.ini", "link.ini", "dangling.ini", "no/b.ini"})
        EXPECT_EQ(plat_open(&f, name, "wtx"), -1) << name;
    EXPECT_EQ(read_file("a.ini"), "keep\n");
    EXPECT_EQ(read_file("target.ini"), "keep\n");
    EXPECT_FALSE(file_exists("missing.ini"));

#ifdef _WIN32
    // A file as any other: no hidden attribute, the directory's security.
    ASSERT_EQ(plat_open(&f, "new.ini", "wtx"), 0);
    EXPECT_EQ(plat_write(&f, "x\n", 2), 0);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_FALSE(GetFileAttributesA("new.ini") & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(read_file("new.ini"), "x\r\n");
#else
    for (mode_t mask : {022, 077}) {
        unlink("new.ini");
        mode_t old = umask(mask);
        ASSERT_EQ(plat_open(&f, "new.ini", "wtx"), 0);
        umask(old);
        char piece[100];
        EXPECT_EQ(plat_read_piece(&f, piece, 100), -1) << "not for reading";
        EXPECT_EQ(plat_write(&f, "x\n", 2), 0);
        EXPECT_EQ(plat_close(&f), 0);
        struct stat st;
        ASSERT_EQ(stat("new.ini", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
        EXPECT_EQ(read_file("new.ini"), "x\r\n");
    }
#endif
}

TEST_F(Stream, RefusesTheWrongDirection)
{
    write_file("a.ini", "x\n");
    test_stream f;
    char piece[100];
    for (const char *mode : {"rt", "rb"}) {
        ASSERT_EQ(plat_open(&f, "a.ini", mode), 0);
        EXPECT_EQ(plat_write(&f, "y", 1), -1) << mode;
        EXPECT_EQ(plat_write_bytes(&f, "y", 1), -1) << mode;
        EXPECT_EQ(plat_cut(&f), -1) << mode;
        EXPECT_EQ(plat_close(&f), 0);
    }
    // Written output must reach the file before it is read past.
    ASSERT_EQ(plat_open(&f, "a.ini", "r+b"), 0);
    EXPECT_EQ(plat_write(&f, "y", 1), 0);
    EXPECT_EQ(plat_read_piece(&f, piece, 100), -1);
    EXPECT_EQ(plat_close(&f), 0);
    EXPECT_EQ(read_file("a.ini"), "y\n");
}

// Bytes as they stand: "rb" reads past a Ctrl-Z, "rt" ends there; copies,
// offsets, sizes and cuts, across buffer refills.
TEST_F(Stream, MovesBytesAsTheyStand)
{
    std::string raw;
    for (int i = 0; raw.size() < 3 * PLAT_BUF_SIZE + 7; i++)
        raw += "line " + std::to_string(i) + "\r\n";
    const std::string text = raw;
    raw += std::string("\x1a\r\nafter\n\x1a", 10);
    write_file("a.ini", raw);

    test_stream in, out;
    for (const char *mode : {"rb", "rt"}) {
        const std::string &want = mode[1] == 'b' ? raw : text;
        ASSERT_EQ(plat_open(&in, "a.ini", mode), 0);
        unsigned long size = 0;
        ASSERT_EQ(plat_size(&in, &size), 0);
        EXPECT_EQ(size, raw.size());
        std::string got;
        char buf[333];
        long n;
        while ((n = plat_read_bytes(&in, buf, sizeof buf)) > 0) {
            got.append(buf, (size_t)n);
            EXPECT_EQ(plat_tell(&in), got.size());
        }
        EXPECT_EQ(n, 0) << mode;
        EXPECT_EQ(got, want) << mode;
        EXPECT_EQ(plat_close(&in), 0);
    }

    // A copy from an offset, after output that is still buffered.
    ASSERT_EQ(plat_open(&in, "a.ini", "rb"), 0);
    ASSERT_EQ(plat_open(&out, "b.ini", "w+tx"), 0);
    ASSERT_EQ(plat_publish(&out, "b.ini"), 0);
    ASSERT_EQ(plat_write_bytes(&out, "head\n", 5), 0);
    ASSERT_EQ(plat_seek(&in, 3), 0);
    EXPECT_EQ(plat_copy_bytes(&in, &out, raw.size() - 4), 0);
    EXPECT_EQ(plat_tell(&out), raw.size() + 1);
    // The input ends first: what there was is copied.
    EXPECT_EQ(plat_copy_bytes(&in, &out, 2), -1);
    EXPECT_EQ(plat_close(&in), 0);
    EXPECT_EQ(plat_close(&out), 0);
    EXPECT_TRUE(read_file("b.ini") == "head\n" + raw.substr(3));

    // Cut at an offset, then written on from there.
    ASSERT_EQ(plat_open(&out, "b.ini", "r+b"), 0);
    ASSERT_EQ(plat_seek(&out, 2), 0);
    EXPECT_EQ(plat_cut(&out), 0);
    EXPECT_EQ(plat_write(&out, "x\n", 2), 0);
    unsigned long size = 0;
    EXPECT_EQ(plat_size(&out, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(plat_close(&out), 0);
    EXPECT_EQ(read_file("b.ini"), "hex\r\n");
}

// A reread goes back to bytes read before a refill, which may lie in the
// buffer before the bytes the refill moved, or only in the file: either
// way it reads them as the file holds them.
TEST_F(Stream, RereadsBytesReadBeforeARefill)
{
    std::string text;
    for (int i = 0; text.size() < 2 * PLAT_BUF_SIZE + 5000; i++)
        text += (char)('a' + i % 23);
    write_file("a.ini", text);
    const size_t past = PLAT_BUF_SIZE + 500; // read up to here
    for (size_t back : {1, 499, 500, 501, 2047, 2048, 2049, 4095, 5000}) {
        if (back > past)
            continue;
        test_stream f;
        ASSERT_EQ(plat_open(&f, "a.ini", "rb"), 0);
        char buf[700];
        for (size_t at = 0; at < past;) {
            const long n = plat_read_bytes(
                &f, buf, (unsigned)std::min(sizeof buf, past - at));
            ASSERT_GT(n, 0);
            at += (size_t)n;
        }
        ASSERT_EQ(plat_reread(&f, past - back), 0);
        ASSERT_EQ(plat_read_bytes(&f, buf, 1), 1);
        EXPECT_EQ(buf[0], text[past - back]) << back;
        EXPECT_EQ(plat_close(&f), 0);
    }
}

TEST_F(Stream, ScratchFileIsNeverOpenedThroughALink)
{
    write_file("target.ini", "keep\n");
    ASSERT_EQ(symlink("target.ini", "tmp.ini"), 0);
    test_stream f;
    EXPECT_EQ(plat_open(&f, "tmp.ini", "w+tx"), -1);
    EXPECT_EQ(read_file("target.ini"), "keep\n");
}

#ifndef _WIN32 // tests/windows/windows_test.cpp names them there
TEST_F(Stream, NamesAFileForTheJournal)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_file("sub/a.ini", "x\n");
    ASSERT_EQ(symlink("sub/a.ini", "link.ini"), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct stat st;
    ASSERT_EQ(stat("sub/a.ini", &st), 0);
    char key[64];
    snprintf(key, sizeof key, "%llx:%llx", (unsigned long long)st.st_dev,
             (unsigned long long)st.st_ino);
    for (const char *name : {"sub/a.ini", "./sub/../sub/a.ini", "link.ini"}) {
        test_stream f;
        struct plat_file_id id;
        ASSERT_EQ(plat_open(&f, name, "rt"), 0);
        EXPECT_EQ(plat_identify(&f, name, &id), 0);
        EXPECT_EQ(plat_close(&f), 0);
        EXPECT_EQ(std::string(id.name), std::string(cwd) + "/sub/a.ini")
            << name;
        EXPECT_STREQ(id.serial, key) << name;
    }
    EXPECT_EQ(plat_exists("link.ini"), 1);
    ASSERT_EQ(unlink("sub/a.ini"), 0);
    EXPECT_EQ(plat_exists("link.ini"), 1) << "a dangling link still exists";
    EXPECT_EQ(plat_exists("sub/a.ini"), 0);
    EXPECT_EQ(plat_sync_dir("sub/x.ini"), 0);
    EXPECT_EQ(plat_sync_dir("x.ini"), 0);
    EXPECT_EQ(plat_sync_dir("missing/x.ini"), -1);
}

#endif

TEST_F(Stream, TellsWhetherTwoNamesAreOneFile)
{
    write_file("a.ini", "x\n");
    ASSERT_EQ(link("a.ini", "b.ini"), 0);
    ASSERT_EQ(symlink("a.ini", "c.ini"), 0);
    write_file("d.ini", "x\n");
    EXPECT_EQ(plat_same_file("a.ini", "a.ini"), 1);
    EXPECT_EQ(plat_same_file("a.ini", "./a.ini"), 1);
    EXPECT_EQ(plat_same_file("a.ini", "b.ini"), 1);
    EXPECT_EQ(plat_same_file("c.ini", "a.ini"), 1);
    EXPECT_EQ(plat_same_file("a.ini", "d.ini"), 0);
    EXPECT_EQ(plat_same_file("a.ini", "missing.ini"), 0);
}

} // namespace
