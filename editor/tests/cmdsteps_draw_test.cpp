// Point steps, typed options and values of the drawing and transform commands, and the kept
// groups of command-made SPLINE, MTEXT, RAY, XLINE and LEADER entities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmd_support.h"
#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "files/kept_groups.h"
#include "model/kept_records.h"

using cmd_test::Doc;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Needs a list that is not empty: with a count of 0 the index count - 1 would wrap to a huge
// unsigned number, so check the count first. Fetch the reference again after a further command,
// since that command may add entities.
const EntityRecord &last(const Doc &f) { return f.doc->drawing.entities.items[f.doc->drawing.entities.count - 1]; }

// Copies the kept groups as code and value pairs in stored order. The result is a snapshot, so a
// later change to the record does not show in it.
std::vector<std::pair<int, std::string>> groups_of(const EntityRecord &e)
{
    std::vector<std::pair<int, std::string>> out;
    // An entity without a kept record gives an empty list, so a test fails on its comparison
    // instead of reading through a null pointer.
    if (!e.preserved) return out;
    for (uint64_t i = 0; i < e.preserved->groups.count; ++i)
        out.emplace_back(e.preserved->groups.items[i].code, e.preserved->groups.items[i].value);
    return out;
}

// Filters by group code and keeps the order. A repeated code, such as 40 for the knots of a
// spline, therefore comes back as the whole sequence, and a missing code as an empty vector.
std::vector<std::string> values(const EntityRecord &e, int code)
{
    std::vector<std::string> out;
    for (auto &g : groups_of(e))
        if (g.first == code) out.push_back(g.second);
    return out;
}

}  // namespace

// A refused third point must leave the command on step 2 with its first two points intact, so that
// the next click can still finish the circle.
TEST(CmdStepsCircle, ThreePointsAndCollinear)
{
    Doc f;
    f.run("CIRCLE");
    f.run("3P");
    f.point(0, 0);
    f.point(2, 0);
    f.point(4, 0);
    EXPECT_EQ(f.last_log(), "Circle points must not be collinear.");
    EXPECT_EQ(f.doc->command_step, 2);
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
    f.point(0, 2);  // replaces the third point
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &c = last(f);
    EXPECT_EQ(c.type, ENTITY_CIRCLE);
    // (0,0), (2,0) and (0,2) form a right angle at the origin, so the segment from (2,0) to (0,2)
    // is a diameter: centre (1,1), radius half of sqrt(8), which is sqrt(2).
    EXPECT_NEAR(c.p0.x, 1, 1e-12);
    EXPECT_NEAR(c.p0.y, 1, 1e-12);
    EXPECT_NEAR(c.radius, std::sqrt(2.0), 1e-12);
    // An empty command name means that the command has ended by itself, without a closing Enter.
    EXPECT_FALSE(f.doc->command_name[0]);
}

TEST(CmdStepsCircle, CentreRadiusDiameterAndTwoPoints)
{
    // Each case lists the typed lines and the expected centre x and radius. After D the point
    // (5,4) lies 4 from the centre (5,0); that distance is taken as the diameter, so the radius is
    // 2. With 2P the points are the ends of a diameter, so 0 and 6 give centre 3 and radius 3.
    struct Case {
        std::vector<std::string> lines;
        double cx, r;
    } cases[] = {
        {{"CIRCLE", "5,0", "3"}, 5, 3},
        {{"CIRCLE", "5,0", "D", "5,4"}, 5, 2},
        {{"CIRCLE", "2P", "0,0", "6,0"}, 3, 3},
    };
    for (const Case &c : cases) {
        Doc f;
        for (const std::string &l : c.lines) f.run(l);
        ASSERT_EQ(f.doc->drawing.entities.count, 1u) << c.lines[1];
        EXPECT_NEAR(last(f).p0.x, c.cx, 1e-12);
        EXPECT_NEAR(last(f).radius, c.r, 1e-12);
    }
    Doc f;
    f.run("CIRCLE");
    f.run("0,0");
    f.run("-2");
    EXPECT_EQ(f.last_log(), "Radius must be positive.");
}

// Start (1,0) and end (-1,0) are the same in both cases, so only the middle point decides the
// direction. Through (0,1) the sweep is +pi, through (0,-1) it is -pi. The clockwise arc keeps its
// start angle of 0 and a negative sweep; its ends are not swapped.
TEST(CmdStepsArc, ThreePointSweepDirection)
{
    struct Case {
        double my, sweep;
    } cases[] = {{1, kPi}, {-1, -kPi}};
    for (const Case &c : cases) {
        Doc f;
        f.run("ARC");
        f.point(1, 0);
        f.point(0, c.my);
        f.point(-1, 0);
        ASSERT_EQ(f.doc->drawing.entities.count, 1u);
        const EntityRecord &a = last(f);
        EXPECT_EQ(a.type, ENTITY_ARC);
        EXPECT_NEAR(a.start_angle, 0, 1e-12);
        EXPECT_NEAR(a.sweep, c.sweep, 1e-12);
        EXPECT_NEAR(a.radius, 1, 1e-12);
    }
    Doc f;
    f.run("ARC");
    f.point(0, 0);
    f.point(1, 1);
    f.point(2, 2);
    EXPECT_EQ(f.last_log(), "Arc points are collinear.");
    // The step stays at 2, so only the third point is asked for again.
    EXPECT_EQ(f.doc->command_step, 2);
}

TEST(CmdStepsArc, CentreStartEndAndIncludedAngle)
{
    Doc f;
    f.run("ARC");
    f.run("C");
    // The C option switches to a command of its own name, whose steps are centre, start and end.
    EXPECT_STREQ(f.doc->command_name, "ARCCSE");
    f.point(0, 0);
    f.point(1, 0);
    // (2,0) is a different point from the start (1,0) but lies in the same direction from the
    // centre. The sweep would be zero, so directions are compared, not positions.
    f.point(2, 0);
    EXPECT_EQ(f.last_log(), "Start and end directions must differ. Use CIRCLE for a full circle.");
    f.point(0, -3);  // 90 degrees clockwise of the start
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    // Only the direction of the end point counts, not its distance of 3. From 0 degrees
    // counter-clockwise to 270 degrees gives a sweep of 1.5 pi; this form does not take the
    // shorter clockwise way.
    EXPECT_NEAR(last(f).sweep, 1.5 * kPi, 1e-12);

    // Here the start point comes first and the centre second, so the radius is their distance, 2.
    // The angle is typed in degrees and stored in radians.
    Doc g;
    g.run("ARC");
    g.point(2, 0);
    g.run("C");
    g.point(0, 0);
    g.run("A");
    // Both ends of the range are excluded: 0 gives no arc and 360 a full circle. Each refusal
    // leaves the command waiting, so the next value is read as the angle again.
    for (const char *bad : {"360", "0"}) {
        g.run(bad);
        EXPECT_EQ(g.last_log(), "Included angle must be nonzero and less than 360 degrees.") << bad;
    }
    // A negative angle is valid and draws clockwise: -90 degrees is stored as a sweep of -pi/2.
    g.run("-90");
    ASSERT_EQ(g.doc->drawing.entities.count, 1u);
    EXPECT_NEAR(last(g).sweep, -kPi / 2, 1e-12);
    EXPECT_NEAR(last(g).radius, 2, 1e-12);
}

// An arc drawn in a UCS whose Z axis points down is stored as an ellipse in world coordinates,
// so that it is not drawn mirrored.
TEST(CmdStepsArc, UcsWithDownwardZBecomesEllipse)
{
    Doc f;
    // Only the Y axis is turned. With X still along world X, the cross product of X and Y points
    // to -Z.
    f.doc->ucs_y_axis = Vec3{0, -1, 0};
    f.run("ARC");
    f.point(1, 0);
    f.point(0, -1);  // world (0,-1) is UCS (0,1): counter-clockwise in the UCS
    f.point(-1, 0);
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &e = last(f);
    ASSERT_EQ(e.type, ENTITY_ELLIPSE);
    // The ellipse passes through the three world points: its mid-sweep point is (0,-1).
    double t = e.start_angle + e.sweep / 2;
    // The second axis is rebuilt from the normal, so the check also covers the side to which the
    // ellipse turns. With a unit normal it is as long as p1, which fits because the source arc is
    // circular. For p1 (1,0,0) and normal (0,0,-1) it is (0,-1,0).
    Vec3 minor = vec3_cross(e.normal, e.p1);
    double ratio = vec3_length(e.p2) > 0 ? 1 : 1;
    (void)ratio;
    // Centre plus cos(t) times the major and sin(t) times the minor axis. A mirrored ellipse would
    // put this point at (0,1) instead of (0,-1).
    Vec3 mid = vec3_add(e.p0, vec3_add(vec3_scale(std::cos(t), e.p1), vec3_scale(std::sin(t), minor)));
    EXPECT_NEAR(mid.x, 0, 1e-9);
    EXPECT_NEAR(mid.y, -1, 1e-9);
}

TEST(CmdStepsPolygon, SidesAndCircumscribed)
{
    Doc f;
    f.run("POLYGON");
    // One value below the range, one above it and one that is not an integer. The step stays at 0
    // after each, so the count is asked for again.
    for (const char *bad : {"2", "1025", "5.5"}) {
        f.run(bad);
        EXPECT_EQ(f.last_log(), "Number of sides must be an integer from 3 to 1024.") << bad;
        EXPECT_EQ(f.doc->command_step, 0);
    }
    f.run("6");
    f.point(0, 0);
    f.run("C");
    f.point(1, 0);
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &p = last(f);
    ASSERT_EQ(p.vertex_count, 6u);
    EXPECT_TRUE(p.closed);
    // With C the picked point (1,0) is the middle of a side, so the distance from centre to side
    // is 1. A vertex lies pi/6 further round at 1 / cos(pi/6), about 1.1547.
    double r = 1 / std::cos(kPi / 6);
    EXPECT_NEAR(std::hypot(p.vertices[0].x, p.vertices[0].y), r, 1e-12);
    EXPECT_NEAR(std::atan2(p.vertices[0].y, p.vertices[0].x), kPi / 6, 1e-12);

    // 1024 is the largest count accepted. Without the C option the picked point is itself the
    // first vertex, so vertex 0 is at (1,0).
    Doc g;
    for (const char *l : {"POLYGON", "1024", "0,0", "1,0"}) g.run(l);
    ASSERT_EQ(g.doc->drawing.entities.count, 1u);
    EXPECT_NEAR(last(g).vertices[0].x, 1, 1e-12);

    Doc h;
    // With E the two points are one edge, and the polygon lies to the left of it. The edge (0,0)
    // to (2,0) of a square therefore leads to (2,2) as the third vertex.
    for (const char *l : {"POLYGON", "4", "E", "0,0", "2,0"}) h.run(l);
    ASSERT_EQ(h.doc->drawing.entities.count, 1u);
    EXPECT_NEAR(last(h).vertices[2].x, 2, 1e-12);
    EXPECT_NEAR(last(h).vertices[2].y, 2, 1e-12);
}

TEST(CmdStepsRectang, DimensionsChooseQuadrant)
{
    Doc f;
    for (const char *l : {"RECTANG", "20,20", "D", "0"}) f.run(l);
    EXPECT_EQ(f.last_log(), "Rectangle dimensions must be positive.");
    f.run("10");
    // A click cannot stand in for the width that is still due. It is refused, and the length of 10
    // entered before it is kept.
    f.point(30, 30);
    EXPECT_EQ(f.last_log(), "Enter the rectangle length/width first.");
    f.run("5");
    f.point(0, 0);  // below and to the left
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &r = last(f);
    ASSERT_EQ(r.vertex_count, 4u);
    // The last click only picks the quadrant, not the size. From the corner (20,20), a click to
    // the lower left gives the opposite corner (20 - 10, 20 - 5) = (10,15), held in vertex 2.
    EXPECT_NEAR(r.vertices[2].x, 10, 1e-12);
    EXPECT_NEAR(r.vertices[2].y, 15, 1e-12);
}

TEST(CmdStepsLine, CloseUndoAndDirectDistance)
{
    Doc f;
    f.run("LINE");
    f.run("0,0");
    // With only a start point there is nothing to close; the command goes on and keeps that point.
    f.run("C");
    EXPECT_EQ(f.last_log(), "Draw at least one segment before Close.");
    // Slot 3 holds the pointer position that gives a lone typed distance its direction. A pointer
    // on the last point gives none, so 10 leads from (0,0) to (10,0).
    f.doc->step_points[3] = Vec3{0, 0, 0};  // pointer on the last point: along the UCS X axis
    f.run("10");
    f.run("10,10");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.x, 10, 1e-12);
    // Undo inside the command removes the last segment and steps the current point back to (10,0),
    // from which the next segment starts.
    f.run("U");
    EXPECT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_STREQ(f.doc->prompt, "Specify next point or [Close/Undo]:");
    f.run("10,5");
    // Close adds the third segment, from (10,5) back to the start at (0,0), and ends the command.
    f.run("C");
    ASSERT_EQ(f.doc->drawing.entities.count, 3u);
    EXPECT_NEAR(last(f).p1.x, 0, 1e-12);
    EXPECT_NEAR(last(f).p1.y, 0, 1e-12);
    EXPECT_FALSE(f.doc->command_name[0]);
}

// The refused Close must not drop the two vertices already given. The closed flag stands for the
// last side, so the result has 3 vertices and no repeated start vertex.
TEST(CmdStepsPline, CloseNeedsThreeVertices)
{
    Doc f;
    for (const char *l : {"PLINE", "0,0", "5,0", "C"}) f.run(l);
    EXPECT_EQ(f.last_log(), "At least three vertices are required to close.");
    f.run("5,5");
    f.run("C");
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_TRUE(last(f).closed);
    EXPECT_EQ(last(f).vertex_count, 3u);
}

TEST(CmdStepsTransform, MoveCopyRotateScaleMirror)
{
    Doc f;
    // Selected beforehand, so the commands below go straight to their points and ask for no
    // objects. The same line runs through all four edits, and each expected value builds on the
    // one before.
    f.add_line(Vec3{0, 0, 0}, Vec3{2, 0, 0})->selected = 1;
    // Displacement (4,5) - (1,1) = (3,4), so the line now runs from (3,4) to (5,4).
    for (const char *l : {"MOVE", "1,1", "4,5"}) f.run(l);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p0.x, 3, 1e-12);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p0.y, 4, 1e-12);
    EXPECT_FALSE(f.doc->command_name[0]);

    // Turning by 90 degrees about (3,4) takes the offset (2,0) of the far end to (0,2), which puts
    // it at (3,6).
    for (const char *l : {"ROTATE", "3,4", "90"}) f.run(l);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.x, 3, 1e-12);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.y, 6, 1e-12);

    for (const char *l : {"SCALE", "3,4", "-1"}) f.run(l);
    EXPECT_EQ(f.last_log(), "Scale must be positive.");
    // The base point survives the refused factor. Tripling the offset of 2 from y = 4 puts the end
    // at 4 + 6 = 10.
    f.run("3");
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.y, 10, 1e-12);

    // The axis is the line x = 0, so x changes sign and y stays. An answer that is neither Yes nor
    // No repeats the question instead of picking a default; No then leaves source and mirror
    // image, two entities.
    for (const char *l : {"MIRROR", "0,0", "0,10"}) f.run(l);
    f.run("maybe");
    EXPECT_EQ(f.last_log(), "Type Yes to erase source objects, or No to keep them.");
    f.run("N");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u);
    EXPECT_NEAR(last(f).p0.x, -3, 1e-12);
    EXPECT_NEAR(last(f).p1.y, 10, 1e-12);

    Doc g;
    g.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    // One base point serves several copies: two targets make two copies beside the source. The
    // command keeps asking until Exit.
    for (const char *l : {"COPY", "0,0", "5,0", "10,0"}) g.run(l);
    EXPECT_EQ(g.doc->drawing.entities.count, 3u);
    EXPECT_STREQ(g.doc->prompt, "Specify second point or [Undo/Exit] <Exit>:");
    g.run("E");
    EXPECT_FALSE(g.doc->command_name[0]);

    Doc h;
    h.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    // D takes one typed vector as the displacement, without a base point, so the line moves by
    // (2,0).
    for (const char *l : {"MOVE", "D", "2,0"}) h.run(l);
    EXPECT_NEAR(h.doc->drawing.entities.items[0].p0.x, 2, 1e-12);
}

TEST(CmdStepsTransform, CopyModeAndBlockInsert)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    f.run("COPY");
    f.run("O");
    EXPECT_STREQ(f.doc->prompt, "Copy mode [Single/Multiple] <Multiple>:");
    f.run("X");
    EXPECT_EQ(f.last_log(), "Choose Single/Multiple or Enter to keep the current mode.");
    // In Single mode the command ends after its first copy, whereas the default Multiple mode
    // would ask for another point.
    f.run("S");
    f.run("0,0");
    f.run("0,5");
    EXPECT_EQ(f.doc->drawing.entities.count, 2u);
    EXPECT_FALSE(f.doc->command_name[0]);

    Doc g;
    g.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    for (const char *l : {"BLOCK", "PART", "0,0"}) g.run(l);
    EXPECT_EQ(g.last_log(), "Block PART created.");
    g.run("INSERT");
    g.run("NOPE");
    EXPECT_EQ(g.last_log(), "Block not found: NOPE");
    // A name of 96 characters is refused as invalid, with another message than a valid name that
    // matches no block. After both refusals INSERT still waits for a name.
    g.run(std::string(96, 'N').c_str());
    EXPECT_EQ(g.last_log(), "Invalid block name.");
    for (const char *l : {"PART", "10,0"}) g.run(l);
    // Scales too small, zero or typed as a point are refused with their reason and asked again.
    for (const char *bad : {"1e-13", "3,4"}) {
        g.run(bad);
        EXPECT_EQ(g.last_log(), "Invalid insertion scale or angle.") << bad;
        EXPECT_STREQ(g.doc->prompt, "X scale <1>:") << bad;
    }
    g.run("2");
    // The Y scale is checked on its own: a refusal asks for Y again and keeps the X scale of 2
    // already accepted.
    g.run("0");
    EXPECT_EQ(g.last_log(), "Invalid insertion scale or angle.");
    EXPECT_STREQ(g.doc->prompt, "Y scale <same as X>:");
    // The closing 0 is accepted where a scale of 0 was not, because it answers the question after
    // the scales.
    for (const char *l : {"2", "0"}) g.run(l);
    EXPECT_FALSE(g.doc->command_name[0]);
    EXPECT_EQ(last(g).type, ENTITY_INSERT);
    EXPECT_NEAR(last(g).p0.x, 10, 1e-12);
}

// The degree is 3, or one less than the number of points when there are fewer than four. The knot
// count is points + degree + 1, with each end value repeated degree + 1 times. Five points of
// degree 3 need 9 knots: four 0, four 1 and a single inner knot at 0.5.
TEST(KeptGroups, SplineKnotsAndDegree)
{
    struct Case {
        int n;
        const char *degree;
        std::vector<std::string> knots;
    } cases[] = {
        {2, "1", {"0", "0", "1", "1"}},
        {4, "3", {"0", "0", "0", "0", "1", "1", "1", "1"}},
        {5, "3", {"0", "0", "0", "0", "0.5", "1", "1", "1", "1"}},
    };
    for (const Case &c : cases) {
        Doc f;
        f.run("SPLINE");
        // x grows with i, so no point repeats, and i * i % 3 gives y the values 0, 1, 1, 0, 1, so
        // longer inputs are not straight.
        for (int i = 0; i < c.n; ++i) f.point(i, i * i % 3);
        f.enter();
        ASSERT_EQ(f.doc->drawing.entities.count, 1u) << c.n;
        const EntityRecord &s = last(f);
        EXPECT_EQ(values(s, 71), std::vector<std::string>{c.degree});
        EXPECT_EQ(values(s, 40), c.knots);
        EXPECT_EQ(values(s, 10).size(), (size_t)c.n);
        // Beside its groups the record owns one entity with vertices, and fewer than two of them
        // could not show a curve.
        ASSERT_EQ(s.preserved->owned_entities.count, 1u);
        EXPECT_GE(s.preserved->owned_entities.items[0].vertex_count, 2u);
    }
    EntityRecord one = entity_init(ENTITY_SPLINE, 0);
    entity_set_vertex_count(&one, 1);
    Drawing d;
    drawing_init(&d);
    // One vertex is too few for a spline, so the result is 0, yet a record with a single group is
    // left behind. A return of 0 thus does not mean that the entity has no record.
    EXPECT_EQ(preserved_create(&d, &one), 0);
    ASSERT_NE(one.preserved, nullptr);
    EXPECT_EQ(one.preserved->groups.count, 1u);
    EXPECT_EQ(preserved_create(&d, &one), 0);  // already has a record
    // This entity was never added to the drawing, so it is released separately.
    entity_destroy(&one);
    drawing_free(&d);
}

TEST(KeptGroups, XlineDirectionAndLeaderStyle)
{
    Doc f;
    f.run("XLINE");
    f.point(1, 1);
    // A second point equal to the first gives no direction. It is refused and the base point (1,1)
    // is kept.
    f.point(1, 1);
    EXPECT_EQ(f.last_log(), "Choose a different direction point.");
    f.point(1, 4);
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &x = last(f);
    EXPECT_EQ(x.type, ENTITY_XLINE);
    // p1 holds a unit direction, not the second point: (1,4) - (1,1) = (0,3) becomes (0,1). Groups
    // 11 and 21 carry the same direction as text.
    EXPECT_NEAR(x.p1.y, 1, 1e-15);
    EXPECT_EQ(values(x, 11), std::vector<std::string>{"0"});
    EXPECT_EQ(values(x, 21), std::vector<std::string>{"1"});

    Drawing d;
    drawing_init(&d);
    EntityRecord l = entity_init(ENTITY_LEADER, 0);
    entity_set_vertex_count(&l, 2);
    l.vertices[1].x = 5;
    EXPECT_EQ(preserved_create(&d, &l), 1);
    EXPECT_EQ(values(l, 3), std::vector<std::string>{"STANDARD"});
    // Group 76 of a LEADER is its number of vertices and must agree with the two set above.
    EXPECT_EQ(values(l, 76), std::vector<std::string>{"2"});
    entity_destroy(&l);
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    // A LINE is a type that gets no kept groups, so nothing is created and the pointer stays null.
    EXPECT_EQ(preserved_create(&d, &line), 0);
    EXPECT_EQ(line.preserved, nullptr);
    drawing_free(&d);
}

TEST(KeptGroups, MtextPiecesContentAndStyle)
{
    Doc f;
    // The answers after the name are the insertion point, the text height, the rotation and the
    // content.
    for (const char *l : {"MTEXT", "0,0", "2", "0", "first line"}) f.run(l);
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    EntityRecord *m = &f.doc->drawing.entities.items[0];
    ASSERT_EQ(m->type, ENTITY_MTEXT);
    EXPECT_EQ(values(*m, 1), std::vector<std::string>{"first line"});
    std::string text(600, 'a');
    ASSERT_EQ(mtext_set_content(&f.doc->drawing, m, text.c_str(), 2, 0), 1);
    auto g3 = values(*m, 3), g1 = values(*m, 1);
    // DXF splits long MTEXT content into group 3 pieces of 250 characters, with the rest in group
    // 1: 600 = 250 + 250 + 100. Text that fits in one piece has only a group 1.
    ASSERT_EQ(g3.size(), 2u);
    EXPECT_EQ(g3[0].size(), 250u);
    EXPECT_EQ(g3[1].size(), 250u);
    ASSERT_EQ(g1.size(), 1u);
    EXPECT_EQ(g1[0].size(), 100u);
    EXPECT_GE(m->preserved->owned_entities.count, 1u);

    // New content keeps the XDATA after the content; line breaks become \P.
    dxf_groups_push(&m->preserved->groups, 1001, "APP");
    dxf_groups_push(&m->preserved->groups, 1000, "x");
    ASSERT_EQ(mtext_set_content(&f.doc->drawing, m, "A\r\nB", 3, 90), 1);
    auto g = groups_of(*m);
    // The group 3 pieces of the longer text must go, or a reader would join them in front of the
    // new content.
    EXPECT_EQ(values(*m, 3).size(), 0u);
    EXPECT_EQ(values(*m, 1), std::vector<std::string>{"A\\PB"});
    // The two XDATA groups pushed above must still be the last two, in their order, after the
    // content groups have been replaced.
    EXPECT_EQ(g[g.size() - 2].first, 1001);
    EXPECT_EQ(values(*m, 40), std::vector<std::string>{"3"});
    // The rotation is stored as a direction vector: 90 degrees gives a y part of sin(90) = 1 in
    // group 21.
    EXPECT_NEAR(std::stod(values(*m, 21)[0]), 1, 1e-12);
    // The carriage return and line feed count as one break. The entity text holds it as a newline,
    // while the kept group holds the \P code.
    EXPECT_STREQ(m->text, "A\nB");
    EXPECT_EQ(m->text_height, 3);

    // A style change rewrites the one group 7.
    entity_set_style(m, "ROMANS");
    // Setting the style changes only the entity; this update carries it into the kept groups.
    // Group 7 must be replaced, since a second one would make the style ambiguous.
    EXPECT_EQ(preserved_update(&f.doc->drawing, m), 1);
    EXPECT_EQ(values(*m, 7), std::vector<std::string>{"ROMANS"});

    std::string huge(8192, 'b');
    // Content that is too long is refused as a whole: the result is 0 and the earlier groups stay
    // unchanged, with nothing cut short.
    EXPECT_EQ(mtext_set_content(&f.doc->drawing, m, huge.c_str(), 1, 0), 0);
    EXPECT_EQ(values(*m, 1), std::vector<std::string>{"A\\PB"});
}

TEST(KeptGroups, MtextPiecesKeepUtf8Sequences)
{
    Drawing d;
    drawing_init(&d);
    EntityRecord m = entity_init(ENTITY_MTEXT, 0);
    m.text_height = 1;
    m.normal = Vec3{0, 0, 1};
    // The text has 249 + 2 + 1 = 252 bytes. A cut after byte 250 would leave half a character in
    // each piece, so the first piece stops at 249 and the other 3 bytes go to group 1.
    std::string text = std::string(249, 'a') + "\xC3\xA9" + "z";  // e-acute across byte 250
    entity_set_text(&m, text.c_str());
    ASSERT_EQ(preserved_create(&d, &m), 1);
    auto g3 = values(m, 3);
    ASSERT_EQ(g3.size(), 1u);
    EXPECT_EQ(g3[0].size(), 249u);
    EXPECT_EQ(values(m, 1)[0], "\xC3\xA9z");
    entity_destroy(&m);
    drawing_free(&d);
}

namespace {

// Reads the saved file with ezdxf, an independent reader, and prints the audit error count and one
// line per entity. The test looks for these lines as text, so a changed format here needs the same
// change in the expected strings. Angles are taken modulo 360 so that equal directions print
// alike.
const char kCheckScript[] = R"PY(
import sys, math
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print('errors', len(auditor.errors))
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        print('LINE %g %g %g %g' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    elif t == 'CIRCLE':
        print('CIRCLE %.6f %.6f %.6f' % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
    elif t == 'ARC':
        print('ARC %.6f %.6f %.6f %.3f %.3f' % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
              e.dxf.start_angle % 360, e.dxf.end_angle % 360))
    elif t == 'LWPOLYLINE' or t == 'POLYLINE':
        pts = list(e.get_points('xy')) if t == 'LWPOLYLINE' else [v.dxf.location for v in e.vertices]
        print('%s %d %d %.6f %.6f' % ('PLINE', len(pts), 1 if e.is_closed else 0, pts[0][0], pts[0][1]))
    elif t == 'SPLINE':
        print('SPLINE %d %s' % (e.dxf.degree, ','.join('%g' % k for k in e.knots)))
    elif t == 'XLINE':
        print('XLINE %g %g' % (e.dxf.unit_vector.x, e.dxf.unit_vector.y))
    elif t == 'MTEXT':
        print('MTEXT %d' % len(e.text))
    elif t == 'DIMENSION':
        print('DIMENSION %g %.3f' % (e.dxf.angle, e.get_measurement()))
    else:
        print(t)
)PY";

}  // namespace

TEST(CmdStepsScript, DrawingCommandsSaveAndReadBack)
{
    Doc f;
    const char *lines[] = {"LINE", "0,0", "10,0", "", "CIRCLE", "3P", "0,0", "2,0", "0,2", "ARC", "1,0", "0,1",
                           "-1,0", "RECTANG", "0,0", "4,3", "POLYGON", "6", "0,0", "C", "1,0", "SPLINE", "0,0",
                           "1,1", "2,0", "3,1", "4,0", "", "XLINE", "0,0", "0,3", "MTEXT", "0,0", "2", "0",
                           "hello world", "DIMLINEAR", "0,0", "10,5", "30,2.5"};
    for (const char *l : lines) f.run(l);
    // One entity per command, in the order typed. The fixed indexes used below (1 circle, 5
    // spline, 6 xline, 8 dimension) rest on this count and order.
    ASSERT_EQ(f.doc->drawing.entities.count, 9u);
    std::string dir = dxftest::temp_dir("cmdsteps");
    std::string path = dir + "/script.dxf";
    char msg[512] = "";
    ASSERT_TRUE(dxf_save_file(path.c_str(), &f.doc->drawing, 0, msg, sizeof msg)) << msg;

    Drawing back;
    drawing_init(&back);
    ASSERT_TRUE(dxf_read_file_auto(path.c_str(), &back, msg, sizeof msg)) << msg;
    ASSERT_EQ(back.entities.count, 9u);
    const EntityRecord &dim = back.entities.items[8];
    EXPECT_EQ(dim.type, ENTITY_DIMENSION);
    EXPECT_NEAR(dim.p1.y, 5, 1e-12);
    const EntityRecord &c = back.entities.items[1];
    EXPECT_EQ(c.type, ENTITY_CIRCLE);
    EXPECT_NEAR(c.radius, std::sqrt(2.0), 1e-12);
    EXPECT_EQ(back.entities.items[5].type, ENTITY_SPLINE);
    EXPECT_EQ(back.entities.items[6].type, ENTITY_XLINE);
    EXPECT_NEAR(back.entities.items[6].p1.y, 1, 1e-12);
    drawing_free(&back);

    int status = 0;
    std::string out = dxftest::run_python(dir, kCheckScript, "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("errors 0"), std::string::npos) << out;
    EXPECT_NE(out.find("LINE 0 0 10 0"), std::string::npos) << out;
    EXPECT_NE(out.find("CIRCLE 1.000000 1.000000 1.414214"), std::string::npos) << out;
    EXPECT_NE(out.find("ARC 0.000000 0.000000 1.000000 0.000 180.000"), std::string::npos) << out;
    EXPECT_NE(out.find("PLINE 4 1 0.000000 0.000000"), std::string::npos) << out;
    // The circumscribed hexagon starts at 30 degrees and radius 1 / cos(30), which is (1, tan 30)
    // = (1, 0.577350).
    EXPECT_NE(out.find("PLINE 6 1 1.000000 0.577350"), std::string::npos) << out;
    EXPECT_NE(out.find("SPLINE 3 0,0,0,0,0.5,1,1,1,1"), std::string::npos) << out;
    EXPECT_NE(out.find("XLINE 0 1"), std::string::npos) << out;
    EXPECT_NE(out.find("MTEXT 11"), std::string::npos) << out;
    // The dimension line is placed at (30,2.5), to the right of both points, so the vertical
    // distance is measured: angle 90 and length 5, not the horizontal 10.
    EXPECT_NE(out.find("DIMENSION 90 5.000"), std::string::npos) << out;
    dxftest::remove_dir(dir);
}

TEST(CmdStepsWipeout, PointLimitAndClosingClick)
{
    Doc f;
    f.run("WIPEOUT");
    f.point(0, 0);
    f.point(4, 0);
    // Two points enclose no area yet, so a click on the first one counts as an ordinary vertex and
    // does not close the outline.
    f.point(0, 0);  // after two points the first one is added again
    EXPECT_EQ(f.doc->point_list_count, 3u);

    Doc g;
    g.run("WIPEOUT");
    // x grows with each click, so none returns to the first vertex. All 1024 are stored, and the
    // next one is refused without changing the list.
    for (int i = 0; i < 1024; ++i) g.point(i, i % 2);
    EXPECT_EQ(g.doc->point_list_count, 1024u);
    g.point(5000, 7);
    EXPECT_EQ(g.last_log(), "Maximum 1024 vertices; choose Close or Enter.");
    EXPECT_EQ(g.doc->point_list_count, 1024u);

    Doc h;
    h.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    h.run("WIPEOUT");
    // P leaves the point entry and waits on step 10 for an existing polyline. An open line does
    // not qualify as an outline.
    h.run("P");
    EXPECT_EQ(h.doc->command_step, 10);
    h.point(5, 0);
    EXPECT_EQ(h.last_log(), "Select a closed, zero-width polyline with straight edges.");
}

// Four separate lines form the square. The traced boundary is added as a fifth entity and the
// lines stay. A point with no boundary around it reports an invalid argument and leaves BPOLY
// active for another pick.
TEST(CmdStepsBpoly, BoundaryAroundPickedPoint)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    f.add_line(Vec3{10, 0, 0}, Vec3{10, 10, 0});
    f.add_line(Vec3{10, 10, 0}, Vec3{0, 10, 0});
    f.add_line(Vec3{0, 10, 0}, Vec3{0, 0, 0});
    f.run("BPOLY");
    f.point(5, 5);
    ASSERT_EQ(f.doc->drawing.entities.count, 5u) << f.last_log();
    EXPECT_EQ(last(f).type, ENTITY_POLYLINE);
    EXPECT_TRUE(last(f).closed);
    EXPECT_FALSE(f.doc->command_name[0]);
    f.run("BPOLY");
    f.point(50, 50);
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f.doc->command_name, "BPOLY");
}
