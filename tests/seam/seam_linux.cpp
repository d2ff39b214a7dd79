// The test seam on Linux: a kill is SIGKILL, the hold pipes are
// descriptors.
#include <signal.h>
#include <unistd.h>

#include "seam.h"

void seam_kill(void)
{
    raise(SIGKILL);
    for (;;)
        pause(); // SIGKILL is never blocked: not reached
}

int seam_hold(int signal, int release)
{
    char c = 'h';
    return write(signal, &c, 1) == 1 && read(release, &c, 1) == 1 ? 0 : -1;
}
