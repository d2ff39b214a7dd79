// Work done in a process of its own: a function of the test program,
// registered under a name, run from a given directory and waited for. On
// Linux the child is a fork of the test; on Windows the test program is
// started again with the name and the arguments (its main hands them to
// child_main), so that a child can die, be killed or hang without taking
// the test with it.
#ifndef CHILD_H
#define CHILD_H

#include <stdint.h>

#include <string>
#include <vector>

typedef int (*child_fn)(const std::vector<std::string> &args);

struct child_registrar {
    child_registrar(const char *name, child_fn fn);
};

// Defines a child's function `name`; its result is the exit status.
#define CHILD_MAIN(name)                                                       \
    int name(const std::vector<std::string> &args);                            \
    const child_registrar name##_registrar(#name, name);                       \
    int name(const std::vector<std::string> &args)

// What child_wait returns beside an exit status (0 to 255).
enum {
    CHILD_FAILED = -1,     // the child could not be started or waited for
    CHILD_KILLED = 1000,   // the test seam killed it (SIGKILL, or as abruptly)
    CHILD_TIMED_OUT = 1001 // it had not ended in time, and was ended then
};

struct child_process {
    intptr_t id; // the process id, or its handle
};

// Starts the function `name` with `args` in a child, in the directory
// `dir` (NULL: this one). Returns false when it could not be started.
bool child_start(child_process *c, const char *name,
                 const std::vector<std::string> &args,
                 const char *dir = nullptr);

// Waits for the child, at most `timeout_ms` milliseconds (-1: as long as it
// takes), and returns its exit status or one of the codes above.
int child_wait(child_process *c, int timeout_ms = -1);

// Both at once.
int child_run(const char *name, const std::vector<std::string> &args,
              const char *dir = nullptr, int timeout_ms = -1);

// A pipe whose ends a child inherits, for a byte that says "go on".
struct child_pipe {
    intptr_t read_end, write_end; // descriptors, or handles
};
bool child_pipe_open(child_pipe *p);
bool child_pipe_write(intptr_t end, char c);
bool child_pipe_read(intptr_t end, char *c);
void child_pipe_close(child_pipe *p);
// Closes this process's copy of one end, once a child holds its own: a
// read from the other end then ends where the child does, instead of
// waiting on a writer that this process still is.
void child_pipe_close_end(intptr_t *end);

#ifdef _WIN32
// Runs `program` with `args`, its standard output going to the file
// `out_file` and its error output to `err_file` (both made anew), its
// input `input` (NULL: from NUL) through a pipe (`pipe_input`) or a file,
// in the directory `dir` (NULL: this one), with the environment variable
// `env` ("NAME=VALUE", or NULL) set; returns its exit status, or
// CHILD_FAILED.
int program_run(const char *program, const std::vector<std::string> &args,
                const char *out_file, const char *err_file,
                const std::string *input = nullptr, bool pipe_input = false,
                const char *dir = nullptr, const char *env = nullptr);
#endif

// Windows: runs the child that the arguments after "--ini-child" name
// (NAME DIR ARGS...), and returns its exit status.
int child_main(int argc, char **argv);

#endif
