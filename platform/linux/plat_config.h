/* Linux backend: streams over POSIX file descriptors. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

#include <signal.h>

typedef int plat_handle;

/* What plat_hold keeps: the signal mask to put back. */
typedef sigset_t plat_held;

/* A lookup reads through one buffer of PLAT_BUF_SIZE bytes: reads of
   64 KiB make the system calls cost little next to the scan. An update's
   two streams (the INI file and tmp.ini) take PLAT_UPDATE_BUF_SIZE each:
   it waits for the disk far more than for its calls, and small buffers
   keep both calls within a 128 KiB stack. The build sets PLAT_BUF_SIZE
   from the CMake option INI_BUF_SIZE; the tests build it once more with
   the smallest size that works, 100. */
#ifndef PLAT_BUF_SIZE
#define PLAT_BUF_SIZE 65536
#endif
#ifndef PLAT_UPDATE_BUF_SIZE
#if PLAT_BUF_SIZE >= 65536
#define PLAT_UPDATE_BUF_SIZE 32768
#else
#define PLAT_UPDATE_BUF_SIZE PLAT_BUF_SIZE
#endif
#endif

#ifndef PLAT_FAST
#define PLAT_FAST 1
#endif

/* The journal's names of a file: a full path, and "device:inode" in hex. */
#define PLAT_NAME_SIZE 4096
#define PLAT_KEY_SIZE 40

/* What joins a directory and a name. */
#define PLAT_PATH_SEPARATOR '/'

#endif
