/*
 * Checks dim_geometry, which turns a dimension entity into a measurement, axes, line ends and a
 * text position, together with the style functions that supply its sizes. A record comes from the
 * dimension helper, is adjusted through its side data, and is then passed to dim_geometry, whose
 * false result means the points define nothing to draw. The first three tests pass a null drawing
 * and so get built-in sizes, while StyleChoiceAndPresets passes a real one to show how a style
 * name is resolved. Entity records and drawings own memory, so they are released before their
 * variable is filled again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "model/cxf_font.h"
#include "model/dim_format.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "model/text_style.h"

namespace {

// The meaning of the three points depends on kind: for kind 0 they are the two measured points and
// a point on the dimension line, for kind 5 the vertex and the two arms. The caller owns the
// result and must pass it to entity_destroy before assigning another to the same variable.
EntityRecord dimension(int32_t kind, Vec3 p0, Vec3 p1, Vec3 p2) {
    EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
    e.side.edit()->dim_kind = kind;
    e.p0 = p0;
    e.p1 = p1;
    e.p2 = p2;
    return e;
}

// The tolerance of 1e-9 absorbs rounding from trigonometry and normalising, and what names the
// failing check, since a failure is reported at these lines rather than at the caller's.
void expect_vec(Vec3 got, Vec3 want, const char *what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

TEST(DimGeometry, LinearDirectionsAndMeasurements) {
    DimensionGeometry g;
    EntityRecord e = dimension(0, {0, 0, 0}, {10, 0, 0}, {5, 5, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 10);
    EXPECT_DOUBLE_EQ(g.signed_measurement, 10);
    expect_vec(g.x_axis, {1, 0, 0}, "x axis");
    expect_vec(g.y_axis, {0, 1, 0}, "y axis");
    expect_vec(g.line_start, {0, 5, 0}, "line start");
    expect_vec(g.line_end, {10, 5, 0}, "line end");
    // The text sits over the middle of the line from (0, 5) to (10, 5), raised along the y axis by
    // a gap of 1, which gives (5, 6).
    expect_vec(g.text_position, {5, 6, 0}, "text above the line by the gap");
    EXPECT_DOUBLE_EQ(g.text_height, 2.5);
    EXPECT_DOUBLE_EQ(g.arrow_size, 2.5);

    entity_destroy(&e);

    // Swapping the points leaves the axis on +X, so the signed value becomes 0 - 10 = -10 while
    // measurement stays its absolute value.
    e = dimension(0, {10, 0, 0}, {0, 0, 0}, {5, 5, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    expect_vec(g.x_axis, {1, 0, 0}, "reversed points still measure along +X");
    EXPECT_DOUBLE_EQ(g.measurement, 10);
    EXPECT_DOUBLE_EQ(g.signed_measurement, -10);

    entity_destroy(&e);

    e = dimension(0, {0, 0, 0}, {3, 4, 0}, {0, 0, 0});
    // An explicit direction replaces the one taken from the points: (3, 4) projected on +Y
    // measures 4, not the straight distance 5.
    e.side.edit()->dim_direction = {0, 1, 0};
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 4);

    entity_destroy(&e);

    e = dimension(0, {0, 0, 0}, {0, 5, 0}, {-3, 0, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    expect_vec(g.x_axis, {0, 1, 0}, "vertical points measure along +Y");

    entity_destroy(&e);

    // Coincident points without a direction leave no axis to measure along.
    e = dimension(0, {1, 1, 0}, {1, 1, 0}, {0, 0, 0});
    EXPECT_FALSE(dim_geometry(nullptr, &e, &g));
    entity_destroy(&e);
    e = dimension(0, {0, 0, 0}, {3, 4, 0}, {0, 0, 0});
    e.side.edit()->dim_direction = {0, 0, 1};  // along the normal: no dimension line
    EXPECT_FALSE(dim_geometry(nullptr, &e, &g));
    // The projection is 3 * -4 + 4 * 3 = 0, so a usable direction can still fail because the
    // measured length vanishes.
    e.side.edit()->dim_direction = {-4, 3, 0};  // perpendicular to the points: nothing measured
    EXPECT_FALSE(dim_geometry(nullptr, &e, &g));
    entity_destroy(&e);
}

TEST(DimGeometry, ShortLinearTextMovesOutside) {
    DimensionGeometry g;
    // The width comes from the same font, text and height that the geometry uses, so the expected
    // position holds whatever the glyph widths are.
    const double half = cxf_text_half_width("Standard.cxf", "4.00", 2.5);
    ASSERT_GT(half, 0);
    EntityRecord e = dimension(0, {0, 0, 0}, {4, 0, 0}, {2, 5, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    // text_position is the middle of the text, so half its width is added to the line end at 4,
    // then the gap of 1 and a further 5 of clearance.
    expect_vec(g.text_position, {4 + half + 1 + 5, 6, 0}, "beyond the second arrow");

    entity_destroy(&e);

    e = dimension(0, {4, 0, 0}, {0, 0, 0}, {2, 5, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    expect_vec(g.line_end, {0, 5, 0}, "line end of the reversed dimension");
    // Outside means beyond line_end, not towards +X: the reversed line ends at x = 0, so the same
    // distances are subtracted from 0.
    expect_vec(g.text_position, {-(half + 1 + 5), 6, 0}, "past line_end towards -X");

    // A moved text takes def_point2 unchanged, z included, and is not pushed outside even though
    // the line is still short.
    e.text_moved = 1;
    e.side.edit()->def_point2 = {7, 8, 9};
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    expect_vec(g.text_position, {7, 8, 9}, "text placed by the user");
    entity_destroy(&e);
}

TEST(DimGeometry, OtherKinds) {
    DimensionGeometry g;
    // Kind 3 takes p0 as centre and p1 as a point on the circle: radius 5 gives measurement 10,
    // and the line starts at the mirrored point (-5, 0). p2 serves as the text position.
    EntityRecord e = dimension(3, {0, 0, 0}, {5, 0, 0}, {8, 1, 0});
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 10);
    expect_vec(g.line_start, {-5, 0, 0}, "opposite point");
    expect_vec(g.text_position, {8, 1, 0}, "default text position");

    e.side.edit()->dim_kind = 4;
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 5);
    expect_vec(g.line_start, {0, 0, 0}, "radius starts at the centre");

    // Angular: arms +X and +Y.
    entity_destroy(&e);
    e = dimension(5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // def_point1 does two jobs: its distance from the vertex, 2, is the arc radius, and its angle,
    // 45 degrees, selects the side between the arms, hence 90.
    e.side.edit()->def_point1 = {2 * cos(M_PI / 4), 2 * sin(M_PI / 4), 0};
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_NEAR(g.measurement, 90, 1e-9);
    expect_vec(g.line_start, {2, 0, 0}, "first arm");
    expect_vec(g.line_end, {0, 2, 0}, "second arm");
    // At 180 degrees the arc point lies outside the quarter between the arms, so the other side is
    // measured: 360 - 90 = 270. Running counterclockwise from +Y to +X swaps the ends, now at
    // radius 3.
    e.side.edit()->def_point1 = {-3, 0, 0};
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_NEAR(g.measurement, 270, 1e-9);
    expect_vec(g.line_start, {0, 3, 0}, "reflex angle starts at the second arm");
    expect_vec(g.line_end, {3, 0, 0}, "and ends at the first");

    // Ordinate: X by default axis, or along a given direction.
    entity_destroy(&e);
    // Ordinates are measured from p0 to p1: x gives 4 - 1 = 3 and y gives 7 - 1 = 6.
    e = dimension(6, {1, 1, 0}, {4, 7, 0}, {4, 12, 0});
    e.side.edit()->ordinate_x = 1;
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 3);
    e.side.edit()->ordinate_x = 0;
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 6);
    // The direction overrides ordinate_x = 0 and its length must not scale the result: an
    // unnormalised product would give 3 * 2 = 6, the same as the y ordinate.
    e.side.edit()->dim_direction = {2, 0, 0};
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_DOUBLE_EQ(g.measurement, 3);

    // Arc length: radius 2, quarter turn.
    entity_destroy(&e);
    // The length uses the arc's own radius, 2 * pi / 2 = pi, while def_point1 at distance 3 places
    // the dimension line and so sets line_end.
    e = dimension(8, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    e.side.edit()->def_point1 = {3, 0, 0};
    e.sweep = M_PI / 2;
    ASSERT_TRUE(dim_geometry(nullptr, &e, &g));
    EXPECT_NEAR(g.measurement, M_PI, 1e-12);
    expect_vec(g.line_end, {0, 3, 0}, "arc length end at the dimension radius");
    e.sweep = 0;
    EXPECT_FALSE(dim_geometry(nullptr, &e, &g));

    struct Bad {
        const char *name;
        int32_t kind;
        Vec3 p0, p1, p2, d1;
    } bad[] = {
        {"diameter of zero radius", 3, {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"angular with a zero arm", 5, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {"angular with zero arc radius", 5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        {"angular with coincident arms and arc point", 5, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}},
        {"kind 7 has no geometry", 7, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
    };
    for (const Bad &b : bad) {
        // Releasing at the start of each pass frees the record of the previous one, which leaves
        // the last for the call after the loop.
        entity_destroy(&e);
        e = dimension(b.kind, b.p0, b.p1, b.p2);
        e.side.edit()->def_point1 = b.d1;
        EXPECT_FALSE(dim_geometry(nullptr, &e, &g)) << b.name;
    }
    entity_destroy(&e);
}

TEST(DimGeometry, StyleChoiceAndPresets) {
    Drawing d;
    drawing_init(&d);
    // drawing_init already supplies the style at index 0, so three presets bring the count to 4.
    // The second call below must add no duplicates.
    dimstyle_add_presets(&d);
    ASSERT_EQ(d.dim_style_count, 4);
    EXPECT_STREQ(d.dim_styles[1].name, "kv-meter");
    EXPECT_STREQ(d.dim_styles[2].name, "kv-centimeter");
    EXPECT_STREQ(d.dim_styles[3].name, "kv-milimeter");
    const StyleRecord &cm = d.dim_styles[2];
    EXPECT_DOUBLE_EQ(cm.size, 20);
    EXPECT_DOUBLE_EQ(cm.ext_beyond, 10);
    EXPECT_DOUBLE_EQ(cm.ext_offset, 5);
    EXPECT_DOUBLE_EQ(cm.baseline_spacing, 96);
    EXPECT_DOUBLE_EQ(cm.text_gap, 5);
    EXPECT_EQ(cm.arrow_kind, DIM_ARROW_CLOSED_FILLED);
    EXPECT_EQ(cm.leader_arrow_kind, DIM_ARROW_CLOSED_FILLED);
    EXPECT_TRUE(style_validate(&cm));
    dimstyle_add_presets(&d);
    EXPECT_EQ(d.dim_style_count, 4);

    // A style found by name (any case) sizes the geometry; an unknown name uses the first style.
    DimensionGeometry g;
    EntityRecord e = dimension(0, {0, 0, 0}, {1000, 0, 0}, {0, 100, 0});
    entity_set_style(&e, "KV-CENTIMETER");
    ASSERT_TRUE(dim_geometry(&d, &e, &g));
    EXPECT_DOUBLE_EQ(g.arrow_size, 20);
    entity_set_style(&e, "no such style");
    // A size of 4 differs from the built-in 2.5, so the check proves that the fallback reads the
    // first style of the drawing and not the defaults.
    d.dim_styles[0].size = 4;
    ASSERT_TRUE(dim_geometry(&d, &e, &g));
    EXPECT_DOUBLE_EQ(g.arrow_size, 4);
    drawing_free(&d);

    drawing_init(&d);
    // Indices 0 to 62 are filled under names that match no preset, which leaves one free slot. The
    // first preset takes index 63 and the other two are dropped instead of written past the table.
    for (int i = 1; i < 63; i++) {
        style_defaults(&d.dim_styles[i]);
        snprintf(d.dim_styles[i].name, sizeof d.dim_styles[i].name, "S%d", i);
    }
    d.dim_style_count = 63;
    dimstyle_add_presets(&d);
    EXPECT_EQ(d.dim_style_count, 64);
    EXPECT_STREQ(d.dim_styles[63].name, "kv-meter");
    drawing_free(&d);

    StyleRecord s;
    style_defaults(&s);
    // A negative or NaN scale must leave the style untouched, so size keeps its default of 2.5.
    dimstyle_scale_from_base(&s, -1);
    dimstyle_scale_from_base(&s, NAN);
    EXPECT_DOUBLE_EQ(s.size, 2.5);
    entity_destroy(&e);
}

TEST(TextStyle, ValidateAndLookup) {
    StyleRecord base;
    style_defaults(&base);
    EXPECT_TRUE(style_validate(&base));
    // Each case changes a fresh copy of a valid style, so the change alone decides the result.
    // Several rows pair the two sides of a limit: angle_decimals accepts -1 but not -2, and
    // tol_text_factor accepts 10 but not 10.5.
    struct Case {
        const char *name;
        void (*change)(StyleRecord *);
        bool valid;
    } cases[] = {
        {"empty name", [](StyleRecord *s) { s->name[0] = 0; }, false},
        {"empty font", [](StyleRecord *s) { s->font_file[0] = 0; }, false},
        {"zero size", [](StyleRecord *s) { s->size = 0; }, false},
        {"infinite gap", [](StyleRecord *s) { s->text_gap = INFINITY; }, false},
        {"negative offset", [](StyleRecord *s) { s->ext_offset = -1; }, false},
        {"zero offset", [](StyleRecord *s) { s->ext_offset = 0; }, true},
        {"decimals 9", [](StyleRecord *s) { s->decimals = 9; }, false},
        {"decimals -1", [](StyleRecord *s) { s->decimals = -1; }, false},
        {"angle decimals -1", [](StyleRecord *s) { s->angle_decimals = -1; }, true},
        {"angle decimals -2", [](StyleRecord *s) { s->angle_decimals = -2; }, false},
        {"leader arrow -1", [](StyleRecord *s) { s->leader_arrow_kind = -1; }, true},
        {"arrow kind 6", [](StyleRecord *s) { s->arrow_kind = 6; }, false},
        {"linear unit 0", [](StyleRecord *s) { s->linear_unit = 0; }, false},
        {"colour 257", [](StyleRecord *s) { s->text_colour = 257; }, false},
        {"tolerance factor 10", [](StyleRecord *s) { s->tol_text_factor = 10; }, true},
        {"tolerance factor 10.5", [](StyleRecord *s) { s->tol_text_factor = 10.5; }, false},
        {"tolerances and limits", [](StyleRecord *s) { s->tolerances = s->limits = 1; }, false},
        {"centre mark negative", [](StyleRecord *s) { s->centre_mark = -2; }, true},
        {"centre mark nan", [](StyleRecord *s) { s->centre_mark = NAN; }, false},
    };
    for (const Case &c : cases) {
        StyleRecord s = base;
        c.change(&s);
        EXPECT_EQ(style_validate(&s), c.valid) << c.name;
    }

    Drawing d;
    drawing_init(&d);
    // The flag picks the table: true searches the dimension styles, false a separate one that the
    // presets do not touch. Names match in any case, and -1 means not found.
    EXPECT_EQ(style_lookup(&d, "standard", false), 0);
    EXPECT_EQ(style_lookup(&d, "Standard", true), 0);
    EXPECT_EQ(style_lookup(&d, "kv-meter", true), -1);
    dimstyle_add_presets(&d);
    EXPECT_EQ(style_lookup(&d, "KV-Meter", true), 1);
    EXPECT_EQ(style_lookup(&d, "kv-meter", false), -1);
    drawing_free(&d);
}

}  // namespace
