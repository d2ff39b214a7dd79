// seam.h - what the test seam's counting (seam.cpp) asks of each system
// (seam_linux.cpp, seam_windows.cpp).
#ifndef TESTS_SEAM_SEAM_H
#define TESTS_SEAM_SEAM_H

// Ends this process at once, as abruptly as SIGKILL: nothing is flushed,
// no handler runs.
[[noreturn]] void seam_kill(void);

// Writes a byte to `signal` and then waits for one from `release`, the
// two ends of the hold pipes. Returns 0, or -1 when either failed.
int seam_hold(int signal, int release);

#endif
