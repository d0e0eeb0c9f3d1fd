// Case-insensitive names, UTF-8 / UTF-16 conversion and invariant number texts.
#include "io/cad_exception.h"
#include "io/number_format.h"
#include "io/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

using namespace ostrel::io;

TEST(Strings, EqualsIgnoreCase)
{
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"Walls", "WALLS", true},
        {"walls", "wall", false},
        {"", "", true},
        {"Ébauche", "éBAUCHE", true},     // Latin-1 letters
        {"Στρώμα", "ΣΤΡΏΜΑ", true},       // Greek
        {"слой", "СЛОЙ", true},           // Cyrillic
        {"a_b", "A-B", false},
        {"ß", "SS", false},               // simple mapping only: no expansion
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(NameKey(c.a) == NameKey(c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(NameHash{}(c.a) == NameHash{}(c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_LT(CompareIgnoreCase("abc", "ABD"), 0);
    EXPECT_GT(CompareIgnoreCase("abcd", "ABC"), 0);
}

TEST(Strings, NameMapFindsAnyCase)
{
    std::unordered_map<std::string, int, NameHash, NameEqual> m;
    m.emplace("Dashed", 1);
    EXPECT_EQ(m.count("DASHED"), 1u);
    EXPECT_EQ(m.count("dashed"), 1u);
    EXPECT_EQ(m.count("dash"), 0u);
}

TEST(Strings, Utf16RoundTrip)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    const std::u16string u = Utf8ToUtf16(text);
    ASSERT_EQ(u.size(), 5u);
    EXPECT_EQ(u[1], 0x00E9);
    EXPECT_EQ(u[2], 0x20AC);
    EXPECT_EQ(u[3], 0xD83D);
    EXPECT_EQ(u[4], 0xDE00);
    EXPECT_EQ(Utf16Length(text), 5u);
    EXPECT_EQ(Utf16ToUtf8(u), text);
}

TEST(Strings, MalformedInputBecomesReplacement)
{
    // A lone continuation byte, a truncated sequence, an overlong form and an unpaired surrogate.
    EXPECT_EQ(Utf8ToUtf16("\x80"), std::u16string(1, u'\uFFFD'));
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), (std::u16string{u'a', u'\uFFFD', u'\uFFFD'}));
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{u'\uFFFD', u'\uFFFD'}));
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(Latin1ToUtf8("\xE9"), "\xC3\xA9");
}

TEST(NumberFormat, ShortestRoundTrip)
{
    struct Case {
        double v;
        const char *text;
    } cases[] = {
        {1.5, "1.5"},        {-2, "-2"},           {0, "0"},          {0.1, "0.1"},
        {1e15, "1E+15"},     {1e14, "100000000000000"}, {0.0001, "0.0001"}, {1e-5, "1E-05"},
        {123.456, "123.456"}, {1.0 / 3, "0.3333333333333333"}, {-1.25e-7, "-1.25E-07"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDouble(c.v), c.text);
        auto back = ParseDouble(FormatDouble(c.v));
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back, c.v) << c.text;
    }
    EXPECT_EQ(FormatDouble(std::nan("")), "NaN");
    EXPECT_EQ(FormatDouble(-HUGE_VAL), "-Infinity");
    EXPECT_EQ(FormatFixed(2.5, 0), "2");
    EXPECT_EQ(FormatFixed(1.25, 1), "1.2");
}

TEST(NumberFormat, Parse)
{
    EXPECT_EQ(ParseDouble("  -1,234.5e1 ", true).value(), -12345.0);
    EXPECT_FALSE(ParseDouble("1,5").has_value()); // no group separators unless asked
    EXPECT_EQ(ParseDouble("+.5").value(), 0.5);
    EXPECT_FALSE(ParseDouble("1.2.3").has_value());
    EXPECT_FALSE(ParseDouble("abc").has_value());
    EXPECT_FALSE(ParseDouble("").has_value());
    EXPECT_FALSE(ParseDouble("1e").has_value());
    EXPECT_EQ(ParseInt(" 42 ").value(), 42);
    EXPECT_FALSE(ParseInt("4x").has_value());
}

TEST(NumberFormat, RoundHalfToEven)
{
    struct Case {
        double v;
        int digits;
        double expected;
    } cases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {1.005, 2, 1.0}, {1.00499, 2, 1.0},
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {1e17 + 0.5, 3, 1e17 + 0.5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundToEven(c.v, c.digits), c.expected) << c.v << " " << c.digits;
    EXPECT_THROW(RoundToEven(1.0, 16), ostrel::CadException);
}
