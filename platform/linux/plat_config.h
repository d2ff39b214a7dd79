/* Linux backend: streams over POSIX file descriptors. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

typedef int plat_handle;

/* Large enough that the system calls cost little next to the copying. */
#define PLAT_BUF_SIZE 16384

#endif
