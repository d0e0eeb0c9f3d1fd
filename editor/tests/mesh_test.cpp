// MESH triangle arrays, closed-profile triangulation and the mesh primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ops/mesh.h"
#include "ops/mesh_primitives.h"
#include "ops/triangulate.h"

namespace {

// Holds a MESH entity for one test and destroys it at scope end. The tests hand a freshly built
// record to the explicit constructor and leave its clean-up to this struct, so a record goes to
// one Mesh and is not destroyed elsewhere.
struct Mesh {
    EntityRecord e = entity_init(ENTITY_MESH, 0);
    Mesh() = default;
    explicit Mesh(EntityRecord r) : e(r) {}
    ~Mesh() { entity_destroy(&e); }
    // Whole triangles only: the division drops a partial one, so 7 vertices count as 2.
    uint64_t triangles() const { return e.vertex_count / 3; }
    const Vertex4 &v(uint64_t i) const { return e.vertices[i]; }
};

// The default tolerance suits expected values written to four decimals, such as 21.7321 for 20 +
// sqrt(3). The w of the vertex is not looked at here; expect_w checks it.
void expect_vertex(const Vertex4 &v, double x, double y, double z, double tol = 1e-4)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Here w is an edge mark and not a coordinate: -1 on a vertex hides the edge that runs from it to
// the next vertex of the same triangle, and 0 shows it. The third vertex's edge runs back to the
// first.
void expect_w(const Mesh &m, uint64_t tri, double w0, double w1, double w2)
{
    EXPECT_EQ(m.v(3 * tri).w, w0);
    EXPECT_EQ(m.v(3 * tri + 1).w, w1);
    EXPECT_EQ(m.v(3 * tri + 2).w, w2);
}

// The corner index of each triangle vertex.
std::vector<int> corner_indices(const Mesh &m, const std::vector<Vec3> &pts)
{
    std::vector<int> out;
    // A vertex that matches no corner adds nothing, so the list comes out short and the comparison
    // in the test fails.
    for (uint64_t i = 0; i < m.e.vertex_count; ++i)
        for (size_t k = 0; k < pts.size(); ++k)
            if (vec3_distance(pts[k], Vec3{m.v(i).x, m.v(i).y, m.v(i).z}) < 1e-12) {
                out.push_back((int)k);
                // The first match wins; without the break, a vertex on a duplicated corner would
                // be listed twice.
                break;
            }
    return out;
}

}  // namespace

TEST(MeshArrays, AppendFlagsReverseAndGrid)
{
    Mesh m;
    // The three points lie on one line, so the checked call drops the triangle, while the plain
    // call below appends the same points.
    mesh_add_triangle_checked(&m.e, 0, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0});
    EXPECT_EQ(m.e.vertex_count, 0u);
    mesh_add_triangle(&m.e, 2, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0});
    EXPECT_EQ(m.e.vertex_count, 3u);
    expect_w(m, 0, 0, 0, 0);
    mesh_add_triangle(&m.e, 5, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    // Flags 5 mark the first and third edges as hidden; flags 2 above left all three shown.
    expect_w(m, 1, -1, 0, -1);

    Mesh r;
    mesh_add_triangle(&r.e, MESH_EDGE_HIDE_FIRST, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{3, 0, 0});
    mesh_add_triangle(&r.e, 0, Vec3{4, 0, 0}, Vec3{5, 0, 0}, Vec3{6, 0, 0});
    // Room for a seventh vertex makes an incomplete third triangle, to show what the reversal does
    // with a tail.
    r.e.vertices = static_cast<Vertex4 *>(realloc(r.e.vertices, 7 * sizeof(Vertex4)));
    r.e.vertices[6] = Vertex4{7, 0, 0, 0};
    r.e.vertex_count = 7;
    mesh_reverse_winding(r.e.vertices, r.e.vertex_count);
    expect_vertex(r.v(0), 3, 0, 0);
    expect_vertex(r.v(1), 2, 0, 0);
    expect_vertex(r.v(2), 1, 0, 0);
    // Reversal swaps the first and third vertex, so 1, 2, 3 becomes 3, 2, 1. The hidden edge
    // between 1 and 2 now starts at the second vertex, and its mark has to move there with it.
    expect_w(r, 0, 0, -1, 0);
    expect_vertex(r.v(3), 6, 0, 0);
    // The lone seventh vertex stays where it was.
    expect_vertex(r.v(6), 7, 0, 0);

    const Vec3 g[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Mesh grid(mesh_grid(g, 2, 2, 3));
    ASSERT_EQ(grid.triangles(), 2u);
    EXPECT_EQ(grid.e.layer, 3);
    expect_vertex(grid.v(0), 0, 0, 0);
    expect_vertex(grid.v(1), 1, 0, 0);
    expect_vertex(grid.v(2), 1, 1, 0);
    // The diagonal from (0, 0) to (1, 1) is the third edge of this triangle and the first edge of
    // the next one; both hide it, so the cell shows as a quad.
    expect_w(grid, 0, 0, 0, -1);
    expect_vertex(grid.v(4), 1, 1, 0);
    expect_vertex(grid.v(5), 0, 1, 0);
    expect_w(grid, 1, -1, 0, 0);
    // One row is too few and 65 is too many, and both give an empty mesh. As g holds four points,
    // the size has to be refused before the points are read.
    Mesh small(mesh_grid(g, 1, 4, 0)), wide(mesh_grid(g, 2, 65, 0));
    EXPECT_EQ(small.e.vertex_count, 0u);
    EXPECT_EQ(wide.e.vertex_count, 0u);
    const Vec3 same[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // With all points equal, each triangle has zero area and none is kept.
    Mesh flat(mesh_grid(same, 2, 2, 0));
    EXPECT_EQ(flat.e.vertex_count, 0u);
}

TEST(MeshArrays, VectorHelpers)
{
    // A vector this short normalizes to zero instead of being blown up to unit length.
    EXPECT_EQ(vec3_length(vec3_normalize(Vec3{1e-13, 0, 0})), 0.0);
    Vec3 r = vec3_rotate_axis(Vec3{1, 0, 0}, Vec3{0, 0, 1}, M_PI / 2);
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
    // Equal directions have a zero cross product and so give no rotation axis; the vector must
    // come back unturned.
    r = vec3_rotate_between(Vec3{0, 0, 1}, Vec3{0, 0, 1}, Vec3{1, 0, 0});
    EXPECT_NEAR(r.x, 1, 1e-12);
    r = vec3_rotate_between(Vec3{1, 2, 3}, Vec3{0, 0, 1}, Vec3{0, 0, -1});  // half turn about the OCS X axis
    // Opposite directions give no axis either. The half turn must flip z and keep the length,
    // sqrt(1 + 4 + 9).
    EXPECT_NEAR(r.z, -3, 1e-12);
    EXPECT_NEAR(vec3_length(r), std::sqrt(14.0), 1e-12);
}

TEST(ProfileTriangulation, EarsAndFailures)
{
    char msg[128];
    const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    {
        Mesh m;
        ASSERT_TRUE(profile_triangulate(&m.e, square.data(), 4, 0, msg, sizeof msg, Vec3{0, 0, 1}));
        EXPECT_STREQ(msg, "");
        // Ears are cut in order: corner 0 with its neighbours 3 and 1, then corner 1 with 3 and 2.
        // A profile of n corners gives n - 2 triangles.
        EXPECT_EQ(corner_indices(m, square), (std::vector<int>{3, 0, 1, 3, 1, 2}));
        expect_w(m, 0, 0, 0, 0);
        Mesh rev;
        ASSERT_TRUE(profile_triangulate(&rev.e, square.data(), 4, 1, msg, sizeof msg, Vec3{0, 0, 1}));
        // The reverse argument keeps the same ears but swaps the ends of each: 3, 0, 1 becomes 1,
        // 0, 3.
        EXPECT_EQ(corner_indices(rev, square), (std::vector<int>{1, 0, 3, 2, 1, 3}));
    }
    const std::vector<Vec3> ell = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    {
        Mesh m;
        ASSERT_TRUE(profile_triangulate(&m.e, ell.data(), 6, 0, msg, sizeof msg, Vec3{0, 0, 1}));
        // Corner 0 is not the first ear: the inner corner 3 at (1, 1) lies on the line from corner
        // 5 to corner 1. Cutting starts at corner 1 instead, and corner 0 goes third, once 1 and 2
        // are gone.
        EXPECT_EQ(corner_indices(m, ell), (std::vector<int>{0, 1, 2, 0, 2, 3, 5, 0, 3, 5, 3, 4}));
        Mesh down;
        EXPECT_FALSE(profile_triangulate(&down.e, ell.data(), 6, 0, msg, sizeof msg, Vec3{0, 0, -1}));
        EXPECT_STREQ(msg, "Profile cannot be triangulated; remove duplicate or crossing vertices.");
        // Seen from below the profile runs clockwise, so only the inner corner 3 looks convex. It
        // is cut as one ear, then no other is found. The triangle stays in the mesh, so a false
        // result can leave a partly filled entity behind.
        EXPECT_EQ(down.triangles(), 1u);
    }
    // The first two cases bracket the planarity tolerance: a corner 0.001 off the plane is refused
    // and one 1e-8 off is accepted. In the third, the edges from (0, 0) to (2, 2) and from (2, 0)
    // to (0, 2) cross at (1, 1).
    struct Case {
        std::vector<Vec3> pts;
        const char *message;  // null: succeeds
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.001}, {0, 1, 0}}, "Closed profiles must be planar."},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1e-8}, {0, 1, 0}}, nullptr},
        {{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, "Profile boundary must not self-intersect."},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "Profile cannot be triangulated; remove duplicate or crossing vertices."},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         "Profile cannot be triangulated; remove duplicate or crossing vertices."},
        {{{0, 0, 0}, {1, 0, 0}}, "A closed profile needs at least three vertices."},
    };
    for (const Case &c : cases) {
        Mesh m;
        const bool ok = profile_triangulate(&m.e, c.pts.data(), c.pts.size(), 0, msg, sizeof msg, Vec3{0, 0, 1});
        EXPECT_EQ(ok, c.message == nullptr) << msg;
        // msg is shared by all cases, so the empty string expected on success also proves that the
        // call clears the text of an earlier failure.
        EXPECT_STREQ(msg, c.message ? c.message : "");
    }
    // A 512-corner star-shaped profile gives 510 triangles.
    std::vector<Vec3> star;
    for (int i = 0; i < 512; ++i) {
        // Even corners sit at radius 0.6 between neighbours at 1.0, so every second corner is
        // reflex and cannot be an ear at first.
        const double t = 2 * M_PI * i / 512, r = (i % 2) ? 1.0 : 0.6;
        star.push_back(Vec3{r * std::cos(t), r * std::sin(t), 0});
    }
    Mesh m;
    ASSERT_TRUE(profile_triangulate(&m.e, star.data(), star.size(), 0, msg, sizeof msg, Vec3{0, 0, 1}));
    EXPECT_EQ(m.triangles(), 510u);
}

TEST(MeshPrimitives, CountsAndFirstTriangles)
{
    const Vec3 o{0, 0, 0};
    // Counts follow from the pieces. A 4x3 cylinder has 4 * (3 * 2 + 2) = 32 triangles, the 2
    // being its caps; the cone loses one cap and half of the stack at the apex, 4 * (5 + 1) = 24.
    // A count of 0 means the arguments are refused.
    struct Count {
        const char *name;
        EntityRecord mesh;
        uint64_t triangles;
    } counts[] = {
        {"sphere default", mesh_sphere_default(0, 2, o), 960},
        {"cylinder default", mesh_cone_default(0, 2, 2, 5, o), 128},
        {"cone default", mesh_cone_default(0, 2, 0, 5, o), 64},
        {"dome default", mesh_dome_default(0, 0, 2, o), 480},
        {"torus default", mesh_torus_default(0, 3, 1, o), 768},
        {"tube default", mesh_tube_default(0, 2, 1, 3, o), 512},
        {"box", mesh_box(0, o, Vec3{1, 2, 3}), 12},
        {"wedge", mesh_wedge(0, o, Vec3{1, 2, 3}), 8},
        {"sphere 3x2", mesh_sphere(0, 3, 2, 1, o), 6},
        {"sphere S 2", mesh_sphere(0, 2, 8, 1, o), 0},
        {"sphere R 1", mesh_sphere(0, 8, 1, 1, o), 0},
        {"sphere S 257", mesh_sphere(0, 257, 8, 1, o), 0},
        {"cylinder 4x3", mesh_cone(0, 4, 3, 2, 2, 5, o), 32},
        {"cone 4x3", mesh_cone(0, 4, 3, 2, 0, 5, o), 24},
        {"cone K 0", mesh_cone(0, 4, 0, 2, 0, 5, o), 0},
        {"pyramid", mesh_pyramid(4, 0, 2, 0, 3, o), 8},
        {"pyramid frustum", mesh_pyramid(4, 0, 2, 1, 3, o), 16},
        {"pyramid N 65", mesh_pyramid(65, 0, 2, 0, 3, o), 0},
        {"pyramid r0 0", mesh_pyramid(4, 0, 0, 0, 3, o), 0},
        {"pyramid r1 < 0", mesh_pyramid(4, 0, 2, -1, 3, o), 0},
        {"pyramid h 0", mesh_pyramid(4, 0, 2, 0, 0, o), 0},
        {"torus T 1", mesh_torus(0, 3, 1, 3, 1, o), 0},
        {"tube ri = ro", mesh_tube(0, 4, 2, 2, 3, o), 0},
        {"tube ri 0", mesh_tube(0, 4, 2, 0, 3, o), 0},
        {"tube h 0", mesh_tube(0, 4, 2, 1, 0, o), 0},
    };
    for (Count &c : counts) {
        Mesh m(c.mesh);
        EXPECT_EQ(m.triangles(), c.triangles) << c.name;
        // A refused shape is still a MESH entity, just without vertices.
        EXPECT_EQ(m.e.type, ENTITY_MESH);
    }

    Mesh s(mesh_sphere(0, 4, 3, 2, Vec3{10, 20, 30}));
    ASSERT_EQ(s.triangles(), 16u);
    // The first triangle starts at the bottom pole, 30 - 2. The next ring is 60 degrees up from
    // it: z = 30 - 2 * cos 60 = 29, at radius 2 * sin 60 = 1.7321.
    expect_vertex(s.v(0), 10, 20, 28);
    expect_vertex(s.v(1), 10, 21.7321, 29);
    expect_vertex(s.v(2), 11.7321, 20, 29);

    Mesh box(mesh_box(0, o, Vec3{1, 2, 3})), box_down(mesh_box(0, o, Vec3{1, 2, -3}));
    // These corners run clockwise seen from above, so the bottom faces down, away from the solid.
    expect_vertex(box.v(0), 0, 2, 0);
    expect_vertex(box.v(1), 1, 2, 0);
    expect_vertex(box.v(2), 1, 0, 0);
    expect_w(box, 0, 0, 0, -1);
    expect_vertex(box.v(5), 0, 0, 0);
    expect_w(box, 1, -1, 0, 0);
    expect_vertex(box_down.v(0), 0, 2, 0);
    expect_vertex(box_down.v(2), 1, 0, 0);

    Mesh w(mesh_wedge(0, o, Vec3{1, 2, 3})), w_down(mesh_wedge(0, o, Vec3{1, 2, -3}));
    expect_vertex(w.v(0), 0, 0, 0);
    expect_vertex(w.v(1), 0, 2, 0);
    expect_vertex(w.v(2), 1, 2, 0);
    // With a negative height the z = 0 face is the top of the wedge, so its order is turned round
    // to face up.
    expect_vertex(w_down.v(0), 1, 2, 0);  // reversed
    expect_vertex(w_down.v(2), 0, 0, 0);

    Mesh cyl(mesh_cone(0, 4, 3, 2, 2, 5, o));
    // Segment 0: three stacks of two triangles, then the base.
    expect_vertex(cyl.v(18), 0, 0, 0);
    expect_vertex(cyl.v(19), 0, 2, 0);
    expect_vertex(cyl.v(20), 2, 0, 0);
    // The edges between the centre and the rim are hidden, leaving only the rim edge of the base
    // visible.
    expect_w(cyl, 6, -1, 0, -1);
    Mesh cone(mesh_cone(0, 4, 3, 2, 0, 5, o));
    // The stack at the apex has one triangle, so segment 0 has 2 + 2 + 1 side triangles and vertex
    // 14 is the last of them.
    expect_vertex(cone.v(14), 0, 0, 5);  // last stack of segment 0 ends at the apex

    Mesh dome(mesh_dome(0, 0, 4, 2, 2, o)), dish(mesh_dome(1, 0, 4, 2, 2, o));
    ASSERT_EQ(dome.triangles(), 12u);
    // The last of the 12 triangles closes the ring, from 270 degrees back to 0. Its lower ring is
    // at 45 degrees, 2 * cos 45 = 1.4142.
    expect_vertex(dome.v(33), 0, -1.4142, 1.4142);
    expect_vertex(dome.v(34), 1.4142, 0, 1.4142);
    expect_vertex(dome.v(35), 0, 0, 2);
    // The dish matches the dome vertex by vertex with z negated.
    for (uint64_t i = 0; i < dome.e.vertex_count; ++i) expect_vertex(dish.v(i), dome.v(i).x, dome.v(i).y, -dome.v(i).z, 1e-12);

    Mesh pyr(mesh_pyramid(4, 0, 2, 0, 3, o));
    expect_vertex(pyr.v(0), 0, 0, 0);
    expect_vertex(pyr.v(1), 0, 2, 0);
    expect_vertex(pyr.v(2), 2, 0, 0);
    expect_w(pyr, 0, -1, 0, -1);
    expect_vertex(pyr.v(3), 2, 0, 0);
    expect_vertex(pyr.v(4), 0, 2, 0);
    expect_vertex(pyr.v(5), 0, 0, 3);

    Mesh tor(mesh_torus(0, 3, 3, 3, 1, o));
    ASSERT_EQ(tor.triangles(), 18u);
    expect_vertex(tor.v(0), 4, 0, 0);
    expect_vertex(tor.v(1), -2, 3.4641, 0);
    // A third of the way round the tube the distance from the axis is 3 + cos 120 = 2.5 and z is
    // sin 120 = 0.866.
    expect_vertex(tor.v(2), -1.25, 2.1651, 0.866);

    Mesh tube(mesh_tube(0, 4, 2, 1, 3, o));
    // Each of the 4 segments has two triangles for the outer wall, inner wall, top and bottom.
    ASSERT_EQ(tube.triangles(), 32u);
    expect_vertex(tube.v(0), 2, 0, 0);
    expect_vertex(tube.v(1), 0, 2, 0);
    expect_vertex(tube.v(2), 0, 2, 3);
}

// Closed primitives enclose a positive volume (outward faces) whatever the sign of the height.
TEST(MeshPrimitives, ClosedSolidsFaceOutward)
{
    // The solids stand away from the origin on purpose: the volume sum does not depend on position
    // only if the mesh is closed.
    const Vec3 c{1, 2, 3};
    auto volume = [](const EntityRecord &e) {
        double v = 0;
        for (uint64_t k = 0; k + 3 <= e.vertex_count; k += 3) {
            const Vertex4 &a = e.vertices[k], &b = e.vertices[k + 1], &d = e.vertices[k + 2];
            // Signed volume of the tetrahedron between the origin and the triangle. Outward faces
            // sum to a positive total, and a solid turned inside out gives a negative one.
            v += vec3_dot(Vec3{a.x, a.y, a.z}, vec3_cross(Vec3{b.x, b.y, b.z}, Vec3{d.x, d.y, d.z})) / 6;
        }
        return v;
    };
    struct Case {
        const char *name;
        EntityRecord mesh;
        // Exact volumes of the smooth shapes. The pyramid's base is a square with diagonal 2 and
        // area 2, so 2 * 3 / 3 = 2; the tube is pi * (4 - 1) * 1.
        double expected;
    } cases[] = {
        {"box", mesh_box(0, c, Vec3{2, 4, 6}), 1 * 2 * 3},
        {"wedge flipped", mesh_wedge(0, Vec3{2, 4, 6}, c), 3},
        {"cylinder down", mesh_cone(0, 256, 1, 1, 1, -2, c), 2 * M_PI},
        {"pyramid down", mesh_pyramid(4, 0, 1, 0, -3, c), 2.0},
        {"sphere", mesh_sphere(0, 256, 256, 1, c), 4 * M_PI / 3},
        {"tube down", mesh_tube(0, 256, 2, 1, -1, c), 3 * M_PI},
        {"torus", mesh_torus(0, 256, 256, 3, 1, c), 2 * M_PI * M_PI * 3},
    };
    for (Case &k : cases) {
        Mesh m(k.mesh);
        // The facets lie inside the curved surfaces: a 256-sided disc is about 0.01 % too small,
        // well within this 0.2 %.
        EXPECT_NEAR(volume(m.e), k.expected, k.expected * 2e-3) << k.name;
    }
}
