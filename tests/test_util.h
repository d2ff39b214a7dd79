// Helpers shared by the tests: a scratch directory to work in, and whole
// files read and written as bytes.
#ifndef TEST_UTIL_H
#define TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "journal_record.h"

// Every test that includes this runs in a fresh scratch directory, since
// the update writes "tmp.ini" into the current one.
class ScratchDir : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir_;
    std::string old_cwd_;
};

// Writes `bytes` to `name`, replacing it.
void write_file(const std::string &name, const std::string &bytes);

// Returns the bytes of `name`.
std::string read_file(const std::string &name);

// Returns true when `name` exists.
bool file_exists(const std::string &name);

// Shows bytes as a C string literal, for failure messages.
std::string shown(const std::string &bytes);

#ifdef _WIN32
// The POSIX calls that the tests make, in Win32 terms (names in UTF-8).
int mkdir(const char *name, int mode); // the mode is not kept
int link(const char *existing, const char *name);
int symlink(const char *target, const char *name);
// The full name of the program `name` beside the test program, as the
// tests and the programs are built into one directory.
const char *test_program(const char *name);
// The tests take the way of a user who may write a read-only file (the
// test seam fails the open instead): so may root under Wine.
inline int geteuid()
{
    return 0;
}
#endif

#endif
