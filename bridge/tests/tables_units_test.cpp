// Dimension text of lengths and angles in every unit style, and plain text of multiline texts.
#include <gtest/gtest.h>

#include <cmath>

#include "document/text_processor.h"
#include "document/unit_style_format.h"
#include "io/cad_exception.h"

using namespace ostrel::document;

namespace {

// Makes a format with the given number of linear places and fraction style. The default,
// Horizontal, gives stacked fractions, so cases that expect plain text such as "2 3/4" pass None.
UnitStyleFormat withPlaces(int16_t linear, FractionFormat fraction = FractionFormat::Horizontal)
{
    UnitStyleFormat f;
    f.SetLinearDecimalPlaces(linear);
    f.FractionType = fraction;
    return f;
}

} // namespace

TEST(TablesUnits, LengthsInEveryStyle)
{
    // The default format has two linear places and drops trailing zeros, as the pattern "0.##"
    // below shows. The three copies each change one setting.
    const UnitStyleFormat d;
    UnitStyleFormat all = d;
    all.LinearZeroHandling = ZeroHandling::ShowZeroFeetAndInches;
    UnitStyleFormat noLeading = d;
    noLeading.LinearZeroHandling = ZeroHandling::SuppressDecimalLeadingAndTrailingZeroes;
    UnitStyleFormat comma = d;
    comma.DecimalSeparator = std::string(1, ',');
    // The texts in got are computed while the array is built, so the loop only compares. An
    // exception in one conversion would end the test before any comparison.
    struct Case {
        const char *name;
        std::string got, expected;
    };
    // Lengths are in inches for the feet styles: 40.5 is 3 feet (36) and 4.5 inches. With
    // fractions the .5 becomes 1/2, written plainly for None, or inside a \S code with "/" for
    // Horizontal and "#" for Diagonal. Whole inches get no stacking codes at all. A negative value
    // that rounds to zero loses its sign: -0.001 gives "0".
    const Case cases[] = {
        {"decimal 2.5", d.ToDecimal(2.5), "2.5"},
        {"decimal 2.0", d.ToDecimal(2.0), "2"},
        {"decimal rounds", d.ToDecimal(1.23456), "1.23"},
        {"decimal negative", d.ToDecimal(-1.5), "-1.5"},
        {"decimal negative to zero", d.ToDecimal(-0.001), "0"},
        {"decimal keeps zeros", all.ToDecimal(2.0), "2.00"},
        {"decimal without leading zero", noLeading.ToDecimal(0.5), ".5"},
        {"decimal separator", comma.ToDecimal(2.25), "2,25"},
        {"pattern", d.GetZeroHandlingFormat(), "0.##"},
        {"pattern angular", d.GetZeroHandlingFormat(true), "0."},
        {"scientific", d.ToScientific(1234.5), "1.23E+03"},
        {"scientific small", d.ToScientific(0.05), "5E-02"},
        {"engineering 36", d.ToEngineering(36), "3'-0\""},
        {"engineering 0", d.ToEngineering(0), "0'-0\""},
        {"engineering 40.5", d.ToEngineering(40.5), "3'-4.5\""},
        {"engineering inches only", d.ToEngineering(4.5), "0'-4.5\""},
        {"architectural none", withPlaces(2, FractionFormat::None).ToArchitectural(40.5),
         "3'-4 1/2\""},
        {"architectural horizontal", withPlaces(2).ToArchitectural(40.5),
         "\\A1;3'-4{\\H1x;\\S1/2;}\""},
        {"architectural diagonal", withPlaces(2, FractionFormat::Diagonal).ToArchitectural(40.5),
         "\\A1;3'-4{\\H1x;\\S1#2;}\""},
        {"architectural whole inches", withPlaces(2).ToArchitectural(40), "3'-4\""},
        {"architectural fraction rounds up", withPlaces(2, FractionFormat::None).ToArchitectural(40.99),
         "3'-4 1/1\""},
        {"fractional", withPlaces(2, FractionFormat::None).ToFractional(2.75), "2 3/4"},
        {"fractional whole", withPlaces(2, FractionFormat::None).ToFractional(3.0), "3"},
        {"fractional below one", withPlaces(2, FractionFormat::None).ToFractional(0.25), "1/4"},
        {"fractional stacked", withPlaces(3).ToFractional(1.125), "\\A1;1{\\H1x;\\S1/8;}"},
    };
    // The case name is printed on failure, and the loop goes on to the remaining cases.
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(TablesUnits, AnglesInEveryStyle)
{
    const double pi = 3.141592653589793;
    UnitStyleFormat d;
    auto places = [](int16_t n) {
        UnitStyleFormat f;
        f.SetAngularDecimalPlaces(n);
        return f;
    };
    struct Case {
        const char *name;
        std::string got, expected;
    };
    // Input is in radians. Negative angles are brought into range, -90 becoming 270, while a whole
    // turn stays 360. For degrees, minutes and seconds the places choose the depth: 0 gives
    // rounded degrees (45.57 becomes 46), 2 adds minutes, 4 adds whole seconds and 6 adds two
    // decimals to the seconds. Radians keep their trailing zero, "1.50r".
    const Case cases[] = {
        {"degrees", d.ToDegrees(pi / 4), "45\u00B0"},
        {"degrees normalised", d.ToDegrees(-pi / 2), "270\u00B0"},
        {"degrees whole turn", d.ToDegrees(2 * pi), "360\u00B0"},
        {"degrees two places", places(2).ToDegrees(0.5), "28.65\u00B0"},
        {"dms four places", places(4).ToDegreesMinutesSeconds(pi / 4), "45\u00B00'0\""},
        {"dms zero places", places(0).ToDegreesMinutesSeconds(pi / 4 + 0.01), "46\u00B0"},
        {"dms minutes", places(2).ToDegreesMinutesSeconds((30.5) * pi / 180), "30\u00B030'"},
        {"dms seconds", places(4).ToDegreesMinutesSeconds((10 + 20.0 / 60 + 30.0 / 3600) * pi / 180),
         "10\u00B020'30\""},
        {"dms decimal seconds",
         places(6).ToDegreesMinutesSeconds((10 + 20.0 / 60 + 30.25 / 3600) * pi / 180),
         "10\u00B020'30.25\""},
        {"gradians", d.ToGradians(pi / 2), "100g"},
        {"radians", places(2).ToRadians(1.5), "1.50r"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(TablesUnits, SettingsRefuseOutOfRangeValues)
{
    UnitStyleFormat f;
    EXPECT_THROW(f.SetLinearDecimalPlaces(-1), ostrel::CadException);
    EXPECT_THROW(f.SetAngularDecimalPlaces(-1), ostrel::CadException);
    // Written out instead of EXPECT_THROW because the kind and the text are checked too. Zero
    // itself is refused, not just negative scales.
    try {
        f.SetFractionHeightScale(0);
        FAIL();
    } catch (const ostrel::CadException &e) {
        EXPECT_EQ(e.Kind(), ostrel::ErrorKind::ArgumentOutOfRange);
        EXPECT_STREQ(e.what(), "The fraction height scale must be greater than zero.");
    }
    // The refused values must not have been stored: both settings still have their defaults.
    EXPECT_EQ(f.LinearDecimalPlaces(), 2);
    EXPECT_EQ(f.FractionHeightScale(), 1.0);
}

TEST(TablesText, ParseAndUnescapeOfTheSameTexts)
{
    // Parse reads every code anywhere; Unescape takes a text that starts with a backslash as it
    // is and reads an unknown code's letter as text.
    struct Case {
        const char *name;
        std::string text, parsed, unescaped;
    };
    // The columns are the name, the input, the result of Parse and the result of Unescape. They
    // differ in three cases: the two that start with a backslash, which Unescape returns
    // untouched, and "abc\H2.5" without a semicolon, where Parse drops the code up to the end and
    // Unescape drops just the backslash. An unterminated font is swallowed to the end by both, and
    // a lone backslash at the end is kept by both.
    const Case cases[] = {
        {"plain", "plain", "plain", "plain"},
        {"empty", "", "", ""},
        {"font and paragraph", "{\\fArial|b1;Line one\\PLine two}", "Line one\nLine two", "Line one\nLine two"},
        {"colour group", "a{\\C1;red}b", "aredb", "aredb"},
        {"font", "x\\fArial;y", "xy", "xy"},
        {"paragraph", "one\\Ptwo", "one\ntwo", "one\ntwo"},
        {"line feed code", "one\\ntwo", "one\ntwo", "one\ntwo"},
        {"escaped backslash", "a\\\\b", "a\\b", "a\\b"},
        {"escaped braces", "x\\{y\\}", "x{y}", "x{y}"},
        {"height and colour first", "\\H2.5;\\C1;Red", "Red", "\\H2.5;\\C1;Red"},
        {"unknown code first", "\\Lunder", "Lunder", "\\Lunder"},
        {"unterminated height", "abc\\H2.5", "abc", "abcH2.5"},
        {"unterminated font", "x\\Farial", "x", "x"},
        {"trailing backslash kept", "abc\\", "abc\\", "abc\\"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextProcessor::Parse(c.text), c.parsed) << c.name;
        EXPECT_EQ(TextProcessor::Unescape(c.text), c.unescaped) << c.name;
    }
    // A missing text stays missing; it does not turn into the empty string that an empty text
    // gives.
    EXPECT_EQ(TextProcessor::Parse(std::nullopt), std::nullopt);
}
