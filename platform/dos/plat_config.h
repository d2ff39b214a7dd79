/* DOS backend: streams over DOS file handles, in one 64 KB segment. */
#ifndef PLAT_CONFIG_H
#define PLAT_CONFIG_H

#include <stdint.h>

typedef uint16_t plat_handle;

/* What plat_hold keeps: the Ctrl-Break vector (int 23h) to put back. */
typedef struct {
    uint16_t offset, segment;
} plat_held;

/* Small, since everything shares the .COM's segment; at least one piece and
   one byte more (100) so that reading works. */
#define PLAT_BUF_SIZE 512
#define PLAT_UPDATE_BUF_SIZE 512

/* Small over fast: the bulk pass goes piece by piece, and a copy goes
   through the output's buffer; the results are the same. */
#define PLAT_FAST 0

/* DOS reserves nothing: plat_reserve counts the drive's free clusters. */
#define PLAT_RESERVE_BY_WRITING 0

/* The error of an open refused because the name is a device (CON, NUL,
   ...), not a file: DOS's "invalid format", which no open gives. */
#define PLAT_ERROR_NOT_FILE 0x0B

/* Whether the error of a refused open says the name is not there: file
   not found (2), or path not found (3) for its directory. */
#define PLAT_ERROR_MISSING(error) ((error) == 2 || (error) == 3)

/* One program runs at a time: nothing is locked. */
#define PLAT_LOCKS 0
#define PLAT_LOCK_DIRECTORY_BY_NAME 0

/* The journal's names of a file: its canonical name (int 21h 60h fills
   128 bytes) is all there is. */
#define PLAT_NAME_SIZE 128
#define PLAT_SERIAL_SIZE 1

/* What joins a directory and a name. */
#define PLAT_PATH_SEPARATOR '\\'

/* How the system's text files end their lines: CR LF. */
#define PLAT_LINE_END_CRLF 1

/* For the programs (plat_console.h): options may be written with '/'
   ("/?"), as DOS's programs take them; plat_stdin_copy makes no copy of
   standard input, which a program reads as it comes. */
#define PLAT_SLASH_OPTIONS 1
#define PLAT_STDIN_COPY 0

/* For the programs: the longest value, key or section name that they
   take or give, in bytes (their buffers hold it and a zero byte), small:
   code, data and the stack share the .COM's one 64 KB segment, and DOS's
   command line holds 126 characters. */
#define PLAT_TEXT_LIMIT 4096L

#endif
