// The test seam's counters: which call fails, and where the process dies
// or waits. The common layer of the platform calls plat_seam_fails before
// each call it counts (plat_seam.h).
#include "plat_seam.h"

#include <string.h>

#include "seam.h"

struct plat_seam_state plat_seam;

void plat_seam_reset(void)
{
    memset(&plat_seam, 0, sizeof plat_seam);
}

int plat_seam_fails(enum plat_op op, const char *name)
{
    plat_seam.total++;
    if (plat_seam.kill_at != 0 && plat_seam.total == plat_seam.kill_at)
        seam_kill();
    if (plat_seam.hold_at != 0 && plat_seam.total == plat_seam.hold_at &&
        seam_hold(plat_seam.hold_signal, plat_seam.hold_release) != 0)
        seam_kill();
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
