// dos.h - the DOS backend's own parts: the int 21h call, the console
// writer and the formatting that the C library would do elsewhere.
#ifndef DOS_DOS_H
#define DOS_DOS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// The registers that int 21h takes and returns. DS and ES are the .COM's
// single segment throughout.
struct dos_regs {
    uint16_t ax, bx, cx, dx, si, di;
};

extern "C" {

// Calls int 21h with `r` and stores what it returns there. Returns 0, or
// the DOS error code when DOS set the carry flag (a critical error's own
// code, 19 + its cause, where DOS reports only that the call failed), which
// is also kept in dos_last_error.
uint16_t dos_call(struct dos_regs *r);

// The code of the last call that failed: dos_call's, or one that the
// backend sets where DOS reports no error (39 for a write that fell short
// or for no room on the disk).
extern uint16_t dos_last_error;

// Points interrupt vector `n` at `offset`:`segment` (segment 0: the
// program's own) and returns the old vector, its segment in the high half.
uint32_t dos_swap_vector(uint8_t n, uint16_t offset, uint16_t segment);

// An IRET: a handler that does nothing.
void dos_iret(void);
}

// DOS's error codes that the backend sets itself.
enum { DOS_ERROR_DISK_FULL = 39 };

// Returns the 16-bit offset of `p` within the segment, for DX, SI or DI.
static inline uint16_t dos_offset(const void *p)
{
    return (uint16_t)(uintptr_t)p;
}

// Writes `len` bytes of `text` to `handle`, every LF as CR LF: the one
// place that knows the console's newline. Returns 0, or -1 when a write
// failed or was short.
int dos_write_text(int handle, const char *text, size_t len);

// Formats "%s", "%x" and "%u" (of unsigned int) into `out` of `size`
// bytes (size >= 1), cutting the text to fit; returns its length.
size_t dos_format(char *out, size_t size, const char *format, va_list ap);

// Formats into a bounded buffer and writes it to standard output (handle
// 1): dos_printf and the driver's plat_printf, each a copy of its own, so
// that a program takes in no call between its printing and this.
__attribute__((always_inline)) static inline void
dos_vprintf(const char *format, va_list ap)
{
    char text[256];
    size_t len = dos_format(text, sizeof text, format, ap);
    dos_write_text(1, text, len);
}

#endif
