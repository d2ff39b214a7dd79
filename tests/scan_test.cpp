// The programs' scanning, every build's own code (plat_scan.cpp), must
// give what the C library gives the Linux build, for every value the
// driver can meet. (The number table, tests/fixtures/numbers.txt, runs it
// through the driver on every build.)
#include <gtest/gtest.h>

#include <stdio.h>

#include <random>
#include <string>

#include "plat_console.h"

namespace
{

void expect_same_scan(const std::string &text)
{
    for (const char *format : {"%x", "%u"}) {
        unsigned int want = 7, got = 7;
        int want_n = sscanf(text.c_str(), format, &want);
        int got_n = plat_sscanf(text.c_str(), format, &got);
        EXPECT_EQ(got_n, want_n) << format << " of \"" << text << "\"";
        EXPECT_EQ(got, want) << format << " of \"" << text << "\"";
    }
}

TEST(Scan, AgreesWithTheCLibrary)
{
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
                           "12345678901234567890",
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

TEST(Scan, AgreesOnRandomText)
{
    const char alphabet[] = "0123456789abcdefABCDEFxX+- \t\r\v\fgz";
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; i++) {
        std::string text;
        size_t len = rng() % 24;
        for (size_t k = 0; k < len; k++)
            text += alphabet[rng() % (sizeof alphabet - 1)];
        expect_same_scan(text);
    }
}

} // namespace
