/* Windows backend: streams over Win32 file handles. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

/* A HANDLE, kept without <windows.h> so that the module's sources and the
   programs need not take in the whole API. */
typedef void *plat_handle;

/* What plat_hold keeps: whether its console handler went in. */
typedef struct {
    int installed;
} plat_held;

/* The same sizes as on Linux: a lookup reads through one buffer of
   PLAT_BUF_SIZE bytes, an update's two streams take PLAT_UPDATE_BUF_SIZE
   each (see platform/linux/plat_config.h). */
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

/* The journal's names of a file: its final path ("\\?\C:\dir\app.ini", in
   UTF-8), and "volume:index" in hex, the volume's serial number and the
   file's index on it. A path that does not fit PLAT_NAME_SIZE bytes, the
   terminating zero included, is not opened. */
#define PLAT_NAME_SIZE 4096
#define PLAT_KEY_SIZE 40

/* What joins a directory and a name. */
#define PLAT_PATH_SEPARATOR '\\'

#endif
