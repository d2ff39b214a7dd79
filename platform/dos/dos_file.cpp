// DOS backend: the raw file calls over DOS 2+ file handles, and what an
// update asks of a file beside its bytes.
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
    DOS_FREE_SPACE = 0x36,
    DOS_GET_DATE = 0x2A,
    DOS_GET_TIME = 0x2C,
    DOS_COMMIT = 0x68,
    DOS_ACCESS_READ = 0,
    DOS_ACCESS_READ_WRITE = 2,
    DOS_DENY_WRITE = 0x20, // sharing mode: others may read, not write
    DOS_DEVICE = 0x80,     // IOCTL 00h: the handle is a device, not a file
    DOS_DRIVE = 0x3F,      // IOCTL 00h of a file: its drive, 0 for A:
    DOS_HIDDEN = 2,        // the hidden attribute
    DOS_ERROR_INVALID_FUNCTION = 1,
    DOS_ERROR_FILE_NOT_FOUND = 2,
    DOS_ERROR_PATH_NOT_FOUND = 3,
    DOS_ERROR_INVALID_DRIVE = 15
};

static struct dos_regs dos_regs_for(uint8_t function)
{
    struct dos_regs r = {};
    r.ax = (uint16_t)(function << 8);
    return r;
}

// Stores the information IOCTL 00h gives for the handle `h` in *info.
static int dos_handle_info(plat_handle h, uint16_t *info)
{
    struct dos_regs r = dos_regs_for(DOS_IOCTL); // AL = 0: get
    r.bx = h;
    if (dos_call(&r) != 0)
        return -1;
    *info = r.dx;
    return 0;
}

// Gets (AL = 0) or sets (AL = 1, to `attributes`) the attributes of
// `name`; returns them, or -1.
static long dos_attributes(const char *name, uint8_t set, uint16_t attributes)
{
    struct dos_regs r = dos_regs_for(DOS_ATTRIBUTES);
    r.ax |= set;
    r.cx = attributes;
    r.dx = dos_offset(name);
    return dos_call(&r) != 0 ? -1 : (long)r.cx;
}

// Opening reads nothing: a device (CON, NUL, AUX, ...) is told from a file
// by IOCTL on its handle and closed unread. Where SHARE is loaded, no other
// program may write a file while it is open here. The new file of "w+tx"
// is created hidden, until plat_publish; that of "wtx" with normal
// attributes, as any new file (DOS has no owners).
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    struct dos_regs r;
    if (mode >= PLAT_OPEN_CREATE_NEW) { // the creating modes come last
        r = dos_regs_for(DOS_CREATE_NEW);
        r.cx = mode == PLAT_OPEN_CREATE_NEW ? DOS_HIDDEN : 0;
    } else {
        r = dos_regs_for(DOS_OPEN);
        r.ax |=
            mode == PLAT_OPEN_UPDATE ? DOS_ACCESS_READ_WRITE : DOS_ACCESS_READ;
    }
    r.dx = dos_offset(name);
    if (dos_call(&r) != 0)
        return -1;
    plat_handle handle = r.ax;
    uint16_t info;
    int refused = dos_handle_info(handle, &info) != 0;
    if (!refused && (info & DOS_DEVICE)) {
        refused = 1;
        dos_last_error = PLAT_ERROR_NOT_FILE;
    }
    if (refused) {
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

// A write that falls short has found the disk full.
long plat_raw_write(plat_handle h, const void *buf, unsigned size)
{
    struct dos_regs r = dos_regs_for(DOS_WRITE);
    r.bx = h;
    r.cx = (uint16_t)size;
    r.dx = dos_offset(buf);
    if (dos_call(&r) != 0)
        return -1;
    if (r.ax < size)
        dos_last_error = DOS_ERROR_DISK_FULL;
    return (long)r.ax;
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

// DOS cannot reserve room, and a file grown and cut back would not do:
// DOSBox's image drives ignore the cut. So the free clusters of the file's
// drive are counted (int 21h 36h) against those it needs to grow to `size`
// bytes; nothing is written.
int plat_raw_reserve(plat_handle h, unsigned long size, unsigned long now)
{
    uint16_t info;
    if (dos_handle_info(h, &info) != 0)
        return -1;
    struct dos_regs r = dos_regs_for(DOS_FREE_SPACE);
    r.dx = (uint16_t)((info & DOS_DRIVE) + 1); // DL = 1 for A:
    if (dos_call(&r) != 0)
        return -1;
    // AX sectors a cluster (FFFFh: no such drive), BX clusters free, CX
    // bytes a sector.
    unsigned long cluster = (unsigned long)r.ax * r.cx;
    if (r.ax == 0xFFFF || cluster == 0) {
        dos_last_error = DOS_ERROR_INVALID_DRIVE;
        return -1;
    }
    unsigned long have = (now + cluster - 1) / cluster;
    unsigned long need = (size + cluster - 1) / cluster;
    if (need > have && need - have > r.bx) {
        dos_last_error = DOS_ERROR_DISK_FULL;
        return -1;
    }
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
int plat_raw_sync_dir(const char *)
{
    return 0;
}

int plat_raw_exists(const char *name)
{
    if (dos_attributes(name, 0, 0) >= 0)
        return 1;
    return dos_last_error == DOS_ERROR_FILE_NOT_FOUND ||
                   dos_last_error == DOS_ERROR_PATH_NOT_FOUND
               ? 0
               : -1;
}

// DOS has neither links nor owners.
int plat_raw_is_own(plat_handle)
{
    return 1;
}

int plat_owner_of(const char *, long *)
{
    return 0;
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

int plat_raw_identify(plat_handle, const char *name, struct plat_file_id *id)
{
    static_assert(PLAT_NAME_SIZE >= 128, "int 21h 60h fills 128 bytes");
    return dos_truename(name, id->name);
}

// Names are all there is: the full name of `name` now, and the one kept.
int plat_raw_names_file(const char *name, const struct plat_file_id *id)
{
    return plat_same_file(name, id->name);
}

int plat_raw_is_file(plat_handle, const char *name,
                     const struct plat_file_id *id)
{
    return plat_raw_names_file(name, id);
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

// A file that "w+tx" created is hidden until its text is complete. FreeDOS
// writes an open file's directory entry again when it is closed, with the
// attributes it had when opened: so the file is closed (which puts it on
// disk, its buffer already written), its attribute cleared, and the file
// opened again at `at`, where the stream stands.
int plat_raw_publish(plat_handle *h, const char *name, unsigned long at)
{
    int cleared = plat_raw_close(*h) == 0 && dos_attributes(name, 1, 0) >= 0;
    if (plat_raw_open(h, name, PLAT_OPEN_UPDATE) != 0 ||
        plat_raw_seek(*h, at) != 0)
        return -1;
    return cleared ? 0 : -1;
}

int plat_raw_is_unpublished(plat_handle, const char *name)
{
    long attributes = dos_attributes(name, 0, 0);
    return attributes >= 0 && (attributes & DOS_HIDDEN) ? 1 : 0;
}

// Ctrl-Break and Ctrl-C call int 23h, which ends the program; pointed at
// an IRET it does nothing and DOS goes on. DOS puts the vector back from
// the PSP should the program end before plat_release.
void plat_hold(plat_held *held)
{
    uint32_t old = dos_swap_vector(0x23, (uint16_t)(uintptr_t)&dos_iret, 0);
    held->offset = (uint16_t)old;
    held->segment = (uint16_t)(old >> 16);
}

void plat_release(const plat_held *held)
{
    dos_swap_vector(0x23, held->offset, held->segment);
}

// DOS removes no open file; one program runs at a time, so the name is
// still the file created when it is removed after the close.
int plat_raw_discard(plat_handle, const char *)
{
    return 1;
}

void plat_raw_set_error(long code)
{
    dos_last_error = (uint16_t)code;
}
