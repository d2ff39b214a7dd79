// Windows backend: the locks.
//
// A file's lock is LockFileEx over every byte it has or may have, shared
// or exclusive, on a handle of its own. These locks are mandatory: while
// one is held, no other handle may read (exclusive) or write (either) the
// locked bytes, not even one of the same process. So the streams that this
// thread opens on a file it has locked are duplicates of the lock's handle
// (plat_raw_open asks win_lock_handle_of): the same open file, which the
// lock belongs to. An exclusive lock's handle is opened for writing too
// where the file allows it, so that the copy back can write through it.
//
// A directory takes no byte-range lock, so the directory's lock is a named
// mutex, "Global\ini-dir-VOLUME-INDEX" after the directory's volume serial
// number and file index: one for each directory however it is named, seen
// by every session of the machine. A process that ends holding it gives it
// up (the next owner is told it was abandoned, and goes on: the journal is
// what tells what a cut-off update left). The mutex keeps the security
// that the system gives new objects, so another user who cannot open it
// gets no lock, and no update, while it exists.
#include "plat_raw.h"
#include "win.h"

// The locks held in this process, and by which thread: a thread's streams
// on a file it locked must go through the lock's handle. Few calls hold
// more than two at once, so a table of fixed size does.
struct win_held {
    HANDLE handle;    // NULL: a free entry
    DWORD thread;     // the thread that holds it
    int mutex;        // a directory's mutex, not a file's lock
    struct win_id id; // the file locked
};
enum { WIN_HELD_MAX = 64 };
static struct win_held win_held_locks[WIN_HELD_MAX];
static SRWLOCK win_held_guard = SRWLOCK_INIT;

// Keeps `h` in the table. Returns 0, or -1 when the table is full.
static int win_hold(HANDLE h, int mutex, const struct win_id *id)
{
    int kept = -1;
    AcquireSRWLockExclusive(&win_held_guard);
    for (int i = 0; i < WIN_HELD_MAX && kept != 0; i++) {
        struct win_held *e = &win_held_locks[i];
        if (e->handle == NULL) {
            e->handle = h;
            e->thread = GetCurrentThreadId();
            e->mutex = mutex;
            e->id = *id;
            kept = 0;
        }
    }
    ReleaseSRWLockExclusive(&win_held_guard);
    return kept == 0 ? 0 : win_fail(ERROR_TOO_MANY_OPEN_FILES);
}

// Takes `h` out of the table; returns 1 when it was a mutex, 0 when a
// file's lock, -1 when it was not there.
static int win_unhold(HANDLE h)
{
    int mutex = -1;
    AcquireSRWLockExclusive(&win_held_guard);
    for (int i = 0; i < WIN_HELD_MAX; i++) {
        struct win_held *e = &win_held_locks[i];
        if (e->handle == h && h != NULL) {
            mutex = e->mutex;
            e->handle = NULL;
            break;
        }
    }
    ReleaseSRWLockExclusive(&win_held_guard);
    return mutex;
}

HANDLE win_lock_handle_of(const struct win_id *id)
{
    HANDLE found = NULL;
    DWORD thread = GetCurrentThreadId();
    AcquireSRWLockShared(&win_held_guard);
    for (int i = 0; i < WIN_HELD_MAX && !found; i++) {
        const struct win_held *e = &win_held_locks[i];
        if (e->handle != NULL && !e->mutex && e->thread == thread &&
            e->id.serial == id->serial && e->id.index == id->index)
            found = e->handle;
    }
    ReleaseSRWLockShared(&win_held_guard);
    return found;
}

// Opens the regular file `path` for a lock: for reading, and for an
// exclusive lock for writing too where the file allows it. Nothing is
// read; a directory or a device is refused before it is opened for
// reading.
static HANDLE win_open_for_lock(const struct win_path *path, int exclusive,
                                struct win_id *id)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE probe = CreateFileW(path->s, FILE_READ_ATTRIBUTES, share, NULL,
                               OPEN_EXISTING, 0, NULL);
    if (probe == INVALID_HANDLE_VALUE)
        return NULL;
    DWORD attributes;
    if (GetFileType(probe) != FILE_TYPE_DISK ||
        win_id_of(probe, id, &attributes) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        win_fail(PLAT_ERROR_NOT_FILE);
        win_close_failing(probe);
        return NULL;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    if (exclusive)
        h = ReOpenFile(probe, GENERIC_READ | GENERIC_WRITE, share, 0);
    if (h == INVALID_HANDLE_VALUE)
        h = ReOpenFile(probe, GENERIC_READ, share, 0);
    if (h == INVALID_HANDLE_VALUE) {
        win_close_failing(probe);
        return NULL;
    }
    CloseHandle(probe);
    return h;
}

// Returns 1 when `path` still names the file `id`.
static int win_still_names(const struct win_path *path, const struct win_id *id)
{
    HANDLE h =
        CreateFileW(path->s, FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    struct win_id now;
    int same = win_id_of(h, &now, NULL) == 0 && now.serial == id->serial &&
               now.index == id->index;
    CloseHandle(h);
    return same;
}

// A lock is on an open file, not a name: plat_lock takes it again when
// another process gives the name to a new file between the open and the
// lock.
static int win_lock_file_open(HANDLE *h, const char *name, int exclusive)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0)
        return -1;
    struct win_id id;
    *h = win_open_for_lock(&path, exclusive, &id);
    return *h == NULL ? -1 : 0;
}

// Held when the name still names the file locked, and kept in the table.
static int win_lock_file_check(HANDLE h, const char *name)
{
    struct win_path path;
    struct win_id id;
    if (win_path_of(name, &path) != 0 || win_id_of(h, &id, NULL) != 0)
        return win_close_failing(h);
    if (!win_still_names(&path, &id)) {
        CloseHandle(h);                    // gives up the lock
        win_fail(ERROR_SHARING_VIOLATION); // what the last try leaves
        return 0;
    }
    return win_hold(h, 0, &id) == 0 ? 1 : win_close_failing(h);
}

// Writes `v` in hex into `out` at `at`; returns where it ends.
static unsigned win_hex(wchar_t *out, unsigned at, unsigned long long v)
{
    int digits = 1;
    while (digits < 16 && (v >> (4 * digits)) != 0)
        digits++;
    for (int i = digits - 1; i >= 0; i--)
        out[at++] = L"0123456789abcdef"[(v >> (4 * i)) & 15];
    return at;
}

// Kept apart, so that a file's lock takes no second path on the stack.
__attribute__((noinline)) static int win_lock_dir_open(HANDLE *h,
                                                       const char *name)
{
    struct win_path path;
    if (win_dir_path_of(name, &path) != 0)
        return -1;
    HANDLE dir =
        CreateFileW(path.s, FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (dir == INVALID_HANDLE_VALUE)
        return -1;
    struct win_id id;
    DWORD attributes;
    if (win_id_of(dir, &id, &attributes) != 0)
        return win_close_failing(dir);
    CloseHandle(dir);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return win_fail(ERROR_DIRECTORY);
    wchar_t mutex_name[64] = L"Global\\ini-dir-";
    unsigned at = 15;
    at = win_hex(mutex_name, at, id.serial);
    mutex_name[at++] = L'-';
    mutex_name[win_hex(mutex_name, at, id.index)] = 0;
    *h = CreateMutexW(NULL, FALSE, mutex_name);
    return *h == NULL ? -1 : 0;
}

int plat_raw_lock_open(plat_handle *h, const char *name,
                       enum plat_lock_kind kind)
{
    if (kind == PLAT_LOCK_DIRECTORY)
        return win_lock_dir_open(h, name);
    return win_lock_file_open(h, name, kind == PLAT_LOCK_EXCLUSIVE);
}

// The directory's mutex is waited for with a time-out. LockFileEx takes
// none: with a limit, the lock is asked for without waiting
// (LOCKFILE_FAIL_IMMEDIATELY) every 10 ms until it is given or the limit
// has passed. Ctrl-C ends the program in either wait, as the system's
// handler does.
int plat_raw_lock_wait(plat_handle h, enum plat_lock_kind kind,
                       unsigned long seconds)
{
    const ULONGLONG ms =
        seconds < 0x3FFFFFFFul ? (ULONGLONG)seconds * 1000 : 0x3FFFFFFFull;
    if (kind == PLAT_LOCK_DIRECTORY) {
        DWORD waited = WaitForSingleObject(h, seconds ? (DWORD)ms : INFINITE);
        if (waited == WAIT_TIMEOUT) {
            CloseHandle(h);
            return PLAT_LOCK_TIMED_OUT;
        }
        return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED
                   ? 0
                   : win_close_failing(h);
    }
    const ULONGLONG until = GetTickCount64() + ms;
    const DWORD flags =
        (kind == PLAT_LOCK_EXCLUSIVE ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
        (seconds ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    for (;;) {
        OVERLAPPED at = {};
        if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at))
            return 0;
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            return win_close_failing(h); // no locks on this file system
        if (GetTickCount64() >= until) {
            CloseHandle(h);
            return PLAT_LOCK_TIMED_OUT;
        }
        Sleep(10);
    }
}

// A directory's mutex is named after the directory itself: it is held
// whatever the name names now.
int plat_raw_lock_check(plat_handle h, const char *name,
                        enum plat_lock_kind kind)
{
    if (kind != PLAT_LOCK_DIRECTORY)
        return win_lock_file_check(h, name);
    struct win_id none = {};
    if (win_hold(h, 1, &none) != 0) {
        ReleaseMutex(h);
        return win_close_failing(h);
    }
    return 1;
}

int plat_raw_lock_holds(const struct plat_lock *l, plat_handle h)
{
    struct win_id a, b;
    return win_id_of(l->handle, &a, NULL) == 0 && win_id_of(h, &b, NULL) == 0 &&
           a.serial == b.serial && a.index == b.index;
}

void plat_unlock(struct plat_lock *l)
{
    // A closed handle's locks go when the system gets to it; given up
    // here, the next update need not wait for that.
    OVERLAPPED at = {};
    if (win_unhold(l->handle) == 1)
        ReleaseMutex(l->handle);
    else
        UnlockFileEx(l->handle, 0, MAXDWORD, MAXDWORD, &at);
    CloseHandle(l->handle);
}
