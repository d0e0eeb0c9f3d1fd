/*
 * Checks how dimension values become text: plain numbers, whole measurements with limits,
 * templates and alternate units, the user's override text, arrow names and angles. The tests start
 * from a default style, change the few fields they are about and compare the resulting string.
 * Formatting a number takes its precision as an argument, while measurements and angles read
 * theirs from the style.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "model/dim_draw.h"
#include "model/dim_format.h"
#include "model/memory.h"
#include "model/style_record.h"

namespace {

// Fields not named here keep their defaults, and several expected strings depend on that, such as
// the two decimals in "25.00 mm".
StyleRecord style_with(int32_t unit, int32_t zero_suppress = 0) {
    StyleRecord s;
    style_defaults(&s);
    s.linear_unit = unit;
    s.zero_suppress = zero_suppress;
    return s;
}

// Units 1 to 5 are scientific, decimal, engineering, architectural and fractional. In
// zero_suppress, 4 drops the leading zero and 8 the trailing ones, so 12 does both. For units 4
// and 5 the precision is a power of two: 4 means sixteenths, and 13.5 comes out as 1 foot 1 8/16,
// reduced to 1/2. Rounding comes before splitting into feet, so 23.999 gives 2'-0.00" and not
// 1'-12.00".
TEST(DimFormat, NumbersByUnitPrecisionAndZeroSuppression) {
    struct Case {
        const char *name;
        int32_t unit, zero_suppress, precision;
        double value;
        const char *expected;
    } cases[] = {
        {"no negative zero", 2, 0, 2, -0.004, "0.00"},
        {"too large", 2, 0, 2, 1e19, "?"},
        {"not finite", 2, 0, 2, NAN, "?"},
        {"decimal", 2, 0, 2, 12.345, "12.35"},
        {"negative", 2, 0, 1, -2.26, "-2.3"},
        {"leading and trailing zeros suppressed", 2, 12, 2, 0.5, ".5"},
        {"negative leading zero suppressed", 2, 4, 2, -0.5, "-.50"},
        {"trailing zeros and point", 2, 8, 2, 10, "10"},
        {"trailing zeros kept", 2, 0, 3, 10, "10.000"},
        {"scientific", 1, 0, 2, 1234.5, "1.23E+03"},
        {"engineering", 3, 0, 2, 30, "2'-6.00\""},
        {"engineering carries a foot", 3, 0, 2, 23.999, "2'-0.00\""},
        {"engineering negative", 3, 0, 0, -14, "-1'-2\""},
        {"architectural sixteenths", 4, 0, 4, 13.5, "1'-1 1/2\""},
        {"architectural whole inches", 4, 0, 4, 24, "2'-0\""},
        {"fractional rounds up", 5, 0, 3, 2.9999, "3"},
        {"fractional eighths", 5, 0, 3, 2.375, "2 3/8"},
        {"fractional negative", 5, 0, 1, -1.5, "-1 1/2"},
    };
    for (const Case &c : cases) {
        StyleRecord s = style_with(c.unit, c.zero_suppress);
        char out[kDimNumberSize];
        dim_format_number(&s, c.precision, out, sizeof out, c.value);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

TEST(DimFormat, MeasurementLimitsTemplatesAndAlternateUnits) {
    char out[kDimTextSize];
    StyleRecord s = style_with(2);
    s.decimals = 1;
    s.limits = 1;
    s.tol_plus = 0.1;
    s.tol_minus = 0.2;
    // The upper limit comes first: 10 + 0.1, a line break, then 10 - 0.2.
    dim_format_measurement(&s, out, sizeof out, 10);
    EXPECT_STREQ(out, "10.1\n9.8");

    s = style_with(2);
    str_copy_bounded(s.post_template, sizeof s.post_template, "<> mm");
    dim_format_measurement(&s, out, sizeof out, 25);
    EXPECT_STREQ(out, "25.00 mm");
    str_copy_bounded(s.post_template, sizeof s.post_template, "%%c<> typ");
    dim_format_measurement(&s, out, sizeof out, 25);
    EXPECT_STREQ(out, "\u230025.00 typ");
    // A template without "<>" is appended to the number.
    str_copy_bounded(s.post_template, sizeof s.post_template, " m");
    dim_format_measurement(&s, out, sizeof out, 25);
    EXPECT_STREQ(out, "25.00 m");

    s = style_with(2);
    s.alt_units = 1;
    // The default alternate factor is 25.4, so 1 gives 25.40 in brackets.
    dim_format_measurement(&s, out, sizeof out, 1);
    EXPECT_STREQ(out, "1.00 [25.40]");

    s = style_with(2);
    s.measure_scale = 2;
    s.round_off = 0.5;
    // Scaling comes before rounding. The other way round, 1.2 would become 1.0 and then 2.00.
    dim_format_measurement(&s, out, sizeof out, 1.2);  // 2.4 rounded to halves
    EXPECT_STREQ(out, "2.50");
    s.measure_scale = 1;
    s.round_off = 0;
    s.tolerances = 1;
    s.tol_plus = 1;
    dim_format_measurement(&s, out, sizeof out, 3);  // tolerances are the linear drawing's
    EXPECT_STREQ(out, "3.00");
}

TEST(DimFormat, OverrideTextAndArrowNames) {
    EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
    char text[kDimTextSize] = "R5.00";
    // The buffer is input and output at once: it holds the measured text and receives the final
    // one. Without an override it stays as it is.
    dim_text_override(&e, text, sizeof text);
    EXPECT_STREQ(text, "R5.00");
    entity_set_text(&e, "<> typ.");
    dim_text_override(&e, text, sizeof text);
    EXPECT_STREQ(text, "R5.00 typ.");
    entity_set_text(&e, "FIXED");
    dim_text_override(&e, text, sizeof text);
    EXPECT_STREQ(text, "FIXED");
    // Every "<>" is replaced, and the result never passes 511 bytes.
    std::string longer(300, 'x');
    str_copy_bounded(text, sizeof text, longer.c_str());
    entity_set_text(&e, "<>|<>");
    dim_text_override(&e, text, sizeof text);
    // The full result would be 300 + 1 + 300 = 601 bytes, so the second copy is cut.
    EXPECT_EQ(strlen(text), 511u);
    EXPECT_EQ(text[300], '|');
    char tiny[4];
    str_copy_bounded(tiny, sizeof tiny, "1.0");
    entity_set_text(&e, "<>mm");
    // "1.0mm" needs six bytes with its terminator; four keep just the number.
    dim_text_override(&e, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "1.0");

    EXPECT_STREQ(dim_arrow_name(9), "OPEN");
    // Index to name falls back to OPEN outside the range, but name to index answers -1 for an
    // unknown name, so a typing error can be told from a real OPEN. Lookup ignores case.
    EXPECT_STREQ(dim_arrow_name(-1), "OPEN");
    EXPECT_STREQ(dim_arrow_name(4), "DOT FILLED");
    EXPECT_EQ(dim_arrow_lookup("closed filled"), 3);
    EXPECT_EQ(dim_arrow_lookup("Tick"), 2);
    EXPECT_EQ(dim_arrow_lookup("ARROW"), -1);
}

// Units 0 to 3 are decimal degrees, degrees with minutes and seconds, grads and radians. An
// angle_decimals of -1 means the style's decimals apply. For 10.25125 degrees, 0.25125 * 60 =
// 15.075 minutes, and 0.075 * 60 = 4.5 seconds.
TEST(DimFormat, AnglesInEveryUnit) {
    struct Case {
        int32_t unit, decimals, angle_decimals;
        double degrees;
        const char *expected;
    } cases[] = {
        {0, 2, -1, 90, "90.00\u00B0"},
        {0, 2, 0, 45.5, "46\u00B0"},
        {1, 2, 0, 45.5, "45\u00B030'0\""},
        {1, 2, 1, 10.25125, "10\u00B015'4.5\""},
        {2, 2, 1, 90, "100.0g"},
        {3, 2, 3, 180, "3.142r"},
    };
    for (const Case &c : cases) {
        StyleRecord s = style_with(2);
        s.angle_unit = c.unit;
        s.decimals = c.decimals;
        s.angle_decimals = c.angle_decimals;
        char out[kDimNumberSize];
        dim_format_angle(&s, out, sizeof out, c.degrees);
        EXPECT_STREQ(out, c.expected) << c.unit << " " << c.degrees;
    }
}

}  // namespace
