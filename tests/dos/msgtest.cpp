// MSGTEST.COM: the message table (tests/message_table.h) on DOS. Each
// row's line is said by the command's own sources (cmd_begin, then
// cmd_failed on the row's reason), its error output going to a file for
// the while, and compared with the row's line, the DOS backend's words for
// its error code in place of its '%'. Prints "ok", or each line that
// differs.
#define MESSAGE_TABLE_DOS 1

#include "dos.h"
#include "ini/dosrt.h"
#include "message_table.h"

enum {
    MSG_CREATE = 0x3C,
    MSG_OPEN = 0x3D,
    MSG_CLOSE = 0x3E,
    MSG_READ = 0x3F,
    MSG_DELETE = 0x41,
    MSG_DUP = 0x45,
    MSG_FORCE_DUP = 0x46
};

static const char MSG_FILE[] = "MSG.TXT";
static char said[600], want[600];

// Calls int 21h `function` with BX, CX and DX; returns AX, or -1.
static long msg_call(uint8_t function, uint16_t bx, uint16_t cx, uint16_t dx)
{
    struct dos_regs r = {};
    r.ax = (uint16_t)(function << 8);
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return dos_call(&r) != 0 ? -1 : (long)r.ax;
}

// Runs cmd_failed on `c` with its error output in MSG.TXT, then reads that
// back into `said` with each CR LF as LF. Returns the exit status, or -1.
static int msg_say(const struct cmd_call *c, int16_t result)
{
    long file = msg_call(MSG_CREATE, 0, 0, dos_offset(MSG_FILE));
    long saved = msg_call(MSG_DUP, DOS_STDERR, 0, 0);
    if (file < 0 || saved < 0 ||
        msg_call(MSG_FORCE_DUP, (uint16_t)file, DOS_STDERR, 0) < 0)
        return -1;
    msg_call(MSG_CLOSE, (uint16_t)file, 0, 0);
    int status = cmd_failed(c, result);
    msg_call(MSG_FORCE_DUP, (uint16_t)saved, DOS_STDERR, 0);
    msg_call(MSG_CLOSE, (uint16_t)saved, 0, 0);

    file = msg_call(MSG_OPEN, 0, 0, dos_offset(MSG_FILE));
    long n = file < 0 ? -1
                      : msg_call(MSG_READ, (uint16_t)file, sizeof said - 1,
                                 dos_offset(said));
    msg_call(MSG_CLOSE, (uint16_t)file, 0, 0);
    msg_call(MSG_DELETE, 0, 0, dos_offset(MSG_FILE));
    if (n < 0)
        return -1;
    unsigned to = 0;
    for (long i = 0; i < n; i++)
        if (!(said[i] == '\r' && i + 1 < n && said[i + 1] == '\n'))
            said[to++] = said[i];
    said[to] = 0;
    return status;
}

// Appends `text` to `want` at *at.
static void msg_append(unsigned *at, const char *text)
{
    while (*text && *at + 1 < sizeof want)
        want[(*at)++] = *text++;
    want[*at] = 0;
}

// The row's line in `want`: its '%' made ": " and the words for `error`.
static void msg_expect(const char *line, long error)
{
    unsigned at = 0;
    for (; *line; line++) {
        if (*line != '%') {
            const char c[2] = {*line, 0};
            msg_append(&at, c);
            continue;
        }
        msg_append(&at, ": ");
        const char *words = plat_error_text(error);
        if (words) {
            msg_append(&at, words);
            continue;
        }
        char digits[12];
        unsigned i = sizeof digits - 1;
        digits[i] = 0;
        unsigned long n = (unsigned long)error;
        do
            digits[--i] = (char)('0' + n % 10);
        while ((n /= 10) > 0 && i > 0);
        msg_append(&at, "error ");
        msg_append(&at, digits + i);
    }
}

static int msg_same(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

int main(int, char **)
{
    int failures = 0;
    for (const struct message_case &row : message_cases) {
        struct cmd_call c;
        msg_expect(row.said, row.error);
        int status = message_call(&c, &row);
        if (status == 0)
            status = msg_say(&c, row.result);
        if (status != message_status(&row) || !msg_same(said, want)) {
            dos_printf("FAIL status %u: %s", (unsigned)status, said);
            dos_printf("     wanted: %s", want);
            failures++;
        }
        cmd_end(&c);
    }
    if (failures == 0)
        dos_printf("ok\n");
    return failures != 0;
}
