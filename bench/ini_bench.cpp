// ini_bench: times ini_get_value and ini_set_value on generated INI files
// of 1, 16 and 128 MB against the floor of plainly reading (or copying)
// the same file in 64 KiB blocks, and prints the figures.
//
//   ini_bench [DIR]    (DIR: where the files go; default: the current one)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ini/ini.h"

namespace
{

const int ROUNDS = 5; // each figure is the best of this many runs

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch())
        .count();
}

long peak_kib()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Writes an INI file of about `mb` megabytes with CR LF line ends: sections
// of 20 keys with a comment now and then, and the wanted key "wanted" as
// the last line of the last section.
bool generate(const std::string &path, size_t mb)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    size_t size = 0, target = mb << 20;
    char line[128];
    for (long s = 0; size < target; s++) {
        int n = snprintf(line, sizeof line, "[section%ld]\r\n", s);
        size += fwrite(line, 1, (size_t)n, f);
        if (s % 10 == 0) {
            n = snprintf(line, sizeof line, "; settings group %ld\r\n", s);
            size += fwrite(line, 1, (size_t)n, f);
        }
        for (int k = 0; k < 20; k++) {
            n = snprintf(line, sizeof line, "key%02d = value_%ld_%d\r\n", k, s,
                         k);
            size += fwrite(line, 1, (size_t)n, f);
        }
        size += fwrite("\r\n", 1, 2, f);
    }
    fputs("[last]\r\nfirst = 1\r\nwanted = 42\r\n", f);
    return fclose(f) == 0;
}

// The floor of a lookup: read the file in 64 KiB blocks.
double read_floor(const std::string &path)
{
    static char block[65536];
    double t0 = now_ms();
    int fd = open(path.c_str(), O_RDONLY);
    while (read(fd, block, sizeof block) > 0) {
    }
    close(fd);
    return now_ms() - t0;
}

// Copies `from` into `to` in 64 KiB blocks, with an fsync if asked.
void copy_file(const std::string &from, const std::string &to, bool sync)
{
    static char block[65536];
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, block, sizeof block)) > 0)
        if (write(out, block, (size_t)n) != n)
            break;
    if (sync)
        fsync(out);
    close(in);
    close(out);
}

// The floor of an update: copy the file twice, the first copy put on disk.
double update_floor(const std::string &path, const std::string &scratch)
{
    double t0 = now_ms();
    copy_file(path, scratch, true);
    copy_file(scratch, path, false);
    double t = now_ms() - t0;
    unlink(scratch.c_str());
    return t;
}

template <class F> double best_of(F f)
{
    double best = 1e30;
    for (int i = 0; i < ROUNDS; i++) {
        double t = f();
        if (t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : ".";
    if (chdir(dir.c_str()) != 0) {
        perror(dir.c_str());
        return 1;
    }
    printf("%-6s %-10s %10s %10s %10s %8s %10s\n", "size", "operation",
           "time ms", "MB/s", "floor ms", "ratio", "peak KiB");
    for (size_t mb : {1, 16, 128}) {
        std::string path = "bench-" + std::to_string(mb) + "mb.ini";
        if (!generate(path, mb)) {
            perror(path.c_str());
            return 1;
        }
        read_floor(path); // warm the page cache

        char value[INI_LINE_SIZE];
        bool ok = true;
        double get_ms = best_of([&] {
            double t0 = now_ms();
            ok = ok &&
                 ini_get_value(path.c_str(), "last", "wanted", value) ==
                     INI_FOUND &&
                 strcmp(value, "42") == 0;
            return now_ms() - t0;
        });
        double get_floor = best_of([&] { return read_floor(path); });
        printf("%-6s %-10s %10.1f %10.0f %10.1f %8.2f %10ld%s\n",
               (std::to_string(mb) + "MB").c_str(), "get", get_ms,
               (double)mb * 1000.0 / get_ms, get_floor, get_ms / get_floor,
               peak_kib(), ok ? "" : "  WRONG RESULT");

        // Values of one length, so the file keeps its size from run to run.
        int round = 0;
        ok = true;
        double set_ms = best_of([&] {
            const char *v = (round++ % 2) ? "43" : "44";
            double t0 = now_ms();
            ok = ok && ini_set_value(path.c_str(), "last", "wanted", v) ==
                           INI_UPDATED;
            return now_ms() - t0;
        });
        double set_floor =
            best_of([&] { return update_floor(path, "bench-copy.ini"); });
        printf("%-6s %-10s %10.1f %10.0f %10.1f %8.2f %10ld%s\n",
               (std::to_string(mb) + "MB").c_str(), "set", set_ms,
               (double)mb * 1000.0 / set_ms, set_floor, set_ms / set_floor,
               peak_kib(), ok ? "" : "  WRONG RESULT");
        unlink(path.c_str());
    }
    return 0;
}
