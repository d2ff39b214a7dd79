// The one place that calls DOS, the critical-error handler that answers
// for the user, and the exit. Written in assembly: the compiler's 16-bit
// code for a call through a register structure is three times as long.
//
// A critical error (a write-protected disk, a drive not ready, a missing
// floppy, a bad sector) makes DOS call int 24h, whose own handler asks
// "Abort, Retry, Fail?" and waits for a key, which would hang a batch file.
// Every program of this runtime points int 24h at dos_critical_handler
// before main and back at DOS's handler on exit (DOS also puts it back from
// the PSP when a program ends). The handler keeps the error's cause and
// answers "fail": the DOS call then fails with error 83 ("fail on INT
// 24"), and dos_call reports the cause instead, as DOS's extended error
// codes have it: 19 + the cause (19 write-protected, 20 unknown unit, 21
// drive not ready, ...). Where DOS does not allow "fail" for an error, it
// aborts the program instead; the opens, creates, writes, commits and
// closes of the DOS tests were all let fail.
#include "dos.h"
#include "plat_os.h"

extern "C" {
uint8_t dos_critical;      // 19 + the cause of a critical error, or 0
uint32_t dos_old_critical; // DOS's int 24h vector: offset, then segment
uint16_t dos_last_error;   // the code of the last call that failed
}

// dos_call: EAX holds the registers' offset (-mregparm=3). EBX, ESI, EDI,
// EBP and ES are the caller's and kept; DF is clear throughout.
// dos_critical_handler: DOS calls it with the cause in DI's low byte; it
// must keep every register but AL, which it sets to 3 (fail). Its IRET
// also serves plat_hold as a Ctrl-Break handler that does nothing.
// dos_swap_vector: AL the interrupt, DX:CX its new handler's offset and
// segment (0: the program's own); returns the old one in EAX (segment in
// the high half).
// dos_exit: AL the exit status.
asm(".text\n"
    ".code16\n"
    ".globl dos_call\n"
    "dos_call:\n"
    "    pushl %ebp\n"
    "    pushl %edi\n"
    "    pushl %esi\n"
    "    pushl %ebx\n"
    "    pushw %es\n"
    "    movw %ax, %bp\n"
    "    pushw %bp\n"
    "    movw 2(%bp), %bx\n"
    "    movw 4(%bp), %cx\n"
    "    movw 6(%bp), %dx\n"
    "    movw 8(%bp), %si\n"
    "    movw 10(%bp), %di\n"
    "    movw 0(%bp), %ax\n"
    "    movb $0, dos_critical\n"
    "    int $0x21\n"
    "    popw %bp\n"
    "    movw %ax, 0(%bp)\n"
    "    movw %bx, 2(%bp)\n"
    "    movw %cx, 4(%bp)\n"
    "    movw %dx, 6(%bp)\n"
    "    movw %si, 8(%bp)\n"
    "    movw %di, 10(%bp)\n"
    "    jnc 3f\n"
    "    movb dos_critical, %cl\n"
    "    testb %cl, %cl\n"
    "    jz 1f\n"
    "    movzbw %cl, %ax\n"
    "1:  testw %ax, %ax\n"
    "    jnz 2f\n"
    "    decw %ax\n"
    "2:  movw %ax, dos_last_error\n"
    "    jmp 4f\n"
    "3:  xorw %ax, %ax\n"
    "4:  movzwl %ax, %eax\n"
    "    popw %es\n"
    "    popl %ebx\n"
    "    popl %esi\n"
    "    popl %edi\n"
    "    popl %ebp\n"
    "    retl\n"
    "\n"
    ".globl dos_critical_handler\n"
    "dos_critical_handler:\n"
    "    pushw %ax\n"
    "    movw %di, %ax\n"
    "    addb $19, %al\n"
    "    movb %al, %cs:dos_critical\n"
    "    popw %ax\n"
    "    movb $3, %al\n"
    ".globl dos_iret\n"
    "dos_iret:\n"
    "    iret\n"
    "\n"
    ".globl dos_swap_vector\n"
    "dos_swap_vector:\n"
    "    pushl %ebx\n"
    "    pushw %es\n"
    "    pushw %ds\n"
    "    pushw %ax\n"
    "    movb $0x35, %ah\n"
    "    int $0x21\n"
    "    popw %ax\n"
    "    jcxz 1f\n"
    "    movw %cx, %ds\n"
    "1:  movb $0x25, %ah\n"
    "    int $0x21\n"
    "    popw %ds\n"
    "    movw %es, %ax\n"
    "    shll $16, %eax\n"
    "    movw %bx, %ax\n"
    "    popw %es\n"
    "    popl %ebx\n"
    "    retl\n"
    "\n"
    ".globl dos_exit\n"
    "dos_exit:\n"
    "    pushw %ax\n"
    "    movb $0x24, %al\n"
    "    movw dos_old_critical, %dx\n"
    "    movw dos_old_critical+2, %cx\n"
    "    calll dos_swap_vector\n"
    "    popw %ax\n"
    "    movb $0x4c, %ah\n"
    "    int $0x21\n"
    ".code16gcc\n");

long plat_last_error(void)
{
    return dos_last_error;
}
