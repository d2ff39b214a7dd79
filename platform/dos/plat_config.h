/* DOS backend: streams over DOS file handles, in one 64 KB segment. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

#include <stdint.h>

typedef uint16_t plat_handle;

/* Small, since everything shares the .COM's segment; at least one piece and
   one byte more (100) so that reading works. */
#define PLAT_BUF_SIZE 512

#endif
