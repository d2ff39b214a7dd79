// The built ini command, run as a script would run it: its exit status,
// both outputs byte for byte, and the files afterwards; and its messages,
// built from each reason the module can give.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#endif

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

#include "child.h"
#include "cmd.h"
#include "message_table.h"
#include "test_util.h"

namespace
{

// Adds nothing to its base; the tests reach the scratch directory as the current one and, for
// absolute paths, through dir_.
class IniCommand : public ScratchDir
{
};

struct CmdRun {
    int status; // the exit status, or -1 when the command did not exit
    std::string out, err;
};

// How standard input is given to the command.
enum Input { NO_INPUT, FILE_INPUT, PIPE_INPUT };

// Runs the command with `args` (after the program's name) in `cwd` ("":
// the scratch directory), with `input` as its standard input, TMPDIR set
// to `tmpdir` when not empty, its outputs going to files of the scratch
// directory.
CmdRun run_ini(const std::vector<std::string> &args,
               const std::string &input = "", Input how = NO_INPUT,
               const std::string &cwd = "", const std::string &tmpdir = "")
{
#ifdef _WIN32
    // TMP is where the system's GetTempPath looks first.
    const std::string env = tmpdir.empty() ? "" : "TMP=" + tmpdir;
    // The members of a braced list are evaluated from left to right, so the program has ended
    // before its two output files are read. Moving the reads ahead of it would give the texts of
    // no run at all.
    CmdRun run = {program_run(INI_CMD_PATH, args, "cmd.out", "cmd.err",
                              how == NO_INPUT ? nullptr : &input,
                              how == PIPE_INPUT,
                              cwd.empty() ? nullptr : cwd.c_str(),
                              env.empty() ? nullptr : env.c_str()),
                  read_file("cmd.out"), read_file("cmd.err")};
    // Removed so that no later read can take this run's text for its own.
    unlink("cmd.out");
    unlink("cmd.err");
    return run;
#else
    // The three paths are made absolute, because the command may run in another directory while
    // this process reads its outputs from here.
    char here[4096];
    CmdRun run = {-1, "", ""};
    // Every early return leaves the status at -1, which no test expects, so a failed setup shows
    // as a failed test.
    if (getcwd(here, sizeof here) == nullptr)
        return run;
    std::string out = std::string(here) + "/cmd.out";
    std::string err = std::string(here) + "/cmd.err";
    std::string in = std::string(here) + "/cmd.in";
    // The file is made for NO_INPUT too, but empty: a command that reads standard input then finds
    // its end at once instead of waiting at a terminal.
    write_file(in, how == FILE_INPUT ? input : "");
    int pipe_fds[2] = {-1, -1};
    if (how == PIPE_INPUT && pipe(pipe_fds) != 0)
        return run;

    // execv wants pointers to writable characters, so the arguments are copied. Both copy and name
    // must stay unchanged while argv is in use, as argv points into their strings.
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    std::string name = INI_CMD_PATH;
    argv.push_back(&name[0]);
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // From here to execv this is the child. It leaves through _exit alone, so that it does not
        // flush buffers or run exit handlers inherited from the test program.
        int i = how == PIPE_INPUT ? pipe_fds[0] : open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The outputs are opened and redirected before the change of directory. A step that fails
        // ends the child with 127, a status the command itself does not document.
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 ||
            dup2(e, 2) < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0))
            _exit(127);
        // The child must give up its copy of the writing end. As long as it held one, its own read
        // of standard input would never see the end of the pipe.
        if (how == PIPE_INPUT)
            close(pipe_fds[1]);
        // Set in the child only, so the test program's own environment stays as it was for the
        // next run.
        if (!tmpdir.empty())
            setenv("TMPDIR", tmpdir.c_str(), 1);
        execv(name.c_str(), argv.data());
        // Reached only when execv failed.
        _exit(127);
    }
    if (how == PIPE_INPUT) {
        // With the reading end closed here, a command that exits without reading makes the write
        // below fail rather than wait.
        close(pipe_fds[0]);
        // Otherwise that failing write would kill the whole test program by signal. The setting
        // stays for the rest of the process.
        signal(SIGPIPE, SIG_IGN);
        // Written while the child runs, not before the fork: the input of 70000 characters and
        // more can exceed what a pipe holds, and the write then waits for the child to read.
        if (write(pipe_fds[1], input.data(), input.size()) < 0)
            ADD_FAILURE() << "writing the pipe: " << errno;
        // This is what ends the command's input. It must come before waitpid, or the two processes
        // would wait for each other.
        close(pipe_fds[1]);
    }
    int status;
    // A failed fork and a command killed by a signal both leave the status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // Read only after the command has ended, when its outputs are complete.
    run.out = read_file(out);
    run.err = read_file(err);
    unlink(out.c_str());
    unlink(err.c_str());
    unlink(in.c_str());
    return run;
#endif
}

// The text that `text` is on the console: on Windows every LF a CR LF.
std::string console_text(std::string text)
{
#ifdef _WIN32
    // The step of 2 passes the new CR and its LF. In "a\nb" the LF is found at 1, the text becomes
    // "a\r\nb" and the search goes on at 3; a step of 1 would find the same LF for ever.
    for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2)
        text.insert(i, "\r");
#endif
    return text;
}

// Whether the command's output `got` is `want` on this system. On Windows
// each LF is a CR LF, tmp.ini is joined to its directory by a '\', and the
// system's reason is FormatMessage's: any reason where `want` has one of
// the C library's.
testing::AssertionResult same_output(const std::string &got,
                                     const std::string &want)
{
    std::string expected = console_text(want);
    // An exact match is enough on every system; the looser comparison below is for Windows alone.
    if (got == expected)
        return testing::AssertionSuccess();
#ifdef _WIN32
    // The endings that mark a line of `want` as closing with a system's reason. A test that
    // expects another reason on Windows needs it added here.
    static const char *const reasons[] = {
        "No such file or directory", "Permission denied",
        "Read-only file system",     "No space left on device",
        "Input/output error",        "Is a directory"};
    size_t g = 0, w = 0;
    bool same = true;
    while (same && w < want.size()) {
        // Both texts are walked line by line, `want` by LF and `got` by CR LF, so a difference in
        // the number of lines shows up as a missing line end or as a rest.
        size_t w_end = want.find('\n', w), g_end = got.find("\r\n", g);
        if (w_end == std::string::npos || g_end == std::string::npos) {
            same = false;
            break;
        }
        std::string line = want.substr(w, w_end - w),
                    shown = got.substr(g, g_end - g);
        // "cfg/tmp.ini" becomes "cfg\tmp.ini". The changed text no longer matches the search, so
        // the loop ends.
        for (size_t at; (at = line.find("/tmp.ini")) != std::string::npos;)
            line[at] = '\\';
        bool matched = line == shown;
        for (const char *r : reasons) {
            const std::string tail = std::string(": ") + r;
            // Tried only where the exact comparison failed, and only on lines that end in one of
            // the listed reasons. Other lines must match to the letter.
            if (!matched && line.size() > tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) ==
                    0) {
                // The 2 keeps the ": " in front of the reason: for a missing none.ini the head is
                // "ini: cannot open none.ini: ".
                std::string head =
                    line.substr(0, line.size() - tail.size() + 2);
                // The output must be longer than the head, so a message that leaves out its reason
                // does not pass.
                matched = shown.size() > head.size() &&
                          shown.compare(0, head.size(), head) == 0;
            }
        }
        same = matched;
        w = w_end + 1;
        g = g_end + 2;
    }
    // All of `got` must have been used up, so extra lines after the expected ones are a failure.
    if (same && g == got.size())
        return testing::AssertionSuccess();
#endif
    return testing::AssertionFailure()
           << shown(got) << " is not " << shown(expected);
}

// The names in the directory `dir`, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list as well, so a test that expects none
    // should have made the directory itself.
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives names in no fixed order; sorted, they can be compared with a written list.
    std::sort(names.begin(), names.end());
    return names;
}

// The usage as a user sees it, written out here rather than taken from
// the command's sources, so that a change to it shows.
const std::string USAGE =
    "usage: ini get [-d DEFAULT] FILE SECTION KEY\n"
    "       ini set FILE SECTION KEY VALUE\n"
    "       ini set -i FILE SECTION KEY  (VALUE: a line of standard input)\n"
    "       ini set -c [-i] FILE SECTION KEY [VALUE]  (-c: add if missing)\n"
    "       ini del FILE SECTION [KEY]  (without KEY: the whole section)\n"
    "       ini list FILE [SECTION]\n"
    "       ini --help | -h | --version\n"
    "Options stand after the verb, in any order, before FILE; -- ends them.\n"
    "  --classic  the classic rules: values upper-cased, cut at a blank or "
    "'='\n"
    "  -d, --default DEFAULT  get prints it where FILE, SECTION or KEY is "
    "absent\n"
    "  --wait SECONDS  wait for each lock at most that long (30; 0: no "
    "limit)\n"
    "By default values are read and written whole, as the file holds them.\n"
    "Exit status: 0 done, 1 not found, 2 file error, 3 wrong usage.\n"
    "FILE - is standard input for get and list.\n"
#ifdef _WIN32
    "/I, /C and /D may stand for -i, -c and -d, /? for --help.\n"
#endif
    ;

const std::string APP = "; app\r\n[display]\r\nmode = vga ; default\r\n"
                        "empty =\r\n[sound]\r\nport = 220\r\n";
// set display mode ega under the classic rules, and under the common ones.
const std::string SET_MODE = "; app\r\n[display]\r\nmode=ega\r\nempty =\r\n"
                             "[sound]\r\nport = 220\r\n";
const std::string SET_MODE_COMMON = "; app\r\n[display]\r\nmode = ega\r\n"
                                    "empty =\r\n[sound]\r\nport = 220\r\n";

// A device, which is no regular file.
#ifdef _WIN32
#define DEVICE "NUL"
#else
#define DEVICE "/dev/null"
#endif

// The line end of the lines that an edit adds to a text that has none.
#ifdef _WIN32
const std::string NEW_LINE_END = "\r\n";
#else
const std::string NEW_LINE_END = "\n";
#endif

// A run of the command on app.ini holding `before`.
struct FileCase {
    const char *what;
    std::string before;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::string after;      // app.ini afterwards ("" when absent)
    std::string input = ""; // standard input, a file
};

// Runs `c` on a fresh app.ini; it leaves no tmp.ini.
void run_case(const FileCase &c)
{
    SCOPED_TRACE(c.what);
    write_file("app.ini", c.before);
    CmdRun run = run_ini(c.args, c.input, FILE_INPUT);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(same_output(run.out, c.out));
    EXPECT_TRUE(same_output(run.err, c.err));
    EXPECT_EQ(read_file("app.ini"), c.after) << shown(read_file("app.ini"));
    EXPECT_FALSE(file_exists("tmp.ini"));
}

template <size_t N> void run_cases(const FileCase (&cases)[N])
{
    for (const FileCase &c : cases)
        run_case(c);
}

// A run on app.ini holding APP.
struct Case {
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::string after;      // app.ini afterwards ("" when absent)
    std::string input = ""; // standard input, a file
};

template <size_t N> void run_cases(const Case (&cases)[N])
{
    for (const Case &c : cases)
        run_case(
            {c.what, APP, c.args, c.status, c.out, c.err, c.after, c.input});
}

// A call that fails or finds nothing: nothing on standard output, `err`
// on the error output, app.ini as it was.
struct Failure {
    // The fields are those of Case without out and after, which are the same for every failure.
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string input = "";
};

template <size_t N> void run_cases(const Failure (&cases)[N])
{
    for (const Failure &f : cases)
        run_case({f.what, APP, f.args, f.status, "", f.err, APP, f.input});
}

// Wrong usage: status 3, the usage on the error output, nothing on
// standard output, app.ini as it was.
struct Misuse {
    // No status or message here: both are the same for each wrong usage. The input is for rows
    // where a value waits on standard input and the call must still be refused.
    const char *what;
    std::vector<std::string> args;
    std::string input = "";
};

template <size_t N> void run_cases(const Misuse (&cases)[N])
{
    for (const Misuse &m : cases)
        run_case({m.what, APP, m.args, 3, "", USAGE, APP, m.input});
}

// Lookups and updates that work, set -i, help and version, under the
// common rules and with --classic under the classic ones; each wrong
// usage.
TEST_F(IniCommand, Table)
{
    const std::string set_port_empty =
        "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
        "[sound]\r\nport = \r\n";
    const std::string set_port_empty_classic =
        "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
        "[sound]\r\nport=\r\n";
    const Case cases[] = {
        // Lookups: the value on standard output, as the file holds it.
        {"get prints the value whole",
         {"get", "app.ini", "display", "mode"},
         0,
         "vga ; default\n",
         "",
         APP},
        {"get --classic prints the value upper-cased, to its first blank",
         {"get", "--classic", "app.ini", "display", "mode"},
         0,
         "VGA\n",
         "",
         APP},
        {"get of a key without value",
         {"get", "app.ini", "display", "empty"},
         0,
         "\n",
         "",
         APP},
        {"get --classic of a key without value",
         {"get", "--classic", "app.ini", "display", "empty"},
         0,
         "\n",
         "",
         APP},
        {"verbs, names and options in any case",
         {"GET", "--Classic", "app.ini", "Sound", "PORT"},
         0,
         "220\n",
         "",
         APP},
        {"names in any case",
         {"GET", "app.ini", "Sound", "PORT"},
         0,
         "220\n",
         "",
         APP},

        // get -d: DEFAULT, as given, where the section, the key or FILE is
        // not there; a value that is there wins.
        {"get -d of a key that is absent prints the default",
         {"get", "-d", "8", "app.ini", "display", "depth"},
         0,
         "8\n",
         "",
         APP},
        {"get --default of a section that is absent",
         {"get", "--default", "a.b", "app.ini", "net", "host"},
         0,
         "a.b\n",
         "",
         APP},
        {"get -d of a value that is there prints the value",
         {"get", "-d", "cga", "app.ini", "display", "mode"},
         0,
         "vga ; default\n",
         "",
         APP},
        {"get -d of a key without value prints its empty value",
         {"get", "-d", "x", "app.ini", "display", "empty"},
         0,
         "\n",
         "",
         APP},
        {"get --classic -d: the default as given, neither upper-cased nor cut",
         {"get", "--classic", "-d", "e g=a", "app.ini", "display", "depth"},
         0,
         "e g=a\n",
         "",
         APP},
        {"get --classic -d of a value that is there",
         {"get", "-d", "cga", "--classic", "app.ini", "display", "mode"},
         0,
         "VGA\n",
         "",
         APP},
        {"get -D after other options, in any case, before --",
         {"get", "--wait", "5", "--classic", "-D", "x", "--", "app.ini", "net",
          "k"},
         0,
         "x\n",
         "",
         APP},
        {"a default that looks like an option",
         {"get", "-d", "-1", "app.ini", "display", "depth"},
         0,
         "-1\n",
         "",
         APP},
        {"an empty default",
         {"get", "--default", "", "app.ini", "display", "depth"},
         0,
         "\n",
         "",
         APP},
        {"get -d of an empty key, which is never there",
         {"get", "-d", "x", "app.ini", "display", ""},
         0,
         "x\n",
         "",
         APP},
        {"get -d of a file that is not there",
         {"get", "-d", "vga", "none.ini", "display", "mode"},
         0,
         "vga\n",
         "",
         APP},
        {"get -d of a file in a directory that is not there",
         {"get", "-d", "vga", "no/none.ini", "display", "mode"},
         0,
         "vga\n",
         "",
         APP},
        {"get -d of a file below one that is no directory",
         {"get", "-d", "vga", "app.ini/none.ini", "display", "mode"},
         0,
         "vga\n",
         "",
         APP},

        // Updates: only the value's bytes change, or with --classic the
        // line is KEY=VALUE.
        {"set replaces the value",
         {"set", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE_COMMON},
        {"set --classic replaces the line",
         {"set", "--classic", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE},
        {"set to an empty value",
         {"Set", "app.ini", "sound", "port", ""},
         0,
         "",
         "",
         set_port_empty},
        {"set --classic to an empty value",
         {"Set", "--classic", "app.ini", "sound", "port", ""},
         0,
         "",
         "",
         set_port_empty_classic},
        {"set -i, a CR LF line",
         {"set", "-i", "app.ini", "display", "mode"},
         0,
         "",
         "",
         SET_MODE_COMMON,
         "ega\r\nnext\r\n"},
        {"set -i --classic, a CR LF line",
         {"set", "-i", "--classic", "app.ini", "display", "mode"},
         0,
         "",
         "",
         SET_MODE,
         "ega\r\nnext\r\n"},
        {"set -I, a last line without its newline",
         {"set", "-I", "app.ini", "display", "mode"},
         0,
         "",
         "",
         SET_MODE_COMMON,
         "ega"},
        {"set --classic -I, a last line without its newline",
         {"set", "--classic", "-I", "app.ini", "display", "mode"},
         0,
         "",
         "",
         SET_MODE,
         "ega"},
        {"set -i, an empty line",
         {"set", "-i", "app.ini", "sound", "port"},
         0,
         "",
         "",
         set_port_empty,
         "\n"},
        {"set -i --classic, an empty line",
         {"set", "-i", "--classic", "app.ini", "sound", "port"},
         0,
         "",
         "",
         set_port_empty_classic,
         "\n"},
        {"set -i, a value of blanks within",
         {"set", "-i", "app.ini", "display", "mode"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = e g=a\r\nempty =\r\n[sound]\r\n"
         "port = 220\r\n",
         "e g=a\n"},

        // Help and version on standard output.
        {"--help", {"--help"}, 0, USAGE, "", APP},
        {"-h", {"-h"}, 0, USAGE, "", APP},
        {"--version", {"--version"}, 0, "ini " INI_VERSION "\n", "", APP},
#ifdef _WIN32
        // The options as DOS programs write them.
        {"/?", {"/?"}, 0, USAGE, "", APP},
        {"set /I",
         {"set", "/I", "app.ini", "display", "mode"},
         0,
         "",
         "",
         SET_MODE_COMMON,
         "ega\r\n"},
        {"get /D",
         {"get", "/D", "x", "app.ini", "net", "k"},
         0,
         "x\n",
         "",
         APP},
#endif
    };
    run_cases(cases);

    const Misuse misuses[] = {
        {"no arguments", {}},
        {"an unknown option", {"--frobnicate"}},
        {"--help with more", {"--help", "get"}},
        {"an unknown option after the verb",
         {"set", "-x", "app.ini", "display", "mode", "ega"}},
        {"an option twice",
         {"set", "-i", "-i", "app.ini", "display", "mode"},
         "ega\n"},
        {"--classic twice",
         {"get", "--classic", "--classic", "app.ini", "display", "mode"}},
        {"--classic before the verb",
         {"--classic", "get", "app.ini", "display", "mode"}},
        {"--classic after FILE",
         {"get", "app.ini", "--classic", "display", "mode"}},
        {"an option the verb does not take",
         {"get", "-i", "app.ini", "display", "mode"}},
        {"set -i with a value as well",
         {"set", "-i", "app.ini", "display", "mode", "ega"},
         "vga\n"},
        {"set on standard input with too few", {"set", "-", "display", "mode"}},
        {"an unknown verb", {"frob", "app.ini", "display", "mode"}},
        {"get with too few", {"get", "app.ini", "display"}},
        {"get with a value", {"get", "app.ini", "display", "mode", "ega"}},
        {"set without a value", {"set", "app.ini", "display", "mode"}},
        {"a verb that only begins right",
         {"getx", "app.ini", "display", "mode"}},
        {"-d without its default", {"get", "-d"}},
        {"-d whose default takes the place of FILE",
         {"get", "-d", "app.ini", "display", "mode"}},
        {"-d after FILE", {"get", "app.ini", "display", "mode", "-d", "x"}},
        {"-d twice",
         {"get", "-d", "a", "--default", "b", "app.ini", "display", "mode"}},
        {"-d for set", {"set", "-d", "x", "app.ini", "display", "mode", "ega"}},
        {"--default for set -c",
         {"set", "-c", "--default", "x", "app.ini", "display", "mode", "ega"}},
        {"-d for del", {"del", "-d", "x", "app.ini", "display", "mode"}},
        {"-d for list", {"list", "-d", "x", "app.ini"}},
    };
    run_cases(misuses);
}

// Each failure names the file, the step and the system's reason; not
// found names the section or the key, but for a lookup: a script asks.
TEST_F(IniCommand, FailuresSayWhy)
{
    const std::string long_value(97, 'v');
    const Failure cases[] = {
        // Lookups.
        {"get, key absent", {"get", "app.ini", "display", "port"}, 1, ""},
        {"get, section absent", {"get", "app.ini", "net", "mode"}, 1, ""},
        {"get, an empty key is looked up as given",
         {"get", "app.ini", "display", ""},
         1,
         ""},
        {"get --classic, key absent",
         {"get", "--classic", "app.ini", "display", "port"},
         1,
         ""},
        {"get, no file",
         {"get", "none.ini", "display", "mode"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"get, a name with control characters",
         {"get", "a\nini: b\x1b[2J.ini", "s", "k"},
         2,
         "ini: cannot open a\\nini: b\\x1b[2J.ini: No such file or "
         "directory\n"},
        {"-- ends the options",
         {"get", "--", "-x.ini", "s", "k"},
         2,
         "ini: cannot open -x.ini: No such file or directory\n"},
        {"-- ends the options before --classic",
         {"get", "--", "--classic", "s", "k"},
         2,
         "ini: cannot open --classic: No such file or directory\n"},

        // Updates.
        {"set, key absent",
         {"set", "app.ini", "display", "x", "1"},
         1,
         "ini: no key x in section [display] of app.ini\n"},
        {"set --classic, key absent",
         {"set", "--classic", "app.ini", "display", "x", "1"},
         1,
         "ini: no key x in section [display] of app.ini\n"},
        {"set, a key with control characters",
         {"set", "app.ini", "display", "x\t\x7f", "1"},
         1,
         "ini: no key x\\t\\x7f in section [display] of app.ini\n"},
        {"set, section absent",
         {"set", "app.ini", "net", "mode", "1"},
         1,
         "ini: no section [net] in app.ini\n"},
        {"set, no file",
         {"set", "none.ini", "display", "mode", "ega"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"set, a directory that is not there",
         {"set", "no/app.ini", "display", "mode", "ega"},
         2,
         "ini: cannot lock the directory no: No such file or directory\n"},
        {"set, a value that would split the line",
         {"set", "app.ini", "display", "mode", "a\nb=c"},
         2,
         "ini: cannot update app.ini: the value may not hold an LF\n"},
        {"set --classic, a value that would split the line",
         {"set", "--classic", "app.ini", "display", "mode", "a\nb=c"},
         2,
         "ini: cannot update app.ini: the value may not hold an LF\n"},
        {"set, a value that would not be read back whole",
         {"set", "app.ini", "display", "mode", "ega "},
         2,
         "ini: cannot update app.ini: the value may not begin or end with a "
         "blank\n"},
        {"set, a key that would not be found",
         {"set", "app.ini", "display", "a=b", "ega"},
         2,
         "ini: cannot update app.ini: the key may not hold '='\n"},
        {"set, a key that begins a comment",
         {"set", "app.ini", "display", "#mode", "ega"},
         2,
         "ini: cannot update app.ini: the key may not begin with '#'\n"},
        {"set --classic, a value too long for the line",
         {"set", "--classic", "app.ini", "display", "mode", long_value},
         2,
         "ini: cannot update app.ini: key and value together may not be "
         "longer than 97 characters\n"},
        {"set on standard input",
         {"set", "-", "display", "mode", "ega"},
         3,
         "ini: standard input cannot be updated\n"},
        {"set -i on standard input",
         {"set", "-i", "-", "display", "mode"},
         3,
         "ini: standard input cannot be updated\n",
         "ega\n"},
        {"get of a device",
         {"get", DEVICE, "display", "mode"},
         2,
         "ini: " DEVICE " is not a regular file\n"},
        {"get -d of a device: no regular file is no missing one",
         {"get", "-d", "x", DEVICE, "display", "mode"},
         2,
         "ini: " DEVICE " is not a regular file\n"},
        {"set of a device",
         {"set", DEVICE, "display", "mode", "ega"},
         2,
         "ini: " DEVICE " is not a regular file\n"},
        {"list of a section, no file",
         {"list", "none.ini", "display"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},

        // set -i: the value is the first line of standard input.
        {"set -i, nothing on standard input",
         {"set", "-i", "app.ini", "display", "mode"},
         2,
         "ini: no value on standard input\n",
         ""},
        {"set -i, a zero byte in the line",
         {"set", "-i", "app.ini", "display", "mode"},
         2,
         "ini: a zero byte in the value\n",
         std::string("e\0ga\n", 5)},
        {"set -i --classic, a zero byte in the line",
         {"set", "-i", "--classic", "app.ini", "display", "mode"},
         2,
         "ini: a zero byte in the value\n",
         std::string("e\0ga\n", 5)},
        {"set -i --classic, a line too long to keep whole",
         {"set", "-i", "--classic", "app.ini", "display", "mode"},
         2,
         "ini: cannot update app.ini: key and value together may not be "
         "longer than 97 characters\n",
         std::string(200, 'w') + "\n"},
    };
    run_cases(cases);
}

// The verbs over the edit operations: set -c, del and list, under the
// common rules and with --classic.
TEST_F(IniCommand, EditVerbs)
{
    const Case cases[] = {
        {"set -c of a key that is there replaces it",
         {"set", "-c", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE_COMMON},
        {"set -c --classic of a key that is there replaces it",
         {"set", "-c", "--classic", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE},
        {"set --create adds a key after the section's last, in its layout",
         {"set", "--create", "app.ini", "display", "depth", "8"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "depth =8\r\n[sound]\r\nport = 220\r\n"},
        {"set --classic --create adds a key after the section's last",
         {"set", "--classic", "--create", "app.ini", "display", "depth", "8"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "depth=8\r\n[sound]\r\nport = 220\r\n"},
        {"set -c -i adds a section at the end, after a blank line",
         {"set", "-c", "-i", "app.ini", "net", "host"},
         0,
         "",
         "",
         APP + "\r\n[net]\r\nhost = a.b\r\n",
         "a.b\n"},
        {"options in any order: -i --classic -c",
         {"set", "-i", "--classic", "-c", "app.ini", "net", "host"},
         0,
         "",
         "",
         APP + "[net]\r\nhost=a.b\r\n",
         "a.b\n"},
        {"del removes the line",
         {"del", "app.ini", "display", "mode"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nempty =\r\n[sound]\r\nport = 220\r\n"},
        {"del --classic removes the line",
         {"del", "--classic", "app.ini", "display", "mode"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nempty =\r\n[sound]\r\nport = 220\r\n"},
        {"del of a section removes it, header and lines",
         {"del", "app.ini", "Display"},
         0,
         "",
         "",
         "; app\r\n[sound]\r\nport = 220\r\n"},
        {"list prints the sections",
         {"list", "app.ini"},
         0,
         "display\nsound\n",
         "",
         APP},
        {"list --classic prints the sections",
         {"list", "--classic", "app.ini"},
         0,
         "display\nsound\n",
         "",
         APP},
        {"list of a section prints its keys and values, whole",
         {"list", "app.ini", "Display"},
         0,
         "mode=vga ; default\nempty=\n",
         "",
         APP},
        {"list --classic of a section prints its keys and values",
         {"list", "--classic", "app.ini", "Display"},
         0,
         "mode=VGA\nempty=\n",
         "",
         APP},
        {"list of the lines before the first header",
         {"list", "app.ini", ""},
         0,
         "",
         "",
         APP},
        {"list of standard input",
         {"list", "-"},
         0,
         "display\nsound\n",
         "",
         APP,
         APP},
    };
    run_cases(cases);

    const Failure failures[] = {
        {"set -c, a section name that cannot be read back",
         {"set", "-c", "app.ini", "a]b", "k", "v"},
         2,
         "ini: cannot update app.ini: the section name may not hold ']'\n"},
        {"set -c --classic, a section name that cannot be read back",
         {"set", "-c", "--classic", "app.ini", "a]b", "k", "v"},
         2,
         "ini: cannot update app.ini: the section name may not hold ']'\n"},
        {"set -c --classic, a key that a lookup would cut",
         {"set", "-c", "--classic", "app.ini", "display", "a b", "v"},
         2,
         "ini: cannot update app.ini: the key may not hold a blank\n"},
        {"del, key absent",
         {"del", "app.ini", "display", "depth"},
         1,
         "ini: no key depth in section [display] of app.ini\n"},
        {"del, section absent",
         {"DEL", "app.ini", "net", "host"},
         1,
         "ini: no section [net] in app.ini\n"},
        {"del --classic, section absent",
         {"DEL", "--classic", "app.ini", "net", "host"},
         1,
         "ini: no section [net] in app.ini\n"},
        {"del of a section that is absent",
         {"del", "app.ini", "net"},
         1,
         "ini: no section [net] in app.ini\n"},
        {"del of the section \"\", which has no header",
         {"del", "app.ini", ""},
         2,
         "ini: cannot update app.ini: the section name may not be empty\n"},
        {"del, no file",
         {"del", "none.ini", "display", "mode"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"del of a section, no file",
         {"del", "none.ini", "display"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"list, section absent", {"list", "app.ini", "net"}, 1, ""},
        {"list --classic, section absent",
         {"list", "--classic", "app.ini", "net"},
         1,
         ""},
        {"list, no file",
         {"list", "none.ini"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"list --classic of a section, no file",
         {"list", "--classic", "none.ini", "s"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"del on standard input",
         {"del", "-", "display", "mode"},
         3,
         "ini: standard input cannot be updated\n"},
        {"del of a section on standard input",
         {"del", "-", "display"},
         3,
         "ini: standard input cannot be updated\n"},
        {"set -c on standard input",
         {"set", "-c", "-", "display", "mode", "ega"},
         3,
         "ini: standard input cannot be updated\n"},
    };
    run_cases(failures);

    const Misuse misuses[] = {
        {"del on standard input with too many",
         {"del", "-", "display", "mode", "x"}},
        {"del --classic of a section, which those rules do not remove",
         {"del", "--classic", "app.ini", "display"}},
        {"list with too many", {"list", "app.ini", "display", "mode"}},
        {"-c for another verb", {"del", "-c", "app.ini", "display", "mode"}},
    };
    run_cases(misuses);
}

// The common rules on files as people write them, the command's default:
// each case its own app.ini; beside some, --classic on the same file for
// what the classic rules make of it.
TEST_F(IniCommand, ReadsFilesAsWritten)
{
    const std::string php = "[PHP]\n; About\nmemory_limit = 128M\n";
    const std::string web = "[u]\nDescription=My Web App\n";
    const std::string lf = "[s]\na=1\nb=2\n";
    const std::string bom = "\xef\xbb\xbf[general]\nname=alice\n";
    const std::string smb =
        "[global]\n   workgroup = WG\n\tserver string = S\n";
    const std::string twice = "[a]\nx=1\n[b]\ny=2\n[A]\nz=3\nx=4\n";
    const std::string long_line =
        "[s]\nk=" + std::string(120, 'x') + "injected=1\n[t]\n";
    const std::string utf16("\xff\xfe[\0s\0]\0", 8);
    const FileCase cases[] = {
        // A comment inside a section ends nothing.
        {"a comment inside a section",
         php,
         {"get", "app.ini", "PHP", "memory_limit"},
         0,
         "128M\n",
         "",
         php},
        {"--classic: a comment ends the section",
         php,
         {"get", "--classic", "app.ini", "PHP", "memory_limit"},
         1,
         "",
         "",
         php},
        {"set -c past a comment replaces the value",
         php,
         {"set", "-c", "app.ini", "PHP", "memory_limit", "256M"},
         0,
         "",
         "",
         "[PHP]\n; About\nmemory_limit = 256M\n"},
        {"--classic: set -c adds a key above the comment",
         php,
         {"set", "-c", "--classic", "app.ini", "PHP", "memory_limit", "256M"},
         0,
         "",
         "",
         "[PHP]\r\nmemory_limit=256M\r\n; About\r\nmemory_limit = 128M\r\n"},

        // Values as written, whole: what set writes, get gives back.
        {"a value with blanks",
         web,
         {"get", "app.ini", "u", "Description"},
         0,
         "My Web App\n",
         "",
         web},
        {"--classic: upper-cased, to the first blank",
         web,
         {"get", "--classic", "app.ini", "u", "Description"},
         0,
         "MY\n",
         "",
         web},
        {"set of a value with blanks",
         web,
         {"set", "app.ini", "u", "Description", "New App"},
         0,
         "",
         "",
         "[u]\nDescription=New App\n"},
        {"a value set is read back",
         "[u]\nDescription=New App\n",
         {"get", "app.ini", "u", "Description"},
         0,
         "New App\n",
         "",
         "[u]\nDescription=New App\n"},
        {"no quotes, escapes or comments taken from a value",
         "[db] ; the database\nport = \"80\" ; http\\n\n",
         {"get", "app.ini", "db", "port"},
         0,
         "\"80\" ; http\\n\n",
         "",
         "[db] ; the database\nport = \"80\" ; http\\n\n"},

        // Line ends: each line keeps its own; added lines take the file's.
        {"an LF file stays LF with one line changed",
         lf,
         {"set", "app.ini", "s", "a", "9"},
         0,
         "",
         "",
         "[s]\na=9\nb=2\n"},
        {"--classic: every line end becomes CR LF",
         lf,
         {"set", "--classic", "app.ini", "s", "a", "9"},
         0,
         "",
         "",
         "[s]\r\na=9\r\nb=2\r\n"},
        {"mixed line ends stay as they are",
         "[s]\r\na=1\nb=2\r\n",
         {"set", "app.ini", "s", "b", "3"},
         0,
         "",
         "",
         "[s]\r\na=1\nb=3\r\n"},
        {"set -c adds a line with the file's line end",
         lf,
         {"set", "-c", "app.ini", "s", "c", "3"},
         0,
         "",
         "",
         "[s]\na=1\nb=2\nc=3\n"},
        {"set -c after a last line without its line end",
         "[s]\r\na=1",
         {"set", "-c", "app.ini", "s", "b", "2"},
         0,
         "",
         "",
         "[s]\r\na=1\r\nb=2\r\n"},
        {"set -c in a text without line ends: the system's",
         "a=1",
         {"set", "-c", "app.ini", "", "b", "2"},
         0,
         "",
         "",
         "a=1" + NEW_LINE_END + "b=2" + NEW_LINE_END},

        // A byte-order mark is not part of the first header.
        {"a byte-order mark",
         bom,
         {"get", "app.ini", "general", "name"},
         0,
         "alice\n",
         "",
         bom},
        {"--classic: the mark hides the first header",
         bom,
         {"get", "--classic", "app.ini", "general", "name"},
         1,
         "",
         "",
         bom},
        {"set -c after a byte-order mark replaces the value",
         bom,
         {"set", "-c", "app.ini", "general", "name", "bob"},
         0,
         "",
         "",
         "\xef\xbb\xbf[general]\nname=bob\n"},

        // Indented keys, and a line longer than 99 bytes.
        {"an indented key",
         smb,
         {"get", "app.ini", "global", "workgroup"},
         0,
         "WG\n",
         "",
         smb},
        {"set of an indented key",
         smb,
         {"set", "app.ini", "global", "server string", "T"},
         0,
         "",
         "",
         "[global]\n   workgroup = WG\n\tserver string = T\n"},
        {"list of indented keys",
         smb,
         {"list", "app.ini", "global"},
         0,
         "workgroup=WG\nserver string=S\n",
         "",
         smb},
        {"a long line is one key",
         long_line,
         {"list", "app.ini", "s"},
         0,
         "k=" + std::string(120, 'x') + "injected=1\n",
         "",
         long_line},
        {"no key from the tail of a long line",
         long_line,
         {"get", "app.ini", "s", "injected"},
         1,
         "",
         "",
         long_line},

        // A section is every occurrence of its name.
        {"get reads every occurrence",
         twice,
         {"get", "app.ini", "a", "z"},
         0,
         "3\n",
         "",
         twice},
        {"the first key in file order",
         twice,
         {"get", "app.ini", "a", "x"},
         0,
         "1\n",
         "",
         twice},
        {"set changes the one line get reads",
         twice,
         {"set", "app.ini", "a", "x", "9"},
         0,
         "",
         "",
         "[a]\nx=9\n[b]\ny=2\n[A]\nz=3\nx=4\n"},
        {"del of a key removes it from every occurrence",
         twice,
         {"del", "app.ini", "a", "x"},
         0,
         "",
         "",
         "[a]\n[b]\ny=2\n[A]\nz=3\n"},
        {"del of a section removes every occurrence",
         twice,
         {"del", "app.ini", "a"},
         0,
         "",
         "",
         "[b]\ny=2\n"},
        {"list names each header",
         twice,
         {"list", "app.ini"},
         0,
         "a\nb\nA\n",
         "",
         twice},
        {"list of a section lists every occurrence",
         twice,
         {"list", "app.ini", "a"},
         0,
         "x=1\nz=3\nx=4\n",
         "",
         twice},

        // The text ends at its first Ctrl-Z.
        {"a Ctrl-Z ends the text",
         "[s]\nk=1\n\x1a[s]\nj=2\n",
         {"get", "app.ini", "s", "j"},
         1,
         "",
         "",
         "[s]\nk=1\n\x1a[s]\nj=2\n"},
        {"an edit ends the file at the text's end",
         "[s]\nk=1\n\x1a[s]\nj=2\n",
         {"set", "app.ini", "s", "k", "2"},
         0,
         "",
         "",
         "[s]\nk=2\n"},

        // UTF-16 is refused, the file as it was.
        {"get of a UTF-16 file",
         utf16,
         {"get", "app.ini", "s", "k"},
         2,
         "",
         "ini: cannot read app.ini: it is UTF-16 text\n",
         utf16},
        {"get -d of a UTF-16 file",
         utf16,
         {"get", "-d", "x", "app.ini", "s", "k"},
         2,
         "",
         "ini: cannot read app.ini: it is UTF-16 text\n",
         utf16},
        {"set -c of a UTF-16 file",
         utf16,
         {"set", "-c", "app.ini", "s", "k", "v"},
         2,
         "",
         "ini: cannot update app.ini: it is UTF-16 text\n",
         utf16},
        {"list of a UTF-16 file",
         utf16,
         {"list", "app.ini"},
         2,
         "",
         "ini: cannot read app.ini: it is UTF-16 text\n",
         utf16},
    };
    run_cases(cases);
}

// The command's buffers hold values, keys and names of 65536 bytes: one
// that long is read and written whole, a longer one is refused with a
// message that names the limit, and a listing stops at it after the items
// before it.
TEST_F(IniCommand, TextsUpToTheLimit)
{
    const std::string most(65536, 'v'), over(65537, 'w');
    const std::string at_most = "[s]\nk=" + most + "\n";
    const std::string past = "[s]\na=1\nk=" + over + "\n";
    const std::string zero("[s]\na=1\nk=z\0z\n", 14);
    const std::string long_name = "[a]\n[" + over + "]\n";
    const std::string too_long_value =
        "ini: cannot update app.ini: the value may not be longer than 65536 "
        "bytes\n";
    const FileCase cases[] = {
        {"get of the longest value",
         at_most,
         {"get", "app.ini", "s", "k"},
         0,
         most + "\n",
         "",
         at_most},
        {"list of the longest value",
         at_most,
         {"list", "app.ini", "s"},
         0,
         "k=" + most + "\n",
         "",
         at_most},
        {"get of a longer one",
         past,
         {"get", "app.ini", "s", "k"},
         2,
         "",
         "ini: the value of k in [s] of app.ini is longer than 65536 bytes or "
         "holds a zero byte\n",
         past},
        {"get -d of a longer one: the default hides no error",
         past,
         {"get", "-d", "x", "app.ini", "s", "k"},
         2,
         "",
         "ini: the value of k in [s] of app.ini is longer than 65536 bytes or "
         "holds a zero byte\n",
         past},
        {"get of a value with a zero byte",
         zero,
         {"get", "app.ini", "s", "k"},
         2,
         "",
         "ini: the value of k in [s] of app.ini is longer than 65536 bytes or "
         "holds a zero byte\n",
         zero},
        {"list of the keys to a longer value",
         past,
         {"list", "app.ini", "s"},
         2,
         "a=1\n",
         "ini: a key or value in [s] of app.ini is longer than 65536 bytes or "
         "holds a zero byte\n",
         past},
        {"list of the sections to a longer name",
         long_name,
         {"list", "app.ini"},
         2,
         "a\n",
         "ini: a section name in app.ini is longer than 65536 bytes or holds "
         "a zero byte\n",
         long_name},
        {"set of a value longer than the limit",
         past,
         {"set", "app.ini", "s", "k", "x"},
         0,
         "",
         "",
         "[s]\na=1\nk=x\n"},
        {"set -i of the longest line, CR LF",
         "[s]\nk=1\n",
         {"set", "-i", "app.ini", "s", "k"},
         0,
         "",
         "",
         at_most,
         most + "\r\n"},
        {"set -i of a longer line",
         "[s]\nk=1\n",
         {"set", "-i", "app.ini", "s", "k"},
         2,
         "",
         too_long_value,
         "[s]\nk=1\n",
         over + "\n"},
        {"set -i of a line one byte and a CR longer",
         "[s]\nk=1\n",
         {"set", "-i", "app.ini", "s", "k"},
         2,
         "",
         too_long_value,
         "[s]\nk=1\n",
         over + "\r\n"},
        {"set -c -i of a line far longer, never read whole",
         "[s]\nk=1\n",
         {"set", "-c", "-i", "app.ini", "s", "k"},
         2,
         "",
         too_long_value,
         "[s]\nk=1\n",
         std::string(300000, 'w')},
#ifndef _WIN32
        // Windows' command line holds 32767 characters.
        {"set of a longer value",
         "[s]\nk=1\n",
         {"set", "app.ini", "s", "k", over},
         2,
         "",
         too_long_value,
         "[s]\nk=1\n"},
        {"set -c of a longer key",
         "[s]\nk=1\n",
         {"set", "-c", "app.ini", "s", over, "v"},
         2,
         "",
         "ini: cannot update app.ini: the key may not be longer than 65536 "
         "bytes\n",
         "[s]\nk=1\n"},
        {"del of a longer section",
         "[s]\nk=1\n",
         {"del", "app.ini", over},
         2,
         "",
         "ini: cannot update app.ini: the section name may not be longer than "
         "65536 bytes\n",
         "[s]\nk=1\n"},
        {"set -c of the longest value",
         "[s]\nk=1\n",
         {"set", "-c", "app.ini", "s", "k", most},
         0,
         "",
         "",
         at_most},
#endif
    };
    run_cases(cases);
}

// "-" reads standard input, a pipe as well as a file, through a private
// copy that is gone afterwards.
TEST_F(IniCommand, GetFromStandardInput)
{
    ASSERT_EQ(mkdir("tmp", 0700), 0);
    const std::string tmp = dir_ + "/tmp";
    struct {
        const char *what;
        Input how;
        std::string input;
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {"a pipe", PIPE_INPUT, APP, {"get", "-", "sound", "port"}, 0, "220\n"},
        {"a file",
         FILE_INPUT,
         APP,
         {"get", "-", "display", "mode"},
         0,
         "vga ; default\n"},
        {"a file, --classic",
         FILE_INPUT,
         APP,
         {"get", "--classic", "-", "display", "mode"},
         0,
         "VGA\n"},
        {"not found", PIPE_INPUT, APP, {"get", "-", "sound", "mode"}, 1, ""},
        {"nothing", PIPE_INPUT, "", {"get", "-", "sound", "port"}, 1, ""},
        {"not found, -d",
         PIPE_INPUT,
         APP,
         {"get", "-d", "none", "-", "sound", "mode"},
         0,
         "none\n"},
        {"nothing, -d",
         FILE_INPUT,
         "",
         {"get", "-d", "none", "-", "sound", "port"},
         0,
         "none\n"},
        {"found, -d",
         PIPE_INPUT,
         APP,
         {"get", "--default", "none", "-", "sound", "port"},
         0,
         "220\n"},
        {"more than one buffer",
         PIPE_INPUT,
         std::string(70000, ';') + "\n[s]\nk=far\n",
         {"get", "-", "s", "k"},
         0,
         "far\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CmdRun run = run_ini(c.args, c.input, c.how, "", tmp);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(same_output(run.out, c.out));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
    }

    // A copy that cannot be made is a file error that says where.
    CmdRun run =
        run_ini({"get", "-", "s", "k"}, APP, PIPE_INPUT, "", dir_ + "/missing");
    EXPECT_EQ(run.status, 2);
#ifdef _WIN32
    const std::string missing = dir_ + "\\missing"; // as GetTempPath has it
#else
    const std::string missing = dir_ + "/missing";
#endif
    EXPECT_TRUE(same_output(run.err, "ini: cannot copy standard input into " +
                                         missing +
                                         ": No such file or directory\n"));
}

// The INI file's own directory holds tmp.ini, whatever the current
// directory is: here one where nothing can be created, not even by root
// (on Windows, another one of the test's, left empty).
TEST_F(IniCommand, TmpIniBesideTheIniFile)
{
    ASSERT_EQ(mkdir("cfg", 0700), 0);
    write_file("cfg/app.ini", APP);
#ifdef _WIN32
    ASSERT_EQ(mkdir("elsewhere", 0700), 0);
    const std::string cwd = dir_ + "/elsewhere";
#else
    const std::string cwd = "/proc";
#endif
    CmdRun run =
        run_ini({"set", dir_ + "/cfg/app.ini", "display", "mode", "ega"}, "",
                NO_INPUT, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file("cfg/app.ini"), SET_MODE_COMMON);
    EXPECT_EQ(names_in("cfg"), std::vector<std::string>{"app.ini"});
#ifdef _WIN32
    EXPECT_EQ(names_in("elsewhere"), std::vector<std::string>{});
#endif

    // A tmp.ini there that the module did not write stays, and is named.
    const std::string mine = "[db]\r\npassword=hunter2\r\n";
    write_file("cfg/tmp.ini", mine);
    run = run_ini({"set", "cfg/app.ini", "display", "mode", "cga"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(same_output(
        run.err, "ini: cfg/tmp.ini is in the way: ini did not write it\n"));
    EXPECT_EQ(read_file("cfg/tmp.ini"), mine);
    EXPECT_EQ(read_file("cfg/app.ini"), SET_MODE_COMMON);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

#ifndef _WIN32
// An INI file that is the tmp.ini beside it, by that name or because that
// tmp.ini is a link to it, is refused as tmp.ini itself: the names and the
// value are not at fault. Nothing is changed.
TEST_F(IniCommand, AnIniFileThatIsTmpIniIsSaidSo)
{
    write_file("app.ini", APP);
    ASSERT_EQ(symlink("app.ini", "tmp.ini"), 0);
    CmdRun run = run_ini({"set", "app.ini", "display", "mode", "ega"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ini: cannot update app.ini: it is tmp.ini itself\n");
    EXPECT_EQ(read_file("app.ini"), APP);
    ASSERT_EQ(unlink("tmp.ini"), 0);

    write_file("tmp.ini", APP);
    run = run_ini({"set", "tmp.ini", "display", "mode", "ega"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ini: cannot update tmp.ini: it is tmp.ini itself\n");
    EXPECT_EQ(read_file("tmp.ini"), APP);
}
#endif

#ifndef _WIN32
// Starts a process that holds app.ini's flock `op` (LOCK_SH, LOCK_EX) for
// three seconds, and returns once it holds it: its id, or -1.
pid_t hold_app_ini(int op)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t holder = fork();
    if (holder == 0) {
        int fd = open("app.ini", O_RDONLY);
        char c = fd >= 0 && flock(fd, op) == 0 ? 'h' : 'x';
        if (write(ready[1], &c, 1) != 1 || c != 'h')
            _exit(1);
        sleep(3); // then the lock goes with the process
        _exit(0);
    }
    char c = 0;
    const bool held = holder > 0 && read(ready[0], &c, 1) == 1 && c == 'h';
    close(ready[0]);
    close(ready[1]);
    return held ? holder : -1;
}

// Another process that holds the INI file's lock (a script's flock, a
// lookup stopped in a debugger) keeps an update waiting no longer than
// --wait says: exit 2 after about that long, the file and its directory as
// they were. Without --wait it waits 30 seconds: a wait of a few seconds
// goes on and is then given the lock.
TEST_F(IniCommand, AHeldLockIsWaitedForNoLongerThanAsked)
{
    write_file("app.ini", APP);
    const pid_t holder = hold_app_ini(LOCK_SH);
    ASSERT_GT(holder, 0);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    CmdRun run =
        run_ini({"set", "--wait", "1", "app.ini", "display", "mode", "ega"});
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double waited =
        (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err, "");
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 2.9); // well before the holder lets go
    EXPECT_EQ(read_file("app.ini"), APP);
    EXPECT_EQ(names_in("."), std::vector<std::string>{"app.ini"});

    // The default waits on until the holder is gone, and the update is made.
    run = run_ini({"set", "app.ini", "display", "mode", "ega"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file("app.ini"), SET_MODE_COMMON);
    int status = -1;
    EXPECT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(status, 0);
}

// get -d gives its default only where the section, the key or the file is
// not there: a lock held past --wait, or a file the user may not read, is
// a file error as without it. Root reads every file: there the command
// runs as the user nobody.
TEST_F(IniCommand, ADefaultHidesNoFileError)
{
    write_file("app.ini", APP);
    const pid_t holder = hold_app_ini(LOCK_EX);
    ASSERT_GT(holder, 0);
    CmdRun run =
        run_ini({"get", "-d", "x", "--wait", "1", "app.ini", "net", "k"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ini: app.ini is locked by another process\n");
    int status = -1;
    EXPECT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(status, 0);

    ASSERT_EQ(chmod("app.ini", 0), 0);
    ASSERT_EQ(chmod(".", 0777), 0); // for the command's outputs
    const uid_t nobody = 65534;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                               setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(90);
        run = run_ini({"get", "-d", "x", "app.ini", "display", "mode"});
        write_file("got.out", run.out);
        write_file("got.err", run.err);
        _exit(run.status);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("got.out"), "");
    EXPECT_EQ(read_file("got.err"),
              "ini: cannot open app.ini: Permission denied\n");
    ASSERT_EQ(chmod("app.ini", 0600), 0);
    EXPECT_EQ(read_file("app.ini"), APP);
}

// A file that begins with a Ctrl-Z may bear the mark of a cut-off update,
// its text in a tmp.ini where a lookup looks: in the current directory
// too. Where that directory cannot be searched, whether a tmp.ini there
// holds the text cannot be told, and get -d prints no default for the
// empty text before the Ctrl-Z: a file error, as an update refuses it.
TEST_F(IniCommand, ADefaultHidesNoJournalThatCannotBeTold)
{
    const std::string marked = "\x1a[s]\nk=1\n";
    write_file("app.ini", marked);
    ASSERT_EQ(chmod("app.ini", 0644), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    const std::string here = dir_ + "/cwd", file = dir_ + "/app.ini",
                      out = dir_ + "/got.out", err = dir_ + "/got.err";
    const uid_t nobody = 65534;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                               setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(90);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            mkdir(here.c_str(), 0700) != 0 || chdir(here.c_str()) != 0 ||
            chmod(here.c_str(), 0) != 0)
            _exit(91);
        execl(INI_CMD_PATH, INI_CMD_PATH, "get", "-d", "x", file.c_str(), "s",
              "k", (char *)nullptr);
        _exit(92);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(here.c_str(), 0700);
    rmdir(here.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("got.out"), "");
    EXPECT_NE(read_file("got.err"), "");
    EXPECT_EQ(read_file("app.ini"), marked);
}

// A FIFO is no regular file: for the INI file of every verb, and for a
// tmp.ini in the way of an update; nothing waits for a writer.
TEST_F(IniCommand, AFifoIsNoRegularFile)
{
    ASSERT_EQ(mkfifo("fifo.ini", 0600), 0);
    const std::string said = "ini: fifo.ini is not a regular file\n";
    const FileCase cases[] = {
        {"get", APP, {"get", "fifo.ini", "display", "mode"}, 2, "", said, APP},
        {"get -d",
         APP,
         {"get", "-d", "x", "fifo.ini", "display", "mode"},
         2,
         "",
         said,
         APP},
        {"set -c",
         APP,
         {"set", "-c", "fifo.ini", "s", "k", "v"},
         2,
         "",
         said,
         APP},
        {"del", APP, {"del", "fifo.ini", "display"}, 2, "", said, APP},
        {"list", APP, {"list", "fifo.ini"}, 2, "", said, APP},
    };
    run_cases(cases);

    write_file("app.ini", APP);
    ASSERT_EQ(mkfifo("tmp.ini", 0600), 0);
    CmdRun run = run_ini({"set", "app.ini", "display", "mode", "ega"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ini: ./tmp.ini is in the way: it is not a regular "
                       "file\n");
    EXPECT_EQ(read_file("app.ini"), APP);
    unlink("tmp.ini");
}

// A full disk behind standard output: the value did not reach the script.
TEST_F(IniCommand, FailedOutputIsAFileError)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    write_file("app.ini", APP);
    std::string cmd = std::string(INI_CMD_PATH) +
                      " get app.ini display mode > /dev/full 2> cmd.err";
    int status = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file("cmd.err"),
              "ini: cannot write to standard output: No space left on "
              "device\n");
}

#ifndef _WIN32
// A file size limit (RLIMIT_FSIZE, as a quota or a shell's ulimit -f sets
// it) that tmp.ini would pass is a write that fails, like a full disk:
// exit 2 with a message, the INI file as it was and no tmp.ini, not a
// process ended by SIGXFSZ.
TEST_F(IniCommand, AFileSizeLimitIsAFileError)
{
    const std::string text = "[s]\na=1\n" + std::string(3000, 'x') + "\n";
    write_file("app.ini", text);
    const std::string value(2000, 'v');
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const struct rlimit limit = {4096, 4096};
        const int e = open("cmd.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e < 0 || dup2(e, 2) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
        execl(INI_CMD_PATH, INI_CMD_PATH, "set", "app.ini", "s", "a",
              value.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_EQ(read_file("cmd.err"),
              "ini: cannot write ./tmp.ini: File too large\n");
    EXPECT_EQ(read_file("app.ini"), text);
    EXPECT_FALSE(file_exists("tmp.ini"));
}
#endif

// Every verb that writes asks the module to hold off the signals that end
// it while the INI file is rewritten, so that Ctrl-C never leaves a marked
// file (the module's own tests show what the hold does).
TEST(IniCommandCall, HoldsSignalsWhileTheFileIsRewritten)
{
    struct cmd_call call;
    ASSERT_EQ(cmd_begin(&call, "a.ini", "s", "k", 1, INI_RULES_COMMON), 0);
    EXPECT_NE(call.options.hold_signals, 0);
    EXPECT_EQ(call.options.reason, &call.reason);
    cmd_end(&call);
}

// A standard input that cannot be read (here a directory) is a file error
// that says so, and leaves no copy behind.
TEST_F(IniCommand, UnreadableStandardInputLeavesNoCopy)
{
    ASSERT_EQ(mkdir("tmp", 0700), 0);
    const std::string tmp = dir_ + "/tmp";
    const char *was = getenv("TMPDIR");
    const std::string old_tmpdir = was ? was : "";
    int saved = dup(0), here = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(saved, 0);
    ASSERT_GE(here, 0);
    ASSERT_EQ(dup2(here, 0), 0);
    close(here);
    setenv("TMPDIR", tmp.c_str(), 1);

    struct cmd_call call;
    testing::internal::CaptureStderr();
    int status = cmd_begin(&call, "-", "s", "k", 0, INI_RULES_COMMON);
    std::string err = testing::internal::GetCapturedStderr();

    dup2(saved, 0);
    close(saved);
    if (was)
        setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(status, CMD_FILE_ERROR);
    EXPECT_EQ(err, "ini: cannot read standard input: Is a directory\n");
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
}

// A standard input or output that a script closed (<&- or >&-) is one that
// cannot be read or written: the copy of standard input is never made on
// its descriptor, so get -d prints no default for a text it never read,
// and a listing never writes into the text it reads.
TEST_F(IniCommand, AClosedStandardStreamIsNoCopy)
{
    write_file("app.ini", APP);
    const struct {
        const char *what;
        int closed; // the descriptor the command starts without
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"get -d, standard input closed",
         0,
         {"get", "-d", "x", "-", "display", "mode"},
         "ini: cannot read standard input: Bad file descriptor\n"},
        {"list, standard input closed",
         0,
         {"list", "-"},
         "ini: cannot read standard input: Bad file descriptor\n"},
        {"list, standard output closed",
         1,
         {"list", "-"},
         "ini: cannot write to standard output: Bad file descriptor\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> copy = c.args;
        std::vector<char *> argv;
        std::string name = INI_CMD_PATH;
        argv.push_back(&name[0]);
        for (std::string &a : copy)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int i = open("app.ini", O_RDONLY);
            const int o = open("cmd.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open("cmd.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 ||
                dup2(e, 2) < 0 || close(i) != 0 || close(o) != 0 ||
                close(e) != 0 || close(c.closed) != 0)
                _exit(127);
            execv(name.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
            << "status " << status;
        if (c.closed != 1) {
            EXPECT_EQ(read_file("cmd.out"), "");
        }
        EXPECT_EQ(read_file("cmd.err"), c.err);
        EXPECT_EQ(read_file("app.ini"), APP);
    }
}

#endif

// The line that the command says for each reason of the message table,
// exactly: the command's sources, run here on reasons made up, with the
// system's words for the row's error code in place of its '%'.
TEST(IniCommandMessages, TheMessageTable)
{
    const auto said = [](const char *line, long error) {
        std::string text = line;
        const size_t at = text.find('%');
        if (at != std::string::npos) {
            const char *words = plat_error_text(error);
            text.replace(
                at, 1,
                std::string(": ") +
                    (words ? words : "error " + std::to_string(error)));
        }
        return text;
    };
    // What cmd_failed says, each CR LF (the console's line end on Windows,
    // which the runs of the command check) read as LF.
    const auto failed = [](struct cmd_call *call, int16_t result) {
        testing::internal::CaptureStderr();
        int status = cmd_failed(call, result);
        std::string text = testing::internal::GetCapturedStderr();
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        return std::make_pair(status, text);
    };
    for (const message_case &row : message_cases) {
        const std::string line = said(row.said, row.error);
        SCOPED_TRACE(line);
        struct cmd_call call;
        ASSERT_EQ(message_call(&call, &row), 0);
        const auto got = failed(&call, row.result);
        EXPECT_EQ(got.second, line);
        EXPECT_EQ(got.first, message_status(&row));
        cmd_end(&call);
    }

    // The copy of standard input is named as such.
    struct cmd_call call;
    ASSERT_EQ(cmd_begin(&call, "-", "s", "k", 0, INI_RULES_COMMON), 0);
    call.path = "copy";
    call.reason.step = INI_STEP_READ;
    call.reason.file = INI_FILE_INI;
    call.reason.error = MT_IO;
    EXPECT_EQ(failed(&call, INI_FILE_ERROR).second,
              said("ini: cannot read standard input%\n", MT_IO));
}

} // namespace
