/*
 * Draws dimensions and arrowheads into a RecordingSink and checks the strokes, triangles and texts
 * that arrive there. The tests set fields of the drawing's first dimension style, build an entity
 * by hand and call dim_draw or dim_draw_arrow with a colour, a selected flag, an index and a
 * transform. Many checks pick strokes by position, so they rely on the order of drawing: changing
 * that order breaks them even when the picture stays the same. Drawings and entities are released
 * by hand at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/cxf_font.h"
#include "model/dim_draw.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "recording_sink.h"

namespace {

// What the three points mean depends on the kind: for a radius, p0 is the centre, p1 lies on the
// circle and p2 is where the text is centred. The caller must pass the result to entity_destroy,
// also before assigning a new entity to the same variable.
EntityRecord dimension(int32_t kind, Vec3 p0, Vec3 p1, Vec3 p2) {
    EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
    e.side.edit()->dim_kind = kind;
    e.p0 = p0;
    e.p1 = p1;
    e.p2 = p2;
    return e;
}

Xform identity() {
    Xform x;
    xform_identity(&x);
    return x;
}

// The triangles flag says whether the sink accepts filled triangles. A filled closed arrow then
// gives one triangle and its 3 outline strokes, while without the callback 35 strokes do the whole
// job. The filled dot uses strokes even when triangles are accepted.
TEST(DimDraw, ArrowheadKinds) {
    struct Case {
        int32_t kind;
        bool triangles;
        size_t segments, filled;
    } cases[] = {
        {DIM_ARROW_OPEN, true, 2, 0},         {DIM_ARROW_DOT, true, 24, 0},
        {DIM_ARROW_TICK, true, 1, 0},         {DIM_ARROW_CLOSED_FILLED, true, 3, 1},
        {DIM_ARROW_DOT_FILLED, true, 57, 0},  {DIM_ARROW_CLOSED, true, 3, 0},
        {DIM_ARROW_CLOSED_FILLED, false, 35, 0},
    };
    Xform x = identity();
    for (const Case &c : cases) {
        RecordingSink rec(true, c.triangles);
        // The tip is at the origin and the body points towards (10,0,0). Colour 3, selected 1 and
        // index 9 are arbitrary values that must reach every stroke unchanged.
        dim_draw_arrow(&rec.sink, 3, 1, 9, c.kind, 2, &x, {0, 0, 0}, {10, 0, 0}, {0, 0, 1});
        EXPECT_EQ(rec.segments.size(), c.segments) << c.kind;
        EXPECT_EQ(rec.triangles.size(), c.filled) << c.kind;
        for (const RecordedSegment &s : rec.segments) {
            EXPECT_EQ(s.colour, 3);
            EXPECT_EQ(s.selected, 1);
            EXPECT_EQ(s.index, 9u);
        }
    }
    // The closed arrow's wings sit one size along the body, size x tan 15 degrees aside.
    RecordingSink rec;
    dim_draw_arrow(&rec.sink, 3, 0, 0, DIM_ARROW_CLOSED_FILLED, 2, &x, {0, 0, 0}, {0, 10, 0}, {0, 0, 1});
    ASSERT_EQ(rec.triangles.size(), 1u);
    EXPECT_NEAR(rec.triangles[0].b.y, 2, 1e-12);
    // 0.2679 is tan 15 degrees, so each wing lies about 0.536 to the side. fabs leaves open which
    // wing comes first.
    EXPECT_NEAR(fabs(rec.triangles[0].b.x), 2 * 0.2679491924311227, 1e-12);
    // Tip equal to the toward point: nothing.
    RecordingSink none;
    dim_draw_arrow(&none.sink, 3, 0, 0, DIM_ARROW_OPEN, 2, &x, {1, 1, 0}, {1, 1, 0}, {0, 0, 1});
    EXPECT_TRUE(none.segments.empty());
}

// The circle of radius 2 leaves 4 units between the arrow tips, too little for two arrowheads, so
// they move outside and point inwards. With radius 10 there are 20 units and they stay inside.
TEST(DimDraw, DiameterArrowsFlipOutsideWhenShort) {
    Xform x = identity();
    Drawing d;
    drawing_init(&d);
    d.dim_styles[0].arrow_kind = DIM_ARROW_CLOSED_FILLED;
    EntityRecord e = dimension(3, {0, 0, 0}, {2, 0, 0}, {2, 0, 0});
    RecordingSink rec;
    dim_draw(&d, &e, &rec.sink, 5, 0, 4, &x);
    // The first triangle belongs to the arrow at p1, the second to the one on the opposite side of
    // the centre.
    ASSERT_EQ(rec.triangles.size(), 2u);
    // Outside: the wings of the arrow at (2,0) lie beyond x = 2, those at (-2,0) before -2.
    EXPECT_GT(rec.triangles[0].b.x, 2);
    EXPECT_LT(rec.triangles[1].b.x, -2);

    e.p1 = {10, 0, 0};
    e.p2 = {10, 0, 0};
    RecordingSink wide;
    dim_draw(&d, &e, &wide.sink, 5, 0, 4, &x);
    ASSERT_EQ(wide.triangles.size(), 2u);
    EXPECT_LT(wide.triangles[0].b.x, 10);
    EXPECT_GT(wide.triangles[1].b.x, -10);

    // TICK marks are never flipped: same strokes for the short diameter.
    d.dim_styles[0].arrow_kind = DIM_ARROW_TICK;
    e.p1 = {2, 0, 0};
    e.p2 = {2, 0, 0};
    // False leaves out the text callbacks, so just strokes arrive.
    RecordingSink tick(false);
    dim_draw(&d, &e, &tick.sink, 5, 0, 4, &x);
    ASSERT_EQ(tick.segments.size(), 3u);  // line + two ticks
    EXPECT_TRUE(tick.triangles.empty());
    drawing_free(&d);
    entity_destroy(&e);
}

TEST(DimDraw, RadiusTextColoursAndTransform) {
    Drawing d;
    drawing_init(&d);
    StyleRecord &s = d.dim_styles[0];
    s.dimline_colour = 1;
    s.extline_colour = 0;   // ByBlock: the caller's colour
    s.text_colour = 3;
    s.centre_mark = 1;
    // Kind 4 is a radius. The "<>" in the entity text is replaced by the formatted measurement, so
    // "<> typ." becomes "R5.00 typ.".
    EntityRecord e = dimension(4, {0, 0, 0}, {5, 0, 0}, {5, 0, 0});
    entity_set_text(&e, "<> typ.");
    e.layer = 0;
    Xform x = identity();
    x.m[4] = 100;  // move by (100, 0, 0)
    RecordingSink rec;
    dim_draw(&d, &e, &rec.sink, 7, 1, 12, &x);
    // Line, centre-mark cross (2) and one TICK.
    ASSERT_EQ(rec.segments.size(), 4u);
    EXPECT_DOUBLE_EQ(rec.segments[0].a.x, 100);
    EXPECT_DOUBLE_EQ(rec.segments[0].b.x, 105);
    // A radius has no extension lines, and its arrowhead and centre mark take the dimension line
    // colour, so neither the ByBlock setting nor the caller's colour 7 shows up.
    for (const RecordedSegment &seg : rec.segments) EXPECT_EQ(seg.colour, 1);
    ASSERT_EQ(rec.texts.size(), 1u);
    const RecordedText &t = rec.texts[0];
    EXPECT_EQ(t.text, "R5.00 typ.");
    EXPECT_EQ(t.name, "$DIMTEXT");
    EXPECT_EQ(t.style, "STANDARD");
    EXPECT_EQ(t.colour, 3);
    EXPECT_EQ(t.index, 12u);
    EXPECT_EQ(t.selected, 1);
    EXPECT_DOUBLE_EQ(t.height, 2.5);
    EXPECT_DOUBLE_EQ(t.xform.m[4], 100);  // the text keeps untransformed points plus the transform
    // The text starts half its width to the left of p2, which centres it on (5,0). The width is
    // measured with the same font and height as the drawn text.
    const double half = cxf_text_half_width("Standard.cxf", "R5.00 typ.", 2.5);
    EXPECT_NEAR(t.p0.x, 5 - half, 1e-12);
    // In a recorded text p1 and p2 are the directions of its x and y axes, not positions. Turning
    // by 90 degrees, as below, makes them (0,1) and (-1,0).
    EXPECT_NEAR(t.p1.x, 1, 1e-12);
    EXPECT_NEAR(t.p2.y, 1, 1e-12);

    // A rotated text turns its axes; the sink without text callbacks gets only strokes.
    e.rotation = 90;
    RecordingSink turned;
    dim_draw(&d, &e, &turned.sink, 7, 0, 0, &x);
    ASSERT_EQ(turned.texts.size(), 1u);
    EXPECT_NEAR(turned.texts[0].p1.y, 1, 1e-12);
    EXPECT_NEAR(turned.texts[0].p2.x, -1, 1e-12);
    RecordingSink strokes_only(false);
    dim_draw(&d, &e, &strokes_only.sink, 7, 0, 0, &x);
    EXPECT_TRUE(strokes_only.texts.empty());
    // The line, the cross and the tick do not depend on whether a text can be drawn.
    EXPECT_EQ(strokes_only.segments.size(), 4u);
    RenderSink empty{};
    dim_draw(&d, &e, &empty, 7, 0, 0, &x);  // no callbacks at all: nothing to do, no fault
    drawing_free(&d);
    entity_destroy(&e);
}

TEST(DimDraw, AngularArcLengthAndOrdinate) {
    Xform x = identity();
    Drawing d;
    drawing_init(&d);
    // For kind 5, p0 is the corner and p1 and p2 lie on the two arms.
    EntityRecord e = dimension(5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    e.side.edit()->def_point1 = {0, 10, 0};
    // A point at 45 degrees and distance 10 sets the radius of the dimension arc and picks the
    // quarter between the arms.
    e.side.edit()->def_point1 = {10 * cos(M_PI / 4), 10 * sin(M_PI / 4), 0};
    RecordingSink rec;
    dim_draw(&d, &e, &rec.sink, 7, 0, 0, &x);
    // 16 chords for a quarter turn, two extension lines, two ticks.
    EXPECT_EQ(rec.segments.size(), 20u);
    EXPECT_NEAR(rec.segments[0].a.x, 10, 1e-12);
    EXPECT_NEAR(rec.segments[15].b.y, 10, 1e-12);
    EXPECT_NEAR(rec.segments[16].a.x, 1, 1e-12);  // first extension line from the first arm point
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0].text, "90.00\u00B0");

    // Arc length: the symbol before the text adds 16 chords.
    entity_destroy(&e);
    // The measured arc has radius 2 and the dimension arc, through def_point1, radius 3. The text
    // must be 2 * pi / 2 = 3.14; using the drawn radius would give 4.71.
    e = dimension(8, {0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    e.side.edit()->def_point1 = {3, 0, 0};
    e.sweep = M_PI / 2;
    RecordingSink arc;
    dim_draw(&d, &e, &arc.sink, 7, 0, 0, &x);
    EXPECT_EQ(arc.segments.size(), 16u + 2 + 2 + 16);
    ASSERT_EQ(arc.texts.size(), 1u);
    EXPECT_EQ(arc.texts[0].text, "3.14");
    // Value 2 turns the arc symbol off, which takes its 16 chords away and leaves 20 strokes.
    d.dim_styles[0].arc_symbol = 2;
    RecordingSink plain;
    dim_draw(&d, &e, &plain.sink, 7, 0, 0, &x);
    EXPECT_EQ(plain.segments.size(), 20u);

    entity_destroy(&e);

    // ordinate_x asks for the x coordinate of p1, hence the text 4.00. The leader runs from y 7 to
    // y 17 and bends at 7 + 0.7 * 10 = 14.
    e = dimension(6, {0, 0, 0}, {4, 7, 0}, {4, 17, 0});
    e.side.edit()->ordinate_x = 1;
    RecordingSink ord;
    dim_draw(&d, &e, &ord.sink, 7, 0, 0, &x);
    ASSERT_EQ(ord.segments.size(), 2u);
    EXPECT_NEAR(ord.segments[0].b.y, 14, 1e-12);  // knee at 70 %
    ASSERT_EQ(ord.texts.size(), 1u);
    EXPECT_EQ(ord.texts[0].text, "4.00");

    // Linear dimensions and degenerate ones draw nothing here.
    entity_destroy(&e);
    e = dimension(0, {0, 0, 0}, {10, 0, 0}, {0, 5, 0});
    RecordingSink linear;
    dim_draw(&d, &e, &linear.sink, 7, 0, 0, &x);
    EXPECT_TRUE(linear.segments.empty());
    entity_destroy(&e);
    // A radius of zero has no direction to draw along. The sink from the linear case is reused
    // because it must still be empty.
    e = dimension(4, {0, 0, 0}, {0, 0, 0}, {0, 5, 0});
    dim_draw(&d, &e, &linear.sink, 7, 0, 0, &x);
    EXPECT_TRUE(linear.segments.empty());
    EXPECT_TRUE(linear.texts.empty());
    drawing_free(&d);
    entity_destroy(&e);
}

}  // namespace
