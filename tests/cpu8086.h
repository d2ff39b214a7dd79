// A small 8086 that runs the start of a .COM on the host, for the tests of
// the DOS packer: the unpacker at the head of a packed .COM runs here as
// the bytes the build made of it. One 64 KB segment holds code, data and
// stack, as DOS gives a .COM; the instructions are the 8086's own that
// such code uses (moves, arithmetic on registers and memory, jumps, calls,
// the stack, LODSB, MOVSB and STOSB with REP). Any other instruction stops
// the run with its address, so that an unpacker needing more fails its
// tests instead of passing them wrongly.
#ifndef CPU8086_H
#define CPU8086_H

#include <string>
#include <vector>

// A REP MOVSB as it began: to and from which addresses, how many bytes.
struct cpu8086_copy {
    unsigned to, from, count;
};

// What a run left.
struct cpu8086_run {
    std::string fault;                 // "": it jumped back to 0x100
    std::vector<unsigned char> memory; // the segment, 64 KB
    unsigned ax, sp;                   // the registers at that point
    long highest_store; // the highest address MOVSB or STOSB wrote; -1: none
    std::vector<cpu8086_copy> copies; // every REP MOVSB, in order
};

// Loads `com` at 0x100 as DOS loads a .COM (SP at 0xFFFE over a zero word,
// AX `ax`, the other registers and the bytes outside the file of no use to
// it) and runs it until it jumps back to 0x100, or stops it after
// `max_steps` instructions.
cpu8086_run cpu8086_run_com(const std::vector<unsigned char> &com, unsigned ax,
                            unsigned long max_steps);

#endif
