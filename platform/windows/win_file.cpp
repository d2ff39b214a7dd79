// Windows backend: the streams' raw file calls over Win32 handles, the
// journal's names of a file, and what an update asks of a file beside its
// bytes (owner, room, disk, the hidden attribute).
//
// Every handle is opened sharing reading, writing and deletion with other
// handles, as a file is shared on Linux: the locks (win_lock.cpp), not the
// sharing modes, keep updates apart. No handle is inherited by child
// processes. Offsets are an unsigned long, 32 bits here: a file of 4 GiB
// or more is never read to its end and never written past 4 GiB - 1.
#include "plat_raw.h"
#include "win.h"

#include <bcrypt.h>

static const DWORD WIN_SHARE_ALL =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int win_id_of(HANDLE h, struct win_id *id, DWORD *attributes)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return -1;
    id->serial = info.dwVolumeSerialNumber;
    id->index =
        (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    if (attributes)
        *attributes = info.dwFileAttributes;
    return 0;
}

// The token's user, and the owner it gives new objects (the user, or the
// Administrators group for an elevated administrator), into `user` and
// `owner` of 128 bytes each (a SID takes at most 68). Returns 0 or -1.
static int win_token_sids(void *user, void *owner)
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return -1;
    union {
        TOKEN_USER user;
        TOKEN_OWNER owner;
        char bytes[256];
    } info;
    DWORD size;
    int ok = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
             CopySid(128, user, info.user.User.Sid);
    if (ok && owner)
        ok =
            GetTokenInformation(token, TokenOwner, &info, sizeof info, &size) &&
            CopySid(128, owner, info.owner.Owner);
    CloseHandle(token);
    return ok ? 0 : -1;
}

// A security descriptor that gives the user alone access, inheriting
// nothing from the directory, and makes the user the owner.
struct win_owner_only {
    SECURITY_DESCRIPTOR sd;
    union {
        ACL acl;
        char bytes[256];
    } dacl;
    union {
        SID sid;
        char bytes[128];
    } user;
};

static int win_owner_only_init(struct win_owner_only *o)
{
    if (win_token_sids(&o->user, NULL) != 0)
        return -1;
    return InitializeSecurityDescriptor(&o->sd, SECURITY_DESCRIPTOR_REVISION) &&
                   InitializeAcl(&o->dacl.acl, sizeof o->dacl, ACL_REVISION) &&
                   AddAccessAllowedAce(&o->dacl.acl, ACL_REVISION,
                                       FILE_ALL_ACCESS, &o->user) &&
                   SetSecurityDescriptorDacl(&o->sd, TRUE, &o->dacl.acl,
                                             FALSE) &&
                   SetSecurityDescriptorOwner(&o->sd, &o->user, FALSE) &&
                   SetSecurityDescriptorControl(&o->sd, SE_DACL_PROTECTED,
                                                SE_DACL_PROTECTED)
               ? 0
               : -1;
}

// Returns 1 when `path` names a file that has been deleted and whose name
// stays until another handle of it is closed (a lookup reading a tmp.ini
// that its update has removed): Windows then refuses to open it
// (STATUS_DELETE_PENDING), Wine opens it and says so.
static int win_delete_pending(const struct win_path *path)
{
    HANDLE h = CreateFileW(
        path->s, FILE_READ_ATTRIBUTES, WIN_SHARE_ALL, NULL, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        typedef LONG(WINAPI * last_status_fn)(void);
        last_status_fn last_status =
            (last_status_fn)(void (*)(void))GetProcAddress(
                GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus");
        const LONG delete_pending = (LONG)0xC0000056;
        return GetLastError() == ERROR_ACCESS_DENIED && last_status &&
               last_status() == delete_pending;
    }
    FILE_STANDARD_INFO info;
    int pending =
        GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
        info.DeletePending;
    CloseHandle(h);
    return pending;
}

// "w+tx": created here and now (CREATE_NEW fails on any existing name, a
// link included), hidden until plat_publish, its owner alone given access.
// Windows keeps no file without a name, so the hidden attribute is what
// tells a file cut off while it was written, as on DOS. A name whose file
// was deleted but is still open elsewhere is waited for, five seconds at
// most: the lookups that hold a removed tmp.ini read only its record.
static int win_create_new(HANDLE *h, const struct win_path *path)
{
    struct win_owner_only owner_only;
    if (win_owner_only_init(&owner_only) != 0)
        return -1;
    SECURITY_ATTRIBUTES sa = {sizeof sa, &owner_only.sd, FALSE};
    const ULONGLONG until = GetTickCount64() + 5000;
    for (;;) {
        *h = CreateFileW(path->s, GENERIC_READ | GENERIC_WRITE | DELETE,
                         WIN_SHARE_ALL, &sa, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT,
                         NULL);
        if (*h != INVALID_HANDLE_VALUE)
            return 0;
        DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) ||
            GetTickCount64() > until || !win_delete_pending(path))
            return win_fail(error);
        Sleep(1);
    }
}

// Opening reads nothing: the file is first opened with no right but to its
// attributes, and only a regular file on a disk (not a directory, a device
// or a pipe, nor for "rb" a link) is opened again for reading; a device's
// name is refused before any open (win_path_of). On a file that this
// thread has locked, the stream is a duplicate of the lock's handle, since
// no other handle may read or write it.
int plat_raw_open(plat_handle *h, const char *name, enum plat_open_mode mode)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0)
        return -1;
    if (mode == PLAT_OPEN_CREATE_NEW)
        return win_create_new(h, &path);
    if (mode == PLAT_OPEN_CREATE_FILE) {
        // Under its name at once, as any new file: the security and the
        // attributes it inherits from its directory.
        *h = CreateFileW(path.s, GENERIC_WRITE, WIN_SHARE_ALL, NULL, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         NULL);
        return *h == INVALID_HANDLE_VALUE ? -1 : 0;
    }
    const DWORD access =
        mode == PLAT_OPEN_UPDATE ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD no_follow =
        mode == PLAT_OPEN_READ_NOFOLLOW ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    HANDLE probe = CreateFileW(path.s, FILE_READ_ATTRIBUTES, WIN_SHARE_ALL,
                               NULL, OPEN_EXISTING, no_follow, NULL);
    if (probe == INVALID_HANDLE_VALUE)
        return -1;
    struct win_id id;
    DWORD attributes;
    if (GetFileType(probe) != FILE_TYPE_DISK ||
        win_id_of(probe, &id, &attributes) != 0 ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY |
                       (no_follow ? FILE_ATTRIBUTE_REPARSE_POINT : 0)))) {
        win_fail(PLAT_ERROR_NOT_FILE);
        return win_close_failing(probe);
    }
    HANDLE lock = win_lock_handle_of(&id), opened;
    if (lock) {
        if (!DuplicateHandle(GetCurrentProcess(), lock, GetCurrentProcess(),
                             &opened, access, FALSE, 0))
            return win_close_failing(probe);
        if (plat_raw_seek(opened, 0) != 0) { // the lock's handle is shared
            CloseHandle(opened);
            return win_close_failing(probe);
        }
    } else {
        opened = ReOpenFile(probe, access, WIN_SHARE_ALL, 0);
        if (opened == INVALID_HANDLE_VALUE)
            return win_close_failing(probe);
    }
    CloseHandle(probe);
    *h = opened;
    return 0;
}

long plat_raw_read(plat_handle h, void *buf, unsigned size)
{
    DWORD n;
    return ReadFile(h, buf, size, &n, NULL) ? (long)n : -1;
}

long plat_raw_write(plat_handle h, const void *buf, unsigned size)
{
    // Nothing past what an unsigned long offset reaches.
    LARGE_INTEGER at, zero = {};
    if (!SetFilePointerEx(h, zero, &at, FILE_CURRENT))
        return -1;
    if ((unsigned long long)at.QuadPart + size > 0xFFFFFFFFull)
        return win_fail(ERROR_FILE_TOO_LARGE);
    DWORD n;
    return WriteFile(h, buf, size, &n, NULL) ? (long)n : -1;
}

int plat_raw_seek(plat_handle h, unsigned long offset)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)offset;
    return SetFilePointerEx(h, to, NULL, FILE_BEGIN) ? 0 : -1;
}

int plat_raw_size(plat_handle h, unsigned long *size)
{
    LARGE_INTEGER n;
    if (!GetFileSizeEx(h, &n))
        return -1;
    if ((unsigned long long)n.QuadPart > 0xFFFFFFFFull)
        return win_fail(ERROR_FILE_TOO_LARGE);
    *size = (unsigned long)n.QuadPart;
    return 0;
}

// The end of the file moves to `offset`; the size is read back, since a
// file system may keep a different one.
int plat_raw_cut(plat_handle h, unsigned long offset)
{
    unsigned long size = 0;
    if (plat_raw_seek(h, offset) != 0 || !SetEndOfFile(h) ||
        plat_raw_size(h, &size) != 0)
        return -1;
    return size == offset ? 0 : win_fail(ERROR_WRITE_FAULT);
}

int plat_raw_sync(plat_handle h)
{
    return FlushFileBuffers(h) ? 0 : -1;
}

int plat_raw_close(plat_handle h)
{
    return CloseHandle(h) ? 0 : -1;
}

// Removes a link, never what it points to.
int plat_raw_remove(const char *name)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0)
        return -1;
    return DeleteFileW(path.s) ? 0 : -1;
}

// Clusters for the bytes, the end of the file left where it is; never
// fewer than the file has, since that would cut it. Where the file system
// cannot reserve clusters (FAT), plat_reserve writes them.
int plat_raw_reserve(plat_handle h, unsigned long size, unsigned long now)
{
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = (LONGLONG)(size > now ? size : now);
    if (SetFileInformationByHandle(h, FileAllocationInfo, &room, sizeof room))
        return 0;
    DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                   error == ERROR_CALL_NOT_IMPLEMENTED ||
                   error == ERROR_INVALID_PARAMETER
               ? 1
               : -1;
}

void plat_raw_set_error(long code)
{
    SetLastError((DWORD)code);
}

void plat_unique(unsigned char out[8])
{
    if (BCryptGenRandom(NULL, out, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return;
    // No generator: the time and the process.
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    unsigned long long v = (unsigned long long)t.QuadPart * 1000000007ull ^
                           (unsigned long long)GetCurrentProcessId() << 40 ^
                           GetTickCount64();
    for (int i = 0; i < 8; i++)
        out[i] = (unsigned char)(v >> (8 * i));
}

// FlushFileBuffers on the directory's handle writes its entries. A file
// system that cannot flush a directory (FAT) writes a file's entry with
// the file's own flush.
int plat_raw_sync_dir(const char *name)
{
    struct win_path dir;
    if (win_dir_path_of(name, &dir) != 0)
        return -1;
    HANDLE h =
        CreateFileW(dir.s, GENERIC_READ | GENERIC_WRITE, WIN_SHARE_ALL, NULL,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int synced = FlushFileBuffers(h) || GetLastError() == ERROR_INVALID_FUNCTION
                     ? 0
                     : -1;
    if (synced != 0)
        return win_close_failing(h);
    CloseHandle(h);
    return 0;
}

// A link counts, not what it points to: the attributes are the name's own.
int plat_raw_exists(const char *name)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0)
        return -1;
    // A deleted file whose name stays while it is open elsewhere is gone.
    if (GetFileAttributesW(path.s) != INVALID_FILE_ATTRIBUTES)
        return win_delete_pending(&path) ? 0 : 1;
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && win_delete_pending(&path))
        return 0;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? 0
               : win_fail(error);
}

// A regular file with one name, owned by the user (or by the owner the
// user's token gives new objects).
int plat_raw_is_own(plat_handle h)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nNumberOfLinks != 1)
        return 0;
    union {
        SECURITY_DESCRIPTOR sd;
        char bytes[512];
    } sd;
    DWORD size;
    PSID owner;
    BOOL defaulted;
    if (!GetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION, &sd, sizeof sd,
                                 &size) ||
        !GetSecurityDescriptorOwner(&sd, &owner, &defaulted) || !owner)
        return 0;
    union {
        SID sid;
        char bytes[128];
    } user, token_owner;
    if (win_token_sids(&user, &token_owner) != 0)
        return 0;
    return EqualSid(owner, &user) || EqualSid(owner, &token_owner);
}

// The owner of a tmp.ini that another user's update made, which admits
// its owner alone, is not for this user to read (READ_CONTROL is the
// owner's): it cannot be told.
int plat_owner_of(const char *, long *)
{
    return 0;
}

// Writes the volume serial number and the file index of `id` into `serial`.
static void win_serial_in(const struct win_id *id,
                          char serial[PLAT_SERIAL_SIZE])
{
    static const char digits[] = "0123456789abcdef";
    char text[PLAT_SERIAL_SIZE];
    int n = 0;
    for (int pass = 0; pass < 2; pass++) {
        unsigned long long v = pass ? id->index : id->serial;
        int len = 1;
        while (len < 16 && (v >> (4 * len)) != 0)
            len++;
        for (int i = len - 1; i >= 0; i--)
            text[n++] = digits[(v >> (4 * i)) & 15];
        if (pass == 0)
            text[n++] = ':';
    }
    for (int i = 0; i < PLAT_SERIAL_SIZE; i++)
        serial[i] = i < n ? text[i] : 0;
}

// Writes the volume serial number and the file index of `h` into `serial`.
static int win_serial_of(HANDLE h, char serial[PLAT_SERIAL_SIZE])
{
    struct win_id id;
    if (win_id_of(h, &id, NULL) != 0)
        return -1;
    win_serial_in(&id, serial);
    return 0;
}

int plat_raw_identify(plat_handle h, const char *name, struct plat_file_id *id)
{
    // The final path, links resolved: the name still opens the file when
    // the current directory has changed, and "rb" (which follows no link)
    // can open it.
    static_assert(PLAT_SERIAL_SIZE >= 34, "16 hex digits, ':', 16 more, 0");
    struct win_path final_path;
    DWORD n = GetFinalPathNameByHandleW(h, final_path.s, PLAT_NAME_SIZE,
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // Wine gives no final path longer than MAX_PATH (ERROR_MORE_DATA with
    // room for it): then the full path of the name it was opened by, which
    // names it too while the serial is checked.
    if (n == 0 && GetLastError() == ERROR_MORE_DATA &&
        win_path_of(name, &final_path) == 0)
        n = (DWORD)lstrlenW(final_path.s);
    if (n == 0)
        return -1;
    if (n >= PLAT_NAME_SIZE ||
        win_utf8_of(final_path.s, id->name, PLAT_NAME_SIZE - 1) != 0)
        return win_fail(ERROR_FILENAME_EXCED_RANGE);
    return win_serial_of(h, id->serial);
}

// Returns 1 when the serials are the same.
static int win_same_serial(const char *a, const char *b)
{
    for (int i = 0; i < PLAT_SERIAL_SIZE; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

int plat_raw_is_file(plat_handle h, const char *, const struct plat_file_id *id)
{
    char serial[PLAT_SERIAL_SIZE]; // the serial alone tells
    if (win_serial_of(h, serial) != 0)
        return -1;
    return win_same_serial(serial, id->serial);
}

// Stores the identity of what `name` names (a directory too), with no
// right but to its attributes.
static int win_id_of_name(const char *name, struct win_id *id)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0)
        return -1;
    HANDLE h = CreateFileW(path.s, FILE_READ_ATTRIBUTES, WIN_SHARE_ALL, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int r = win_id_of(h, id, NULL);
    CloseHandle(h);
    return r;
}

int plat_raw_names_file(const char *name, const struct plat_file_id *id)
{
    struct win_id named;
    char serial[PLAT_SERIAL_SIZE];
    if (win_id_of_name(name, &named) != 0) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? 0
                   : -1;
    }
    win_serial_in(&named, serial);
    return win_same_serial(serial, id->serial);
}

// Stores the size, times and attributes of what `name` names in *data.
static int win_data_of_name(const char *name, WIN32_FILE_ATTRIBUTE_DATA *data)
{
    struct win_path path;
    if (win_path_of(name, &path) != 0 ||
        !GetFileAttributesExW(path.s, GetFileExInfoStandard, data))
        return -1;
    return 0;
}

// Two names of one file have the same size, times and attributes, so most
// pairs are told apart without an open: an open holds a file that another
// update may be removing (tmp.ini), and Windows keeps a removed file's
// name until its last handle is closed, so that update's successor could
// not create it anew.
int plat_same_file(const char *a, const char *b)
{
    WIN32_FILE_ATTRIBUTE_DATA da, db;
    if (win_data_of_name(a, &da) != 0 || win_data_of_name(b, &db) != 0 ||
        da.dwFileAttributes != db.dwFileAttributes ||
        da.nFileSizeHigh != db.nFileSizeHigh ||
        da.nFileSizeLow != db.nFileSizeLow ||
        CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime) != 0)
        return 0;
    struct win_id ia, ib;
    return win_id_of_name(a, &ia) == 0 && win_id_of_name(b, &ib) == 0 &&
           ia.serial == ib.serial && ia.index == ib.index;
}

// Sets or clears the hidden attribute of the open `h`; the times stay.
static int win_set_hidden(HANDLE h, int hidden)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return -1;
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = hidden
                               ? info.dwFileAttributes | FILE_ATTRIBUTE_HIDDEN
                               : info.dwFileAttributes & ~FILE_ATTRIBUTE_HIDDEN;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)
               ? 0
               : -1;
}

// The file was created hidden; publishing shows it, as on DOS, and puts
// the attribute on disk with the file's entry.
int plat_raw_publish(plat_handle *h, const char *, unsigned long)
{
    return win_set_hidden(*h, 0) == 0 && FlushFileBuffers(*h) ? 0 : -1;
}

int plat_raw_is_unpublished(plat_handle h, const char *)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

// Deletes the open file of `h` through a handle of its own: the file
// itself, whatever name it has now. Its name goes at once where the file
// system can (POSIX semantics, Windows 10 on NTFS). Elsewhere a deleted
// file keeps its name until its last handle, another program's too, is
// closed, which would keep the next update from creating tmp.ini: the
// file, already deleted, is renamed to `gone` (a unique name in its
// directory) so that the name is free at once; where that fails, the
// next create waits for it (win_create_new).
static int win_delete_open(HANDLE h, const struct win_path *gone)
{
    HANDLE d = ReOpenFile(h, DELETE, WIN_SHARE_ALL, 0);
    if (d == INVALID_HANDLE_VALUE)
        return -1;
    struct {
        DWORD flags;
    } posix = {0x1 | 0x2}; // FILE_DISPOSITION_FLAG_DELETE, _POSIX_SEMANTICS
    // FileDispositionInfoEx, which older headers do not name.
    const FILE_INFO_BY_HANDLE_CLASS ex = (FILE_INFO_BY_HANDLE_CLASS)21;
    if (SetFileInformationByHandle(d, ex, &posix, sizeof posix)) {
        CloseHandle(d);
        return 0;
    }
    FILE_DISPOSITION_INFO plain = {TRUE};
    if (!SetFileInformationByHandle(d, FileDispositionInfo, &plain,
                                    sizeof plain))
        return win_close_failing(d);
    if (gone) {
        union {
            FILE_RENAME_INFO info;
            char bytes[sizeof(FILE_RENAME_INFO) + sizeof gone->s];
        } rename = {};
        DWORD len = (DWORD)lstrlenW(gone->s);
        rename.info.ReplaceIfExists = FALSE;
        rename.info.FileNameLength = len * sizeof(wchar_t);
        __builtin_memcpy(rename.info.FileName, gone->s, len * sizeof(wchar_t));
        SetFileInformationByHandle(d, FileRenameInfo, &rename, sizeof rename);
    }
    CloseHandle(d);
    return 0;
}

// Stores in `gone` a name in the directory of `name` that no file has:
// "~gone-" and 16 hex digits. Returns 0 or -1.
static int win_gone_name(const char *name, struct win_path *gone)
{
    if (win_dir_path_of(name, gone) != 0)
        return -1;
    unsigned at = (unsigned)lstrlenW(gone->s);
    if (at + 24 >= PLAT_NAME_SIZE)
        return -1;
    if (gone->s[at - 1] != L'\\')
        gone->s[at++] = L'\\';
    const wchar_t *prefix = L"~gone-";
    for (; *prefix; prefix++)
        gone->s[at++] = *prefix;
    unsigned char u[8];
    plat_unique(u);
    for (int i = 0; i < 8; i++) {
        gone->s[at++] = L"0123456789abcdef"[u[i] >> 4];
        gone->s[at++] = L"0123456789abcdef"[u[i] & 15];
    }
    gone->s[at] = 0;
    return 0;
}

// Removed through the stream's own file, after checking that the name
// still names it: a file put under the name meanwhile is somebody's.
int plat_raw_discard(plat_handle h, const char *name)
{
    struct win_id held, named;
    if (win_id_of(h, &held, NULL) != 0 || win_id_of_name(name, &named) != 0 ||
        held.serial != named.serial || held.index != named.index)
        return 0;
    struct win_path gone;
    return win_delete_open(h, win_gone_name(name, &gone) == 0 ? &gone : NULL);
}
