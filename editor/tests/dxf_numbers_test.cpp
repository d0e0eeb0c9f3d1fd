// Numbers both ways: decimal texts read exactly as strtod reads them, and numbers close to a
// rounding tie of their 15th digit print exactly as "%.15g" prints them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"

namespace {

// The two tests hold dxf_parse_real and dxf_format_real to what strtod and snprintf give for the
// same input. Their inputs come from this shift-and-xor generator, whose state the caller keeps;
// it must not be zero, since zero would only yield zero again. Fixed seeds make each run repeat
// the same values. Mismatches are counted, the first five are shown, and the count must end at
// zero.
uint64_t next_random(uint64_t *state)
{
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return *state;
}

TEST(DxfNumbers, DecimalsReadAsStrtodReadsThem)
{
    const char *fixed[] = {"0", "-0", "+0.0", "0.001", "-.5", "123.", "000123.4500", "999999999999999",
                           "9999999999999999", "0.1", "0.3", "1234567.1234567", "1.00000000000000000000001",
                           "0.0000000000000000000001", "0.00000000000000000000001", "-17.25"};
    uint64_t state = 0x2545F4914F6CDD1Dull;
    int wrong = 0;
    // A failed ASSERT_TRUE leaves only this lambda, so the loops go on to the next text.
    auto check = [&](const std::string &text) {
        double ours = 0;
        ASSERT_TRUE(dxf_parse_real(text.data(), text.size(), &ours)) << text;
        double want = std::strtod(text.c_str(), nullptr);
        // Comparing bytes tells -0 from 0, which == would take as equal.
        if (std::memcmp(&ours, &want, sizeof ours) != 0 && ++wrong <= 5)
            ADD_FAILURE() << text << " read as " << ours << ", strtod gives " << want;
    };
    for (const char *t : fixed)
        check(t);
    for (int i = 0; i < 300000; ++i) {
        // The point can fall before any digit or after the last. With 3 digits, point 1 gives a
        // text like "4.27", while point 3 is never reached by k and gives "427".
        int digits = 1 + (int)(next_random(&state) % 18), point = (int)(next_random(&state) % (digits + 1));
        std::string text = next_random(&state) % 2 ? "-" : "";
        for (int k = 0; k < digits; ++k) {
            if (k == point)
                text += '.';
            text += char('0' + next_random(&state) % 10);
        }
        check(text);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(DxfNumbers, NearTiesPrintAsPercent15g)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    int wrong = 0;
    for (int i = 0; i < 200000; ++i) {
        // Sixteen significant digits ending in 5, and their neighbours on both sides.
        double digits = (double)(next_random(&state) % 900000000000000ull + 100000000000000ull) * 10 + 5;
        // The factor runs from 1e-19 to 1e4, so the values lie between about 1e-4 and 1e20, and
        // "%.15g" uses both its plain and its exponent form.
        double tie = digits * std::pow(10.0, (int)(next_random(&state) % 24) - 19);
        for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), -tie}) {
            char ours[kDxfRealSize], want[64];
            dxf_format_real(ours, v);
            std::snprintf(want, sizeof want, "%.15g", v);
            if (std::strcmp(ours, want) != 0 && ++wrong <= 5)
                ADD_FAILURE() << "value " << want << " printed as " << ours;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
