// The DOS programs' packer (platform/dos/pack) at its edges: each image is
// packed by compack as the DOS build runs it, and the .COM it makes is run
// by the small 8086 of cpu8086.h from its first byte, the unpacker that the
// build assembled, until the unpacker starts the image at 0x100; the
// segment must then hold the image byte for byte. Each refusal is checked
// by its exit status and message, with no packed file made.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cpu8086.h"
#include "test_util.h"

namespace
{

typedef std::vector<unsigned char> bytes;

// The segment as a .COM gets it: loaded at 0x100, the stack from 0xFFFE
// down; while unpacking, 256 bytes under it are kept for the stack and
// for the interrupts that use it.
const unsigned LOAD = 0x100;
const unsigned STACK_TOP = 0xFFFE;
const unsigned STACK_ROOM = 0x100;
const unsigned HANDED_AX = 0xA55A; // AX as DOS hands it over, for the image

class Packer : public ScratchDir
{
};

struct packed {
    int status;      // the exit status; -1: it did not exit
    std::string err; // its error output
    bool written;    // whether it made the packed file
    bytes com;       // and what that holds
};

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs compack with `args`, "STUB" among them standing for the unpacker,
// and reads `out` if it made it.
packed run_compack(const std::vector<std::string> &args,
                   const std::string &out = "prog.com")
{
    std::string command = quoted(COMPACK_PATH);
    for (const std::string &a : args)
        command += " " + quoted(a == "STUB" ? UNPACK_STUB : a);
    int status = std::system((command + " 2>err.txt").c_str());
    packed p = {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                read_file("err.txt"), file_exists(out), bytes()};
    if (p.written) {
        std::string text = read_file(out);
        p.com.assign(text.begin(), text.end());
    }
    return p;
}

// Packs `image` as the build does: "prog.img" into "prog.com".
packed pack(const bytes &image)
{
    write_file("prog.img", std::string(image.begin(), image.end()));
    unlink("prog.com");
    return run_compack({"STUB", "prog.img", "prog.com"});
}

// The packed file run until it starts the image (at most a few
// instructions a byte).
cpu8086_run unpack(const bytes &com)
{
    return cpu8086_run_com(com, HANDED_AX, 20000000);
}

// Whether the run started `image` at 0x100 as DOS would have started it:
// the segment holding it, AX and SP as they were, and the stack's room
// never written.
::testing::AssertionResult started(const cpu8086_run &run, const bytes &image)
{
    if (!run.fault.empty())
        return ::testing::AssertionFailure() << "the unpacker: " << run.fault;
    for (size_t i = 0; i < image.size(); i++)
        if (run.memory[LOAD + i] != image[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " of " << image.size() << " is "
                   << (unsigned)run.memory[LOAD + i] << ", not "
                   << (unsigned)image[i];
    if (run.ax != HANDED_AX || run.sp != STACK_TOP)
        return ::testing::AssertionFailure()
               << "handed over with AX " << run.ax << " and SP " << run.sp;
    if (run.highest_store >= (long)(STACK_TOP - STACK_ROOM))
        return ::testing::AssertionFailure()
               << "it wrote at " << run.highest_store
               << ", in the stack's room";
    return ::testing::AssertionSuccess();
}

// A match of the packed stream as the unpacker copied it: at which byte of
// the image, how many bytes, from how far back.
struct match {
    size_t at, length, distance;
    bool operator==(const match &m) const
    {
        return at == m.at && length == m.length && distance == m.distance;
    }
};

// The copies of a run that fill the image (the other one is the file's
// copy up, past it).
std::vector<match> matches(const cpu8086_run &run, size_t image_size)
{
    std::vector<match> m;
    for (const cpu8086_copy &c : run.copies)
        if (c.to >= LOAD && c.to < LOAD + image_size)
            m.push_back(match{c.to - LOAD, c.count, c.to - c.from});
    return m;
}

// `n` bytes of a fixed pseudo-random sequence, one for each seed: longer
// ones begin with the shorter ones' bytes.
bytes noise(size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    bytes b(n);
    for (unsigned char &c : b)
        c = (unsigned char)(g() >> 24);
    return b;
}

bytes head(const bytes &b, size_t n)
{
    return bytes(b.begin(), b.begin() + (long)n);
}

bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Text as a compiled program has it, made of pieces of itself: literal
// runs, and copies of earlier bytes from near and far, short and long, one
// byte apart and overlapping, so that the stream interleaves bytes and
// bits in every way the tokens allow.
bytes program_like(size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    bytes b;
    while (b.size() < n) {
        if (b.size() < 16 || g() % 3 == 0) {
            for (unsigned k = g() % 12 + 1; k > 0; k--)
                b.push_back((unsigned char)(g() >> 24));
            continue;
        }
        size_t reach = g() % 2 ? 256 : g() % 2 ? 5000 : 30000;
        size_t from = b.size() - 1 - g() % std::min(reach, b.size());
        for (size_t k = g() % (g() % 8 ? 20 : 1500) + 1; k > 0; k--)
            b.push_back(b[from++]);
    }
    b.resize(n);
    return b;
}

struct shape {
    std::string name;
    bytes image;
    match want; // a match the unpacker must copy (length 0: none asked)
};

std::vector<shape> shapes()
{
    const bytes r = noise(20000, 1);
    // `distance` bytes, then the first `length` of them again: a match of
    // `length` bytes from `distance` back, ending the image.
    auto again = [&r](std::string name, size_t distance, size_t length) {
        return shape{name,
                     head(r, distance) + head(r, length),
                     {distance, length, distance}};
    };
    std::vector<shape> s = {
        {"one byte", {'A'}, {0, 0, 0}},
        {"incompressible", noise(20000, 2), {0, 0, 0}},
        {"a match right at the start, over its own copy",
         bytes(8, 'a'),
         {1, 7, 1}},
        again("a match right at the end", 100, 10),
        again("the shortest match, at the end", 50, 2),
        {"the shortest match, between literals",
         head(r, 40) + head(r, 2) + noise(40, 3),
         {40, 2, 40}},
        again("the longest match", 1100, 1024),
        {"one byte more than the longest match",
         head(r, 1100) + head(r, 1025),
         {0, 0, 0}},
        again("a far distance, back to the first byte", 20000, 16),
        // A literal that breaks a match, then the match's distance again:
        // the token that repeats the last distance.
        {"a repeat of the last distance, right after a literal",
         head(r, 300) + head(r, 16) + bytes{(unsigned char)~r[16]} +
             bytes(r.begin() + 17, r.begin() + 33),
         {317, 16, 300}},
    };
    // Each width of a distance's high byte, at its ends.
    for (size_t distance :
         {256, 257, 512, 513, 1024, 1025, 4096, 4097, 16384, 16385})
        s.push_back(
            again("a match from " + std::to_string(distance) + " bytes back",
                  distance, 16));
    // Each width of a length's number, at its ends.
    for (size_t length : {3, 4, 7, 8, 255, 256, 257, 512, 513, 1023})
        s.push_back(again("a match of " + std::to_string(length) + " bytes",
                          1100, length));
    for (unsigned seed = 1; seed <= 12; seed++)
        s.push_back({"program-like text, seed " + std::to_string(seed),
                     program_like(seed * 2500, seed),
                     {0, 0, 0}});
    return s;
}

TEST_F(Packer, EveryShapeUnpacksToTheImage)
{
    for (const shape &c : shapes()) {
        SCOPED_TRACE(c.name);
        packed p = pack(c.image);
        ASSERT_EQ(0, p.status) << p.err;
        EXPECT_EQ("", p.err);
        cpu8086_run run = unpack(p.com);
        EXPECT_TRUE(started(run, c.image));
        if (c.want.length == 0)
            continue;
        std::vector<match> m = matches(run, c.image.size());
        EXPECT_NE(std::find(m.begin(), m.end(), c.want), m.end())
            << "no match of " << c.want.length << " bytes at " << c.want.at
            << " from " << c.want.distance << " back";
    }
}

// The largest image of a family that the packer takes, between one it
// takes and a larger one it refuses.
size_t largest_taken(bytes (*image)(size_t), size_t taken, size_t refused)
{
    while (refused - taken > 1) {
        size_t mid = taken + (refused - taken) / 2;
        (pack(image(mid)).status == 0 ? taken : refused) = mid;
    }
    return taken;
}

// A program's image repeating its first 4 KB: its packed file is small.
bytes repeating(size_t n)
{
    const bytes r = noise(4096, 4);
    bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = r[i % r.size()];
    return b;
}

bytes incompressible(size_t n)
{
    return noise(n, 5);
}

TEST_F(Packer, AnImageThatJustFitsIsTakenAndOneByteMoreIsRefused)
{
    // The file is copied up past the image or past itself, whichever is
    // longer: the limit is the image's size in the first family and the
    // packed file's in the second.
    struct family {
        const char *name;
        bytes (*image)(size_t);
        size_t taken, refused;
        bool file_longer;
    } families[] = {
        {"compressible", repeating, 8192, 0x10000, false},
        {"incompressible", incompressible, 1000, 40000, true},
    };
    for (const family &f : families) {
        SCOPED_TRACE(f.name);
        size_t n = largest_taken(f.image, f.taken, f.refused);
        bytes image = f.image(n);
        packed p = pack(image);
        ASSERT_EQ(0, p.status) << p.err;
        EXPECT_EQ(f.file_longer, p.com.size() > n);
        cpu8086_run run = unpack(p.com);
        EXPECT_TRUE(started(run, image));
        // Just fits: the file's copy ends within 8 bytes of the stack's
        // room, more than one byte of image more adds (a word's rounding
        // and a token's byte or two).
        EXPECT_GE(run.highest_store, (long)(STACK_TOP - STACK_ROOM - 8));

        packed q = pack(f.image(n + 1));
        EXPECT_EQ(1, q.status);
        EXPECT_EQ("compack: prog.img does not fit to be unpacked\n", q.err);
        EXPECT_FALSE(q.written);
    }
}

TEST_F(Packer, RefusesWhatItCannotPack)
{
    struct refusal {
        const char *name;
        bytes image;                   // written to "prog.img"
        std::vector<std::string> args; // "STUB" stands for the unpacker
        int status;
        const char *err;
    } refusals[] = {
        {"an empty image",
         {},
         {"STUB", "prog.img", "prog.com"},
         1,
         "compack: not a stub, or an empty image\n"},
        {"a stub that is not the unpacker",
         noise(100, 6),
         {"prog.img", "prog.img", "prog.com"},
         1,
         "compack: not a stub, or an empty image\n"},
        {"an image the size of the segment",
         repeating(0x10000),
         {"STUB", "prog.img", "prog.com"},
         1,
         "compack: prog.img does not fit to be unpacked\n"},
        {"no output file named",
         {'A'},
         {"STUB", "prog.img"},
         2,
         "usage: compack STUB IMAGE OUT\n"},
        {"no image file",
         {'A'},
         {"STUB", "none.img", "prog.com"},
         1,
         "none.img: No such file or directory\n"},
        {"an image that is not a file",
         {'A'},
         {"STUB", ".", "prog.com"},
         1,
         ".: Is a directory\n"},
        {"an output file that cannot be made",
         {'A'},
         {"STUB", "prog.img", "none/prog.com"},
         1,
         "none/prog.com: No such file or directory\n"},
    };
    for (const refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        write_file("prog.img", std::string(c.image.begin(), c.image.end()));
        unlink("prog.com");
        // The packed file named, or the one the build would name.
        packed p =
            run_compack(c.args, c.args.size() == 3 ? c.args[2] : "prog.com");
        EXPECT_EQ(c.status, p.status);
        EXPECT_EQ(c.err, p.err);
        EXPECT_FALSE(p.written);
    }
}

} // namespace
