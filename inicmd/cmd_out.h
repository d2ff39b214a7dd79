// cmd_out.h - what the ini command needs from the system it runs on: where
// its text goes (standard output for values, the error output for
// messages, so that "ini get ... > FILE" holds nothing but the value),
// standard input and the system's words for an error code (the rules of
// its names are the platform's, plat_os.h). One small file for each build
// supplies them.
#ifndef INICMD_CMD_OUT_H
#define INICMD_CMD_OUT_H

// Writes `text` to standard output (on DOS, LF as CR LF). Returns 0, or
// -1 when the write failed; cmd_out_error then gives the system's code.
int cmd_out(const char *text);
long cmd_out_error(void);

// Writes `text` to the error output (on DOS, LF as CR LF).
void cmd_err(const char *text);

// Returns the system's words for the error code `error` (Linux: errno;
// DOS: the DOS error code), or NULL when it has none for it.
const char *cmd_error_text(long error);

// Reads up to `size` bytes of standard input into `buf`. Returns the number
// read, 0 at its end, or -1 on an error.
long cmd_in(char *buf, unsigned size);

// Returns 1 when the system may have cut the command line (DOS: a command
// tail of 126 characters or more, the most the PSP holds), else 0.
int cmd_line_cut(void);

// Makes a private copy of standard input for the module, which reads only
// regular files: its name goes to `path` (`size` bytes). Returns 1 with
// the copy made, 0 where the build reads no file from standard input ("-"
// is then a name like any other), or -1 after printing why it failed.
int cmd_stdin_copy(char *path, unsigned size);

// Removes the copy that cmd_stdin_copy made.
void cmd_stdin_done(const char *path);

// For cmd_stdin_copy, once the copy `path` is open: copies the whole of
// standard input into it, `put` writing each piece whole (0, or -1), and
// `error` giving the system's code after a failed cmd_in or `put`. `dir`
// names where the copy is in a message. Returns 1, or -1 after printing
// why it failed, the copy removed.
int cmd_stdin_fill(const char *path, const char *dir,
                   int (*put)(const char *buf, long len), long (*error)(void));

// 1 where options may also be written with '/' ("/I", "/?"), as DOS
// programs take them.
extern const int cmd_slash_options;

// A line of the usage text on what the build takes beyond the verbs.
extern const char cmd_usage_note[];

#endif
