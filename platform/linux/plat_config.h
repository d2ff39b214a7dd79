/* Linux backend: streams over POSIX file descriptors. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

#include <signal.h>

typedef int plat_handle;

/* What plat_hold keeps: the signal mask to put back. */
typedef sigset_t plat_held;

/* Reads and writes of 64 KiB make the system calls cost little next to
   the copying; two streams (an update) then take 128 KiB of stack. The
   build sets it from the CMake option INI_BUF_SIZE; the tests build it
   once more with the smallest size that works, 100. */
#ifndef PLAT_BUF_SIZE
#define PLAT_BUF_SIZE 65536
#endif

/* Fast over small: the bulk pass compares section names in its buffer,
   so that headers that surely differ never leave it, and a copy writes
   straight from its input's buffer. A test build turns it off, as the DOS
   build does. */
#ifndef PLAT_FAST
#define PLAT_FAST 1
#endif

/* The journal's names of a file: a full path, and "device:inode" in hex. */
#define PLAT_NAME_SIZE 4096
#define PLAT_KEY_SIZE 40

#endif
