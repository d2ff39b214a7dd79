/*
 * dosrt.h - the small runtime of a DOS .COM built with the ini package:
 * start-up, the command line, console output and the exit status. Valid C
 * and C++, with C linkage.
 *
 * The start-up code checks for a 386 or later and DOS 3.3 or later (else it
 * prints one line saying what is needed and ends with exit status 1), then
 * calls
 *
 *     int main(int argc, char **argv);
 *
 * with the words of the command line from the PSP: blanks and tabs separate
 * words, and a pair of double quotes keeps blanks inside one ("a b" is one
 * word; the quotes are not part of it). argv[0] is the empty string (the
 * runtime does not look up the program's name), argv[argc] is NULL. What
 * main returns, its low 8 bits, is the exit status (ERRORLEVEL).
 *
 * There is no heap, no stdio and no exit handlers; .bss is zeroed and there
 * are no constructors. The stack is 8 KB at the top of the 64 KB segment.
 *
 * A critical error (a write-protected disk, a drive not ready, a missing
 * floppy) never stops the program at DOS's "Abort, Retry, Fail?": from
 * start-up to exit, int 24h points at the runtime's handler, which answers
 * "fail", so the DOS call that met the error fails (with the error's own
 * code, 19 + its cause, where DOS would report 83, "fail on INT 24").
 */
#ifndef INI_DOSRT_H
#define INI_DOSRT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The handles DOS opens for every program. */
#define DOS_STDIN 0
#define DOS_STDOUT 1
#define DOS_STDERR                                                             \
    2 /* the console, even when standard output is redirected                  \
       */

/* Writes the zero-terminated `text` to `handle`, every LF as CR LF.
   Returns 0, or -1 when DOS failed the write or wrote less (a full disk). */
int dos_puts(int handle, const char *text);

/* Reads up to `size` bytes from `handle` (from the console: up to the end
   of the line typed, CR LF included). Returns the number read, 0 at the
   end of a file, or -1 when DOS failed the read. */
long dos_read(int handle, void *buf, unsigned size);

/* Returns the length of the command tail as DOS gave it in the PSP (at
   most 126 characters fit with its CR; a longer line may have been cut).
   Valid until a call changes the disk transfer area, which the PSP's tail
   also is; the runtime and the module make none. */
unsigned dos_tail_length(void);

/* Formatted printing to standard output, LF as CR LF: "%s", and "%x" and
   "%u" of unsigned int; the text is cut at 255 characters. */
void dos_printf(const char *format, ...);

/* Ends the program at once with exit status `status` (its low 8 bits).
   Open files are closed by DOS. */
void dos_exit(int status) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
