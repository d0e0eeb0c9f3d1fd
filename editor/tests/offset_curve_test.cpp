// OFFSET and DOUBLEOFFSET: lines, circles, polylines, ellipses, fit records, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/pline_fit.h"
#include "ops/offset.h"
#include "ops/plane_curves.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// a and b become two perpendicular axis vectors, along x and y; the default sweep is a full turn.
EntityRecord ellipse(double a, double b, double sweep = 2 * M_PI)
{
    EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
    e.p1 = {a, 0, 0};
    e.p2 = {0, b, 0};
    e.sweep = sweep;
    e.normal = {0, 0, 1};
    return e;
}

// Corners run counter-clockwise from the origin. The record holds allocated vertices, so callers
// end with entity_destroy.
EntityRecord square(double s)
{
    EntityRecord e = polyline({{0, 0, 0, 0}, {s, 0, 0, 0}, {s, s, 0, 0}, {0, s, 0, 0}}, true);
    e.normal = {0, 0, 1};
    return e;
}

}  // namespace

TEST(OffsetCurve, LinesCirclesAndSquares)
{
    char msg[256];
    EntityRecord l = line({0, 0, 0}, {10, 0, 0});
    l.normal = {0, 0, 1};
    // With 0 as the second argument the point picks the side, and only its side counts: a point at
    // y = 1 with distance 2 gives a line at y = 2.
    struct Case {
        Vec3 point;
        double y;
    } cases[] = {{{5, 1, 0}, 2}, {{5, -1, 0}, -2}};
    for (const Case &c : cases) {
        EntityRecord out{};
        ASSERT_TRUE(offset_curve(&l, 0, &out, msg, sizeof msg, 2, c.point)) << msg;
        EXPECT_NEAR(out.p0.x, 0, 1e-12);
        EXPECT_NEAR(out.p0.y, c.y, 1e-12);
        EXPECT_NEAR(out.p1.x, 10, 1e-12);
        EXPECT_NEAR(out.p1.y, c.y, 1e-12);
        // offset_curve keeps the source's handle; new handles appear only when doubleoffset_pick
        // adds entities, as the last test checks.
        EXPECT_EQ(out.handle, l.handle);
        EXPECT_STREQ(msg, "");
        // Each success fills out anew, so it is destroyed before the next call reuses it.
        entity_destroy(&out);
    }

    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 5;
    c.normal = {0, 0, 1};
    EntityRecord out{};
    // The point (1, 0) is inside the circle, so the radius shrinks to 5 - 2 = 3; (9, 0) is outside
    // and gives 5 + 2 = 7.
    ASSERT_TRUE(offset_curve(&c, 0, &out, msg, sizeof msg, 2, {1, 0, 0}));
    EXPECT_NEAR(out.radius, 3, 1e-12);
    entity_destroy(&out);
    ASSERT_TRUE(offset_curve(&c, 0, &out, msg, sizeof msg, 2, {9, 0, 0}));
    EXPECT_NEAR(out.radius, 7, 1e-12);
    entity_destroy(&out);
    // The distance equals the radius, and a circle of radius 0 is refused.
    EXPECT_FALSE(offset_curve(&c, 0, &out, msg, sizeof msg, 5, {1, 0, 0}));
    EXPECT_STREQ(msg, "Offset collapses the curve or cannot join its segments. Choose the other side or a smaller distance.");

    EntityRecord sq = square(10);
    // A point inside insets the square: corner (0, 0) moves to (1, 1) and (10, 10) to (9, 9).
    ASSERT_TRUE(offset_curve(&sq, 0, &out, msg, sizeof msg, 1, {5, 5, 0})) << msg;
    ASSERT_EQ(out.vertex_count, 4u);
    EXPECT_NEAR(out.vertices[0].x, 1, 1e-9);
    EXPECT_NEAR(out.vertices[0].y, 1, 1e-9);
    EXPECT_NEAR(out.vertices[2].x, 9, 1e-9);
    EXPECT_NEAR(out.vertices[2].y, 9, 1e-9);
    entity_destroy(&out);
    ASSERT_TRUE(offset_curve(&sq, 0, &out, msg, sizeof msg, 1, {5, -5, 0})) << msg;
    EXPECT_NEAR(out.vertices[0].x, -1, 1e-9);
    EXPECT_NEAR(out.vertices[2].y, 11, 1e-9);
    entity_destroy(&out);
    // An inset of 5 on each side of a 10 wide square leaves no width.
    EXPECT_FALSE(offset_curve(&sq, 0, &out, msg, sizeof msg, 5, {5, 5, 0}));
    EXPECT_STREQ(msg, "Offset collapses the curve or cannot join its segments. Choose the other side or a smaller distance.");
    // A negative distance is refused as bad input, with a message different from the one for
    // geometry that collapses.
    EXPECT_FALSE(offset_curve(&sq, 0, &out, msg, sizeof msg, -1, {5, 5, 0}));
    EXPECT_STREQ(msg, "Choose a line, rectangle/polyline, circle, arc or ellipse and a positive distance.");
    entity_destroy(&sq);
}

TEST(OffsetCurve, JointsBulgesAndFitRecords)
{
    char msg[256];
    EntityRecord out{};
    // Corner of 1 degree offset on its outside: joint about d / sin(0.5 deg) away; 0.1 degree fails.
    for (double deg : {1.0, 0.1}) {
        const double a = deg * M_PI / 180;
        // The second leg doubles back over the first at the angle a, making a spike with its tip
        // at the origin. The pick at (-5, -1) lies outside it.
        EntityRecord p = polyline({{-10, 0, 0, 0}, {0, 0, 0, 0}, {-10 * std::cos(a), 10 * std::sin(a), 0, 0}}, false);
        p.normal = {0, 0, 1};
        const bool ok = offset_curve(&p, 0, &out, msg, sizeof msg, 0.01, {-5, -1, 0});
        if (deg == 1.0) {
            ASSERT_TRUE(ok) << msg;
            // For 1 degree the joint is about 1.146 from the tip. At 0.1 degree it would be about
            // 11.46 away, farther than the legs are long, and the call fails.
            EXPECT_NEAR(std::hypot(out.vertices[1].x, out.vertices[1].y), 0.01 / std::sin(a / 2), 1e-6);
            entity_destroy(&out);
        } else {
            EXPECT_FALSE(ok);
        }
        entity_destroy(&p);
    }
    // Collinear pieces join at the midpoint rule; a bulge keeps its centre.
    EntityRecord p = polyline({{0, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 1}, {10, 10, 0, 0}}, false);
    p.normal = {0, 0, 1};
    // The side is given as 1, left of the direction of travel here, so the point, which lies on
    // the curve itself, need not decide.
    ASSERT_TRUE(offset_curve(&p, 1, &out, msg, sizeof msg, 1, {0, 0, 0})) << msg;
    ASSERT_EQ(out.vertex_count, 4u);
    EXPECT_NEAR(out.vertices[1].x, 5, 1e-9);
    EXPECT_NEAR(out.vertices[1].y, 1, 1e-9);
    EXPECT_NEAR(out.vertices[2].x, 10, 1e-9);
    EXPECT_NEAR(out.vertices[2].y, 1, 1e-9);
    EXPECT_NEAR(out.vertices[3].x, 10, 1e-9);
    EXPECT_NEAR(out.vertices[3].y, 9, 1e-9);
    // A bulge is the tangent of a quarter of the sweep, so a half circle has 1 at any radius; the
    // offset changes the radius from 5 to 4 and leaves w alone.
    EXPECT_NEAR(out.vertices[2].w, 1, 1e-9);  // half circle about (10, 5), radius 4
    entity_destroy(&out);
    entity_destroy(&p);

    // A slot narrower than twice the distance: the offset walls cross.
    EntityRecord slot = polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {6, 10, 0, 0}, {6, 2, 0, 0},
                                  {4, 2, 0, 0}, {4, 10, 0, 0}, {0, 10, 0, 0}},
                                 true);
    slot.normal = {0, 0, 1};
    // The pick is inside the shape, in the bar under the notch, which is 2 high. At 1.5 the bottom
    // edge rises to y = 1.5 while the notch floor drops to 0.5, so they cross; at 0.5 they stop at
    // 0.5 and 1.5.
    EXPECT_FALSE(offset_curve(&slot, 0, &out, msg, sizeof msg, 1.5, {2, 1, 0}));
    EXPECT_STREQ(msg, "Offset collapses the curve or cannot join its segments. Choose the other side or a smaller distance.");
    ASSERT_TRUE(offset_curve(&slot, 0, &out, msg, sizeof msg, 0.5, {2, 1, 0})) << msg;
    EXPECT_EQ(out.vertex_count, 8u);
    entity_destroy(&out);
    entity_destroy(&slot);

    // A splined square offsets without the control vertices of its source.
    EntityRecord sq = square(10);
    sq.fit = static_cast<PlineFitData *>(mem_alloc_checked(sizeof(PlineFitData)));
    *sq.fit = PlineFitData{};
    sq.fit->mode = 2;
    // Must match the number of vertices allocated next.
    sq.fit->control_count = 2;
    sq.fit->control = static_cast<Vertex4 *>(mem_alloc_checked(2 * sizeof(Vertex4)));
    sq.fit->control[0] = {0, 0, 0, 0};
    sq.fit->control[1] = {10, 10, 0, 0};
    ASSERT_TRUE(offset_curve(&sq, 0, &out, msg, sizeof msg, 1, {5, 5, 0})) << msg;
    // A fit pointer shared with the source would also be reached by both entity_destroy calls
    // below.
    EXPECT_EQ(out.fit, nullptr);
    entity_destroy(&out);
    entity_destroy(&sq);
}

TEST(OffsetCurve, Ellipses)
{
    char msg[256];
    EntityRecord e = ellipse(10, 5);
    EntityRecord out{};
    // The smallest curvature radius is b * b / a = 25 / 10 = 2.5, at the ends of the long axis. An
    // inward 2.4 just fits, moving the first vertex to 10 - 2.4 = 7.6, and 2.5 is refused.
    ASSERT_TRUE(offset_curve(&e, 0, &out, msg, sizeof msg, 2.4, {1, 0, 0})) << msg;
    EXPECT_EQ(out.type, ENTITY_POLYLINE);
    // One vertex for each half degree; the closed flag joins the last to the first, so the start
    // is not repeated.
    EXPECT_EQ(out.vertex_count, 720u);
    EXPECT_TRUE(out.closed);
    EXPECT_NEAR(out.vertices[0].x, 7.6, 1e-9);
    entity_destroy(&out);
    EXPECT_FALSE(offset_curve(&e, 0, &out, msg, sizeof msg, 2.5, {1, 0, 0}));
    EXPECT_STREQ(msg, "Offset exceeds the ellipse's minimum curvature radius.");
    // Side 1 is outward for this ellipse, where the curvature limit does not apply, so 3 succeeds.
    ASSERT_TRUE(offset_curve(&e, 1, &out, msg, sizeof msg, 3, {0, 0, 0}));
    EXPECT_NEAR(out.vertices[0].x, 13, 1e-9);
    entity_destroy(&out);

    EntityRecord half = ellipse(10, 5, M_PI);
    ASSERT_TRUE(offset_curve(&half, -1, &out, msg, sizeof msg, 1, {0, 0, 0}));
    // 180 degrees in half-degree steps is 360 pieces, and an open curve needs both ends: 361
    // vertices.
    EXPECT_EQ(out.vertex_count, 361u);
    EXPECT_FALSE(out.closed);
    entity_destroy(&out);

    EntityRecord round = ellipse(4, 4);
    // With equal axes the offset is again exact, so it stays an ellipse with axes 4 + 1 = 5 and is
    // not turned into a polyline.
    ASSERT_TRUE(offset_curve(&round, 0, &out, msg, sizeof msg, 1, {10, 0, 0}));
    EXPECT_EQ(out.type, ENTITY_ELLIPSE);
    EXPECT_NEAR(out.p1.x, 5, 1e-12);
    EXPECT_NEAR(out.p2.y, 5, 1e-12);
    entity_destroy(&out);
}

TEST(OffsetCurve, PickAndDoubleOffset)
{
    Doc t;
    char msg[512];
    entity_list_append_new(t.space(), line({0, 0, 0}, {10, 0, 0}));
    // Set so that the BYLAYER check further down proves the copies do not inherit the source's
    // linetype.
    entity_set_linetype(&t.at(0), "DASHED");
    EntityRecord out{};
    // target_entity is an index into the space, and -1 means nothing is selected.
    t.doc->target_entity = -1;
    EXPECT_FALSE(offset_pick(t.doc.get(), &out, msg, sizeof msg, {5, 1, 0}));
    EXPECT_STREQ(msg, "Select an entity to offset.");
    t.doc->target_entity = 0;
    t.doc->offset_distance = 2;
    // offset_pick takes its distance from the document and only fills out; the drawing still holds
    // one entity afterwards.
    ASSERT_TRUE(offset_pick(t.doc.get(), &out, msg, sizeof msg, {5, 1, 0})) << msg;
    EXPECT_NEAR(out.p0.y, 2, 1e-12);
    entity_destroy(&out);
    t.d()->layers[0].locked = 1;
    EXPECT_FALSE(offset_pick(t.doc.get(), &out, msg, sizeof msg, {5, 1, 0}));
    EXPECT_STREQ(msg, "The source layer is hidden or locked. Select another entity.");
    EXPECT_FALSE(doubleoffset_pick(t.doc.get(), 0, msg, sizeof msg, 1));
    EXPECT_STREQ(msg, "The source layer is hidden or locked.");
    t.d()->layers[0].locked = 0;

    const uint64_t revision = t.doc->revision;
    // The distance comes from the last argument, 1, not from offset_distance, which is still 2:
    // the copies land at y = 1 and y = -1.
    ASSERT_TRUE(doubleoffset_pick(t.doc.get(), 0, msg, sizeof msg, 1)) << msg;
    ASSERT_EQ(t.space()->count, 3u);
    EXPECT_NEAR(t.at(1).p0.y, 1, 1e-12);
    EXPECT_NEAR(t.at(2).p0.y, -1, 1e-12);
    EXPECT_STREQ(t.at(1).linetype, "BYLAYER");
    EXPECT_NE(t.at(1).handle, t.at(0).handle);
    EXPECT_NE(t.at(1).handle, t.at(2).handle);
    // Both copies count as one change: one revision and one undo step.
    EXPECT_EQ(t.doc->revision, revision + 1);
    EXPECT_EQ(t.doc->undo.undo_count, 1);

    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 1;
    arc.sweep = M_PI / 2;
    arc.normal = {0, 0, 1};
    entity_list_append_new(t.space(), arc);
    // The outer side would have radius 2, but the inner one would have 0. One bad side refuses
    // both, so the count stays at three lines and the arc.
    EXPECT_FALSE(doubleoffset_pick(t.doc.get(), 3, msg, sizeof msg, 1));
    EXPECT_EQ(std::string(msg),
              "Double offset requires two valid sides. Reduce the distance or choose another curve. Offset collapses the "
              "curve or cannot join its segments. Choose the other side or a smaller distance.");
    EXPECT_EQ(t.space()->count, 4u);
    // Index 9 is past the end of the four entities.
    EXPECT_FALSE(doubleoffset_pick(t.doc.get(), 9, msg, sizeof msg, 1));
    EXPECT_STREQ(msg, "Select an entity to offset on both sides.");
}
