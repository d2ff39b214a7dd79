#include "child.h"

#include <stdio.h>
#include <string.h>

#include <map>

#include <unistd.h>

#ifdef _WIN32
#include "win.h"
#else
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <time.h>
#endif

namespace
{

// The map is a local static so that it exists at its first use: registrars are global objects in
// other source files, and C++ does not fix the order in which those are constructed.
std::map<std::string, child_fn> &children()
{
    static std::map<std::string, child_fn> all;
    return all;
}

// Runs the registered function `name`, after going to `dir`.
int run_registered(const std::string &name, const char *dir,
                   const std::vector<std::string> &args)
{
    auto found = children().find(name);
    // An unknown name and a directory that cannot be entered both end as status 99, so a
    // registered function should not use 99 for a result of its own.
    if (found == children().end() || (dir && chdir(dir) != 0))
        return 99;
    return found->second(args);
}

} // namespace

child_registrar::child_registrar(const char *name, child_fn fn)
{
    // Registering a name again replaces the earlier function.
    children()[name] = fn;
}

int child_run(const char *name, const std::vector<std::string> &args,
              const char *dir, int timeout_ms)
{
    child_process c;
    if (!child_start(&c, name, args, dir))
        return CHILD_FAILED;
    return child_wait(&c, timeout_ms);
}

#ifdef _WIN32

namespace
{

// Appends `arg` to `line` quoted as CommandLineToArgvW and the C
// library's start-up read it back.
void append_quoted(std::wstring *line, const std::string &arg)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, arg.c_str(), -1, nullptr, 0);
    // The count includes the terminating NUL: "abc" gives 4 and a string of 3. A failed conversion
    // gives 0 and so an empty argument.
    std::wstring wide((size_t)(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, arg.c_str(), -1, &wide[0], n);
    *line += L" \"";
    // Backslashes are held back until the next character is known, because only those before a
    // quote are special. One backslash and a quote become three backslashes and a quote; a
    // backslash before a letter stays single.
    size_t backslashes = 0;
    for (wchar_t ch : wide) {
        if (ch == L'\\') {
            backslashes++;
            continue;
        }
        line->append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        *line += ch;
    }
    // These stand before the closing quote and would escape it if they were not doubled.
    line->append(2 * backslashes, L'\\');
    *line += L'"';
}

// Wine's process creation fails now and then under load
// (ERROR_INTERNAL_ERROR): a few tries, a moment apart. A failed try starts
// nothing, so trying again is safe.
BOOL create_process(const wchar_t *program, wchar_t *line, const wchar_t *dir,
                    STARTUPINFOW *si, PROCESS_INFORMATION *pi)
{
    BOOL started = FALSE;
    for (int tries = 0; !started && tries < 5; tries++) {
        if (tries)
            Sleep(200);
        started = CreateProcessW(program, line, nullptr, nullptr, TRUE, 0,
                                 nullptr, dir, si, pi);
    }
    return started;
}

} // namespace

bool child_start(child_process *c, const char *name,
                 const std::vector<std::string> &args, const char *dir)
{
    wchar_t self[32768];
    DWORD n = GetModuleFileNameW(nullptr, self, 32768);
    // A path that does not fit is cut and reported as the buffer's size, hence the upper bound.
    if (n == 0 || n >= 32768)
        return false;
    // This order is what child_main reads: argv[1] is the switch, argv[2] the name, argv[3] the
    // directory, empty for none, and the rest the arguments.
    std::wstring line = L"\"" + std::wstring(self) + L"\" --ini-child";
    append_quoted(&line, name);
    append_quoted(&line, dir ? dir : "");
    for (const std::string &a : args)
        append_quoted(&line, a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    // No directory is passed here, since run_registered changes to it in the child. Handles are
    // inherited with the same values, so a pipe end can be named by its number in an argument.
    if (!create_process(self, &line[0], nullptr, &si, &pi)) {
        fprintf(stderr, "child %s: not started, error %lu\n", name,
                GetLastError());
        return false;
    }
    CloseHandle(pi.hThread);
    c->id = (intptr_t)pi.hProcess;
    return true;
}

int child_wait(child_process *c, int timeout_ms)
{
    HANDLE h = (HANDLE)c->id;
    DWORD waited =
        WaitForSingleObject(h, timeout_ms < 0 ? INFINITE : (DWORD)timeout_ms);
    int result = CHILD_FAILED;
    DWORD status;
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(h, 1);
        // Termination is only requested by the call above; this wait lasts until the process is
        // really gone.
        WaitForSingleObject(h, INFINITE);
        result = CHILD_TIMED_OUT;
    } else if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(h, &status)) {
        // The seam's code is compared first, so that it is reported as a kill and not as a status
        // or a failure.
        result = status == WIN_SEAM_KILLED ? CHILD_KILLED
                 : status <= 255           ? (int)status
                                           : CHILD_FAILED;
        if (result == CHILD_FAILED) // an exception's code, say
            fprintf(stderr, "child ended with 0x%lx\n", status);
    }
    CloseHandle(h);
    return result;
}

int program_run(const char *program, const std::vector<std::string> &args,
                const char *out_file, const char *err_file,
                const std::string *input, bool pipe_input, const char *dir,
                const char *env)
{
    std::wstring line;
    append_quoted(&line, program);
    for (const std::string &a : args)
        append_quoted(&line, a);
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE}; // inherited
    HANDLE files[3], feed = INVALID_HANDLE_VALUE;
    const char *in_file = "cmd.in";
    if (input && !pipe_input) {
        FILE *f = fopen(in_file, "wb");
        if (!f || fwrite(input->data(), 1, input->size(), f) != input->size())
            input = nullptr;
        if (f)
            fclose(f);
    }
    const char *names[3] = {input ? in_file : "NUL", out_file, err_file};
    for (int i = 0; i < 3; i++)
        files[i] = CreateFileA(names[i], i ? GENERIC_WRITE : GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                               i ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
    if (input && pipe_input) {
        CloseHandle(files[0]);
        files[0] = INVALID_HANDLE_VALUE;
        // The child must not inherit the writing end: holding it open itself, it would never see
        // the end of its input.
        if (CreatePipe(&files[0], &feed, &sa, 0))
            SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = files[0];
    si.hStdOutput = files[1];
    si.hStdError = files[2];
    PROCESS_INFORMATION pi;
    // append_quoted begins with a space and a quote, so the path starts at index 2 and the command
    // line at 1. For a.exe the closing quote is at 7, which gives 5 characters.
    std::wstring wide_program = line.substr(2, line.find(L'"', 2) - 2);
    std::wstring wide_dir;
    if (dir) {
        wchar_t w[4096];
        if (MultiByteToWideChar(CP_UTF8, 0, dir, -1, w, 4096) > 0)
            wide_dir = w;
    }
    // The variable is set here, for the child to inherit, and put back.
    std::string name, old;
    bool had = false;
    if (env) {
        // `env` must contain an equals sign; "A=b" gives the name A and the value b.
        name.assign(env, strchr(env, '=') - env);
        char value[32768];
        DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
        had = n > 0 && n < sizeof value;
        if (had)
            old = value;
        SetEnvironmentVariableA(name.c_str(), strchr(env, '=') + 1);
    }
    // A failure here does not return at once, so the variable is still put back and the handles
    // closed below.
    BOOL started = files[0] != INVALID_HANDLE_VALUE &&
                   files[1] != INVALID_HANDLE_VALUE &&
                   files[2] != INVALID_HANDLE_VALUE &&
                   create_process(wide_program.c_str(), &line[1],
                                  dir ? wide_dir.c_str() : nullptr, &si, &pi);
    if (env)
        SetEnvironmentVariableA(name.c_str(), had ? old.c_str() : nullptr);
    // Once the parent's copy of the reading end is closed, a write to the pipe fails when the
    // child has gone, instead of blocking.
    for (HANDLE h : files)
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (feed != INVALID_HANDLE_VALUE) {
        // The child may stop reading early; a broken pipe ends the feed.
        DWORD done;
        for (size_t at = 0; started && at < input->size(); at += done)
            if (!WriteFile(feed, input->data() + at,
                           (DWORD)(input->size() - at), &done, nullptr))
                break;
        // Closing the writing end is what tells the child that its input is over.
        CloseHandle(feed);
    }
    if (input && !pipe_input)
        DeleteFileA(in_file);
    if (!started)
        return CHILD_FAILED;
    CloseHandle(pi.hThread);
    child_process c = {(intptr_t)pi.hProcess};
    return child_wait(&c);
}

int child_main(int argc, char **argv)
{
    if (argc < 4)
        return 99;
    std::vector<std::string> args(argv + 4, argv + argc);
    return run_registered(argv[2], argv[3][0] ? argv[3] : nullptr, args);
}

bool child_pipe_open(child_pipe *p)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE}; // inherited
    HANDLE r, w;
    if (!CreatePipe(&r, &w, &sa, 0))
        return false;
    p->read_end = (intptr_t)r;
    p->write_end = (intptr_t)w;
    return true;
}

bool child_pipe_write(intptr_t end, char c)
{
    DWORD n;
    return WriteFile((HANDLE)end, &c, 1, &n, nullptr) && n == 1;
}

bool child_pipe_read(intptr_t end, char *c)
{
    DWORD n;
    return ReadFile((HANDLE)end, c, 1, &n, nullptr) && n == 1;
}

void child_pipe_close_end(intptr_t *end)
{
    if (*end != -1)
        CloseHandle((HANDLE)*end);
    *end = -1;
}

void child_pipe_close(child_pipe *p)
{
    child_pipe_close_end(&p->read_end);
    child_pipe_close_end(&p->write_end);
}

#else

bool child_start(child_process *c, const char *name,
                 const std::vector<std::string> &args, const char *dir)
{
#ifdef __linux__
    const pid_t parent = getpid();
#endif
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
#ifdef __linux__
        // A child ends with the test that started it: one that a failed
        // test leaves waiting would hold its locks, and the test run's
        // output open, for ever.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(CHILD_FAILED);
#endif
        _exit(run_registered(name, dir, args));
    }
    c->id = pid;
    return true;
}

int child_wait(child_process *c, int timeout_ms)
{
    pid_t pid = (pid_t)c->id;
    int status;
    pid_t done = 0;
    // Time is counted in sleeps of 10 ms, not by a clock: 25 polls at 0, 10 and 20, then gives up.
    // With 0 nothing is polled and the child is killed at once; a negative timeout blocks in the
    // first waitpid.
    for (long waited = 0; timeout_ms < 0 || waited < timeout_ms; waited += 10) {
        done = waitpid(pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
        if (done != 0)
            break;
        struct timespec t = {0, 10000000};
        nanosleep(&t, nullptr);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        // Reaps the killed child, so that no zombie is left.
        waitpid(pid, &status, 0);
        return CHILD_TIMED_OUT;
    }
    if (done != pid)
        return CHILD_FAILED;
    // The kill on a timeout has returned already, so this SIGKILL came from elsewhere. Death by
    // another signal counts as CHILD_FAILED.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return CHILD_KILLED;
    return WIFEXITED(status) ? WEXITSTATUS(status) : CHILD_FAILED;
}

// A forked child never passes through main, so there is nothing to run here.
int child_main(int, char **)
{
    return 99;
}

// The descriptors keep their numbers across fork, so a child can be given them as text.
bool child_pipe_open(child_pipe *p)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    p->read_end = fds[0];
    p->write_end = fds[1];
    return true;
}

bool child_pipe_write(intptr_t end, char c)
{
    return write((int)end, &c, 1) == 1;
}

// Blocks until a byte comes; false also when every writing end is closed.
bool child_pipe_read(intptr_t end, char *c)
{
    return read((int)end, c, 1) == 1;
}

void child_pipe_close_end(intptr_t *end)
{
    if (*end != -1)
        close((int)*end);
    *end = -1;
}

void child_pipe_close(child_pipe *p)
{
    child_pipe_close_end(&p->read_end);
    child_pipe_close_end(&p->write_end);
}

#endif
