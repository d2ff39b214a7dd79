// DOS backend: the .COM's entry, the command line, and the memory
// routines that the compiler may call. DOS starts a .COM at 0x100
// with CS = DS = ES = SS, the PSP at offset 0 and SP at the top of the
// segment.
#include <stddef.h>

#include "dos.h"
#include "ini/dosrt.h"

int main(int argc, char **argv);
extern "C" void dos_start_main() __attribute__((noreturn));

// The stub first makes sure the program can run at all, in instructions
// that every 8086 knows, since the compiled code needs a 386:
//  - FLAGS bits 12-15 are stuck at 1 on an 8086 or 80186 and at 0 on a
//    286 in real mode; a 386 lets bits 12-14 change;
//  - int 21h 30h gives the DOS version (AL major, AH minor; AL = 0 before
//    DOS 2), which must be 3.30 or later.
// Otherwise it prints one line with function 09h and ends with exit status
// 1 (4Ch; int 20h where DOS 1 does not know 4Ch). Then it clears the high
// half of ESP (the compiled code addresses the stack through it), zeroes
// .bss, points int 24h at the runtime's critical-error handler (see
// dos_call.cpp) and calls dos_start_main with a 32-bit call as the
// compiled code expects.
asm(".section .text.start, \"ax\"\n"
    ".code16\n"
    ".globl _start\n"
    "_start:\n"
    "    cld\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    movw %ax, %cx\n"
    "    andw $0x0fff, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    andw $0xf000, %ax\n"
    "    cmpw $0xf000, %ax\n"
    "    je 1f\n"
    "    movw %cx, %ax\n"
    "    orw $0x7000, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    pushw %cx\n"
    "    popfw\n"
    "    testw $0x7000, %ax\n"
    "    jz 1f\n"
    "    movw $0x3000, %ax\n"
    "    int $0x21\n"
    "    cmpb $3, %al\n"
    "    ja 3f\n"
    "    jb 2f\n"
    "    cmpb $30, %ah\n"
    "    jae 3f\n"
    "2:  movw $dos_need_dos, %dx\n"
    "    jmp 4f\n"
    "1:  movw $dos_need_386, %dx\n"
    "4:  movb $0x09, %ah\n"
    "    int $0x21\n"
    "    movw $0x4c01, %ax\n"
    "    int $0x21\n"
    "    int $0x20\n"
    "3:  movzwl %sp, %esp\n"
    "    movw $__bss_start, %di\n"
    "    movw $__bss_end, %cx\n"
    "    subw %di, %cx\n"
    "    xorb %al, %al\n"
    "    rep stosb\n"
    "    movb $0x24, %al\n"
    "    movw $dos_critical_handler, %dx\n"
    "    xorw %cx, %cx\n"
    "    calll dos_swap_vector\n"
    "    movl %eax, dos_old_critical\n"
    "    calll dos_start_main\n"
    "dos_need_386:\n"
    "    .ascii \"This program needs a 386 or later processor.\\r\\n$\"\n"
    "dos_need_dos:\n"
    "    .ascii \"This program needs DOS 3.3 or later.\\r\\n$\"\n"
    ".code16gcc\n"
    ".text\n");

enum {
    DOS_TAIL_LENGTH = 0x80, // PSP: length of the command tail
    DOS_TAIL = 0x81,        // PSP: the tail itself, ended by a CR
    DOS_MAX_ARGS = 64       // 127 characters hold at most 64 words
};

// Splits the command tail into words: `text` receives them, each ended by
// a zero byte, and argv points at each. A word ends at a blank or tab
// outside double quotes; the quotes themselves are dropped.
static int dos_split_args(const char *tail, unsigned len, char *text,
                          char **argv)
{
    static char dos_no_name[] = "";
    int argc = 0;
    argv[argc++] = dos_no_name;
    unsigned i = 0;
    while (i < len) {
        if (tail[i] == ' ' || tail[i] == '\t') {
            i++;
            continue;
        }
        argv[argc++] = text;
        int quoted = 0;
        for (; i < len && (quoted || (tail[i] != ' ' && tail[i] != '\t'));
             i++) {
            if (tail[i] == '"')
                quoted = !quoted;
            else
                *text++ = tail[i];
        }
        *text++ = 0;
    }
    argv[argc] = NULL;
    return argc;
}

// Returns the PSP's address, 0, out of the compiler's sight: it would take
// a read through a null pointer for an error.
static const volatile char *dos_psp()
{
    const volatile char *p;
    asm("xorl %0, %0" : "=r"(p));
    return p;
}

void dos_start_main()
{
    // Copied out of the PSP first: its tail is also the default disk
    // transfer area, which some DOS calls overwrite.
    static char text[128];
    static char *argv[DOS_MAX_ARGS + 2];
    const volatile char *psp = dos_psp();
    char tail[127];
    unsigned len = (unsigned char)psp[DOS_TAIL_LENGTH];
    if (len > sizeof tail)
        len = sizeof tail;
    unsigned n = 0;
    for (; n < len && psp[DOS_TAIL + n] != '\r'; n++)
        tail[n] = psp[DOS_TAIL + n];
    int argc = dos_split_args(tail, n, text, argv);
    dos_exit(main(argc, argv));
}
