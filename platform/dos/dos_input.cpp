// DOS backend: reading a handle for a program (the public runtime header),
// standard input above all.
#include "ini/dosrt.h"
#include "plat_raw.h"

long dos_read(int handle, void *buf, unsigned size)
{
    return plat_raw_read((plat_handle)handle, buf, size);
}
