// What the fuzz targets share: a scratch directory to work in, and the
// split of an input into names and file bytes.
#ifndef FUZZ_INPUT_H
#define FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// Moves into a fresh scratch directory once: the targets write "test.ini"
// and "tmp.ini" into the current one.
inline void fuzz_enter_scratch_dir()
{
    static bool entered = false;
    if (entered)
        return;
    char dir[] = "/tmp/ini-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        abort();
    entered = true;
}

// An input: `count` strings, each led by a byte whose low bits give its
// length (cut at a zero byte, as a C string would be), then the file's
// bytes. The first byte doubles as flags for the target.
struct FuzzInput {
    std::string names[3];
    std::string file;
    unsigned flags;
};

inline FuzzInput fuzz_split(const uint8_t *data, size_t size, int count)
{
    FuzzInput in;
    in.flags = size > 0 ? data[0] : 0;
    size_t pos = 0;
    for (int i = 0; i < count; i++) {
        size_t len = pos < size ? data[pos++] % 24 : 0;
        if (len > size - pos)
            len = size - pos;
        std::string s((const char *)data + pos, len);
        in.names[i] = s.substr(0, s.find('\0'));
        pos += len;
    }
    in.file.assign((const char *)data + pos, size - pos);
    return in;
}

inline void fuzz_write(const std::string &name, const std::string &bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out.good())
        abort();
}

inline std::string fuzz_read(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stops the run with a message when a property fails.
#define FUZZ_CHECK(cond)                                                       \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__,  \
                    __LINE__);                                                 \
            abort();                                                           \
        }                                                                      \
    } while (0)

#endif
