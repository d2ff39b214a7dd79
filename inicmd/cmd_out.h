// cmd_out.h - where the ini command's text goes: standard output for
// values, the error output for messages and the usage text, so that
// "ini get ... > FILE" holds nothing but the value. One small file for
// each build supplies them.
#ifndef INICMD_CMD_OUT_H
#define INICMD_CMD_OUT_H

// Writes `text` to standard output (on DOS, LF as CR LF). Returns 0, or
// -1 when the write failed.
int cmd_out(const char *text);

// Writes `text` to the error output (on DOS, LF as CR LF).
void cmd_err(const char *text);

#endif
