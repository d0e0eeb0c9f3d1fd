// Surface build: curve sampling, the extruded, revolved, swept, ruled, lofted, planar and
// boundary surfaces, their messages and the orientation of closed solids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "ops/surface_build.h"

namespace {

// Holds one drawing and one result mesh. Curves added to the drawing are named by their index in
// d.entities, and build() passes those indices on and leaves its result in out, msg and ok for the
// test to check.
struct Fixture {
    Drawing d{};
    Fixture() { drawing_init(&d); }
    ~Fixture()
    {
        // The result mesh is never appended to the drawing, so it has to be released separately
        // from it.
        entity_destroy(&out);
        drawing_free(&d);
    }
    uint64_t add(EntityRecord e)
    {
        entity_list_append(&d.entities, e);
        // The index stays valid because the tests only append and never remove an entity.
        return d.entities.count - 1;
    }
    uint64_t line(Vec3 a, Vec3 b)
    {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = a;
        e.p1 = b;
        return add(e);
    }
    // The normal is stored as given and is not derived from the points, so a test can make it
    // disagree with the winding. A profile outside the XY plane has to pass its own.
    uint64_t poly(std::vector<Vec3> pts, bool closed, Vec3 normal = {0, 0, 1})
    {
        EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
        entity_set_vertex_count(&e, pts.size());
        for (size_t i = 0; i < pts.size(); ++i) e.vertices[i] = Vertex4{pts[i].x, pts[i].y, pts[i].z, 0};
        e.closed = closed;
        e.normal = normal;
        return add(e);
    }
    uint64_t square(double z = 0) { return poly({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, true); }

    EntityRecord out = entity_init(ENTITY_MESH, 0);
    char msg[256] = "";
    bool ok = false;
    // For EXTRUDE, first is the height and dir an optional direction, where a zero dir means the
    // profile's normal. For REVOLVE and REVSURF, second is the angle in degrees and a and b are
    // two points on the axis.
    bool build(const char *op, std::vector<uint64_t> curves, double first = 0, double second = 0,
               Vec3 a = {0, 0, 0}, Vec3 b = {0, 0, 0}, Vec3 dir = {0, 0, 0})
    {
        // Each call releases the previous mesh, so a test that compares two results must copy the
        // first one's vertices before building again.
        entity_destroy(&out);
        out = entity_init(ENTITY_MESH, 0);
        ok = surface_build(&d, op, curves.data(), curves.size(), &out, msg, first, second, a, b, dir, sizeof msg);
        return ok;
    }
    uint64_t triangles() const { return out.vertex_count / 3; }
    Vec3 v(uint64_t i) const { return Vec3{out.vertices[i].x, out.vertices[i].y, out.vertices[i].z}; }
    // Sums the signed volumes of the tetrahedra from the origin to each triangle. For a closed
    // mesh the sum is the enclosed volume, positive when the faces wind outwards. For the unit
    // square extruded by 2, the faces at z = 2, x = 1 and y = 1 give 2/3 each and the three
    // through the origin give 0, in total 2.
    double volume() const
    {
        double s = 0;
        for (uint64_t k = 0; k + 3 <= out.vertex_count; k += 3) s += vec3_dot(v(k), vec3_cross(v(k + 1), v(k + 2))) / 6;
        return s;
    }
    // Not normalised: the direction follows the winding and the length is twice the triangle's
    // area.
    Vec3 face_normal(uint64_t tri) const
    {
        return vec3_cross(vec3_sub(v(3 * tri + 1), v(3 * tri)), vec3_sub(v(3 * tri + 2), v(3 * tri)));
    }
};

// The default tolerance lets expected values be written with four decimals, such as 0.1333 for
// 2/15.
void expect_point(Vec3 p, double x, double y, double z, double tol = 1e-4)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

TEST(SurfaceSampling, CurvesNormalsAndFailures)
{
    Fixture f;
    SampledCurve c{};
    curve_sample_segment(0, 0, 0, &c, Vec3{0, 0, 0}, Vec3{1, 0, 0});
    curve_sample_segment(0, 0, 0, &c, Vec3{1, 0, 0}, Vec3{1, 0, 0});  // adds nothing
    curve_sample_segment(0, 0, 0, &c, Vec3{1, 0, 0}, Vec3{1, 1, 0});
    // Two segments that share a joint give three points, not four, and the zero-length one between
    // them leaves the chain intact.
    EXPECT_EQ(c.count, 3u);
    // The chain is two unit segments, so 0.75 of its length of 2 is 1.5, halfway up the second
    // one.
    expect_point(sampled_curve_point_at(&c, 0.75), 1, 0.5, 0);
    // On a closed curve the parameter 1.0 leads back to the first point instead of to the last
    // stored one.
    c.closed = 1;
    c.points[2] = Vec3{1, 1, 0};
    expect_point(sampled_curve_point_at(&c, 1.0), 0, 0, 0, 1e-9);
    curve_sample_segment(0, 0, 0, &c, Vec3{5, 5, 0}, Vec3{6, 5, 0});  // not one chain
    EXPECT_TRUE(c.broken);
    // The sampled points are a heap buffer that belongs to the caller.
    free(c.points);

    // A clockwise square keeps the entity normal as its reference normal.
    const uint64_t cw = f.poly({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true);
    ASSERT_TRUE(f.build("EXTRUDE", {cw}, 2)) << f.msg;
    // The exact volume is 2. A mesh wound inwards would give -2, so this also checks the
    // orientation of the faces.
    EXPECT_GT(f.volume(), 1.99);
    EXPECT_NEAR(f.v(2).z, 2, 1e-12);  // towards +Z although the points run clockwise
    EXPECT_STREQ(f.out.name, "EXTRUDE");

    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    const uint64_t t = f.add(text);
    const uint64_t tiny = f.line(Vec3{0, 0, 0}, Vec3{5e-8, 0, 0});
    // The three points coincide, so there is no segment of any length. This is reported as a
    // broken curve, unlike the very short line above, which is reported as degenerate.
    const uint64_t dot = f.poly({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, true);
    EntityRecord spline = entity_init(ENTITY_SPLINE, 0);
    const uint64_t sp = f.add(spline);
    std::vector<Vec3> many;
    // 600 points make 599 segments, more than the 511 allowed.
    for (int i = 0; i < 600; ++i) many.push_back(Vec3{(double)i, (double)(i % 2), 0});
    const uint64_t big = f.poly(many, false);
    const int32_t locked = layer_ensure(&f.d, "LOCKED", 1);
    f.d.layers[locked].locked = 1;
    EntityRecord on_locked = entity_init(ENTITY_LINE, locked);
    on_locked.p1 = Vec3{1, 0, 0};
    const uint64_t lk = f.add(on_locked);
    // Each case is one refusal. Index d.entities.count is the first one past the end, and the 33
    // entries all name a valid curve, so only their number can be at fault.
    struct Case {
        std::vector<uint64_t> curves;
        const char *message;
    } cases[] = {
        {{}, "Select between one and 32 curves."},
        {std::vector<uint64_t>(33, 0), "Select between one and 32 curves."},
        {{f.d.entities.count}, "Select an existing curve."},
        {{t}, "Use a line, polyline, circle, arc, ellipse or spline."},
        {{lk}, "Select a visible, unlocked curve."},
        {{tiny}, "Curve is degenerate."},
        {{dot}, "Curve must be continuous and contain at most 511 sampled segments."},
        {{sp}, "Curve must be continuous and contain at most 511 sampled segments."},
        {{big}, "Curve must be continuous and contain at most 511 sampled segments."},
    };
    for (const Case &k : cases) {
        EXPECT_FALSE(f.build("EXTRUDE", k.curves, 1));
        EXPECT_STREQ(f.msg, k.message);
        // A refused build must leave the mesh empty, with no partial triangles.
        EXPECT_EQ(f.out.vertex_count, 0u);
    }
    const uint64_t sq = f.square();
    // The curve is a valid profile, so the refusal can only come from the operation's name.
    EXPECT_FALSE(f.build("CONFUSE", {sq}));
    EXPECT_STREQ(f.msg, "Unsupported surface operation.");
}

TEST(SurfaceExtrude, SquareHeightsDirectionsAndTabsurf)
{
    Fixture f;
    const uint64_t sq = f.square();
    ASSERT_TRUE(f.build("EXTRUDE", {sq}, 2)) << f.msg;
    // Four sides and two caps of two triangles each. The sides come first as triangles 0 to 7,
    // then the base cap as 8 and 9 and the far cap as 10 and 11.
    ASSERT_EQ(f.triangles(), 12u);
    expect_point(f.v(0), 0, 0, 0);
    expect_point(f.v(1), 1, 0, 0);
    expect_point(f.v(2), 1, 0, 2);
    EXPECT_EQ(f.out.vertices[0].w, 0);
    EXPECT_EQ(f.out.vertices[2].w, -1);
    EXPECT_LT(f.face_normal(8).z, 0);  // base cap faces -Z
    EXPECT_GT(f.face_normal(10).z, 0); // far cap faces +Z
    EXPECT_NEAR(f.volume(), 2, 1e-9);

    ASSERT_TRUE(f.build("EXTRUDE", {sq}, -2)) << f.msg;
    // With a negative height the first edge runs from (1, 0, 0) to (0, 0, 0), the reverse of the
    // case above. Going round the profile the other way keeps the faces outward and the volume
    // positive.
    expect_point(f.v(0), 1, 0, 0);
    expect_point(f.v(1), 0, 0, 0);
    expect_point(f.v(2), 0, 0, -2);
    EXPECT_NEAR(f.volume(), 2, 1e-9);

    // The points run counterclockwise seen from +Z but the normal is -Z. The height follows the
    // normal, so the solid goes down to z = -2.
    const uint64_t down = f.poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, Vec3{0, 0, -1});
    ASSERT_TRUE(f.build("EXTRUDE", {down}, 2)) << f.msg;
    EXPECT_NEAR(f.v(2).z, -2, 1e-12);

    ASSERT_TRUE(f.build("EXTRUDE", {sq}, 2, 0, {}, {}, Vec3{1, 0, 1})) << f.msg;
    // The direction is scaled to unit length before the height is applied: 2 along (1, 0, 1) moves
    // sqrt(2) in x and in z, starting from the corner (1, 0, 0).
    expect_point(f.v(2), 1 + std::sqrt(2.0), 0, std::sqrt(2.0));
    // This direction lies in the profile's plane, where the solid would have no thickness.
    EXPECT_FALSE(f.build("EXTRUDE", {sq}, 2, 0, {}, {}, Vec3{1, 0, 0}));
    EXPECT_STREQ(f.msg, "Extrusion cannot be parallel to the closed profile plane.");
    EXPECT_FALSE(f.build("EXTRUDE", {sq}, 0));
    EXPECT_STREQ(f.msg, "Extrusion direction must have nonzero length.");

    const uint64_t open = f.poly({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, false);
    ASSERT_TRUE(f.build("EXTRUDE", {open}, 2)) << f.msg;
    // Two segments give two quads. An open profile gets no caps.
    EXPECT_EQ(f.triangles(), 4u);
    EXPECT_STREQ(f.out.name, "EXTRUDE");

    const uint64_t up = f.line(Vec3{0, 0, 0}, Vec3{0, 0, 2});
    ASSERT_TRUE(f.build("TABSURF", {sq, up})) << f.msg;
    // The line supplies both direction and length. Unlike EXTRUDE, a closed profile stays uncapped
    // here, which leaves the 8 side triangles.
    EXPECT_EQ(f.triangles(), 8u);
    EXPECT_STREQ(f.out.name, "TABSURF");
    // The second curve is open but is a polyline, and only a line entity counts as a direction.
    EXPECT_FALSE(f.build("TABSURF", {sq, open}));
    EXPECT_STREQ(f.msg, "Select a profile and an open direction line.");

    // Two profiles each extruded along its own normal: two closed solids.
    const uint64_t second = f.poly({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}, true);
    ASSERT_TRUE(f.build("EXTRUDE", {sq, second}, 1)) << f.msg;
    EXPECT_EQ(f.triangles(), 24u);
    EXPECT_NEAR(f.volume(), 2, 1e-9);
}

TEST(SurfaceRevolve, CountsCapsAndAxisChecks)
{
    Fixture f;
    const uint64_t sq = f.poly({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, true);
    const Vec3 A{0, 0, 0}, B{0, 1, 0};
    // A full turn takes 64 steps, each with 4 quads, so 64 * 4 * 2 = 512 triangles and no caps. A
    // quarter turn takes 16 steps, 128 triangles, plus 2 caps of 2, which is 132. At 5 degrees 36
    // - 4 = 32 triangles remain for the sides, which is 4 steps.
    struct Count {
        double angle;
        uint64_t triangles;
    } counts[] = {{360, 512}, {90, 132}, {5, 36}, {-90, 132}};
    for (const Count &c : counts) {
        ASSERT_TRUE(f.build("REVOLVE", {sq}, 0, c.angle, A, B)) << f.msg;
        EXPECT_EQ(f.triangles(), c.triangles) << c.angle;
        // Turning by -90 degrees must not turn the solid inside out.
        EXPECT_GT(f.volume(), 0) << c.angle;
    }
    ASSERT_TRUE(f.build("REVOLVE", {sq}, 0, 360, A, B));
    // The flat steps cut inside the true circle: a 64-sided ring has the area 96 sin(5.625 deg),
    // about 9.410 against 9.425, so the tolerance has to exceed 0.015.
    EXPECT_NEAR(f.volume(), 3 * M_PI, 0.02);  // annulus (4 - 1) pi, height 1
    const char *axis = "Use a nonzero axis and a revolution angle from -360 to 360 degrees.";
    EXPECT_FALSE(f.build("REVOLVE", {sq}, 0, 400, A, B));
    EXPECT_STREQ(f.msg, axis);
    EXPECT_FALSE(f.build("REVOLVE", {sq}, 0, 0, A, B));
    EXPECT_STREQ(f.msg, axis);
    EXPECT_FALSE(f.build("REVOLVE", {sq}, 0, 90, A, A));
    EXPECT_STREQ(f.msg, axis);
    // The axis runs along Z while the profile lies in the XY plane.
    EXPECT_FALSE(f.build("REVOLVE", {sq}, 0, 90, A, Vec3{0, 0, 1}));
    EXPECT_STREQ(f.msg, "Revolution axis must lie in the closed profile plane.");
    // The profile reaches from x = -1 to x = 2 and so lies on both sides of the Y axis. Revolved,
    // it would pass through itself.
    const uint64_t across = f.poly({{-1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {-1, 1, 0}}, true);
    EXPECT_FALSE(f.build("REVOLVE", {across}, 0, 90, A, B));
    EXPECT_STREQ(f.msg, "A closed revolution profile must not cross the axis.");
    ASSERT_TRUE(f.build("REVSURF", {sq}, 0, 90, A, Vec3{0, 0, 1})) << f.msg;  // no plane check, no caps
    // The 16 steps of a quarter turn with 4 quads each, which is the 132 of REVOLVE without its 4
    // cap triangles.
    EXPECT_EQ(f.triangles(), 128u);
    EXPECT_STREQ(f.out.name, "REVSURF");
}

TEST(SurfaceSweep, StraightAndClosedPaths)
{
    Fixture f;
    const uint64_t prof = f.poly({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, true);
    const uint64_t path = f.line(Vec3{0, 0, 0}, Vec3{0, 0, 3});
    ASSERT_TRUE(f.build("SWEEP", {prof, path})) << f.msg;
    // A straight path has a single strip of 4 quads, 8 triangles, and the closed profile adds 4
    // for its caps.
    EXPECT_EQ(f.triangles(), 12u);
    EXPECT_NEAR(f.volume(), 3, 1e-9);
    EXPECT_FALSE(f.build("SWEEP", {prof}));
    EXPECT_STREQ(f.msg, "Select exactly one profile and one path.");

    // A small square carried round a closed square path, standing in the XZ plane at the start.
    const uint64_t ring = f.poly({{5, 0, 0}, {5, 5, 0}, {0, 5, 0}, {0, 0, 0}}, true);
    // The normal agrees with the winding: the first edge runs along +X, the next along +Z, and
    // their cross product points to -Y.
    const uint64_t small = f.poly({{-0.2, 0, -0.2}, {0.2, 0, -0.2}, {0.2, 0, 0.2}, {-0.2, 0, 0.2}}, true, Vec3{0, -1, 0});
    ASSERT_TRUE(f.build("SWEEP", {small, ring})) << f.msg;
    EXPECT_EQ(f.triangles(), 4u * 4 * 2);  // 5 stations, 4 strips of 4 quads, no caps
    for (uint64_t i = 0; i < 4; ++i) {
        // The first triangle of quad (j, i) is (Q(j-1, i), Q(j-1, i+1), Q(j, i+1)): the last ring
        // of points equals the first exactly.
        const Vec3 first = f.v(3 * (2 * i) + 1), last = f.v(3 * (2 * (12 + i)) + 2);
        // Compared exactly, without a tolerance, since even a rounding difference would leave a
        // crack where the sweep closes on itself.
        EXPECT_EQ(first.x, last.x);
        EXPECT_EQ(first.y, last.y);
        EXPECT_EQ(first.z, last.z);
    }
    EXPECT_GT(f.volume(), 0);

    // The path turns back on itself by 180 degrees, so its middle corner has no usable bisecting
    // plane.
    const uint64_t back = f.poly({{0, 0, 0}, {0, 0, 3}, {0, 0, 0}}, false);
    EXPECT_FALSE(f.build("SWEEP", {prof, back}));
    EXPECT_STREQ(f.msg, "Path contains a reversing or degenerate corner.");
}

TEST(SurfaceRuledLoftPlanar, StripsAndMessages)
{
    Fixture f;
    const uint64_t a = f.line(Vec3{0, 0, 0}, Vec3{2, 0, 0});
    const uint64_t b = f.line(Vec3{0, 1, 1}, Vec3{2, 1, 1});
    const uint64_t b_back = f.line(Vec3{2, 1, 1}, Vec3{0, 1, 1});
    ASSERT_TRUE(f.build("RULESURF", {a, b})) << f.msg;
    // Both lines are divided into 15 steps, each a quad of two triangles. The first step is 2/15,
    // the 0.1333 below.
    ASSERT_EQ(f.triangles(), 30u);
    expect_point(f.v(0), 0, 0, 0);
    expect_point(f.v(1), 0.1333, 0, 0);
    expect_point(f.v(2), 0.1333, 1, 1);
    std::vector<Vertex4> forward(f.out.vertices, f.out.vertices + f.out.vertex_count);
    ASSERT_TRUE(f.build("RULESURF", {a, b_back})) << f.msg;
    ASSERT_EQ(f.out.vertex_count, forward.size());
    // The second line now runs the other way, yet the vertices must match. Without that alignment
    // the strip would cross over itself.
    for (size_t i = 0; i < forward.size(); ++i) expect_point(f.v(i), forward[i].x, forward[i].y, forward[i].z, 1e-12);
    const uint64_t pl = f.poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    ASSERT_TRUE(f.build("RULESURF", {pl, b})) << f.msg;
    // The polyline's own three points do not set the division: it is resampled to the same 15
    // steps.
    EXPECT_EQ(f.triangles(), 30u);

    const uint64_t s0 = f.square(0), s2 = f.square(2), s4 = f.square(4);
    ASSERT_TRUE(f.build("LOFT", {s0, s2})) << f.msg;
    // Closed sections are divided into 16 steps, here 4/16 = 0.25 of the perimeter each, which
    // gives 16 quads. The ends are not capped.
    ASSERT_EQ(f.triangles(), 32u);
    expect_point(f.v(0), 0, 0, 0);
    expect_point(f.v(1), 0.25, 0, 0);
    expect_point(f.v(2), 0.25, 0, 2);
    EXPECT_STREQ(f.out.name, "LOFT");
    ASSERT_TRUE(f.build("LOFT", {s0, s2, s4})) << f.msg;
    EXPECT_EQ(f.triangles(), 64u);
    const uint64_t s0_again = f.square(0);
    ASSERT_TRUE(f.build("LOFT", {s0, s0_again, s2})) << f.msg;
    EXPECT_EQ(f.triangles(), 32u);  // the coinciding pair adds nothing

    EXPECT_FALSE(f.build("RULESURF", {a}));
    EXPECT_STREQ(f.msg, "Select at least two cross-sections.");
    EXPECT_FALSE(f.build("RULESURF", {a, s0}));
    EXPECT_STREQ(f.msg, "All cross-sections must be either open or closed.");

    ASSERT_TRUE(f.build("PLANESURF", {s0})) << f.msg;
    ASSERT_EQ(f.triangles(), 2u);
    // The first triangle cuts off the corner (0, 0, 0) between its neighbours, and the second is
    // what remains. Both keep the winding of the boundary.
    expect_point(f.v(0), 0, 1, 0);
    expect_point(f.v(1), 0, 0, 0);
    expect_point(f.v(2), 1, 0, 0);
    expect_point(f.v(3), 0, 1, 0);
    expect_point(f.v(4), 1, 0, 0);
    expect_point(f.v(5), 1, 1, 0);
    EXPECT_FALSE(f.build("PLANESURF", {a}));
    EXPECT_STREQ(f.msg, "Select one closed, planar boundary.");
    // One corner is raised by 0.5, so no single plane holds all four points.
    const uint64_t bent = f.poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}}, true);
    EXPECT_FALSE(f.build("SURFPATCH", {bent}));
    EXPECT_STREQ(f.msg, "Closed profiles must be planar.");
}

TEST(SurfaceEdge, CoonsPatchAndBoundaryChecks)
{
    Fixture f;
    const uint64_t e0 = f.line(Vec3{0, 0, 0}, Vec3{2, 0, 0});
    const uint64_t e1 = f.line(Vec3{2, 0, 0}, Vec3{2, 2, 1});
    const uint64_t e2 = f.line(Vec3{2, 2, 1}, Vec3{0, 2, 0});
    const uint64_t e3 = f.line(Vec3{0, 2, 0}, Vec3{0, 0, 0});
    const uint64_t e2r = f.line(Vec3{0, 2, 0}, Vec3{2, 2, 1});
    const uint64_t e3r = f.line(Vec3{0, 0, 0}, Vec3{0, 2, 0});
    ASSERT_TRUE(f.build("EDGESURF", {e0, e1, e2, e3})) << f.msg;
    // A grid of 16 by 16 cells with two triangles each.
    ASSERT_EQ(f.triangles(), 512u);
    expect_point(f.v(0), 0, 0, 0);
    expect_point(f.v(1), 0.125, 0, 0);
    // The edges are straight and only the corner at (2, 2) is raised, to 1, so the height at this
    // grid point is 1/16 * 1/16 = 0.0039.
    expect_point(f.v(2), 0.125, 0.125, 0.0039);
    std::vector<Vertex4> first(f.out.vertices, f.out.vertices + f.out.vertex_count);
    ASSERT_TRUE(f.build("EDGESURF", {e0, e1, e2r, e3r})) << f.msg;
    // The last two edges were drawn the other way round. Edges are turned to meet at their shared
    // ends, so the mesh does not change.
    for (size_t i = 0; i < first.size(); ++i) expect_point(f.v(i), first[i].x, first[i].y, first[i].z, 1e-12);

    const uint64_t short3 = f.line(Vec3{0, 2, 0}, Vec3{0, 0.5, 0});
    const uint64_t closed = f.square();
    // In the first case e1 and e0 share (2, 0, 0), which leaves (0, 0, 0) as the end to continue
    // from, and e2 does not touch it. In the second the chain stops at (0, 0.5, 0), short of its
    // start.
    struct Case {
        std::vector<uint64_t> curves;
        const char *message;
    } cases[] = {
        {{e1, e0, e2, e3}, "Boundary edges must meet end-to-end."},
        {{e0, e1, e2, short3}, "The four edges must close a boundary."},
        {{e0, e1, e2}, "Select four open boundary curves in boundary order."},
        {{e0, e1, closed, e3}, "Boundary edges must be open."},
    };
    for (const Case &k : cases) {
        EXPECT_FALSE(f.build("EDGESURF", k.curves));
        EXPECT_STREQ(f.msg, k.message);
    }
}

TEST(SurfaceSampling, CirclesArcsAndEllipses)
{
    Fixture f;
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.radius = 1000;
    const uint64_t c = f.add(circle);
    ASSERT_TRUE(f.build("EXTRUDE", {c}, 10)) << f.msg;  // a cylinder, whatever the size
    // The tolerance is one percent of the volume, which leaves room for the flat sides of the
    // sampled circle.
    EXPECT_NEAR(f.volume(), M_PI * 1e6 * 10, M_PI * 1e7 * 0.01);
    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 1e-3;
    arc.sweep = M_PI;
    const uint64_t a = f.add(arc);
    ASSERT_TRUE(f.build("EXTRUDE", {a}, 1)) << f.msg;
    // More than 8 triangles means more than four steps over the half circle, so even a radius of
    // 0.001 is not sampled coarsely.
    EXPECT_GT(f.triangles(), 8u);
    EntityRecord ell = entity_init(ENTITY_ELLIPSE, 0);
    ell.p1 = Vec3{4, 0, 0};
    ell.p2 = Vec3{0, 2, 0};
    const uint64_t e = f.add(ell);
    ASSERT_TRUE(f.build("PLANESURF", {e})) << f.msg;
    double area = 0;
    for (uint64_t t = 0; t < f.triangles(); ++t) area += vec3_length(f.face_normal(t)) / 2;
    // The semi-axes are 4 and 2, so the area is 8 pi. The face normals are twice the triangle
    // areas long, hence the halving above.
    EXPECT_NEAR(area, M_PI * 8, 0.1);
}
