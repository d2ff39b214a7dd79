// ini_bench: times ini_get_value, ini_set_value, ini_put_value and
// ini_remove_key on generated INI files and prints the figures; see the
// README for what each column means.
//
//   ini_bench [-s MB]... [-f SHAPE] [-c CALL] [-r ROUNDS] [-k] [DIR]
//
//   -s MB     only files of this size (repeatable; default 16 and 128)
//   -f SHAPE  only this shape: 20-key, 10-line, short, few or long
//             (default all)
//   -c CALL   only this call: get, set, put or remove (default all)
//   -r N      rounds behind each median (default 11)
//   -R RULES  the line rules the calls read by: classic (default) or common
//   -k        keep the files (bench-SHAPE-MBmb.ini) for other tools
//   DIR       where the files go (default: the current directory)
//
// Every figure is the median of its rounds, and each pair of figures that
// makes a ratio is measured in alternating runs, so that the load of a
// shared machine falls on both alike.
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "journal_record.h"

extern char **environ;

namespace
{

// The options of every call the benchmark makes: the line rules of -R.
struct ini_options rules_options = {};

int16_t get_value(const char *f, const char *s, const char *k, char *v)
{
    return ini_get_value_ex(f, s, k, v, &rules_options);
}
int16_t set_value(const char *f, const char *s, const char *k, const char *v)
{
    return ini_set_value_ex(f, s, k, v, &rules_options);
}
int16_t put_value(const char *f, const char *s, const char *k, const char *v)
{
    return ini_put_value_ex(f, s, k, v, &rules_options);
}
int16_t remove_key_of(const char *f, const char *s, const char *k)
{
    return ini_remove_key_ex(f, s, k, &rules_options);
}

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The shapes of file. Each ends in the section [last], whose last line is
// the wanted key; before it, a shape's own sections, all CR LF.
//   20-key   sections of 20 keys, a comment now and then (a header every
//            ~500 bytes)
//   10-line  sections of ten lines (a header every ~230 bytes), where a
//            lookup meets the most headers of the old shapes
//   short    sections of 2 or 3 keys (a header every ~50 bytes), 3 names
//            in 7 beginning like "last": "lamp", "lane", "link"
//   few      41 sections of many keys: almost no headers at all
//   long     lines of 200 to 2000 characters, so several pieces each, and
//            a "[link]" inside one value in four
enum class Kind { keys, few, long_lines };
struct Shape {
    const char *name;
    Kind kind;
    int keys;          // keys in a section (2 to `keys` + 1 for short)
    const char *value; // the values' start
};
const Shape SHAPES[] = {
    {"20-key", Kind::keys, 20, "value"}, {"10-line", Kind::keys, 8, "setting"},
    {"short", Kind::keys, 0, "x"},       {"few", Kind::few, 0, "value"},
    {"long", Kind::long_lines, 8, ""},
};

// The names of the short shape's sections, in turn.
const char *const SHORT_NAMES[] = {"lamp", "user", "lane", "disk",
                                   "link", "net",  "video"};

// A small generator of its own, so that every run writes the same files.
struct Rng {
    unsigned long long s = 88172645463325252ULL;
    unsigned next(unsigned n)
    {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return (unsigned)(s % n);
    }
};

// Appends a value of `len` characters of words, with " [link] " in it
// where `bracket` says.
void long_value(std::string *line, size_t len, bool bracket, Rng *rng)
{
    static const char *const words[] = {"alpha", "beta", "gamma", "lima",
                                        "delta", "kilo", "omega", "echo"};
    size_t at = bracket ? rng->next((unsigned)len) : len;
    size_t start = line->size();
    while (line->size() - start < len) {
        if (bracket && line->size() - start >= at) {
            *line += " [link] ";
            bracket = false;
        }
        *line += words[rng->next(8)];
        *line += rng->next(4) ? ' ' : ',';
    }
}

// Writes an INI file of about `mb` megabytes in the shape `shape`, with
// the wanted key "wanted" as the last line of the last section. Returns 0,
// or -1.
int generate(const std::string &path, size_t mb, const Shape &shape)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    size_t size = 0, target = mb << 20;
    Rng rng;
    std::string line;
    auto put = [&](const std::string &text) {
        size += fwrite(text.data(), 1, text.size(), f);
    };
    for (long s = 0; size < target; s++) {
        line.clear();
        char head[128];
        if (shape.kind == Kind::few) {
            // 40 sections of the same size, then [last].
            snprintf(head, sizeof head, "[group%ld]\r\n", s);
            put(head);
            for (long k = 0; size < target * (size_t)(s + 1) / 40; k++) {
                snprintf(head, sizeof head, "key%06ld = %s_%ld\r\n", k,
                         shape.value, k);
                put(head);
            }
            continue;
        }
        if (shape.kind == Kind::long_lines) {
            snprintf(head, sizeof head, "[part%ld]\r\n", s);
            put(head);
            for (int k = 0; k < shape.keys; k++) {
                snprintf(head, sizeof head, "key%02d = ", k);
                line = head;
                long_value(&line, 190 + rng.next(1800), rng.next(4) == 0, &rng);
                put(line + "\r\n");
            }
            continue;
        }
        if (shape.keys == 0) { // short
            snprintf(head, sizeof head, "[%s%ld]\r\n", SHORT_NAMES[s % 7], s);
            put(head);
            int keys = 2 + (int)rng.next(2);
            for (int k = 0; k < keys; k++) {
                snprintf(head, sizeof head, "k%d = %ld\r\n", k, s);
                put(head);
            }
            continue;
        }
        snprintf(head, sizeof head, "[section%ld]\r\n", s);
        put(head);
        if (s % 10 == 0) {
            snprintf(head, sizeof head, "; settings group %ld\r\n", s);
            put(head);
        }
        for (int k = 0; k < shape.keys; k++) {
            snprintf(head, sizeof head, "key%02d = %s_%ld_%d\r\n", k,
                     shape.value, s, k);
            put(head);
        }
        put("\r\n");
    }
    fputs("[last]\r\nfirst = 1\r\nwanted = 42\r\n", f);
    return fclose(f) == 0 ? 0 : -1;
}

// The floor of a lookup in the process: read the file in 64 KiB blocks.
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

// Copies `from` into `to` in 64 KiB blocks and puts `to` on disk.
void copy_synced(const std::string &from, const std::string &to)
{
    static char block[65536];
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, block, sizeof block)) > 0)
        if (write(out, block, (size_t)n) != n)
            break;
    fsync(out);
    close(in);
    close(out);
}

// The floor of an update: the data as it must reach the disk, twice. Copy
// the file to another one and put it on disk, then copy it back and put
// that on disk too.
double update_floor(const std::string &path, const std::string &scratch)
{
    double t0 = now_ms();
    copy_synced(path, scratch);
    copy_synced(scratch, path);
    double t = now_ms() - t0;
    unlink(scratch.c_str());
    return t;
}

// A finished process: its wall time from spawn to exit and its exit
// status (-1 when it did not exit normally).
struct Run {
    double ms;
    int status;
};

// Runs `args` with standard output to /dev/null and standard error to
// `err` (or the bench's own), and waits for it.
Run spawn(const std::vector<const char *> &args, const char *err = nullptr)
{
    std::vector<char *> argv;
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err)
        posix_spawn_file_actions_addopen(&actions, 2, err,
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    double t0 = now_ms();
    pid_t pid;
    Run run = {0, -1};
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) ==
        0) {
        int status;
        if (waitpid(pid, &status, 0) == pid) {
            run.ms = now_ms() - t0;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The program that makes one call as a process of its own: ini_call, from
// the build tree unless INI_CALL names another.
const char *ini_call()
{
    const char *path = getenv("INI_CALL");
    return path ? path : INI_CALL_PATH;
}

// Runs ini_call once more with `args` and returns its peak resident memory
// in KiB, or -1; `status` receives its exit status.
long peak_kib(std::vector<const char *> args, int *status)
{
    const char *report = "bench-peak.txt";
    args.insert(args.begin(), ini_call());
    setenv("INI_CALL_PEAK", "1", 1);
    *status = spawn(args, report).status;
    unsetenv("INI_CALL_PEAK");
    long kib = -1;
    FILE *f = fopen(report, "r");
    if (f && fscanf(f, "%ld", &kib) != 1)
        kib = -1;
    if (f)
        fclose(f);
    unlink(report);
    return kib;
}

struct Options {
    std::vector<size_t> sizes;
    const char *shape = nullptr;
    const char *call = nullptr;
    int rounds = 11;
    bool keep = false;
    const char *rules = "classic";
    std::string dir = ".";
};

bool parse(int argc, char **argv, Options *o)
{
    int c;
    while ((c = getopt(argc, argv, "s:f:c:r:R:k")) != -1) {
        if (c == 's' && atol(optarg) > 0)
            o->sizes.push_back((size_t)atol(optarg));
        else if (c == 'f')
            o->shape = optarg;
        else if (c == 'c')
            o->call = optarg;
        else if (c == 'r' && atoi(optarg) > 0)
            o->rounds = atoi(optarg);
        else if (c == 'k')
            o->keep = true;
        else if (c == 'R' && (strcmp(optarg, "classic") == 0 ||
                              strcmp(optarg, "common") == 0))
            o->rules = optarg;
        else
            return false;
    }
    if (optind < argc)
        o->dir = argv[optind++];
    if (o->sizes.empty())
        o->sizes = {16, 128};
    return optind == argc;
}

void print_row(const char *shape, size_t mb, const char *call, double ms,
               double floor_ms, double proc_ms, double cat_ms, long peak,
               bool ok)
{
    std::string size = std::to_string(mb) + "MB";
    printf("%-8s %-6s %-6s %9.2f %9.2f %6.2f", shape, size.c_str(), call, ms,
           floor_ms, ms / floor_ms);
    if (proc_ms > 0)
        printf(" %9.2f %9.2f %6.2f", proc_ms, cat_ms, proc_ms / cat_ms);
    else
        printf(" %9s %9s %6s", "-", "-", "-");
    printf(" %9ld%s\n", peak, ok ? "" : "  WRONG RESULT");
    fflush(stdout);
}

// Times the lookup of the last key in the process and as a process of its
// own, each against its floor, and prints the row.
bool bench_get(const Shape &shape, size_t mb, const std::string &path,
               int rounds)
{
    std::vector<double> get, floor, proc, cat;
    bool ok = true;
    char value[INI_LINE_SIZE];
    for (int i = 0; i < rounds; i++) {
        double t0 = now_ms();
        int r = get_value(path.c_str(), "last", "wanted", value);
        get.push_back(now_ms() - t0);
        ok = ok && r == INI_FOUND && strcmp(value, "42") == 0;
        floor.push_back(read_floor(path));
    }
    for (int i = 0; i < rounds; i++) {
        Run c = spawn({"cat", path.c_str()});
        Run g = spawn({ini_call(), "get", path.c_str(), "last", "wanted"});
        ok = ok && c.status == 0 && g.status == INI_FOUND;
        cat.push_back(c.ms);
        proc.push_back(g.ms);
    }
    int status;
    long peak = peak_kib({"get", path.c_str(), "last", "wanted"}, &status);
    ok = ok && status == INI_FOUND;
    print_row(shape.name, mb, "get", median(get), median(floor), median(proc),
              median(cat), peak, ok);
    return ok;
}

// The update's floor, measured between the rounds of an update.
struct UpdateRun {
    double ms;
    bool ok;
};

// Times `rounds` updates that `run` makes (round i) against the update's
// floor, alternately, and prints the row with the peak memory of `peak`,
// one more such update as a process of its own.
bool bench_update(const Shape &shape, size_t mb, const std::string &path,
                  int rounds, const char *call,
                  UpdateRun (*run)(const std::string &, int),
                  std::vector<const char *> peak)
{
    std::vector<double> times, floor;
    bool ok = true;
    for (int i = 0; i < rounds; i++) {
        UpdateRun r = run(path, i);
        ok = ok && r.ok;
        times.push_back(r.ms);
        floor.push_back(update_floor(path, "bench-copy.ini"));
    }
    int status;
    long kib = peak_kib(peak, &status);
    ok = ok && status == INI_UPDATED;
    print_row(shape.name, mb, call, median(times), median(floor), 0, 0, kib,
              ok);
    return ok;
}

// A put that appends a section: a new one each round, so the file grows by
// a few bytes a round.
UpdateRun put_section(const std::string &path, int i)
{
    const std::string section = "added" + std::to_string(i);
    double t0 = now_ms();
    bool ok =
        put_value(path.c_str(), section.c_str(), "key", "1") == INI_UPDATED;
    return {now_ms() - t0, ok};
}

// A remove of the first key of the last section; a put, not timed, adds it
// back (behind the section's last key).
UpdateRun remove_key(const std::string &path, int)
{
    double t0 = now_ms();
    bool ok = remove_key_of(path.c_str(), "last", "first") == INI_UPDATED;
    double ms = now_ms() - t0;
    ok = ok && put_value(path.c_str(), "last", "first", "1") == INI_UPDATED;
    return {ms, ok};
}

// Times the update of the last key against its floor, and takes its peak
// memory from one more update as a process of its own.
bool bench_set(const Shape &shape, size_t mb, const std::string &path,
               int rounds)
{
    std::vector<double> set, floor;
    bool ok = true;
    for (int i = 0; i < rounds; i++) {
        // Values of one length, so the file keeps its size from run to run.
        const char *v = i % 2 ? "43" : "44";
        double t0 = now_ms();
        ok = ok && set_value(path.c_str(), "last", "wanted", v) == INI_UPDATED;
        set.push_back(now_ms() - t0);
        floor.push_back(update_floor(path, "bench-copy.ini"));
    }
    int status;
    long peak =
        peak_kib({"set", path.c_str(), "last", "wanted", "45"}, &status);
    ok = ok && status == INI_UPDATED;
    print_row(shape.name, mb, "set", median(set), median(floor), 0, 0, peak,
              ok);
    return ok;
}

// The stack that `fn` takes on a thread of its own, in bytes, the thread's
// start included: run it on a stack painted first and find the deepest
// byte that changed. With `fn` NULL, what a thread that calls nothing takes
// (its start, and the thread's data that the C library keeps at the top
// of its stack).
size_t thread_stack(void (*fn)())
{
    const size_t size = 1 << 20;
    unsigned char *stack = (unsigned char *)aligned_alloc(4096, size);
    memset(stack, 0xA5, size);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, size);
    pthread_t t;
    auto run = [](void *f) -> void * {
        if (f)
            ((void (*)())f)();
        return nullptr;
    };
    size_t used = 0;
    if (pthread_create(&t, &attr, run, (void *)fn) == 0) {
        pthread_join(t, nullptr);
        size_t i = 0;
        while (i < size && stack[i] == 0xA5)
            i++;
        used = size - i;
    }
    pthread_attr_destroy(&attr);
    free(stack);
    return used;
}

// The stack that `call` takes, in bytes: the most of three runs, after one
// more that binds the C library's functions it calls (which takes the
// dynamic linker's stack too, once in a process).
size_t stack_used(void (*call)())
{
    call();
    size_t most = 0;
    for (int i = 0; i < 3; i++)
        most = std::max(most, thread_stack(call));
    return most - thread_stack(nullptr);
}

const char STACK_FILE[] = "bench-stack.ini";

std::string read_file(const char *name)
{
    std::string bytes;
    if (FILE *f = fopen(name, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

void write_file(const char *name, const std::string &bytes)
{
    if (FILE *f = fopen(name, "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

// Prints the stack each call takes: a lookup, an update, an update that
// first finishes a cut-off copy back (a longer "tmp.ini" left over), a put
// that appends a section, a remove, and a listing's step.
bool bench_stack()
{
    if (generate(STACK_FILE, 1, SHAPES[0]) != 0)
        return false;
    size_t get = stack_used([] {
        char value[INI_LINE_SIZE];
        get_value(STACK_FILE, "last", "wanted", value);
    });
    size_t set =
        stack_used([] { set_value(STACK_FILE, "last", "wanted", "43"); });
    size_t finish = stack_used([] {
        // What an update cut off while copying back leaves: the new text
        // with its record in tmp.ini, and the INI file bearing the mark.
        std::string text = read_file(STACK_FILE) + "; more\r\n";
        write_file("tmp.ini", journal_of(text, STACK_FILE));
        std::string marked = read_file(STACK_FILE);
        marked.replace(0, JOURNAL_MARK.size(), JOURNAL_MARK);
        write_file(STACK_FILE, marked);
        set_value(STACK_FILE, "last", "wanted", "44");
    });
    size_t put = stack_used([] {
        static int n = 0;
        std::string section = "added" + std::to_string(n++);
        put_value(STACK_FILE, section.c_str(), "key", "1");
    });
    // Each run removes a key of its own, which the puts above added.
    size_t remove = stack_used([] {
        static int n = 0;
        std::string section = "added" + std::to_string(n++);
        remove_key_of(STACK_FILE, section.c_str(), "key");
    });
    size_t list = stack_used([] {
        struct ini_cursor cursor = {};
        char key[INI_LINE_SIZE], value[INI_LINE_SIZE];
        ini_next_key_ex(STACK_FILE, "last", &cursor, key, value,
                        &rules_options);
    });
    unlink(STACK_FILE);
    unlink("tmp.ini");
    printf("stack bytes (stream buffer %d): get %zu, set %zu, set finishing "
           "a cut-off copy %zu, put %zu, remove %zu, list %zu; a thread's "
           "own %zu\n",
           INI_BUF_SIZE, get, set, finish, put, remove, list,
           thread_stack(nullptr));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: ini_bench [-s MB]... [-f SHAPE] "
                        "[-c get|set|put|remove] [-r ROUNDS] "
                        "[-R classic|common] [-k] [DIR]\n");
        return 2;
    }
    // The calls here and ini_call's read by the same rules.
    rules_options.rules =
        strcmp(o.rules, "common") == 0 ? INI_RULES_COMMON : INI_RULES_CLASSIC;
    setenv("INI_CALL_RULES", o.rules, 1);
    if (chdir(o.dir.c_str()) != 0) {
        perror(o.dir.c_str());
        return 1;
    }
    printf("Medians of %d rounds, %s rules; the two figures of each ratio "
           "come from alternating runs.\n"
           "  ms, floor ms, ratio: the call in this process against its "
           "floor: for get, reading\n"
           "    the file in 64 KiB blocks; for set, put and remove, copying "
           "it to another file\n"
           "    and back, each copy put on disk\n"
           "  proc ms, cat ms, ratio (get): ini_call get FILE last wanted "
           "as a process of its\n"
           "    own against cat FILE, both to /dev/null\n"
           "  peak KiB: the peak resident memory of one ini_call\n",
           o.rounds, o.rules);
    printf("%-8s %-6s %-6s %9s %9s %6s %9s %9s %6s %9s\n", "shape", "size",
           "call", "ms", "floor ms", "ratio", "proc ms", "cat ms", "ratio",
           "peak KiB");
    bool ok = true, any = false;
    for (const Shape &shape : SHAPES) {
        if (o.shape && strcmp(o.shape, shape.name) != 0)
            continue;
        any = true;
        for (size_t mb : o.sizes) {
            std::string path = "bench-" + std::string(shape.name) + "-" +
                               std::to_string(mb) + "mb.ini";
            if (generate(path, mb, shape) < 0) {
                perror(path.c_str());
                return 1;
            }
            read_floor(path); // into the page cache
            if (!o.call || strcmp(o.call, "get") == 0)
                ok = bench_get(shape, mb, path, o.rounds) && ok;
            if (!o.call || strcmp(o.call, "set") == 0)
                ok = bench_set(shape, mb, path, o.rounds) && ok;
            if (!o.call || strcmp(o.call, "put") == 0)
                ok = bench_update(shape, mb, path, o.rounds, "put", put_section,
                                  {"put", path.c_str(), "peak", "key", "1"}) &&
                     ok;
            if (!o.call || strcmp(o.call, "remove") == 0)
                ok = bench_update(shape, mb, path, o.rounds, "remove",
                                  remove_key,
                                  {"remove", path.c_str(), "last", "first"}) &&
                     ok;
            if (!o.keep)
                unlink(path.c_str());
        }
    }
    if (!any)
        fprintf(stderr, "no shape named %s\n", o.shape);
    ok = bench_stack() && ok;
    return ok && any ? 0 : 1;
}
