// ERR.COM N ARGS: runs \INI.COM with ARGS, its error output (handle 2)
// going to the file \R\CN.E, and ends with its exit status. The DOS
// shells cannot redirect the error output, where INI.COM's messages go;
// the case table's runner captures them with this.
//
// ARGS reach INI.COM as they stand in this program's own command tail,
// blanks and quotes included.
//
// It also measures how much of its 8 KB stack INI.COM took: before the
// run it paints the memory that DOS will give INI.COM, after it finds
// INI.COM's PSP there (int 20h at its start, ERR.COM's PSP as its
// parent's) and the lowest byte of the stack that is no longer paint;
// the bytes from there to the top of the segment go to \R\CN.S, in
// decimal, 8192 or more where the stack reached its floor (or past it).
// The interrupts that came while INI.COM ran took that stack too.
#include <stdint.h>

#include "dos.h"
#include "ini/dosrt.h"

enum {
    ERR_CREATE = 0x3C,
    ERR_CLOSE = 0x3E,
    ERR_WRITE = 0x40,
    ERR_FORCE_DUP = 0x46,
    ERR_ALLOCATE = 0x48,
    ERR_FREE = 0x49,
    ERR_RESIZE = 0x4A,
    ERR_EXEC = 0x4B,
    ERR_CHILD_STATUS = 0x4D,
    ERR_PARAGRAPHS = 0x1000, // the .COM's one 64 KB segment
    ERR_STACK = 0x2000,      // the runtime's stack, at the segment's top
    ERR_PAINT = 0xA5,        // what the memory is painted with
    ERR_PSP_PARENT = 0x16    // the PSP's word of its parent's PSP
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

// Fills `count` bytes at `segment`:`offset` with ERR_PAINT.
static void err_paint(uint16_t segment, uint16_t offset, uint16_t count)
{
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w2, %%es\n\t"
                 "rep stosb\n\t"
                 "popw %%es"
                 : "+D"(di), "+c"(cx)
                 : "r"(segment), "a"(ERR_PAINT)
                 : "memory");
}

// Returns the word at `segment`:`offset`.
static uint16_t err_peek(uint16_t segment, uint16_t offset)
{
    uint16_t word;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "movw %%es:(%%bx), %w0\n\t"
                 "popw %%es"
                 : "=r"(word)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return word;
}

// Paints the first 128 KB of the largest free block, where DOS puts the
// copy of the environment and then the program it runs, in its 64 KB.
// Returns the block's segment, 0 where there is no such block.
static uint16_t err_paint_free()
{
    enum { PAINTED = 2 * ERR_PARAGRAPHS, PART = 0x800 }; // 32 KB a fill
    struct dos_regs r = {};
    r.ax = ERR_ALLOCATE << 8;
    r.bx = 0xFFFF; // fails, and gives the largest block's size
    dos_call(&r);
    const uint16_t largest = r.bx;
    r = dos_regs{};
    r.ax = ERR_ALLOCATE << 8;
    r.bx = PAINTED;
    if (largest < PAINTED || dos_call(&r) != 0)
        return 0;
    const uint16_t block = r.ax;
    for (uint16_t p = 0; p < PAINTED; p += PART)
        err_paint((uint16_t)(block + p), 0, PART << 4);
    uint16_t ax = ERR_FREE << 8; // ES: the block
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : "r"(block)
                 : "memory", "cc");
    return block;
}

// The bytes of the stack that the program run from the painted `block`
// took; 0 where its PSP is not found.
static uint16_t err_stack_used(uint16_t block, uint16_t parent)
{
    for (uint16_t s = block; s < block + ERR_PARAGRAPHS; s++) {
        if (err_peek(s, 0) != 0x20CD || err_peek(s, ERR_PSP_PARENT) != parent)
            continue;
        uint16_t at = (uint16_t)(0x10000 - ERR_STACK - 2);
        while (at < 0xFFFE && (err_peek(s, at) & 0xFF) == ERR_PAINT)
            at++;
        return (uint16_t)(0xFFFE - at);
    }
    return 0;
}

// Writes `n` in decimal to the new file `name`. Returns 0, or -1.
static int err_write_number(const char *name, unsigned n)
{
    char digits[8];
    unsigned len = sizeof digits;
    do {
        digits[--len] = (char)('0' + n % 10);
        n /= 10;
    } while (n > 0 && len > 0);
    struct dos_regs r = {};
    r.ax = ERR_CREATE << 8;
    r.dx = dos_offset(name);
    if (dos_call(&r) != 0)
        return -1;
    const uint16_t handle = r.ax;
    r = dos_regs{};
    r.ax = ERR_WRITE << 8;
    r.bx = handle;
    r.cx = (uint16_t)(sizeof digits - len);
    r.dx = dos_offset(digits + len);
    int failed = dos_call(&r) != 0 || r.ax != sizeof digits - len;
    r = dos_regs{};
    r.ax = ERR_CLOSE << 8;
    r.bx = handle;
    failed |= dos_call(&r) != 0;
    return failed ? -1 : 0;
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
    const uint16_t painted = err_paint_free();
    if (painted == 0) {
        dos_puts(DOS_STDOUT, "ERR: no free block of 64 KB to paint\n");
        return 100;
    }
    if (err_exec("\\INI.COM", &block) != 0) {
        dos_puts(DOS_STDOUT, "ERR: cannot run \\INI.COM\n");
        return 100;
    }
    r = dos_regs{};
    r.ax = ERR_CHILD_STATUS << 8;
    dos_call(&r);
    const int status = r.ax & 0xFF;
    name[n - 1] = 'S';
    const uint16_t used = err_stack_used(painted, segment);
    if (used == 0 || err_write_number(name, used) != 0) {
        dos_puts(DOS_STDOUT, "ERR: cannot measure INI.COM's stack\n");
        return 100;
    }
    return status;
}
