// ERR.COM N ARGS: runs \INI.COM with ARGS, its error output (handle 2)
// going to the file \R\CN.E, and ends with its exit status. The DOS
// shells cannot redirect the error output, where INI.COM's messages go;
// the case table's runner captures them with this.
//
// ARGS reach INI.COM as they stand in this program's own command tail,
// blanks and quotes included.
#include <stdint.h>

#include "dos.h"
#include "ini/dosrt.h"

enum {
    ERR_CREATE = 0x3C,
    ERR_CLOSE = 0x3E,
    ERR_FORCE_DUP = 0x46,
    ERR_RESIZE = 0x4A,
    ERR_EXEC = 0x4B,
    ERR_CHILD_STATUS = 0x4D,
    ERR_PARAGRAPHS = 0x1000 // the .COM's one 64 KB segment
};

// The stack pointer across the exec, which DOS 2 did not keep.
static uint16_t err_saved_sp asm("err_saved_sp") __attribute__((used));

// EXEC's parameter block: the environment (0: a copy of ours), then far
// pointers to the command tail and the two FCBs.
struct __attribute__((packed)) err_exec_block {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

// Runs the program `name` with `block` (int 21h 4B00h). Returns 0, or the
// DOS error code. The child leaves every register but CS:IP as it likes,
// the 32-bit halves included: the stack is put back from err_saved_sp, the
// segments from CS, the direction flag cleared.
static uint16_t err_exec(const char *name, struct err_exec_block *block)
{
    uint16_t ax = ERR_EXEC << 8, bx = dos_offset(block), dx = dos_offset(name);
    uint8_t carry;
    asm volatile("pushl %%ebp\n\t"
                 "movw %%sp, %%cs:err_saved_sp\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bx\n\t"
                 "cli\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movw %%cs:err_saved_sp, %%sp\n\t"
                 "sti\n\t"
                 "movw %%bx, %%ds\n\t"
                 "movw %%bx, %%es\n\t"
                 "movzwl %%sp, %%esp\n\t"
                 "popl %%ebp\n\t"
                 "setc %0\n\t"
                 "cld"
                 : "=qm"(carry), "+a"(ax), "+b"(bx), "+d"(dx)
                 :
                 : "ecx", "esi", "edi", "memory", "cc");
    return carry ? ax : 0;
}

static const volatile char *err_psp()
{
    const volatile char *p;
    asm("xorl %0, %0" : "=r"(p));
    return p;
}

int main(int, char **)
{
    const volatile char *psp = err_psp();
    unsigned len = (unsigned char)psp[0x80], i = 0;
    while (i < len && psp[0x81 + i] == ' ')
        i++;
    char name[16] = "\\R\\C";
    unsigned n = 4;
    while (i < len && psp[0x81 + i] != ' ' && n < 10)
        name[n++] = psp[0x81 + i++];
    name[n++] = '.';
    name[n++] = 'E';
    name[n] = 0;
    // The child's tail: the rest, from the blank after N, and its CR.
    static char tail[128];
    unsigned t = 0;
    for (; i < len && psp[0x81 + i] != '\r'; i++)
        tail[1 + t++] = psp[0x81 + i];
    tail[0] = (char)t;
    tail[1 + t] = '\r';

    struct dos_regs r = {};
    r.ax = ERR_CREATE << 8;
    r.dx = dos_offset(name);
    if (dos_call(&r) != 0) {
        dos_puts(DOS_STDOUT, "ERR: cannot create the file\n");
        return 100;
    }
    uint16_t handle = r.ax;
    r = dos_regs{};
    r.ax = ERR_FORCE_DUP << 8;
    r.bx = handle;
    r.cx = 2;
    uint16_t failed = dos_call(&r);
    r = dos_regs{};
    r.ax = ERR_CLOSE << 8;
    r.bx = handle;
    dos_call(&r);
    r = dos_regs{};
    r.ax = ERR_RESIZE << 8;
    r.bx = ERR_PARAGRAPHS;
    failed |= dos_call(&r);
    if (failed) {
        dos_puts(DOS_STDOUT, "ERR: cannot redirect or free memory\n");
        return 100;
    }

    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    struct err_exec_block block = {
        0, dos_offset(tail), segment, 0x5C, segment, 0x6C, segment};
    if (err_exec("\\INI.COM", &block) != 0) {
        dos_puts(DOS_STDOUT, "ERR: cannot run \\INI.COM\n");
        return 100;
    }
    r = dos_regs{};
    r.ax = ERR_CHILD_STATUS << 8;
    dos_call(&r);
    return r.ax & 0xFF;
}
