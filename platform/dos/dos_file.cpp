// DOS backend: the streams' raw file calls over DOS 2+ file handles.
#include "dos.h"
#include "plat_raw.h"

enum {
    DOS_CREATE = 0x3C,
    DOS_OPEN = 0x3D,
    DOS_CLOSE = 0x3E,
    DOS_READ = 0x3F,
    DOS_WRITE = 0x40,
    DOS_DELETE = 0x41,
    DOS_SEEK = 0x42,
    DOS_TRUENAME = 0x60,
    DOS_COMMIT = 0x68,
    DOS_ERROR_INVALID_FUNCTION = 1
};

static struct dos_regs dos_regs_for(uint8_t function)
{
    struct dos_regs r = {};
    r.ax = (uint16_t)(function << 8);
    return r;
}

int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    // Reading opens an existing file; writing creates or truncates one,
    // opened for reading and writing.
    struct dos_regs r =
        dos_regs_for(mode == PLAT_OPEN_READ ? DOS_OPEN : DOS_CREATE);
    r.dx = dos_offset(name);
    if (dos_call(&r) != 0)
        return -1;
    *h = r.ax;
    return 0;
}

long plat_raw_read(plat_handle h, void *buf, unsigned size)
{
    struct dos_regs r = dos_regs_for(DOS_READ);
    r.bx = h;
    r.cx = (uint16_t)size;
    r.dx = dos_offset(buf);
    return dos_call(&r) != 0 ? -1 : (long)r.ax;
}

long plat_raw_write(plat_handle h, const void *buf, unsigned size)
{
    struct dos_regs r = dos_regs_for(DOS_WRITE);
    r.bx = h;
    r.cx = (uint16_t)size;
    r.dx = dos_offset(buf);
    return dos_call(&r) != 0 ? -1 : (long)r.ax;
}

int plat_raw_seek_start(plat_handle h)
{
    struct dos_regs r = dos_regs_for(DOS_SEEK); // AL = 0: from the start
    r.bx = h;
    return dos_call(&r) == 0 && r.ax == 0 && r.dx == 0 ? 0 : -1;
}

int plat_raw_sync(plat_handle h)
{
    // DOS before 3.3 has no commit; its writes reach the disk on close.
    struct dos_regs r = dos_regs_for(DOS_COMMIT);
    r.bx = h;
    uint16_t error = dos_call(&r);
    return error == 0 || error == DOS_ERROR_INVALID_FUNCTION ? 0 : -1;
}

int plat_raw_close(plat_handle h)
{
    struct dos_regs r = dos_regs_for(DOS_CLOSE);
    r.bx = h;
    return dos_call(&r) == 0 ? 0 : -1;
}

int plat_raw_remove(const char *name)
{
    struct dos_regs r = dos_regs_for(DOS_DELETE);
    r.dx = dos_offset(name);
    return dos_call(&r) == 0 ? 0 : -1;
}

// DOS has neither links nor owners; a directory fails to open as a file.
int plat_is_own_file(const char *)
{
    return 1;
}

// Stores the canonical full name of `name` (drive, path, upper case) in
// `out`, which holds 128 bytes.
static int dos_truename(const char *name, char *out)
{
    struct dos_regs r = dos_regs_for(DOS_TRUENAME);
    r.si = dos_offset(name);
    r.di = dos_offset(out);
    return dos_call(&r) == 0 ? 0 : -1;
}

int plat_same_file(const char *a, const char *b)
{
    char full_a[128], full_b[128];
    if (dos_truename(a, full_a) != 0 || dos_truename(b, full_b) != 0)
        return 0;
    for (int i = 0; full_a[i] == full_b[i]; i++)
        if (full_a[i] == 0)
            return 1;
    return 0;
}
