// DOS backend: the streams' raw file calls over DOS 2+ file handles.
#include "dos.h"
#include "plat_raw.h"

enum {
    DOS_CREATE_NEW = 0x5B,
    DOS_OPEN = 0x3D,
    DOS_CLOSE = 0x3E,
    DOS_READ = 0x3F,
    DOS_WRITE = 0x40,
    DOS_DELETE = 0x41,
    DOS_SEEK = 0x42,
    DOS_IOCTL = 0x44,
    DOS_ATTRIBUTES = 0x43,
    DOS_TRUENAME = 0x60,
    DOS_GET_DATE = 0x2A,
    DOS_GET_TIME = 0x2C,
    DOS_COMMIT = 0x68,
    DOS_ACCESS_READ = 0,
    DOS_ACCESS_READ_WRITE = 2,
    DOS_DENY_WRITE = 0x20, // sharing mode: others may read, not write
    DOS_DEVICE = 0x80,     // IOCTL 00h: the handle is a device, not a file
    DOS_ERROR_INVALID_FUNCTION = 1,
    DOS_ERROR_FILE_NOT_FOUND = 2,
    DOS_ERROR_PATH_NOT_FOUND = 3
};

static struct dos_regs dos_regs_for(uint8_t function)
{
    struct dos_regs r = {};
    r.ax = (uint16_t)(function << 8);
    return r;
}

// Opening reads nothing: a device (CON, NUL, AUX, ...) is told from a file
// by IOCTL on its handle and closed unread. Where SHARE is loaded, no other
// program may write a file while it is open here.
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    struct dos_regs r;
    if (mode >= PLAT_OPEN_CREATE_NEW) {
        // Both creating modes (they come last): DOS has no owners, so both
        // make a new file of normal attributes.
        r = dos_regs_for(DOS_CREATE_NEW); // CX = 0
    } else {
        r = dos_regs_for(DOS_OPEN);
        r.ax |=
            mode == PLAT_OPEN_UPDATE ? DOS_ACCESS_READ_WRITE : DOS_ACCESS_READ;
    }
    r.dx = dos_offset(name);
    if (dos_call(&r) != 0)
        return -1;
    plat_handle handle = r.ax;
    r = dos_regs_for(DOS_IOCTL); // AL = 0: get device information
    r.bx = handle;
    if (dos_call(&r) != 0 || (r.dx & DOS_DEVICE)) {
        plat_raw_close(handle);
        return -1;
    }
    *h = handle;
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

// Moves `how` (0: from the start, 2: from the end) by `offset`; stores
// where that is in *at.
static int dos_seek(plat_handle h, uint8_t how, unsigned long offset,
                    unsigned long *at)
{
    struct dos_regs r = dos_regs_for(DOS_SEEK);
    r.ax |= how;
    r.bx = h;
    r.cx = (uint16_t)(offset >> 16);
    r.dx = (uint16_t)offset;
    if (dos_call(&r) != 0)
        return -1;
    *at = (unsigned long)r.dx << 16 | r.ax;
    return 0;
}

int plat_raw_seek(plat_handle h, unsigned long offset)
{
    unsigned long at;
    return dos_seek(h, 0, offset, &at) == 0 && at == offset ? 0 : -1;
}

int plat_raw_size(plat_handle h, unsigned long *size)
{
    return dos_seek(h, 2, 0, size);
}

// A write of no bytes ends the file where the handle stands.
int plat_raw_cut(plat_handle h, unsigned long offset)
{
    return plat_raw_seek(h, offset) == 0 && plat_raw_write(h, "", 0) == 0 ? 0
                                                                          : -1;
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

// DOS cannot reserve room: a full disk shows in the writes.
int plat_reserve(struct plat_file *, unsigned long)
{
    return 0;
}

// The date and the time to 1/100 s.
void plat_unique(unsigned char out[8])
{
    uint16_t *v = (uint16_t *)out;
    for (int i = 0; i < 2; i++) {
        struct dos_regs r = dos_regs_for(i ? DOS_GET_TIME : DOS_GET_DATE);
        dos_call(&r);
        v[2 * i] = r.cx;
        v[2 * i + 1] = r.dx;
    }
}

// The commit call writes a file's directory entry along with its data.
int plat_sync_dir(const char *)
{
    return 0;
}

int plat_exists(const char *name)
{
    struct dos_regs r = dos_regs_for(DOS_ATTRIBUTES); // AL = 0: get
    r.dx = dos_offset(name);
    uint16_t error = dos_call(&r);
    if (error == 0)
        return 1;
    return error == DOS_ERROR_FILE_NOT_FOUND ||
                   error == DOS_ERROR_PATH_NOT_FOUND
               ? 0
               : -1;
}

// DOS runs one program at a time; where SHARE is loaded, the sharing
// modes of the opens keep writers out instead.
int plat_lock(struct plat_lock *, const char *, enum plat_lock_kind)
{
    return 0;
}

void plat_unlock(struct plat_lock *)
{
}

int plat_lock_holds(const struct plat_lock *, const struct plat_file *)
{
    return 1;
}

// DOS has neither links nor owners.
int plat_is_own(const struct plat_file *)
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

int plat_identify(struct plat_file *, const char *name, struct plat_file_id *id)
{
    static_assert(PLAT_NAME_SIZE >= 128, "int 21h 60h fills 128 bytes");
    __builtin_memset(id, 0, sizeof *id);
    return dos_truename(name, id->name);
}

// Names are all there is: the full name of `name` now, and the one kept.
int plat_is_file(struct plat_file *, const char *name,
                 const struct plat_file_id *id)
{
    return plat_same_file(name, id->name);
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

// Not yet: the hidden attribute while tmp.ini is written.
int plat_publish(struct plat_file *, const char *)
{
    return 0;
}

int plat_is_unpublished(struct plat_file *, const char *)
{
    return 0;
}

void plat_hold(plat_held *)
{
}

void plat_release(const plat_held *)
{
}

long plat_last_error(void)
{
    return 0;
}
