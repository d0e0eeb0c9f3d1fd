// FILLET and CHAMFER geometry: two lines, two polyline segments and Polyline mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/entity.h"
#include "ops/fillet.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Checks rounded and cut corners against coordinates that can be worked out by hand. One set of
// functions serves both commands: the name stored by command() and the sizes set on the document
// decide what is built, so both must be in place before the call. Pick points choose which part of
// each line survives. A success changes the entities and adds an undo step; a refusal puts its
// reason in the message log, where last_log() reads the newest line, or an empty string if there
// is none.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

// The geometry functions take no command argument, so this name is what tells them FILLET from
// CHAMFER.
void command(Document *doc, const char *name) { snprintf(doc->command_name, sizeof doc->command_name, "%s", name); }

// Two lines crossing at the origin: along X from -5 to 20 and along Y from -5 to 20.
void corner(Doc &t)
{
    // The pieces from -5 to 0 are there to be cut away: picks on the positive side must drop them.
    // The X line is entity 0 and the Y line entity 1.
    entity_list_append_new(t.space(), line({-5, 0, 0}, {20, 0, 0}));
    entity_list_append_new(t.space(), line({0, -5, 0}, {0, 20, 0}));
}

// Compares each coordinate on its own, with an absolute tolerance.
void expect_near(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

}  // namespace

TEST(FilletLines, RightAngleRadiusTen)
{
    Doc t;
    corner(t);
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 10;
    int32_t depth = t.doc->undo.undo_count;
    // At a right angle the setback equals the radius, 10 / tan 45° = 10. Both picks lie at 15, so
    // the parts towards 20 stay and each line now starts 10 from the origin.
    ASSERT_TRUE(fillet_two_lines(t.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    EXPECT_EQ(t.doc->undo.undo_count, depth + 1);
    // The arc is appended, so the lines keep indices 0 and 1 and it becomes 2.
    ASSERT_EQ(t.space()->count, 3u);
    expect_near(t.at(0).p0, {10, 0, 0});
    expect_near(t.at(0).p1, {20, 0, 0});
    expect_near(t.at(1).p0, {0, 10, 0});
    expect_near(t.at(1).p1, {0, 20, 0});
    const EntityRecord &a = t.at(2);
    ASSERT_EQ(a.type, ENTITY_ARC);
    EXPECT_NEAR(a.radius, 10, 1e-12);
    expect_near(a.p0, {10, 10, 0});
    // The centre lies on the bisector at radius / sin 45° from the corner, which is 10 times the
    // root of 2.
    EXPECT_NEAR(vec3_length(a.p0), 10 * std::sqrt(2.0), 1e-9);
    // The arc runs from one tangent point to the other the short way.
    Vec3 s{a.p0.x + 10 * std::cos(a.start_angle), a.p0.y + 10 * std::sin(a.start_angle), 0};
    Vec3 e{a.p0.x + 10 * std::cos(a.start_angle + a.sweep), a.p0.y + 10 * std::sin(a.start_angle + a.sweep), 0};
    expect_near(s, {10, 0, 0});
    expect_near(e, {0, 10, 0});
    // Seen from the centre, the start lies at 270° and the end at 180°. A sweep of +270° would
    // reach the same two points, so the size of the sweep is checked as well.
    EXPECT_NEAR(std::fabs(a.sweep), M_PI / 2, 1e-12);
}

TEST(FilletLines, ZeroRadiusTrimsToCornerAndNoTrimRefuses)
{
    Doc t;
    entity_list_append_new(t.space(), line({2, 0, 0}, {20, 0, 0}));  // extended to the corner
    entity_list_append_new(t.space(), line({0, -5, 0}, {0, 20, 0}));
    command(t.doc.get(), "FILLET");
    // No radius is set, and the document's initial value gives size zero. The first line grows
    // from 2 back to 0, the second loses its part below 0, and no entity is added.
    ASSERT_TRUE(fillet_two_lines(t.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    EXPECT_EQ(t.space()->count, 2u);
    expect_near(t.at(0).p0, {0, 0, 0});
    expect_near(t.at(1).p0, {0, 0, 0});

    // With No Trim the lines may not change, and size zero gives nothing to add, so the call is
    // refused without an undo step.
    t.doc->fillet_no_trim = 1;
    int32_t depth = t.doc->undo.undo_count;
    EXPECT_FALSE(fillet_two_lines(t.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "No change: zero size with No Trim.");
    EXPECT_EQ(t.doc->undo.undo_count, depth);
}

TEST(FilletLines, Refusals)
{
    struct Case {
        Vec3 a0, a1, b0, b1, q1, q2;
        double radius;
        const char *message;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, {5, 0, 0}, {5, 1, 0}, 1,
         "Lines must be coplanar and not parallel."},
        {{0, 0, 0}, {10, 0, 0}, {0, 1, 1}, {0, 5, 1}, {5, 0, 0}, {0, 3, 1}, 1, "Lines must be coplanar and not parallel."},
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {-1, 0, 0}, {0, 5, 0}, 1,
         "Pick the retained side away from the intersection."},
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 5, 0}, {5, 0, 0}, {0, 3, 0}, 6,
         "Radius or distances are too large for the retained lines."},
    };
    for (const Case &c : cases) {
        // A new document for each row, so an undo count of 0 belongs to this refusal alone.
        Doc t;
        entity_list_append_new(t.space(), line(c.a0, c.a1));
        entity_list_append_new(t.space(), line(c.b0, c.b1));
        command(t.doc.get(), "FILLET");
        t.doc->fillet_radius = c.radius;
        EXPECT_FALSE(fillet_two_lines(t.doc.get(), 0, c.q1, 1, c.q2)) << c.message;
        EXPECT_STREQ(last_log(t.doc.get()), c.message);
        EXPECT_EQ(t.doc->undo.undo_count, 0);
        EXPECT_EQ(t.space()->count, 2u);
        expect_near(t.at(0).p0, c.a0);
    }
    // A setback equal to the retained length is accepted.
    Doc t;
    entity_list_append_new(t.space(), line({0, 0, 0}, {10, 0, 0}));
    entity_list_append_new(t.space(), line({0, 0, 0}, {0, 5, 0}));
    command(t.doc.get(), "FILLET");
    // The setback is 5 / tan 45° = 5, all of the second line. The line of length 5 that refused
    // radius 6 above takes this one, so the limit itself is allowed.
    t.doc->fillet_radius = 5;
    EXPECT_TRUE(fillet_two_lines(t.doc.get(), 0, {5, 0, 0}, 1, {0, 3, 0}));
}

TEST(FilletLines, VerticalPlaneGivesCircularEllipse)
{
    Doc t;
    entity_list_append_new(t.space(), line({0, 0, 0}, {10, 0, 0}));
    entity_list_append_new(t.space(), line({0, 0, 0}, {0, 0, 10}));
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 2;
    // The lines span the XZ plane, where the rounding is stored as an ellipse with two axes of
    // equal length instead of an arc.
    ASSERT_TRUE(fillet_two_lines(t.doc.get(), 0, {5, 0, 0}, 1, {0, 0, 5}));
    const EntityRecord &e = t.at(2);
    ASSERT_EQ(e.type, ENTITY_ELLIPSE);
    EXPECT_NEAR(vec3_length(e.p1), 2, 1e-12);
    EXPECT_NEAR(vec3_length(e.p2), 2, 1e-12);
    // The normal may point either way along Y.
    EXPECT_NEAR(std::fabs(e.normal.y), 1, 1e-12);
    EXPECT_GE(e.normal.z, 0);
    // Radius 2 in from both lines, which is x = 2 and z = 2.
    expect_near(e.p0, {2, 0, 2});
}

TEST(ChamferLines, DistanceAndAngleMethods)
{
    Doc t;
    corner(t);
    command(t.doc.get(), "CHAMFER");
    // The first distance belongs to the line picked first, so the cut runs from 5 on X to 3 on Y.
    t.doc->chamfer_distance1 = 5;
    t.doc->chamfer_distance2 = 3;
    ASSERT_TRUE(fillet_two_lines(t.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    ASSERT_EQ(t.space()->count, 3u);
    expect_near(t.at(2).p0, {5, 0, 0});
    expect_near(t.at(2).p1, {0, 3, 0});

    Doc u;
    corner(u);
    command(u.doc.get(), "CHAMFER");
    u.doc->chamfer_by_angle = 1;
    u.doc->chamfer_distance1 = 4;
    u.doc->chamfer_angle = 30;
    ASSERT_TRUE(fillet_two_lines(u.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    // Law of sines in the triangle cut off: 30° at the first line and 90° at the corner leave 60°,
    // whose sine equals that of 120°. The second setback is 4 * 0.5 / 0.866, about 2.309.
    double t2 = 4 * std::sin(M_PI / 6) / std::sin(2 * M_PI / 3);
    expect_near(u.at(2).p0, {4, 0, 0});
    expect_near(u.at(2).p1, {0, t2, 0});

    Doc v;
    corner(v);
    command(v.doc.get(), "CHAMFER");
    v.doc->chamfer_by_angle = 1;
    v.doc->chamfer_distance1 = 4;
    // With 90° at the first line and 90° at the corner, the cut runs parallel to the second line
    // and never meets it.
    v.doc->chamfer_angle = 90;
    EXPECT_FALSE(fillet_two_lines(v.doc.get(), 0, {15, 0, 0}, 1, {0, 15, 0}));
    EXPECT_STREQ(last_log(v.doc.get()), "Chamfer angle must be smaller than the exterior angle.");
    EXPECT_EQ(v.doc->pending_severity, KV_E_INVALID_ARGUMENT);
}

TEST(FilletSegments, GapOneAndTwoOfClosedPolylines)
{
    // Closed square: segments 3 and 0 meet at vertex 0, which is removed.
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true));
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 2;
    // The arguments after the entity are the two segments and the gap between them. Here the pair
    // wraps around the end of the closed polyline.
    ASSERT_TRUE(fillet_two_segments(t.doc.get(), 0, 3, 0, 1));
    const EntityRecord &p = t.at(0);
    // Four vertices, less the removed corner, plus two tangent points make five. The list now
    // starts at the old vertex 1, and the tangent points come last, each 2 from the corner.
    ASSERT_EQ(p.vertex_count, 5u);
    expect_near(Vec3{p.vertices[0].x, p.vertices[0].y, 0}, {10, 0, 0});
    expect_near(Vec3{p.vertices[3].x, p.vertices[3].y, 0}, {0, 2, 0});
    expect_near(Vec3{p.vertices[4].x, p.vertices[4].y, 0}, {2, 0, 0});
    // Counter-clockwise square turns left: positive bulge of a quarter arc.
    EXPECT_NEAR(p.vertices[3].w, std::tan(M_PI / 8), 1e-12);
    EXPECT_EQ(t.doc->undo.undo_count, 1);

    // Pentagon-like closed polyline: segments 1 and 3 with gap 2 drop segment 2 and its ends.
    Doc u;
    entity_list_append_new(u.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 0, 0}, {6, 8, 0, 0},
                                                {0, 8, 0, 0}},
                                               true));
    command(u.doc.get(), "FILLET");
    // Segment 1 lies on x = 10 and segment 3 on y = 8, so their extensions meet at (10, 8). That
    // point takes the place of (10, 4) and (6, 8), which leaves 5 - 2 + 1 = 4 vertices.
    ASSERT_TRUE(fillet_two_segments(u.doc.get(), 0, 1, 3, 2));
    const EntityRecord &q = u.at(0);
    ASSERT_EQ(q.vertex_count, 4u);  // radius 0: the corner point replaces the middle segment
    expect_near(Vec3{q.vertices[2].x, q.vertices[2].y, 0}, {10, 8, 0});
}

TEST(FilletSegments, Refusals)
{
    Doc t;
    // Each polyline serves one refusal: segments in one straight line, a vertex lifted to z = 1,
    // and legs 3 long that cannot hold the setback of 5.
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}}, false));
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 1, 0}, {10, 10, 0, 0}}, false));
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {3, 0, 0, 0}, {3, 3, 0, 0}}, false));
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 5;
    EXPECT_FALSE(fillet_two_segments(t.doc.get(), 0, 0, 1, 1));
    EXPECT_STREQ(last_log(t.doc.get()), "Selected segments must not be parallel or degenerate.");
    EXPECT_FALSE(fillet_two_segments(t.doc.get(), 1, 0, 1, 1));
    EXPECT_STREQ(last_log(t.doc.get()), "Select a 2D polyline parallel to the WCS XY plane.");
    EXPECT_FALSE(fillet_two_segments(t.doc.get(), 2, 0, 1, 1));
    EXPECT_STREQ(last_log(t.doc.get()), "Radius is too large for the selected polyline segments.");
    t.doc->fillet_radius = 0;
    t.doc->fillet_no_trim = 1;
    EXPECT_FALSE(fillet_two_segments(t.doc.get(), 2, 0, 1, 1));
    EXPECT_STREQ(last_log(t.doc.get()), "No change: zero radius with No Trim.");
    EXPECT_EQ(t.doc->undo.undo_count, 0);
    // NoTrim with a radius adds the arc and keeps the polyline.
    t.doc->fillet_radius = 1;
    ASSERT_TRUE(fillet_two_segments(t.doc.get(), 2, 0, 1, 1));
    // Three polylines and the new arc, which is appended at index 3.
    ASSERT_EQ(t.space()->count, 4u);
    EXPECT_EQ(t.at(3).type, ENTITY_ARC);
    EXPECT_NEAR(t.at(3).radius, 1, 1e-12);
    EXPECT_EQ(t.at(2).vertex_count, 3u);
}

TEST(FilletPolyline, CornersOfOpenAndClosedPolylines)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true));
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 1;
    // Each of the four corners is replaced by two tangent points, so 4 vertices become 8.
    ASSERT_TRUE(fillet_polyline_corners(t.doc.get(), 0));
    EXPECT_EQ(t.at(0).vertex_count, 8u);
    // A bulge is the tangent of a quarter of the arc's angle: tan(90° / 4) is about 0.414. The
    // even vertices start the arcs; the odd ones start the straight parts between them.
    for (uint64_t i = 0; i < 8; i += 2) EXPECT_NEAR(t.at(0).vertices[i].w, std::tan(M_PI / 8), 1e-12);
    ASSERT_TRUE(fillet_polyline_corners(t.doc.get(), 1));
    // The ends of an open polyline are not corners, so only the middle vertex is split: (0, 0),
    // (9, 0), (10, 1), (10, 10).
    ASSERT_EQ(t.at(1).vertex_count, 4u);
    expect_near(Vec3{t.at(1).vertices[1].x, t.at(1).vertices[1].y, 0}, {9, 0, 0});
    expect_near(Vec3{t.at(1).vertices[2].x, t.at(1).vertices[2].y, 0}, {10, 1, 0});
    EXPECT_EQ(t.doc->undo.undo_count, 2);

    // NoTrim adds one entity per corner in one undo step and keeps the polyline.
    command(t.doc.get(), "CHAMFER");
    t.doc->chamfer_distance1 = t.doc->chamfer_distance2 = 2;
    t.doc->fillet_no_trim = 1;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true));
    ASSERT_TRUE(fillet_polyline_corners(t.doc.get(), 2));
    // Three polylines plus one chamfer line for each of the four corners make seven, so index 6 is
    // the last line added.
    EXPECT_EQ(t.space()->count, 7u);
    EXPECT_EQ(t.at(6).type, ENTITY_LINE);
    EXPECT_EQ(t.at(2).vertex_count, 4u);
    EXPECT_EQ(t.doc->undo.undo_count, 3);
}

TEST(FilletPolyline, RefusedAsAWhole)
{
    const char msg[] = "Use straight XY-plane polyline segments and a size that fits every corner.";
    Doc t;
    // On the sides of length 1 the setbacks from both ends need 0.75 + 0.75 = 1.5. The other two
    // polylines fail by shape: one has a bulge of 0.5 on its first segment, the other a vertex at
    // z = 2.
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 1, 0, 0}, {0, 1, 0, 0}}, true));
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0.5}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 2, 0}, {10, 10, 0, 0}}, false));
    command(t.doc.get(), "FILLET");
    t.doc->fillet_radius = 0.75;  // setbacks overlap on the short sides
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(fillet_polyline_corners(t.doc.get(), i));
        EXPECT_STREQ(last_log(t.doc.get()), msg);
    }
    // One corner that does not fit refuses the entire polyline, so no vertex is added and no undo
    // step is left behind.
    EXPECT_EQ(t.at(0).vertex_count, 4u);
    EXPECT_EQ(t.doc->undo.undo_count, 0);
}
