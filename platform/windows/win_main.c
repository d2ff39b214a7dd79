/*
 * The programs' entry on Windows (linked with -municode): the command
 * line's words as the system keeps them, in UTF-16, made into UTF-8 for
 * the program's main, which passes them on to the module as they are; no
 * dialog for a drive without a disk (SEM_FAILCRITICALERRORS), so that a
 * script is told of a missing drive by an error code. Written in C, where
 * main may be called like any function.
 *
 * WIN_MAIN_ARGS is 0 for a main that takes no arguments.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#if WIN_MAIN_ARGS
int main(int argc, char **argv);

/* The words and their pointers: a command line holds at most 32767 UTF-16
   units, each at most 3 bytes of UTF-8, and at most 16384 words. */
static char win_words[3 * 32768 + 16384];
static char *win_argv[16385];
#else
int main(void);
#endif

int wmain(int argc, wchar_t **wargv)
{
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    SetErrorMode(mode | SEM_FAILCRITICALERRORS);
#if WIN_MAIN_ARGS
    int used = 0;
    if (argc < 0 || argc > 16384)
        return 3;
    for (int i = 0; i < argc; i++) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, win_words + used,
                                    (int)sizeof win_words - used, NULL, NULL);
        if (n <= 0)
            return 3;
        win_argv[i] = win_words + used;
        used += n;
    }
    win_argv[argc] = NULL;
    return main(argc, win_argv);
#else
    (void)argc;
    (void)wargv;
    return main();
#endif
}
