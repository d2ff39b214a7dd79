// The test seam on Windows: a kill is TerminateProcess on the process
// itself, as abrupt as SIGKILL: nothing is flushed, no handler runs. The
// seam's two descriptors are the values of inherited pipe handles here.
#include <stdint.h>

#include "seam.h"
#include "win.h"

void seam_kill(void)
{
    TerminateProcess(GetCurrentProcess(), WIN_SEAM_KILLED);
    for (;;)
        Sleep(INFINITE); // the process ends before this returns
}

int seam_hold(int signal, int release)
{
    char c = 'h';
    DWORD n;
    HANDLE to = (HANDLE)(intptr_t)signal, from = (HANDLE)(intptr_t)release;
    return WriteFile(to, &c, 1, &n, NULL) && n == 1 &&
                   ReadFile(from, &c, 1, &n, NULL) && n == 1
               ? 0
               : -1;
}
