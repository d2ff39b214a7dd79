#include "journal_record.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

const std::string JOURNAL_MARK = "\x1a"
                                 "12345678";

#ifdef _WIN32
#include <windows.h>

// The final path of `name` in UTF-8 in *full, its volume serial number and
// file index as the Windows build writes them in *key.
static bool name_and_key(const std::string &name, std::string *full,
                         std::string *key)
{
    wchar_t wide[4096], path[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide, 4096) <= 0)
        return false;
    HANDLE h =
        CreateFileW(wide, FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD n = GetFinalPathNameByHandleW(h, path, 4096, FILE_NAME_NORMALIZED);
    bool ok = GetFileInformationByHandle(h, &info) && n > 0 && n < 4096;
    CloseHandle(h);
    char utf8[4096 * 3];
    if (!ok || WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8,
                                   nullptr, nullptr) <= 0)
        return false;
    *full = utf8;
    char text[64];
    snprintf(
        text, sizeof text, "%lx:%llx", (unsigned long)info.dwVolumeSerialNumber,
        (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow);
    *key = text;
    return true;
}
#else
// The full name of `name`, links resolved, in *full, its device and inode
// numbers in *key.
static bool name_and_key(const std::string &name, std::string *full,
                         std::string *key)
{
    char path[4096];
    struct stat st;
    if (!realpath(name.c_str(), path) || stat(path, &st) != 0)
        return false;
    *full = path;
    char text[64];
    snprintf(text, sizeof text, "%llx:%llx", (unsigned long long)st.st_dev,
             (unsigned long long)st.st_ino);
    *key = text;
    return true;
}
#endif

// The widths of the record's last two fields on Linux and Windows: the
// name and the key.
const size_t NAME_FIELD = 4096, KEY_FIELD = 40;

std::string journal_of(const std::string &text, const std::string &ini_name,
                       const char *key_override)
{
    std::string name, key;
    if (!name_and_key(ini_name, &name, &key))
        return "no such file: " + ini_name;
    // The length's width: two hex digits for each byte of an unsigned long
    // (16 on Linux, 8 on Windows).
    char len[17];
    snprintf(len, sizeof len, "%0*lx", (int)(2 * sizeof(unsigned long)),
             (unsigned long)text.size());
    std::string id = key_override ? key_override : key;
    id.resize(KEY_FIELD, '\0');
    name.resize(NAME_FIELD, '\0');
    return text +
           "\x1a"
           "ini-journal 1\r\ntext " +
           len + "\r\nmark " + JOURNAL_MARK.substr(1) + "\r\n" + name + id;
}

std::string journal_naming(const std::string &tmp, const std::string &ini_name)
{
    std::string name, key;
    if (!name_and_key(ini_name, &name, &key))
        return "no such file: " + ini_name;
    const size_t fields = NAME_FIELD + KEY_FIELD;
    if (tmp.size() < fields ||
        tmp.find_first_not_of('\0', tmp.size() - fields) != std::string::npos)
        return "no empty name and key at the end: " + tmp;
    name.resize(NAME_FIELD, '\0');
    key.resize(KEY_FIELD, '\0');
    return tmp.substr(0, tmp.size() - fields) + name + key;
}

bool is_journal_of(const std::string &tmp, const std::string &text)
{
    return tmp.compare(0, text.size() + 16, text + "\x1aini-journal 2\r\n") ==
               0 ||
           tmp.compare(0, text.size() + 16, text + "\x1aini-journal 1\r\n") ==
               0;
}
