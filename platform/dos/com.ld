/* A .COM: one 64 KB segment, loaded at offset 0x100. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)
/* The start-up code comes out of the library like any other part. */
EXTERN(_start)

STACK_SIZE = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array*) *(.ctors*) }
    __com_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "the start-up code runs no constructors")
ASSERT(__bss_end + STACK_SIZE <= 0xFFFE,
       "code, data, .bss and the stack do not fit in 64 KB")
