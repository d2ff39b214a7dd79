// The Windows tests' main: a child's run (see child.h) when the first
// argument is "--ini-child", else GoogleTest's, with standard output in
// binary mode (plain LFs, as CTest reads the list of tests).
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.h"

int wmain(int argc, wchar_t **argv)
{
    SetErrorMode(SetErrorMode(SEM_FAILCRITICALERRORS) | SEM_FAILCRITICALERRORS);
    if (argc >= 2 && wcscmp(argv[1], L"--ini-child") == 0) {
        // The words in UTF-8, as the module takes names.
        std::vector<std::string> words;
        for (int i = 0; i < argc; i++) {
            char utf8[4 * 4096];
            if (WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8, sizeof utf8,
                                    nullptr, nullptr) <= 0)
                return 99;
            words.push_back(utf8);
        }
        std::vector<char *> pointers;
        for (std::string &w : words)
            pointers.push_back(&w[0]);
        return child_main(argc, pointers.data());
    }
    _setmode(_fileno(stdout), _O_BINARY);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
