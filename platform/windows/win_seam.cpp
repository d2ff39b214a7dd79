// The test seam's counters on Windows: which call fails, and where the
// process dies. A kill is TerminateProcess on the process itself, as
// abrupt as SIGKILL: nothing is flushed, no handler runs. The seam's two
// descriptors are the values of inherited pipe handles here.
#include <string.h>

#include "plat_seam.h"
#include "win.h"

struct plat_seam_state plat_seam;

void plat_seam_reset(void)
{
    memset(&plat_seam, 0, sizeof plat_seam);
}

int plat_seam_fails(enum plat_op op, const char *name)
{
    plat_seam.total++;
    if (plat_seam.kill_at != 0 && plat_seam.total == plat_seam.kill_at)
        TerminateProcess(GetCurrentProcess(), WIN_SEAM_KILLED);
    if (plat_seam.hold_at != 0 && plat_seam.total == plat_seam.hold_at) {
        char c = 'h';
        DWORD n;
        HANDLE signal = (HANDLE)(intptr_t)plat_seam.hold_signal;
        HANDLE release = (HANDLE)(intptr_t)plat_seam.hold_release;
        if (!WriteFile(signal, &c, 1, &n, NULL) || n != 1 ||
            !ReadFile(release, &c, 1, &n, NULL) || n != 1)
            TerminateProcess(GetCurrentProcess(), WIN_SEAM_KILLED);
    }
    plat_seam.calls[op]++;
    if (plat_seam.logged < PLAT_SEAM_LOG_SIZE) {
        struct plat_seam_call *c = &plat_seam.log[plat_seam.logged++];
        c->op = op;
        strncpy(c->name, name ? name : "", sizeof c->name - 1);
        c->name[sizeof c->name - 1] = 0;
    }
    return plat_seam.fail_at[op] != 0 &&
           plat_seam.calls[op] == plat_seam.fail_at[op];
}
