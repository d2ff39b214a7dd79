#include "journal_record.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

const std::string JOURNAL_MARK = "\x1a"
                                 "12345678";

std::string journal_of(const std::string &text, const std::string &ini_name,
                       const char *key_override)
{
    char full[4096];
    struct stat st;
    if (!realpath(ini_name.c_str(), full) || stat(full, &st) != 0)
        return "no such file: " + ini_name;
    char key[64];
    snprintf(key, sizeof key, "%llx:%llx", (unsigned long long)st.st_dev,
             (unsigned long long)st.st_ino);
    // Linux's field widths: 16 hex digits, a 4096-byte name, a 40-byte key.
    char len[17];
    snprintf(len, sizeof len, "%016zx", text.size());
    std::string id = key_override ? key_override : key;
    std::string name = full;
    id.resize(40, '\0');
    name.resize(4096, '\0');
    return text +
           "\x1a"
           "ini-journal 1\r\ntext " +
           len + "\r\nmark " + JOURNAL_MARK.substr(1) + "\r\n" + name + id;
}

bool is_journal_of(const std::string &tmp, const std::string &text)
{
    return tmp.compare(0, text.size() + 16, text + "\x1aini-journal 2\r\n") ==
               0 ||
           tmp.compare(0, text.size() + 16, text + "\x1aini-journal 1\r\n") ==
               0;
}
