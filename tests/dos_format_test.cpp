// The DOS build's formatted printing and scanning must give what the C
// library gives the Linux build, for every value the driver can meet.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <random>
#include <string>

#include "dos.h"

namespace
{

// Gives dos_scan, which takes a va_list, the calling form of sscanf, so that a test can pass both
// the same arguments. The pointers must fit the format, since the compiler does not check them
// here.
int dos_sscanf(const char *text, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = dos_scan(text, format, ap);
    va_end(ap);
    return n;
}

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

void expect_same_scan(const std::string &text)
{
    // Both results start at 7, so where the C library converts nothing and leaves 7, a store by
    // dos_scan shows as a difference.
    for (const char *format : {"%x", "%u"}) {
        unsigned int want = 7, got = 7;
        int want_n = sscanf(text.c_str(), format, &want);
        int got_n = dos_sscanf(text.c_str(), format, &got);
        EXPECT_EQ(got_n, want_n) << format << " of \"" << text << "\"";
        EXPECT_EQ(got, want) << format << " of \"" << text << "\"";
    }
}

TEST(DosScan, AgreesWithTheCLibrary)
{
    // Many of these sit at a limit: 18446744073709551615 is 2^64 - 1 and the next number no longer
    // fits 64 bits, while 1844674407370955161 is that maximum divided by 10, where one more digit
    // decides. 4294967296 is 2^32, one too many for a 32-bit result.
    const char *cases[] = {"3F8",
                           "3f8",
                           "0x1F",
                           "0X",
                           "0x",
                           "0xG",
                           "0",
                           "x1",
                           "+5",
                           "-1",
                           "-0x10",
                           "+-1",
                           " \t\v\f\r12",
                           "1abcd",
                           "FFFFFFFFFFFFFFFFF",
                           "FFFFFFFFFFFFFFFF",
                           "10000000000000000",
                           "-FFFFFFFFFFFFFFFF",
                           "",
                           "+",
                           "-",
                           "0x+1",
                           "\r3F8",
                           "99999999999999999999",
                           "18446744073709551615",
                           "18446744073709551616",
                           "4294967296",
                           "-18446744073709551615",
                           "-18446744073709551616",
                           "-0",
                           "0xx",
                           "1\r",
                           "\xff"
                           "1",
                           "+0x",
                           "-0x1",
                           "00x1",
                           "0x0x",
                           "HELLO",
                           "42",
                           "70000",
                           "65535",
                           "65536",
                           "1844674407370955161",
                           "1844674407370955162"};
    for (const char *text : cases)
        expect_same_scan(text);
}

TEST(DosScan, AgreesOnRandomText)
{
    const char alphabet[] = "0123456789abcdefABCDEFxX+- \t\r\v\fgz";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; i++) {
        std::string text;
        size_t len = rng() % 24;
        // The - 1 keeps the alphabet's terminating zero out of the text.
        for (size_t k = 0; k < len; k++)
            text += alphabet[rng() % (sizeof alphabet - 1)];
        expect_same_scan(text);
    }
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
