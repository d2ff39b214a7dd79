// The one place that calls DOS.
#include "dos.h"

uint16_t dos_call(struct dos_regs *r)
{
    uint8_t carry;
    asm volatile("int $0x21\n\t"
                 "setc %0"
                 : "=qm"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx),
                   "+d"(r->dx), "+S"(r->si), "+D"(r->di)
                 :
                 : "cc", "memory");
    return carry ? (r->ax ? r->ax : 0xFFFF) : 0;
}
