// The head of a packed .COM: unpacks the program's image, which follows
// it as a stream of tokens, to 0x100 and starts it there, with the
// registers DOS gave it (SP, segments) and AX as DOS left them.
//
// Each flags byte governs the eight tokens after it, its lowest bit the
// first: 1 for a literal byte, 0 for a match, a word whose low 12 bits
// are its distance back less 1 and whose high 4 bits are its length less
// 3. The packer (compack.cpp) fills in the three words at the end.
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
    pushw %ax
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
    xorb %dh, %dh           // flags left in DL, less one
next:
    cmpw %bp, %di
    jae done
    decb %dh
    jns 1f
    lodsb
    movb %al, %dl
    movb $7, %dh
1:  shrb $1, %dl
    jc literal
    lodsw
    movw %ax, %bx
    andw $0x0fff, %bx
    movb $12, %cl
    shrw %cl, %ax
    addw $3, %ax
    movw %ax, %cx
    pushw %si
    movw %di, %si
    subw %bx, %si
    decw %si
    rep movsb               // byte by byte: a match may overlap its copy
    popw %si
    jmp next
literal:
    movsb
    jmp next
done:
    popw %ax
    movw $0x100, %bx
    jmp *%bx
// Filled in by the packer.
delta:
    .word 0                 // how far the file is copied up
packed:
    .word 0                 // the packed file's size
image_end:
    .word 0                 // 0x100 plus the image's size
tokens:
