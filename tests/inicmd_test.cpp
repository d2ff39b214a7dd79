// The built ini command, run as a script would run it: its exit status,
// both outputs byte for byte, and the file afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <string>
#include <vector>

#include "child.h"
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

// Runs the command with `args` (after the program's name), its outputs
// going to files of the scratch directory.
CmdRun run_ini(const std::vector<std::string> &args)
{
#ifdef _WIN32
    CmdRun run = {program_run(INI_CMD_PATH, args, "cmd.out", "cmd.err"),
                  read_file("cmd.out"), read_file("cmd.err")};
    unlink("cmd.out");
    unlink("cmd.err");
    return run;
#else
    std::vector<char *> argv;
    std::string name = INI_CMD_PATH;
    argv.push_back(&name[0]);
    std::vector<std::string> copy = args;
    for (std::string &a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "cmd.out",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "cmd.err",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    CmdRun run = {-1, "", ""};
    int spawned =
        posix_spawn(&pid, name.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return run;
    int status;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = read_file("cmd.out");
    run.err = read_file("cmd.err");
    unlink("cmd.out");
    unlink("cmd.err");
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

const std::string USAGE =
    "usage: ini get FILE SECTION KEY\n"
    "       ini set FILE SECTION KEY VALUE\n"
    "get prints the key's value, set replaces it.\n"
    "Exit status: 0 done, 1 not found, 2 file error, 3 wrong usage.\n";

const std::string APP = "; app\r\n[display]\r\nmode = vga ; default\r\n"
                        "empty =\r\n[sound]\r\nport = 220\r\n";

struct Case {
    const char *what;
    bool file_there; // app.ini holds APP before the run
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::string after; // app.ini afterwards ("" when absent)
};

TEST_F(IniCommand, Table)
{
    const std::string set_mode =
        "; app\r\n[display]\r\nmode=ega\r\nempty =\r\n[sound]\r\nport = "
        "220\r\n";
    const Case cases[] = {
        {"get prints the value upper-cased",
         true,
         {"get", "app.ini", "display", "mode"},
         0,
         "VGA\n",
         "",
         APP},
        {"get of a key without value",
         true,
         {"get", "app.ini", "display", "empty"},
         0,
         "\n",
         "",
         APP},
        {"commands in any case",
         true,
         {"GET", "app.ini", "Sound", "PORT"},
         0,
         "220\n",
         "",
         APP},
        {"get, key absent",
         true,
         {"get", "app.ini", "display", "port"},
         1,
         "",
         "",
         APP},
        {"get, section absent",
         true,
         {"get", "app.ini", "net", "mode"},
         1,
         "",
         "",
         APP},
        {"get, no file",
         false,
         {"get", "app.ini", "display", "mode"},
         2,
         "",
         "ini: cannot read app.ini\n",
         ""},
        {"get, a directory",
         true,
         {"get", ".", "display", "mode"},
         2,
         "",
         "ini: cannot read .\n",
         APP},
        {"set replaces the line",
         true,
         {"set", "app.ini", "display", "mode", "ega"},
         0,
         "",
         "",
         set_mode},
        {"set to an empty value",
         true,
         {"Set", "app.ini", "sound", "port", ""},
         0,
         "",
         "",
         "; app\r\n[display]\r\nmode = vga ; default\r\nempty =\r\n"
         "[sound]\r\nport=\r\n"},
        {"set, key absent",
         true,
         {"set", "app.ini", "display", "x", "1"},
         1,
         "",
         "",
         APP},
        {"set, no file",
         false,
         {"set", "app.ini", "display", "mode", "ega"},
         2,
         "",
         "ini: cannot update app.ini\n",
         ""},
        {"set, a value that would split the line",
         true,
         {"set", "app.ini", "display", "mode", "a\nb=c"},
         2,
         "",
         "ini: cannot update app.ini\n",
         APP},
        {"no arguments", true, {}, 3, "", USAGE, APP},
        {"unknown command",
         true,
         {"del", "app.ini", "display", "mode"},
         3,
         "",
         USAGE,
         APP},
        {"get with too few",
         true,
         {"get", "app.ini", "display"},
         3,
         "",
         USAGE,
         APP},
        {"get with a value",
         true,
         {"get", "app.ini", "display", "mode", "ega"},
         3,
         "",
         USAGE,
         APP},
        {"set without a value",
         true,
         {"set", "app.ini", "display", "mode"},
         3,
         "",
         USAGE,
         APP},
        {"a command that only begins right",
         true,
         {"getx", "app.ini", "display", "mode"},
         3,
         "",
         USAGE,
         APP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink("app.ini");
        if (c.file_there)
            write_file("app.ini", APP);
        CmdRun run = run_ini(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, console_text(c.out));
        EXPECT_EQ(run.err, console_text(c.err));
        EXPECT_EQ(read_file("app.ini"), c.after) << shown(read_file("app.ini"));
        EXPECT_FALSE(file_exists("tmp.ini"));
    }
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
    EXPECT_EQ(read_file("cmd.err"), "ini: cannot write the value of app.ini\n");
}

#endif

} // namespace
