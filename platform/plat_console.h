/*
 * plat_console.h - the programs' console: formatted printing and
 * scanning, in a library of their own (the module prints nothing). Each
 * build has its own: the C library's on Linux and Windows
 * (plat_console.cpp), the runtime's on DOS (dos/dos_plat_console.cpp).
 */
#ifndef PLAT_PLAT_CONSOLE_H
#define PLAT_PLAT_CONSOLE_H

/* Formatted printing to standard output: "%s", "%x" and "%u". */
void plat_printf(const char *format, ...);

/* Formatted scanning of `text`: "%x" and "%u" into unsigned int. Returns
   the number of values stored. */
int plat_sscanf(const char *text, const char *format, ...);

#endif
