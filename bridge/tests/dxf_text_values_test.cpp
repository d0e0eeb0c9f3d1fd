// Number text of ASCII DXF: ParseDoubleText gives what std::from_chars gives, bit for bit, on
// the forms written by shortest round-trip writers and on the odd forms it accepts.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "dxf/dxf_text_values.h"

using namespace ostrel::dxf;

namespace {

// std::from_chars on the text without its blanks and a leading '+'; false when it rejects it.
bool reference(std::string_view text, double &value)
{
    text = TrimNumberText(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return false;
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The text as a line of a file is read: ParseDoublePrefix in a buffer that goes on after the
// line (its own paths for long buffers), ParseDoubleText when the number does not end the line.
bool parseLine(const std::string &text, double &value)
{
    const std::string buffer = text + '\n' + std::string(48, '7');
    const char *b = buffer.data();
    double v = 7.0;
    if (ParseDoublePrefix(b, b + buffer.size() - 1, v) == b + text.size()) {
        value = v;
        return true;
    }
    return ParseDoubleText(text, value);
}

// Empty when ParseDoubleText and the line form agree with the reference on `text`, else what
// differs.
std::string disagreement(const std::string &text)
{
    double want = 7.0;
    const bool wantOk = reference(text, want);
    for (int line = 0; line < 2; ++line) {
        double got = 7.0;
        const bool ok = line ? parseLine(text, got) : ParseDoubleText(text, got);
        if (ok == wantOk && (!ok || std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want)))
            continue;
        char b[140];
        std::snprintf(b, sizeof b, "'%s'%s: %d %.17g, from_chars %d %.17g", text.c_str(),
                      line ? " as a line" : "", ok, got, wantOk, want);
        return b;
    }
    return "";
}

} // namespace

TEST(DxfTextValues, DoubleFormsMatchFromChars)
{
    const char *cases[] = {
        // Zeros and signs.
        "0", "-0", "+0", "0.0", "-0.0", "000", "0000.0000", "0.", "-0.", "-0e5",
        // Points and exponents at the edges of the syntax.
        ".5", "5.", "-.5", "+.5", "1e5", "1E5", "1e+5", "1e-5", "1.e5", ".1e5", "1e-0", "1e000",
        // Rejected forms.
        ".", "-", "+", "+-1", "-+1", "++1", "--1", "1e", "1e+", "1e-", "e5", ".e5", "1 2", "1,5",
        "1.5.", "0x10", "", " ",
        // Blanks around the number and the words.
        " 1", " 1 ", "\t1\r", " -2.5e3 ", "inf", "-Infinity", "nan",
        // Significant digits around 19 and 2^64, exponents around 27 and 22.
        "1234567890123456789", "12345678901234567890", "9999999999999999999",
        "18446744073709551615", "18446744073709551616", "00000000000000000000001.5",
        "1.0000000000000000000000", "1e22", "1e23", "1e27", "1e28", "1e-22", "1e-23", "1e-27",
        "1e-28", "9999999999999999999e27", "9999999999999999999e-27", "123456789012345678e-27",
        "0.0000000000000000000000000001",
        // Doubles above 2^53 digits and halfway between two doubles.
        "9007199254740993", "9007199254740992.5", "9007199254740993.0000000001",
        "1.00000000000000011102230246251565404", "1.0000000000000001110223024625156540",
        "1.000000000000000111", "1.000000000000000112", "0.1", "0.2", "0.3",
        "-1234.567890123457", "9999.999999999998", "2.2250738585072014e-308", "1.7976931348623157e308",
        "4.9406564584124654e-324"};
    for (const char *c : cases) EXPECT_EQ(disagreement(c), "");
}

TEST(DxfTextValues, RandomDoublesMatchFromChars)
{
    std::mt19937_64 random(73);
    std::uniform_int_distribution<uint64_t> bits;
    char b[64];
    for (int i = 0; i < 300000; ++i) {
        const uint64_t r = bits(random);
        double v;
        switch (i % 4) {
        case 0: v = std::bit_cast<double>(r); break;
        case 1: v = std::uniform_real_distribution<double>(-1e4, 1e4)(random); break;
        case 2: v = std::ldexp(double(r >> 11), int(r % 160) - 120); break;
        default: v = double(int64_t(r % 2000000000) - 1000000000) / 1e4; break;
        }
        if (!std::isfinite(v)) continue;
        const std::chars_format forms[] = {std::chars_format::general, std::chars_format::scientific};
        for (auto form : forms) {
            const auto e = std::to_chars(b, b + sizeof b, v, form);
            ASSERT_EQ(disagreement(std::string(b, e.ptr)), "");
        }
        if (std::fabs(v) < 1e30 && std::fabs(v) > 1e-30) {
            const auto e = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
            ASSERT_EQ(disagreement(std::string(b, e.ptr)), "");
        }
        // Digit strings of 1 to 21 digits, a point anywhere and maybe an exponent.
        std::string s = r & 1 ? "-" : "";
        const int digits = 1 + int((r >> 1) % 21), point = int((r >> 8) % uint64_t(digits + 2)) - 1;
        uint64_t d = bits(random);
        for (int k = 0; k < digits; ++k, d /= 10) {
            if (k == point) s += '.';
            s += char('0' + d % 10);
        }
        if ((r >> 30) % 4 == 0) {
            s += 'e';
            s += std::to_string(int((r >> 32) % 70) - 35);
        }
        ASSERT_EQ(disagreement(s), "");
    }
}

// Mantissas of 16 to 19 digits with a negative decimal exponent go through a 128-bit reciprocal
// of the power of five and fall back to the exact quotient when the product is too close to a
// whole number; both must round as std::from_chars does.
TEST(DxfTextValues, LongMantissasMatchFromChars)
{
    const char *cases[] = {
        // Whole quotients (a multiple of 5^k) and exact halfway points, ties to even.
        "4503599627370496.5", "4503599627370497.5", "9007199254740993.0", "9007199254740995.0",
        "1.500000000000000000", "0.1000000000000000000", "1234567890123456.000", "0.5000000000000000000",
        "7450580596923828125e-27", "1490116119384765625e-26", "9999999999999999999e-1",
        // Just beside halfway points and the largest mantissas.
        "4503599627370496.499", "4503599627370496.501", "9007199254740992.999", "1844674407370955161.5",
        "18446744073709551.615", "0.9999999999999999999", "0.1000000000000000001", "1.000000000000000111",
        "1.000000000000000110", "-2.225073858507201e-9", "1e-27", "9999999999999999999e-27"};
    for (const char *c : cases) EXPECT_EQ(disagreement(c), "");

    // Random doubles of several sizes written shortest and with 15 to 19 significant digits,
    // and the halfway point above each written with 19.
    std::mt19937_64 random(2718);
    std::uniform_int_distribution<uint64_t> bits;
    char b[64];
    for (int i = 0; i < 2000000; ++i) {
        const uint64_t r = bits(random);
        double v;
        switch (i % 4) {
        case 0: v = std::uniform_real_distribution<double>(-1e4, 1e4)(random); break;
        case 1: v = std::ldexp(double(r >> 11), int(r % 90) - 100); break;
        case 2: v = double(int64_t(r >> 1)) * 1e-9; break;
        default: v = std::bit_cast<double>((r & 0x800FFFFFFFFFFFFFull) | uint64_t(1023 + int(r % 40) - 20) << 52); break;
        }
        auto check = [&](std::to_chars_result e) { ASSERT_EQ(disagreement(std::string(b, e.ptr)), ""); };
        check(std::to_chars(b, b + sizeof b, v));
        check(std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, 14 + i % 5));
        if (std::fabs(v) < 1e15 && std::fabs(v) > 1e-3)
            check(std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 18 - int(std::log10(std::fabs(v)))));
        if constexpr (std::numeric_limits<long double>::digits >= 54) {
            const long double half = (static_cast<long double>(v) + std::nextafter(v, 2 * v)) / 2;
            check(std::to_chars(b, b + sizeof b, half, std::chars_format::scientific, 18));
        }
    }
}
