// Strokes, dashes, arc tessellation, colours, boxes and polyline simplification.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/kept_records.h"
#include "model/pline_fit.h"
#include "render_recorder.h"
#include "view/stroke.h"

namespace {

// Checks the building blocks beneath the walk one at a time: chord counts, dash patterns, colour
// resolution, view boxes, vertex reduction and marker circles. Most tests call one function
// directly with hand-made entities or a recorder's sink, without drawing a whole drawing. Dashing
// is the part with memory: the phase stays in the sink between strokes, so the order of strokes
// matters there. Entities that own vertices or kept records and are not added to a drawing are
// released by the test itself.
constexpr double kPi = 3.14159265358979323846;

TEST(ArcSegmentCount, HalfPixelRuleAndLimits)
{
    // A chord that leaves its arc by half a pixel spans 2 acos(1 - 0.5/1000), about 0.0632, on a
    // radius of 1000 pixels. A full turn of 6.283 then needs 99.3 chords, so 100. Sweeps above a
    // full turn count as one turn, and values that are not finite fall back to 8 instead of
    // reaching the conversion to an integer.
    struct Case {
        const char *name;
        double radius, sweep, ppu;
        int32_t expected;
    } cases[] = {
        {"full circle of 1000 px", 10, 2 * kPi, 100, 100},
        {"sub-pixel full circle", 0.004, 2 * kPi, 100, 8},
        {"sub-pixel arc", 0.004, 1, 100, 1},
        {"huge radius", 1e12, 2 * kPi, 100, 2048},
        {"infinite radius", std::numeric_limits<double>::infinity(), 1, 100, 8},
        {"NaN sweep", 10, std::nan(""), 100, 8},
        {"sweep beyond a turn", 10, 20 * kPi, 100, 100},
        {"at most 45 degrees per chord", 1, kPi, 0.6, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arc_segment_count(c.radius, c.sweep, c.ppu), c.expected) << c.name;
}

// A recorder at 10 pixels per unit with a linetype of its own. The sink points at the lt member,
// so both have to live together; the recorder cannot be copied, which keeps this object from being
// copied too.
struct Dashed {
    WalkRecorder rec{10};
    LinetypeRecord lt{};
    Dashed(std::initializer_list<double> dashes)
    {
        // Positive values are dashes, negative ones gaps and 0 is a dot. The count starts at 0
        // because lt is value-initialised.
        for (double v : dashes)
            lt.dashes[lt.dash_count++] = v;
        rec.sink.apply_linetypes = 1;
        rec.sink.linetype = &lt;
        rec.sink.linetype_scale = 1;
    }
    void stroke(Vec3 a, Vec3 b) { sink_stroke_segment(&rec.sink, 1, 0, 0, identity_xform(), a, b); }
};

TEST(StrokeSegment, DashPatternAndPhaseAcrossSegments)
{
    Dashed t{5, -2.5};
    t.stroke(Vec3{0, 0, 0}, Vec3{20, 0, 0});
    ASSERT_EQ(t.rec.segments.size(), 3u);
    // The period is 5 + 2.5 = 7.5, so dashes start at 0, 7.5 and 15.
    double expect[3][2] = {{0, 5}, {7.5, 12.5}, {15, 20}};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(t.rec.segments[k].a.x, expect[k][0], 1e-12) << k;
        EXPECT_NEAR(t.rec.segments[k].b.x, expect[k][1], 1e-12) << k;
    }
    // 20 is two periods of 7.5 and 5 more, which is exactly where the gap begins. The next stroke
    // goes on from there, and after 30 units, four full periods, the phase is back at 0.
    EXPECT_NEAR(t.rec.sink.dash_phase, 5, 1e-12);
    t.stroke(Vec3{20, 0, 0}, Vec3{30, 0, 0});
    ASSERT_EQ(t.rec.segments.size(), 4u);
    EXPECT_NEAR(t.rec.segments[3].a.x, 22.5, 1e-12);  // starts in the gap, first dash 2.5 in
    EXPECT_NEAR(t.rec.segments[3].b.x, 27.5, 1e-12);
    EXPECT_NEAR(t.rec.sink.dash_phase, 0, 1e-12);
}

TEST(StrokeSegment, SolidWhenPatternTooFineOrAbsent)
{
    // A period of 0.02 units is 0.2 pixels at this scale, too small to see, so one solid stroke is
    // drawn instead.
    Dashed fine{0.01, -0.01};
    fine.stroke(Vec3{0, 0, 0}, Vec3{20, 0, 0});
    ASSERT_EQ(fine.rec.segments.size(), 1u);
    EXPECT_EQ(fine.rec.segments[0].b.x, 20);

    Dashed periods{1, -1};  // 2000000 periods on the segment: too many
    periods.stroke(Vec3{0, 0, 0}, Vec3{4e6, 0, 0});
    EXPECT_EQ(periods.rec.segments.size(), 1u);

    Dashed off{5, -2.5};
    off.rec.sink.apply_linetypes = 0;
    off.stroke(Vec3{0, 0, 0}, Vec3{20, 0, 0});
    EXPECT_EQ(off.rec.segments.size(), 1u);

    Dashed degenerate{5, -2.5};
    // A stroke of no length must neither draw nor move the pattern, hence a phase other than 0 to
    // compare with.
    degenerate.rec.sink.dash_phase = 1;
    degenerate.stroke(Vec3{3, 3, 0}, Vec3{3, 3, 0});
    EXPECT_TRUE(degenerate.rec.segments.empty());
    EXPECT_EQ(degenerate.rec.sink.dash_phase, 1);
}

TEST(StrokeSegment, DotIsOnePixelAndTransformApplies)
{
    Dashed t{0, -1};
    Xform x = identity_xform();
    x.m[4] = 100;  // move by 100 in x
    sink_stroke_segment(&t.rec.sink, 1, 0, 0, x, Vec3{0, 0, 0}, Vec3{2, 0, 0});
    ASSERT_EQ(t.rec.segments.size(), 2u);
    EXPECT_NEAR(t.rec.segments[0].a.x, 100, 1e-12);
    EXPECT_NEAR(t.rec.segments[0].b.x - t.rec.segments[0].a.x, 0.1, 1e-12);  // 1 px at 10 px/unit
    // The dot's own 0.1 counts towards the period: the second one starts at 0.1 + 1 = 1.1, and a
    // third would start at 2.2, beyond the end at 2.
    EXPECT_NEAR(t.rec.segments[1].a.x, 101.1, 1e-12);
}

TEST(EntityColor, ResolutionRules)
{
    TestDrawing t;
    int32_t a = layer_ensure(&t.d, "A", 5);
    // An inherited colour of 0 means that there is no parent. True colours carry the bit 0x1000000
    // above their RGB value, which keeps them apart from index colours.
    struct Case {
        const char *name;
        int32_t colour, layer, inherited, expected;
    } cases[] = {
        {"ByLayer on 0 inherits", 0, 0, 3, 3},
        {"ByLayer on A takes A", 0, a, 3, 5},
        {"ByBlock without parent takes layer", -1, a, 0, 5},
        {"ByBlock with parent", -1, a, 3, 3},
        {"ACI kept", 2, a, 3, 2},
        {"true colour kept", 0x1123456, a, 3, 0x1123456},
        {"out-of-range as ByLayer", 300, 0, 4, 4},
        {"invalid layer counts as 0", 0, 99, 6, 6},
        {"invalid layer without parent", 0, -4, 0, 7},
    };
    for (const Case &c : cases) {
        EntityRecord e = entity_init(ENTITY_LINE, c.layer);
        e.colour = c.colour;
        EXPECT_EQ(entity_color(&t.d, &e, c.inherited), c.expected) << c.name;
    }
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.colour = 1;
    e.preserved = preserved_new("LINE");
    // Group 420 holds a true colour as a decimal number: 16711680 is 0xFF0000. It wins over the
    // entity's index colour 1 and comes back with the true-colour bit set.
    dxf_groups_push(&e.preserved->groups, 420, "16711680");
    EXPECT_EQ(entity_color(&t.d, &e, 0), 0x1FF0000);
    entity_destroy(&e);
}

TEST(EntityViewBox, KindsAndBulgeArcs)
{
    Box2 box{};
    EntityRecord c = entity_init(ENTITY_ARC, 0);
    c.p0 = Vec3{1, 2, 0};
    c.radius = 3;
    ASSERT_TRUE(entity_view_box(&c, 0, &box, identity_xform()));
    // Centre minus radius gives 1 - 3 = -2, and centre plus radius gives 2 + 3 = 5.
    EXPECT_EQ(box.xmin, -2);
    EXPECT_EQ(box.ymax, 5);

    // A half-circle bulge from (0,0) to (2,0) reaches y = -1 on its right side.
    EntityRecord p = make_polyline({{0, 0, 0, 1}, {2, 0, 0, 0}});
    Box2 pb{};
    ASSERT_TRUE(entity_view_box(&p, 0, &pb, identity_xform()));
    EXPECT_NEAR(pb.ymin, -1, 1e-12);
    // The arc itself stays at or below y = 0. The box covers the whole circle around (1,0) with
    // radius 1, so it may be larger than what is drawn but does not cut anything off.
    EXPECT_NEAR(pb.ymax, 1, 1e-12);
    entity_destroy(&p);

    EntityRecord empty = entity_init(ENTITY_POLYLINE, 0);
    Box2 eb{};
    // False means that there is no box, so a caller must not use the output then. Texts are
    // answered the same way.
    EXPECT_FALSE(entity_view_box(&empty, 0, &eb, identity_xform()));
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    EXPECT_FALSE(entity_view_box(&text, 0, &eb, identity_xform()));
}

// Copies the indices into a vector and frees the array, which the function hands over to its
// caller. A null result with a count of 0 gives an empty vector.
std::vector<uint64_t> reduce(const EntityRecord &e, double tol)
{
    uint64_t n = 0;
    uint64_t *idx = pline_display_reduce(&e, &n, tol);
    std::vector<uint64_t> out(idx, idx + n);
    std::free(idx);
    return out;
}

TEST(PlineDisplayReduce, CollinearClosedBulgesAndFit)
{
    EntityRecord straight = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&straight, 100);
    for (int i = 0; i < 100; i++)
        straight.vertices[i] = Vertex4{(double)i, 0, 0, 0};
    // The points between the ends lie on the line, within the tolerance, so two indices are
    // enough.
    EXPECT_EQ(reduce(straight, 0.5), (std::vector<uint64_t>{0, 99}));

    EntityRecord square = make_polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, true);
    // A closed polyline ends with the first index again, so that the closing segment is part of
    // the list.
    EXPECT_EQ(reduce(square, 0), (std::vector<uint64_t>{0, 1, 2, 3, 0}));

    // A bulge keeps both ends of its segment even on a straight run.
    straight.vertices[40].w = 0.5;
    EXPECT_EQ(reduce(straight, 0.5), (std::vector<uint64_t>{0, 40, 41, 99}));

    // A polyline with per-vertex fit records keeps every vertex.
    EntityRecord fitted = make_polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}});
    // The three points are collinear and would reduce to two without the records; each record
    // belongs to one vertex, so none may go.
    fitted.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    fitted.fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(3, sizeof(PlineVertexData)));
    fitted.fit->record_count = 3;
    EXPECT_EQ(reduce(fitted, 0.5), (std::vector<uint64_t>{0, 1, 2}));

    EntityRecord none = entity_init(ENTITY_POLYLINE, 0);
    // Starts at a value other than 0 to prove that the function writes the count even when it
    // returns null.
    uint64_t n = 7;
    EXPECT_EQ(pline_display_reduce(&none, &n, 1), nullptr);
    EXPECT_EQ(n, 0u);
    entity_destroy(&straight);
    entity_destroy(&square);
    entity_destroy(&fitted);
}

TEST(MarkerCircles, ModesDrawOneOrThreeCircles)
{
    for (int mode : {1, 2, 3}) {
        WalkRecorder rec;
        sink_draw_marker_circles(&rec.sink, mode, 1, 0, 0, 2, identity_xform(), Vec3{0, 0, 0}, Vec3{1, 0, 0},
                                 Vec3{0, 1, 0}, Vec3{0, 0, 1});
        // Each circle has 32 chords. Mode 3 draws one in each of the three planes, 3 x 32 = 96.
        EXPECT_EQ(rec.segments.size(), mode == 3 ? 96u : 32u) << mode;
        if (mode == 2) {
            for (const WalkSegment &s : rec.segments)
                EXPECT_NEAR(s.a.y, 0, 1e-12);  // the U-W circle lies in the XZ plane
        }
    }
}

}  // namespace
