/*
 * plat_raw.h - the raw file calls that each backend supplies, over which
 * plat_stream.cpp builds the buffered text-mode streams. Only the streams
 * and the backends include it; the module sees plat.h alone.
 */
#ifndef PLAT_PLAT_RAW_H
#define PLAT_PLAT_RAW_H

#include "plat.h"

enum plat_open_mode { PLAT_OPEN_READ, PLAT_OPEN_WRITE, PLAT_OPEN_UPDATE };
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode);
/* Both return the number of bytes moved, or -1 on an error. */
long plat_raw_read(plat_handle h, void *buf, unsigned size);
long plat_raw_write(plat_handle h, const void *buf, unsigned size);
int plat_raw_seek_start(plat_handle h);
int plat_raw_sync(plat_handle h);
int plat_raw_close(plat_handle h);
int plat_raw_remove(const char *name);

#endif
