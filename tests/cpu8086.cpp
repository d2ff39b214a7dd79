#include "cpu8086.h"

#include <stdint.h>

#include <cstdio>

namespace
{

// The word registers in the order the instructions number them.
enum { AX, CX, DX, BX, SP, BP, SI, DI };

// An instruction's memory or register operand (its ModRM byte).
struct operand {
    bool is_reg;
    unsigned at; // the register's number, or the address
};

struct cpu {
    std::vector<unsigned char> mem = std::vector<unsigned char>(0x10000);
    uint16_t r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint16_t ip = 0x100;
    bool cf = false, zf = false, df = false;
    cpu8086_run *run;

    unsigned fetch8()
    {
        return mem[ip++];
    }
    unsigned fetch16()
    {
        unsigned lo = fetch8();
        return lo | fetch8() << 8;
    }
    unsigned read16(uint16_t a)
    {
        return mem[a] | mem[(uint16_t)(a + 1)] << 8;
    }
    void write16(uint16_t a, unsigned v)
    {
        mem[a] = (unsigned char)v;
        mem[(uint16_t)(a + 1)] = (unsigned char)(v >> 8);
    }
    // Byte registers 0-3 are AL CL DL BL, 4-7 AH CH DH BH.
    unsigned reg8(unsigned i)
    {
        return i < 4 ? r[i] & 0xFF : r[i - 4] >> 8;
    }
    void set_reg8(unsigned i, unsigned v)
    {
        if (i < 4)
            r[i] = (uint16_t)((r[i] & 0xFF00) | (v & 0xFF));
        else
            r[i - 4] = (uint16_t)((r[i - 4] & 0xFF) | (v & 0xFF) << 8);
    }
    unsigned get(bool wide, unsigned reg)
    {
        return wide ? r[reg] : reg8(reg);
    }
    void set(bool wide, unsigned reg, unsigned v)
    {
        if (wide)
            r[reg] = (uint16_t)v;
        else
            set_reg8(reg, v);
    }

    operand modrm(unsigned m)
    {
        unsigned mod = m >> 6, rm = m & 7;
        if (mod == 3)
            return operand{true, rm};
        unsigned a;
        if (mod == 0 && rm == 6) {
            a = fetch16();
        } else {
            static const int base[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
            static const int index[8] = {SI, DI, SI, DI, -1, -1, -1, -1};
            a = r[base[rm]] + (index[rm] >= 0 ? r[index[rm]] : 0);
            if (mod == 1)
                a += (unsigned)(int8_t)fetch8();
            else if (mod == 2)
                a += fetch16();
        }
        return operand{false, a & 0xFFFF};
    }
    unsigned get(bool wide, operand o)
    {
        if (o.is_reg)
            return get(wide, o.at);
        return wide ? read16((uint16_t)o.at) : mem[o.at];
    }
    void set(bool wide, operand o, unsigned v)
    {
        if (o.is_reg)
            set(wide, o.at, v);
        else if (wide)
            write16((uint16_t)o.at, v);
        else
            mem[o.at] = (unsigned char)v;
    }

    // ADD OR ADC SBB AND SUB XOR CMP, numbered as in their opcodes; sets
    // the carry and zero flags (the only ones the jumps here read).
    unsigned alu(unsigned op, unsigned a, unsigned b, bool wide)
    {
        unsigned mask = wide ? 0xFFFF : 0xFF, v = 0, carry = cf;
        switch (op) {
        case 0:
        case 2:
            v = a + b + (op == 2 ? carry : 0);
            cf = v > mask;
            break;
        case 3:
        case 5:
        case 7:
            b += op == 3 ? carry : 0;
            v = a - b;
            cf = a < b;
            break;
        case 1:
            v = a | b;
            cf = false;
            break;
        case 4:
            v = a & b;
            cf = false;
            break;
        case 6:
            v = a ^ b;
            cf = false;
            break;
        }
        v &= mask;
        zf = v == 0;
        return v;
    }

    void push(unsigned v)
    {
        r[SP] -= 2;
        write16(r[SP], v);
    }
    unsigned pop()
    {
        unsigned v = read16(r[SP]);
        r[SP] += 2;
        return v;
    }
    void jump(int by)
    {
        ip = (uint16_t)(ip + by);
    }
    // One byte of MOVSB or STOSB.
    void store(unsigned v)
    {
        mem[r[DI]] = (unsigned char)v;
        if ((long)r[DI] > run->highest_store)
            run->highest_store = r[DI];
        r[DI] = (uint16_t)(r[DI] + (df ? -1 : 1));
    }
    unsigned load()
    {
        unsigned v = mem[r[SI]];
        r[SI] = (uint16_t)(r[SI] + (df ? -1 : 1));
        return v;
    }

    // Runs one instruction; false when it is not one of those above.
    bool step()
    {
        unsigned op = fetch8();
        if (op == 0xF3) { // REP, before MOVSB or STOSB only
            op = fetch8();
            if (op != 0xA4 && op != 0xAA)
                return false;
            if (op == 0xA4)
                run->copies.push_back(cpu8086_copy{r[DI], r[SI], r[CX]});
            for (; r[CX] != 0; r[CX]--)
                store(op == 0xA4 ? load() : reg8(0));
            return true;
        }
        if (op < 0x40 && (op & 7) < 6) { // the ALU's instructions
            bool wide = op & 1;
            unsigned kind = op >> 3 & 7;
            if (op & 4) { // AL or AX, and an immediate
                unsigned b = wide ? fetch16() : fetch8();
                unsigned v = alu(kind, get(wide, AX), b, wide);
                if (kind != 7)
                    set(wide, AX, v);
                return true;
            }
            unsigned m = fetch8(), g = m >> 3 & 7;
            operand e = modrm(m);
            bool to_reg = op & 2;
            unsigned a = to_reg ? get(wide, g) : get(wide, e);
            unsigned b = to_reg ? get(wide, e) : get(wide, g);
            unsigned v = alu(kind, a, b, wide);
            if (kind != 7 && to_reg)
                set(wide, g, v);
            else if (kind != 7)
                set(wide, e, v);
            return true;
        }
        if (op >= 0x40 && op < 0x50) { // INC and DEC, which keep CF
            unsigned reg = op & 7;
            r[reg] = (uint16_t)(r[reg] + (op < 0x48 ? 1 : -1));
            zf = r[reg] == 0;
            return true;
        }
        if (op >= 0x50 && op < 0x58) {
            push(r[op & 7]);
            return true;
        }
        if (op >= 0x58 && op < 0x60) {
            r[op & 7] = (uint16_t)pop();
            return true;
        }
        if (op >= 0x70 && op < 0x78) { // the jumps on CF and ZF
            int by = (int8_t)fetch8();
            bool taken;
            switch (op & 0xF) {
            case 2:
                taken = cf;
                break;
            case 3:
                taken = !cf;
                break;
            case 4:
                taken = zf;
                break;
            case 5:
                taken = !zf;
                break;
            case 6:
                taken = cf || zf;
                break;
            case 7:
                taken = !cf && !zf;
                break;
            default:
                return false; // a jump on another flag
            }
            if (taken)
                jump(by);
            return true;
        }
        if (op >= 0x88 && op < 0x8C) { // MOV between a register and more
            bool wide = op & 1;
            unsigned m = fetch8(), g = m >> 3 & 7;
            operand e = modrm(m);
            if (op & 2)
                set(wide, g, get(wide, e));
            else
                set(wide, e, get(wide, g));
            return true;
        }
        if (op >= 0xB0 && op < 0xC0) { // MOV of an immediate
            bool wide = op >= 0xB8;
            set(wide, op & 7, wide ? fetch16() : fetch8());
            return true;
        }
        switch (op) {
        case 0xA4: // MOVSB
            store(load());
            return true;
        case 0xAA: // STOSB
            store(reg8(0));
            return true;
        case 0xAC: // LODSB
            set_reg8(0, load());
            return true;
        case 0xC3: // RET
            ip = (uint16_t)pop();
            return true;
        case 0xE2: { // LOOP
            int by = (int8_t)fetch8();
            if (--r[CX] != 0)
                jump(by);
            return true;
        }
        case 0xE8: { // CALL, near
            int by = (int16_t)fetch16();
            push(ip);
            jump(by);
            return true;
        }
        case 0xE9: // JMP, near
            jump((int16_t)fetch16());
            return true;
        case 0xEB: // JMP, short
            jump((int8_t)fetch8());
            return true;
        case 0xFC: // CLD
            df = false;
            return true;
        case 0xFD: // STD
            df = true;
            return true;
        case 0xFF: { // JMP to a register's or a word's address, only
            unsigned m = fetch8();
            if ((m >> 3 & 7) != 4)
                return false;
            ip = (uint16_t)get(true, modrm(m));
            return true;
        }
        }
        return false;
    }
};

} // namespace

cpu8086_run cpu8086_run_com(const std::vector<unsigned char> &com, unsigned ax,
                            unsigned long max_steps)
{
    cpu8086_run run;
    run.highest_store = -1;
    cpu c;
    c.run = &run;
    // The bytes outside the file: HLT, an instruction that stops a run
    // here, in case the code goes astray.
    for (unsigned char &b : c.mem)
        b = 0xF4;
    if (com.size() > 0xFFFE - 0x100) {
        run.fault = "the file reaches the top of the segment";
        return run;
    }
    for (size_t i = 0; i < com.size(); i++)
        c.mem[0x100 + i] = com[i];
    c.write16(0xFFFE, 0);
    c.r[SP] = 0xFFFE;
    c.r[AX] = (uint16_t)ax;
    // The others as a program may find them: of no use to it.
    c.r[BX] = 0x5A5A;
    c.r[CX] = 0xA5A5;
    c.r[DX] = 0x1357;
    c.r[BP] = 0x2468;
    c.r[SI] = 0x1111;
    c.r[DI] = 0x2222;
    unsigned long steps = 0;
    for (;;) {
        uint16_t at = c.ip;
        if (!c.step()) {
            char text[64];
            std::snprintf(text, sizeof text,
                          "an instruction it does not run, at %04X", at);
            run.fault = text;
            break;
        }
        if (c.ip == 0x100)
            break;
        if (++steps == max_steps) {
            run.fault = "still running";
            break;
        }
    }
    run.memory = c.mem;
    run.ax = c.r[AX];
    run.sp = c.r[SP];
    return run;
}
