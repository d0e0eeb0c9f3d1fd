// Typed points and the point modifiers FROM, M2P, .X and .Y.
#include <gtest/gtest.h>

#include <cstring>

#include "cmd_support.h"

using cmd_test::Doc;

namespace {

// Checks how typed text becomes a point and how point modifiers stack on a running command. The
// ParsePoint tests call parse_point directly on a document whose last point or UCS has been set up
// by hand. The PointModifiers tests feed lines and clicks to a command, follow
// point_modifier_depth, the prompt and the log in between, and read the resolved point from
// step_points[4].
void expect_point(Vec3 p, double x, double y, double z)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

}  // namespace

TEST(ParsePoint, Forms)
{
    Doc f;
    // Slot 4 holds the last point, the base of the @ forms: "@5<90" goes 5 up from (1,1) to (1,6),
    // and "@2,-1" lands on (3,0). Forms without @ ignore it.
    f.doc->step_points[4] = Vec3{1, 1, 0};
    // A blank is accepted after a comma, but not before one, nor at either end of the text. The
    // magnitude limit is inclusive: 1e15 passes and 1.0000001e15 does not.
    struct Case {
        const char *text;
        bool ok;
        double x, y, z;
    } cases[] = {
        {"3,4", true, 3, 4, 0},        {"1, 2", true, 1, 2, 0},   {"1,2,3", true, 1, 2, 3},
        {"@5<90", true, 1, 6, 0},      {"5<0", true, 5, 0, 0},    {"@2,-1", true, 3, 0, 0},
        {"1e15,0", true, 1e15, 0, 0},  {"1.0000001e15,0", false, 0, 0, 0}, {"2e15<0", false, 0, 0, 0},
        {"1 ,2", false, 0, 0, 0},               {"1,2,", false, 0, 0, 0},           {"1,2,3,4", false, 0, 0, 0},
        {"10<45 ", false, 0, 0, 0},             {"10<", false, 0, 0, 0},            {"@", false, 0, 0, 0},
        {"", false, 0, 0, 0},                   {"1", false, 0, 0, 0},              {"1,", false, 0, 0, 0},
        {" @1,2", false, 0, 0, 0},              {"nan,1", false, 0, 0, 0},          {"inf,0", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Vec3 p{};
        bool ok = parse_point(f.doc, c.text, &p);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Refused rows carry zeros as fillers, so coordinates count only when both sides accept.
        if (ok && c.ok) {
            EXPECT_NEAR(p.x, c.x, 1e-6) << c.text;
            EXPECT_NEAR(p.y, c.y, 1e-6) << c.text;
            EXPECT_NEAR(p.z, c.z, 1e-9) << c.text;
        }
    }
}

TEST(ParsePoint, ReadsInTheUcs)
{
    Doc f;
    // The UCS is turned a quarter and its origin sits at x = 10, so "3,4" becomes (10 - 4, 3) =
    // (6,3) in world coordinates.
    f.doc->ucs_origin = Vec3{10, 0, 0};
    f.doc->ucs_x_axis = Vec3{0, 1, 0};
    f.doc->ucs_y_axis = Vec3{-1, 0, 0};
    Vec3 p;
    ASSERT_TRUE(parse_point(f.doc, "3,4", &p));
    expect_point(p, 6, 3, 0);
    // The last point is kept in world coordinates, so the UCS turns the offset but its origin is
    // not added: (1,1) plus 2 along (0,1) is (1,3).
    f.doc->step_points[4] = Vec3{1, 1, 0};
    ASSERT_TRUE(parse_point(f.doc, "@2<0", &p));  // along the UCS X axis, from the last point
    expect_point(p, 1, 3, 0);
}

// The modifiers are driven through a running command whose point steps are not built: the
// resolved point reaches the frame and becomes the last point.
TEST(PointModifiers, FromAndMidpoint)
{
    Doc f;
    f.run("PLINE");
    ASSERT_STREQ(f.doc->command_name, "PLINE");
    // A last point away from the reference shows which base the offset uses: "@2,0" must give
    // (2,0) from the reference, not (9,7).
    f.doc->step_points[4] = Vec3{7, 7, 0};
    f.run("FROM");
    EXPECT_STREQ(f.doc->prompt, "From: reference point:");
    f.run("0,0");
    EXPECT_STREQ(f.doc->prompt, "From: offset (@dx,dy[,dz]) or point:");
    f.run("@2,0");
    EXPECT_EQ(f.doc->point_modifier_depth, 0);
    EXPECT_STREQ(f.doc->prompt, "Next vertex / Close / Undo (Enter to finish):");
    expect_point(f.doc->step_points[4], 2, 0, 0);

    f.run("M2P");
    // Clicked points feed a modifier just as typed ones do.
    f.point(0, 0);
    EXPECT_STREQ(f.doc->prompt, "Mid between two points: second point:");
    f.point(4, 2);
    expect_point(f.doc->step_points[4], 2, 1, 0);

    // Nested: M2P gives the reference of FROM.
    f.run("FROM");
    f.run("MTP");
    f.run("0,0");
    f.run("2,2");
    // The midpoint (1,1) went to FROM as its reference, so one level is left and the offset then
    // gives (2,1).
    EXPECT_EQ(f.doc->point_modifier_depth, 1);
    EXPECT_STREQ(f.doc->prompt, "From: offset (@dx,dy[,dz]) or point:");
    f.run("@1,0");
    expect_point(f.doc->step_points[4], 2, 1, 0);
}

TEST(PointModifiers, XAndYFilters)
{
    // The filter keeps its own coordinate of the first point, 7,1,1, and the second input supplies
    // the rest. A lone number fills the first open coordinate and leaves z at 1, so .Y with "4"
    // gives (4,1,1).
    struct Case {
        const char *kind;
        const char *second;
        double x, y, z;
    } cases[] = {{".X", "0,5,3", 7, 5, 3}, {".X", "5", 7, 5, 1}, {".X", "5,3", 7, 5, 3}, {".Y", "4", 4, 1, 1}};
    for (const Case &c : cases) {
        Doc f;
        f.run("POINT");
        f.run(c.kind);
        f.run("7,1,1");
        f.run(c.second);
        EXPECT_EQ(f.doc->point_modifier_depth, 0) << c.kind << " " << c.second;
        expect_point(f.doc->step_points[4], c.x, c.y, c.z);
    }
}

TEST(PointModifiers, LimitEnterEscapeAndBadText)
{
    Doc f;
    f.run("POINT");
    // Modifiers may be stacked before any point is given, up to eight deep. A ninth is refused
    // without changing the depth.
    for (int i = 0; i < 8; ++i) f.run("FROM");
    EXPECT_EQ(f.doc->point_modifier_depth, 8);
    f.run("M2P");
    EXPECT_EQ(f.last_log(), "Point modifier nesting limit reached.");
    EXPECT_EQ(f.doc->point_modifier_depth, 8);
    // Neither Enter nor unusable text drops a level, so the user can still give the point.
    f.enter();
    EXPECT_EQ(f.last_log(), "Specify a point, or Esc to cancel the point modifier.");
    f.run("nonsense");
    EXPECT_EQ(f.last_log(), "Specify a valid point for the point modifier.");
    EXPECT_EQ(f.doc->point_modifier_depth, 8);

    Doc g;
    g.run("POINT");
    g.run("FROM");
    g.run(".X");
    // A pop removes just the innermost modifier and brings back the prompt of the one below, while
    // command_reset clears the whole stack.
    point_modifier_pop(g.doc);
    EXPECT_EQ(g.doc->point_modifier_depth, 1);
    EXPECT_STREQ(g.doc->prompt, "From: reference point:");
    command_reset(g.doc);
    EXPECT_EQ(g.doc->point_modifier_depth, 0);
}

TEST(PointModifiers, WordsAreTextWhereTextIsAwaited)
{
    Doc f;
    f.run("MOVE");
    // MOVE starts by collecting objects, not a point, so FROM is read as a selection option and
    // refused.
    ASSERT_TRUE(f.doc->selecting_objects);
    f.run("FROM");
    EXPECT_EQ(f.doc->point_modifier_depth, 0);
    EXPECT_EQ(f.last_log(), "Choose an object, a selection option, or Enter to finish selection.");
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
}
