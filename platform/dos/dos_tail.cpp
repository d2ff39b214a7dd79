// DOS backend: the length of the command tail, for a program that must
// tell a whole command line from one that DOS may have cut. A file of its
// own, so that only a program that asks takes it in.
#include "ini/dosrt.h"

enum { DOS_TAIL_LENGTH = 0x80 }; // PSP: length of the command tail

unsigned dos_tail_length(void)
{
    // The PSP is at offset 0 of the segment: its address is taken out of
    // the compiler's sight, which would take a read through a null pointer
    // for an error.
    const volatile unsigned char *psp;
    asm("xorl %0, %0" : "=r"(psp));
    return psp[DOS_TAIL_LENGTH];
}
