// The head of a packed .COM: unpacks the program's image, which follows
// it as a stream of tokens, to 0x100 and starts it there, with SP, the
// segments and AX as DOS left them.
//
// The stream holds whole bytes (literals, the low bytes of distances)
// and, between them, bytes of bits, read from the highest: a new one
// stands where the next bit is wanted and the last has none left. Each
// token begins with a bit: 0 for a literal byte, which follows; 1 for a
// match: right after a literal, a bit that is 1 where the match repeats
// the last match's distance; unless it does, its distance back, less 1,
// as its high byte plus 1, a number, and its low byte; then its length,
// less 1, as a number. A number is at least 1: bits in pairs, a 0 and the
// next bit of the number below its highest 1, ended by a 1. The packer
// (compack.cpp) checks the size at the start and fills in the three words
// after it.
//
// Only 8086 instructions, so that on an older processor the program's
// own start-up is what tells the user it needs a 386. The stub first
// copies the whole file up by `delta` bytes (at least the image's size
// and the file's), past the image's end, and runs the rest from there;
// the image is written upwards from 0x100 and never reaches the tokens
// still to be read.
    .code16
    .arch i8086
    .text
    .globl _start
_start:
    jmp 1f
    .word tokens - _start   // the stub's size, checked by the packer
delta:
    .word 0                 // how far the file is copied up
packed:
    .word 0                 // the packed file's size
image_end:
    .word 0                 // 0x100 plus the image's size
1:  pushw %ax
    movw $0x100, %si
    movw %si, %di
    addw delta, %di
    movw packed, %cx
    movw image_end, %bp
    cld
    rep movsb
    movw $unpack, %bx
    addw delta, %bx
    jmp *%bx
unpack:
    movw $tokens, %si
    addw delta, %si
    movw $0x100, %di
    movw $0x80, %dx         // DL: the bits left, above a 1 that ends
                            // them; DH: 0x80 right after a literal
next:
    cmpw %bp, %di
    jae done
    call bit
    jc match
    movsb
    movb $0x80, %dh
    jmp next
match:
    addb %dh, %dh           // CF: right after a literal; DH 0
    jnc 1f
    call bit
    jc 2f                   // BX: the last match's distance, less 1
1:  call number
    decw %cx
    movb %cl, %bh
    lodsb
    movb %al, %bl
2:  call number
    incw %cx
    pushw %si
    movw %di, %si
    subw %bx, %si
    decw %si
    rep movsb               // byte by byte: a match may overlap its copy
    popw %si
    jmp next
// The next number in CX.
number:
    movw $1, %cx
3:  call bit
    jc 4f
    call bit
    adcw %cx, %cx
    jmp 3b
4:  ret
// The next bit in CF.
bit:
    addb %dl, %dl
    jnz 5f
    lodsb
    adcb %al, %al
    movb %al, %dl
5:  ret
done:
    popw %ax
    movw $0x100, %bx
    jmp *%bx
tokens:
