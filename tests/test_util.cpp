/*
 * Gives each test a fresh directory under the test temp path and makes it the current one, so
 * relative names such as tmp.ini stay apart between tests. SetUp keeps the old directory, and
 * TearDown goes back there before it deletes the tree. The Windows half turns UTF-8 names into
 * UTF-16 and supplies POSIX-style calls over Win32. The file readers and writers work in binary,
 * so CR LF pairs survive unchanged.
 */
#include "test_util.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

namespace
{

std::wstring wide(const std::string &name)
{
    // The length -1 counts the terminator too: "a.ini" gives 6, and the resize below drops it. A
    // failed conversion gives 0 and ends as an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

// Removes `dir` and all it holds, read-only files and hidden ones too.
bool remove_tree(const std::wstring &dir)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    bool ok = true;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = dir + L"\\" + name;
            // DeleteFileW refuses a read-only file; `found` still holds the old attributes for the
            // directory check.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // `ok` stands last so that one failure does not stop the remaining deletions.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ok = remove_tree(path) && ok;
            else
                ok = DeleteFileW(path.c_str()) && ok;
        } while (FindNextFileW(h, &found));
        // An open search handle would keep the directory from being removed.
        FindClose(h);
    }
    return RemoveDirectoryW(dir.c_str()) && ok;
}

} // namespace

void ScratchDir::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    for (int i = 0; dir_.empty(); i++) {
        ASSERT_LT(i, 1000);
        std::string name = ::testing::TempDir() + "initest-" +
                           std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(i);
        if (CreateDirectoryW(wide(name).c_str(), nullptr))
            dir_ = name;
    }
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void ScratchDir::TearDown()
{
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    ASSERT_TRUE(remove_tree(wide(dir_))) << dir_;
}

bool file_exists(const std::string &name)
{
    return GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char *test_program(const char *name)
{
    // Four buffers in rotation: a result holds until the fourth call after it.
    static char path[4][4096];
    static int used;
    char *p = path[used++ % 4];
    DWORD n = GetModuleFileNameA(nullptr, p, 4000);
    // Keeps the path up to its last backslash: "C:\t\a.exe" leaves n at 5.
    while (n > 0 && p[n - 1] != '\\')
        n--;
    snprintf(p + n, 4096 - n, "%s", name);
    return p;
}

int mkdir(const char *name, int)
{
    return CreateDirectoryW(wide(name).c_str(), nullptr) ? 0 : -1;
}

int link(const char *existing, const char *name)
{
    // Win32 takes the new name first, the reverse of link().
    return CreateHardLinkW(wide(name).c_str(), wide(existing).c_str(), nullptr)
               ? 0
               : -1;
}

int symlink(const char *target, const char *name)
{
    const DWORD unprivileged =
        2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(wide(name).c_str(), wide(target).c_str(),
                               unprivileged)
               ? 0
               : -1;
}

#else

void ScratchDir::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    std::string tmpl = ::testing::TempDir() + "initest-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place.
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void ScratchDir::TearDown()
{
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    // Entries of a directory without write permission cannot be removed, hence the chmod first.
    std::string cmd = "chmod -R u+w '" + dir_ + "' && rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

#endif

void write_file(const std::string &name, const std::string &bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << name;
}

std::string read_file(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    // A missing file gives an empty string, just as an empty one does.
    s << in.rdbuf();
    return s.str();
}

#ifndef _WIN32
bool file_exists(const std::string &name)
{
    // lstat does not follow links, so a dangling symlink counts as existing.
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}
#endif

std::string shown(const std::string &bytes)
{
    std::string out = "\"";
    // Unsigned, so that byte 0xe9 compares as 233 and prints as \xe9.
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + (char)c;
        else if (c < 32 || c >= 127) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += (char)c;
    }
    return out + "\"";
}
