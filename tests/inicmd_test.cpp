// The built ini command, run as a script would run it: its exit status,
// both outputs byte for byte, and the files afterwards; and its messages,
// built from each reason the module can give.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <dirent.h>
#include <string>
#include <vector>

#include "child.h"
#include "cmd.h"
#include "test_util.h"

namespace
{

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
    CmdRun run = {program_run(INI_CMD_PATH, args, "cmd.out", "cmd.err",
                              how == NO_INPUT ? nullptr : &input,
                              how == PIPE_INPUT,
                              cwd.empty() ? nullptr : cwd.c_str(),
                              env.empty() ? nullptr : env.c_str()),
                  read_file("cmd.out"), read_file("cmd.err")};
    unlink("cmd.out");
    unlink("cmd.err");
    return run;
#else
    char here[4096];
    CmdRun run = {-1, "", ""};
    if (getcwd(here, sizeof here) == nullptr)
        return run;
    std::string out = std::string(here) + "/cmd.out";
    std::string err = std::string(here) + "/cmd.err";
    std::string in = std::string(here) + "/cmd.in";
    write_file(in, how == FILE_INPUT ? input : "");
    int pipe_fds[2] = {-1, -1};
    if (how == PIPE_INPUT && pipe(pipe_fds) != 0)
        return run;

    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    std::string name = INI_CMD_PATH;
    argv.push_back(&name[0]);
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int i = how == PIPE_INPUT ? pipe_fds[0] : open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 ||
            dup2(e, 2) < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0))
            _exit(127);
        if (how == PIPE_INPUT)
            close(pipe_fds[1]);
        if (!tmpdir.empty())
            setenv("TMPDIR", tmpdir.c_str(), 1);
        execv(name.c_str(), argv.data());
        _exit(127);
    }
    if (how == PIPE_INPUT) {
        close(pipe_fds[0]);
        signal(SIGPIPE, SIG_IGN);
        if (write(pipe_fds[1], input.data(), input.size()) < 0)
            ADD_FAILURE() << "writing the pipe: " << errno;
        close(pipe_fds[1]);
    }
    int status;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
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
    if (got == expected)
        return testing::AssertionSuccess();
#ifdef _WIN32
    static const char *const reasons[] = {
        "No such file or directory", "Permission denied",
        "Read-only file system",     "No space left on device",
        "Input/output error",        "Is a directory"};
    size_t g = 0, w = 0;
    bool same = true;
    while (same && w < want.size()) {
        size_t w_end = want.find('\n', w), g_end = got.find("\r\n", g);
        if (w_end == std::string::npos || g_end == std::string::npos) {
            same = false;
            break;
        }
        std::string line = want.substr(w, w_end - w),
                    shown = got.substr(g, g_end - g);
        for (size_t at; (at = line.find("/tmp.ini")) != std::string::npos;)
            line[at] = '\\';
        bool matched = line == shown;
        for (const char *r : reasons) {
            const std::string tail = std::string(": ") + r;
            if (!matched && line.size() > tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) ==
                    0) {
                std::string head =
                    line.substr(0, line.size() - tail.size() + 2);
                matched = shown.size() > head.size() &&
                          shown.compare(0, head.size(), head) == 0;
            }
        }
        same = matched;
        w = w_end + 1;
        g = g_end + 2;
    }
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
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The usage as a user sees it, written out here rather than taken from
// the command's sources, so that a change to it shows.
const std::string USAGE =
    "usage: ini get FILE SECTION KEY\n"
    "       ini set FILE SECTION KEY VALUE\n"
    "       ini set -i FILE SECTION KEY  (VALUE: a line of standard input)\n"
    "       ini set -c [-i] FILE SECTION KEY [VALUE]  (-c: add if missing)\n"
    "       ini del FILE SECTION KEY\n"
    "       ini list FILE [SECTION]\n"
    "       ini --help | --version\n"
    "Exit status: 0 done, 1 not found, 2 file error, 3 wrong usage.\n"
    "FILE - is standard input for get and list.\n"
#ifdef _WIN32
    "/I and /C may stand for -i and -c, /? for --help.\n"
#endif
    ;

const std::string APP = "; app\r\n[display]\r\nmode = vga ; default\r\n"
                        "empty =\r\n[sound]\r\nport = 220\r\n";
const std::string SET_MODE = "; app\r\n[display]\r\nmode=ega\r\nempty =\r\n"
                             "[sound]\r\nport = 220\r\n";

struct Case {
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::string after;      // app.ini afterwards ("" when absent)
    std::string input = ""; // standard input, a file
};

// Runs `c` on a fresh app.ini holding APP; it leaves no tmp.ini.
void run_case(const Case &c)
{
    SCOPED_TRACE(c.what);
    write_file("app.ini", APP);
    CmdRun run = run_ini(c.args, c.input, FILE_INPUT);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(same_output(run.out, c.out));
    EXPECT_TRUE(same_output(run.err, c.err));
    EXPECT_EQ(read_file("app.ini"), c.after) << shown(read_file("app.ini"));
    EXPECT_FALSE(file_exists("tmp.ini"));
}

template <size_t N> void run_cases(const Case (&cases)[N])
{
    for (const Case &c : cases)
        run_case(c);
}

// A call that fails or finds nothing: nothing on standard output, `err`
// on the error output, app.ini as it was.
struct Failure {
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string input = "";
};

template <size_t N> void run_cases(const Failure (&cases)[N])
{
    for (const Failure &f : cases)
        run_case({f.what, f.args, f.status, "", f.err, APP, f.input});
}

// Wrong usage: status 3, the usage on the error output, nothing on
// standard output, app.ini as it was.
struct Misuse {
    const char *what;
    std::vector<std::string> args;
    std::string input = "";
};

template <size_t N> void run_cases(const Misuse (&cases)[N])
{
    for (const Misuse &m : cases)
        run_case({m.what, m.args, 3, "", USAGE, APP, m.input});
}

// Lookups and updates that work, set -i, help and version; each wrong
// usage.
TEST_F(IniCommand, Table)
{
    const Case cases[] = {
        // Lookups: the value on standard output.
        {"get prints the value upper-cased",
         {"get", "app.ini", "display", "mode"},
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
        {"verbs in any case",
         {"GET", "app.ini", "Sound", "PORT"},
         0,
         "220\n",
         "",
         APP},
        {"set replaces the line",
         {"set", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE},
        {"set to an empty value",
         {"Set", "app.ini", "sound", "port", ""},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "[sound]\r\nport=\r\n"},
        {"set -i, a CR LF line",
         {"set", "-i", "app.ini", "display", "mode"},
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
         SET_MODE,
         "ega"},
        {"set -i, an empty line",
         {"set", "-i", "app.ini", "sound", "port"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "[sound]\r\nport=\r\n",
         "\n"},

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
         SET_MODE,
         "ega\r\n"},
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
        {"an option the verb does not take",
         {"get", "-i", "app.ini", "display", "mode"}},
        {"set -i with a value as well",
         {"set", "-i", "app.ini", "display", "mode", "ega"},
         "vga\n"},
        {"set on standard input", {"set", "-", "display", "mode", "ega"}},
        {"an unknown verb", {"frob", "app.ini", "display", "mode"}},
        {"get with too few", {"get", "app.ini", "display"}},
        {"get with a value", {"get", "app.ini", "display", "mode", "ega"}},
        {"set without a value", {"set", "app.ini", "display", "mode"}},
        {"a verb that only begins right",
         {"getx", "app.ini", "display", "mode"}},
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

        // Updates.
        {"set, key absent",
         {"set", "app.ini", "display", "x", "1"},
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
         "ini: cannot update app.ini: a name or the value cannot be written "
         "as given\n"},
        {"set, a value too long for the line",
         {"set", "app.ini", "display", "mode", long_value},
         2,
         "ini: cannot update app.ini: the key and the value are over 97 "
         "characters\n"},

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
        {"set -i, a line too long to keep whole",
         {"set", "-i", "app.ini", "display", "mode"},
         2,
         "ini: cannot update app.ini: the key and the value are over 97 "
         "characters\n",
         std::string(200, 'w') + "\n"},
    };
    run_cases(cases);
}

// The verbs over the edit operations: set -c, del and list.
TEST_F(IniCommand, EditVerbs)
{
    const Case cases[] = {
        {"set -c of a key that is there replaces it",
         {"set", "-c", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         SET_MODE},
        {"set --create adds a key after the section's last",
         {"set", "--create", "app.ini", "display", "depth", "8"},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "depth=8\r\n[sound]\r\nport = 220\r\n"},
        {"set -c -i adds a section at the end",
         {"set", "-c", "-i", "app.ini", "net", "host"},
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
        {"list prints the sections",
         {"list", "app.ini"},
         0,
         "display\nsound\n",
         "",
         APP},
        {"list of a section prints its keys and values",
         {"list", "app.ini", "Display"},
         0,
         "mode=VGA\nempty=\n",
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
         "ini: cannot update app.ini: a name or the value cannot be written "
         "as given\n"},
        {"del, key absent",
         {"del", "app.ini", "display", "depth"},
         1,
         "ini: no key depth in section [display] of app.ini\n"},
        {"del, section absent",
         {"DEL", "app.ini", "net", "host"},
         1,
         "ini: no section [net] in app.ini\n"},
        {"del, no file",
         {"del", "none.ini", "display", "mode"},
         2,
         "ini: cannot open none.ini: No such file or directory\n"},
        {"list, section absent", {"list", "app.ini", "net"}, 1, ""},
        {"list, no file",
         {"list", "none.ini"},
         2,
         "ini: cannot read none.ini\n"},
    };
    run_cases(failures);

    const Misuse misuses[] = {
        {"del on standard input", {"del", "-", "display", "mode"}},
        {"list with too many", {"list", "app.ini", "display", "mode"}},
        {"-c for another verb", {"del", "-c", "app.ini", "display", "mode"}},
    };
    run_cases(misuses);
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
         "VGA\n"},
        {"not found", PIPE_INPUT, APP, {"get", "-", "sound", "mode"}, 1, ""},
        {"nothing", PIPE_INPUT, "", {"get", "-", "sound", "port"}, 1, ""},
        {"more than one buffer",
         PIPE_INPUT,
         std::string(70000, ';') + "\n[s]\nk=far\n",
         {"get", "-", "s", "k"},
         0,
         "FAR\n"},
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
    EXPECT_EQ(read_file("cfg/app.ini"), SET_MODE);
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
    EXPECT_EQ(read_file("cfg/app.ini"), SET_MODE);
    EXPECT_FALSE(file_exists("tmp.ini"));
}

#ifndef _WIN32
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

// Every message the command builds from a reason, with the names the
// user gave: the command's sources, run here on reasons made up.
TEST(IniCommandMessages, OneLineForEachReason)
{
    struct {
        int16_t result, step, file;
        long error;
        int writes;
        const char *file_name, *key, *value;
        int status;
        std::string err;
    } cases[] = {
        {INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0, 0, "a.ini", "k", 0, 1,
         ""},
        {INI_NOT_FOUND, INI_STEP_NO_KEY, INI_FILE_INI, 0, 1, "a.ini", "k", "v",
         1, "ini: no key k in section [s] of a.ini\n"},
        {INI_NOT_FOUND, INI_STEP_NO_SECTION, INI_FILE_INI, 0, 1, "a.ini", "k",
         "v", 1, "ini: no section [s] in a.ini\n"},
        {INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, ENOENT, 0, "cfg/a.ini",
         "k", 0, 2, "ini: cannot open cfg/a.ini: No such file or directory\n"},
        {INI_FILE_ERROR, INI_STEP_READ, INI_FILE_INI, EIO, 0, "a.ini", "k", 0,
         2, "ini: cannot read a.ini: Input/output error\n"},
        {INI_FILE_ERROR, INI_STEP_LOCK, INI_FILE_DIRECTORY, EACCES, 1,
         "/etc/a.ini", "k", "v", 2,
         "ini: cannot lock the directory /etc: Permission denied\n"},
        {INI_FILE_ERROR, INI_STEP_CREATE, INI_FILE_TMP, EACCES, 1, "/etc/a.ini",
         "k", "v", 2, "ini: cannot create /etc/tmp.ini: Permission denied\n"},
        {INI_FILE_ERROR, INI_STEP_CREATE, INI_FILE_TMP, EROFS, 1, "/a.ini", "k",
         "v", 2, "ini: cannot create /tmp.ini: Read-only file system\n"},
        {INI_FILE_ERROR, INI_STEP_WRITE, INI_FILE_TMP, ENOSPC, 1, "a.ini", "k",
         "v", 2, "ini: cannot write ./tmp.ini: No space left on device\n"},
        {INI_FILE_ERROR, INI_STEP_NOT_OURS, INI_FILE_TMP, 0, 1, "cfg/a.ini",
         "k", "v", 2, "ini: cfg/tmp.ini is in the way: ini did not write it\n"},
        {INI_FILE_ERROR, INI_STEP_RECOVER, INI_FILE_TMP, ENOENT, 1, "a.ini",
         "k", "v", 2,
         "ini: cannot finish the cut-off update in ./tmp.ini: No such file or "
         "directory\n"},
        {INI_FILE_ERROR, INI_STEP_REOPEN, INI_FILE_INI, EACCES, 1, "a.ini", "k",
         "v", 2, "ini: cannot open a.ini for writing: Permission denied\n"},
        {INI_FILE_ERROR, INI_STEP_NO_ROOM, INI_FILE_INI, ENOSPC, 1, "a.ini",
         "k", "v", 2,
         "ini: no room on the disk for the new text of a.ini: No space left on "
         "device\n"},
        {INI_FILE_ERROR, INI_STEP_COPY_BACK, INI_FILE_INI, EIO, 1, "d/a.ini",
         "k", "v", 2,
         "ini: cannot copy the new text back into d/a.ini: Input/output error "
         "(the new text is in d/tmp.ini)\n"},
        {INI_FILE_ERROR, INI_STEP_REMOVE, INI_FILE_TMP, EBUSY, 1, "a.ini", "k",
         "v", 2, "ini: cannot remove ./tmp.ini: Device or resource busy\n"},
        {INI_FILE_ERROR, INI_STEP_CHANGED, INI_FILE_INI, 0, 1, "a.ini", "k",
         "v", 2, "ini: a.ini was replaced during the call\n"},
        {INI_FILE_ERROR, INI_STEP_ARGUMENTS, INI_FILE_NONE, 0, 1, "a.ini", "k",
         "v\r", 2,
         "ini: cannot update a.ini: a name or the value cannot be written as "
         "given\n"},
        {INI_FILE_ERROR, INI_STEP_NONE, INI_FILE_NONE, 0, 1, "a.ini", "k", "v",
         2, "ini: cannot update a.ini\n"},
        {INI_FILE_ERROR, INI_STEP_NONE, INI_FILE_NONE, 0, 0, "a.ini", "k", 0, 2,
         "ini: cannot read a.ini\n"},
        {INI_FILE_ERROR, 99, INI_FILE_INI, 0, 0, "a.ini", "k", 0, 2,
         "ini: cannot read a.ini\n"},
        {INI_FILE_ERROR, INI_STEP_OPEN, INI_FILE_INI, 99999, 0, "a\r\x01.ini",
         "k", 0, 2, "ini: cannot open a\\r\\x01.ini: Unknown error 99999\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        struct cmd_call call;
        ASSERT_EQ(cmd_begin(&call, c.file_name, "s", c.key, c.writes), 0);
        call.value = c.value;
        call.reason.step = c.step;
        call.reason.file = c.file;
        call.reason.error = c.error;
        testing::internal::CaptureStderr();
        int status = cmd_failed(&call, c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(status, c.status);
        cmd_end(&call);
    }

    // The copy of standard input is named as such.
    struct cmd_call call;
    ASSERT_EQ(cmd_begin(&call, "a.ini", "s", "k", 0), 0);
    call.path = "/proc/self/fd/3";
    call.reason.step = INI_STEP_READ;
    call.reason.error = EIO;
    testing::internal::CaptureStderr();
    cmd_failed(&call, INI_FILE_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ini: cannot read standard input: Input/output error\n");
}

// Every verb that writes asks the module to hold off the signals that end
// it while the INI file is rewritten, so that Ctrl-C never leaves a marked
// file (the module's own tests show what the hold does).
TEST(IniCommandCall, HoldsSignalsWhileTheFileIsRewritten)
{
    struct cmd_call call;
    ASSERT_EQ(cmd_begin(&call, "a.ini", "s", "k", 1), 0);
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
    int status = cmd_begin(&call, "-", "s", "k", 0);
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

#endif

} // namespace
