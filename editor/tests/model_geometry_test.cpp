// Vectors, transforms, the arbitrary-axis rule, projections and bulge arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "model/drawing.h"
#include "model/geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tolerance is absolute, which suits the small coordinates used in these tests.
void expect_vec(Vec3 a, Vec3 b, const char *what)
{
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

// Builds a pure shift by hand: m[4], m[5] and m[7] hold the x, y and z offsets, while m[0] to m[3]
// keep the identity's 2x2 part.
Xform translation(double x, double y, double z)
{
    Xform t;
    xform_identity(&t);
    t.m[4] = x;
    t.m[5] = y;
    t.m[7] = z;
    return t;
}

} // namespace

TEST(Geometry, ArbitraryAxisRule)
{
    struct Case {
        Vec3 normal;
        Vec3 x;
        const char *name;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, "zero normal gives world axes"},
        {{0, 0, 1}, {1, 0, 0}, "world Z"},
        {{0.01, 0.01, 1}, {0, 0, 0}, "world Y rule"},
        {{0.02, 0, 1}, {0, 0, 0}, "world Z rule"},
    };
    for (const Case &c : cases) {
        Vec3 x, y;
        ocs_axes_from_normal(c.normal, &x, &y);
        double len = vec3_length(c.normal);
        // The expected axes are worked out again here, apart from the function under test. A
        // normal shorter than 1e-12 counts as world Z.
        Vec3 n = len < 1e-12 ? Vec3{0, 0, 1} : vec3_scale(1 / len, c.normal);
        // World Y is the helper axis only when both x and y of the unit normal are below 1/64 =
        // 0.015625. The cases 0.01 and 0.02 fall on either side of that limit.
        Vec3 a = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        Vec3 want = vec3_cross(a, n);
        want = vec3_scale(1 / vec3_length(want), want);
        expect_vec(x, want, c.name);
        expect_vec(y, vec3_cross(n, x), c.name);
    }
    Vec3 x, y;
    ocs_axes_from_normal(Vec3{0.01, 0.01, 1}, &x, &y);
    EXPECT_NEAR(x.y, 0.0, 1e-3);  // world Y x N stays close to world X
    ocs_axes_from_normal(Vec3{0.02, 0, 1}, &x, &y);
    EXPECT_NEAR(x.x, 0.0, 1e-12);  // world Z x N for a normal leaning along X is along Y
}

TEST(Geometry, ComposeAppliesSecondFirst)
{
    // A quarter turn about the origin. The second argument of xform_compose acts first, so tr
    // turns (1, 0, 0) to (0, 1, 0) and then shifts it to (10, 1, 0); rt shifts to (11, 0, 0) and
    // then turns.
    Xform rot = xform_insert_2d(1, 1, 90, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    Xform move = translation(10, 0, 0);
    Xform tr = xform_compose(&move, &rot);
    Xform rt = xform_compose(&rot, &move);
    expect_vec(xform_apply(&tr, Vec3{1, 0, 0}), Vec3{10, 1, 0}, "rotate then move");
    expect_vec(xform_apply(&rt, Vec3{1, 0, 0}), Vec3{0, 11, 0}, "move then rotate");
    EXPECT_EQ(tr.tilts_plane, 0);
    rot.tilts_plane = 1;
    // A tilt in one of the parts must survive composing, even when the other part has none.
    EXPECT_EQ(xform_compose(&move, &rot).tilts_plane, 1);
}

TEST(Geometry, InsertPlacement)
{
    Xform t = xform_insert_2d(2, 2, 90, Vec3{10, 0, 0}, Vec3{1, 0, 0});
    expect_vec(xform_apply(&t, Vec3{1, 0, 0}), Vec3{10, 0, 0}, "base onto insertion");
    // The base point is taken off first: (2, 0, 0) - (1, 0, 0), doubled and turned, is (0, 2, 0),
    // then the insertion point is added.
    expect_vec(xform_apply(&t, Vec3{2, 0, 0}), Vec3{10, 2, 0}, "scaled and turned");

    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    ins.p0 = Vec3{5, 5, 1};
    ins.rotation = 90;
    ins.side.edit()->scale_z = 3;
    BlockDefinition block{};
    block.base_point = Vec3{1, 0, 0};
    Xform m = xform_for_insert(&ins, &block);
    expect_vec(xform_apply(&m, Vec3{1, 0, 0}), Vec3{5, 5, 1}, "insert base point");
    // The offset from the base is (1, 0, 1): the turn takes x to y, giving (5, 6), and z is 1 * 3
    // + 1 = 4.
    expect_vec(xform_apply(&m, Vec3{2, 0, 1}), Vec3{5, 6, 4}, "insert with z scale");
    entity_destroy(&ins);
    // Equal scaling with a turn or a mirror keeps circles round and passes; stretching x alone
    // does not.
    EXPECT_TRUE(xform_is_similarity(t.m[0], t.m[1], t.m[2], t.m[3]));
    EXPECT_FALSE(xform_is_similarity(2, 0, 0, 1));
    EXPECT_TRUE(xform_is_similarity(-1, 0, 0, 1));
}

TEST(Geometry, BulgeArcs)
{
    EntityRecord arc;
    // The bulge sits in w of the start vertex and is the tangent of a quarter of the sweep, so 1
    // means a half circle: chord 2, radius 1.
    ASSERT_TRUE(arc_from_bulge(&arc, Vertex4{0, 0, 0, 1}, Vertex4{2, 0, 0, 0}));
    EXPECT_EQ(arc.type, ENTITY_ARC);
    EXPECT_NEAR(arc.radius, 1, 1e-12);
    expect_vec(arc.p0, Vec3{1, 0, 0}, "centre");
    // Both pi and -pi point from the centre to the start vertex, so only the size is checked.
    EXPECT_NEAR(std::fabs(arc.start_angle), kPi, 1e-12);
    EXPECT_NEAR(arc.sweep, kPi, 1e-12);
    ASSERT_TRUE(arc_from_bulge(&arc, Vertex4{0, 0, 0, -1}, Vertex4{2, 0, 0, 0}));
    // A negative bulge sweeps clockwise; at a half circle the centre stays the same.
    EXPECT_NEAR(arc.sweep, -kPi, 1e-12);
    expect_vec(arc.p0, Vec3{1, 0, 0}, "same circle");
    // A nearly zero bulge is a straight segment and equal end points have no chord, so neither
    // gives an arc.
    EXPECT_FALSE(arc_from_bulge(&arc, Vertex4{0, 0, 0, 0.00000000001}, Vertex4{2, 0, 0, 0}));
    EXPECT_FALSE(arc_from_bulge(&arc, Vertex4{1, 1, 0, 1}, Vertex4{1, 1, 0, 0}));

    // In the plane z = 5 seen from below (normal -Z): the centre keeps the elevation.
    ASSERT_TRUE(arc_from_bulge_ocs(&arc, Vertex4{0, 0, 5, 1}, Vertex4{2, 0, 5, 0}, Vec3{0, 0, -1}));
    expect_vec(arc.p0, Vec3{1, 0, 5}, "OCS centre");
    EXPECT_DOUBLE_EQ(arc.normal.z, -1);
}

TEST(Geometry, ProjectionsFramesAndDistances)
{
    Vec3 iso = view_project(1, Vec3{1, 1, 0});
    EXPECT_NEAR(iso.x, 0, 1e-15);
    // Isometric y is (x + y) / sqrt(6) for a point at z = 0, and x is zero where x equals y.
    EXPECT_NEAR(iso.y, 2 / std::sqrt(6.0), 1e-15);
    for (int code : {0, 2, 3}) {
        Vec3 q = view_project(code, Vec3{3, 4, 5});
        Vec3 back = view_unproject(code, q);
        Vec3 again = view_project(code, back);
        // The comparison is between view points; back itself need not equal (3, 4, 5).
        expect_vec(again, q, "projection round trip");
    }
    Vec3 isoback = view_project(1, view_unproject(1, Vec3{2, 3, 0}));
    expect_vec(isoback, Vec3{2, 3, 0}, "isometric round trip");

    // A segment of zero length is measured as a point.
    EXPECT_DOUBLE_EQ(point_segment_distance(Vec3{3, 4, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0}), 5);
    EXPECT_DOUBLE_EQ(point_segment_distance(Vec3{5, 2, 0}, Vec3{0, 0, 0}, Vec3{10, 0, 0}), 2);
    // Beyond the end, the nearest point is the end (10, 0, 0), which leaves 3 and 4 as the sides.
    EXPECT_DOUBLE_EQ(point_segment_distance(Vec3{13, 4, 0}, Vec3{0, 0, 0}, Vec3{10, 0, 0}), 5);

    // The conversions accept this local type, so they rely on these three field names and not on a
    // Drawing.
    struct UcsHolder {
        Vec3 ucs_origin, ucs_x_axis, ucs_y_axis;
    } doc{{10, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // a front-like UCS: Z = X x Y = world X
    Vec3 w = ucs_to_wcs(&doc, Vec3{1, 2, 3});
    // Origin + 1 * Y + 2 * Z + 3 * X = (10 + 3, 1, 2).
    expect_vec(w, Vec3{13, 1, 2}, "ucs to world");
    expect_vec(wcs_to_ucs(&doc, w), Vec3{1, 2, 3}, "world to ucs");

    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.p0 = Vec3{1, 1, 0};
    text.rotation = 90;
    // Two units along the text's own x direction point up world Y after the quarter turn, from (1,
    // 1) to (1, 3).
    expect_vec(entity_local_to_wcs(&text, 2, 0), Vec3{1, 3, 0}, "zero axes use world axes");
}
