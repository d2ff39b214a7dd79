// The DOS build's formatted printing must give what the C library gives
// the Linux build, for every value the driver can meet.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <random>
#include <string>

#include "dos.h"

namespace
{

// Returns at most 255 characters, as dos_format cuts to the buffer; a longer expected text would
// compare unequal.
std::string dos_sprintf(const char *format, ...)
{
    char out[256];
    va_list ap;
    va_start(ap, format);
    dos_format(out, sizeof out, format, ap);
    va_end(ap);
    return out;
}

TEST(DosFormat, AgreesWithTheCLibrary)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 5000; i++) {
        // The first 100 rounds take 0 to 99, and so zero and the short numbers, which random
        // 32-bit values would hardly meet.
        unsigned int v = i < 100 ? (unsigned)i : (unsigned)rng();
        if (i % 3 == 0)
            v &= 0xFFFF;
        char want[64];
        snprintf(want, sizeof want, "\nAddress = %x, d = %u", v, v);
        EXPECT_EQ(dos_sprintf("\nAddress = %x, d = %u", v, v), want);
    }
    EXPECT_EQ(dos_sprintf("\nFound Data: %s", "HELLO"), "\nFound Data: HELLO");
    EXPECT_EQ(dos_sprintf("c = %s|", ""), "c = |");
}

TEST(DosFormat, CutsWhatDoesNotFit)
{
    char out[8];
    std::string big(300, 'v');
    va_list ap;
    auto call = [&](const char *format, ...) {
        va_start(ap, format);
        size_t n = dos_format(out, sizeof out, format, ap);
        va_end(ap);
        return n;
    };
    // Seven characters and the terminator fill the 8 bytes. The result counts what was stored,
    // where snprintf would return 300.
    EXPECT_EQ(call("%s", big.c_str()), 7u);
    EXPECT_STREQ(out, "vvvvvvv");
}

} // namespace
