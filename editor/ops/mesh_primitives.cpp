// Mesh primitives.
#include "ops/mesh_primitives.h"

#include <cmath>

#include "ops/mesh.h"

namespace {

bool segments_ok(int32_t s) { return s >= kPrimitiveSegmentsMin && s <= kPrimitiveSegmentsMax; }
bool count_ok(int32_t k, int32_t lo) { return k >= lo && k <= kPrimitiveSegmentsMax; }

// Callers pass j + 1 up to s, a full turn, so the last segment closes on column 0 to within
// rounding and needs no index wrap.
double theta(int32_t j, int32_t s) { return 2.0 * M_PI * j / s; }

// Unchecked, so that flat or zero-sized shapes keep their full triangle count.
void quad(EntityRecord *e, Vec3 a, Vec3 b, Vec3 c, Vec3 d) { mesh_add_quad(e, false, a, b, c, d); }

Vec3 ring_point(Vec3 c, double r, double t, double z)
{
    return Vec3{c.x + r * std::cos(t), c.y + r * std::sin(t), c.z + z};
}

EntityRecord finish(EntityRecord e)
{
    mesh_trim(&e);
    return e;
}

}  // namespace

EntityRecord mesh_box(int32_t layer, Vec3 p1, Vec3 p2)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    Vec3 c[8];
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
    // 101) is therefore (p2.x, p1.y, p2.z).
    for (int i = 0; i < 8; ++i)
        c[i] = Vec3{(i & 1) ? p2.x : p1.x, (i & 2) ? p2.y : p1.y, (i & 4) ? p2.z : p1.z};
    // Each face is listed so that its normal points outwards when p2 exceeds p1 on all three axes.
    static const int faces[6][4] = {{2, 3, 1, 0}, {5, 7, 6, 4}, {1, 5, 4, 0},
                                    {6, 7, 3, 2}, {4, 6, 2, 0}, {3, 7, 5, 1}};
    for (const auto &f : faces) quad(&e, c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    return finish(e);
}

EntityRecord mesh_wedge(int32_t layer, Vec3 p1, Vec3 p2)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    // A to D form the base; E and F are the top edge above the side x = p1.x, from which the slope
    // falls to B-C.
    const Vec3 A{p1.x, p1.y, p1.z}, B{p2.x, p1.y, p1.z}, C{p2.x, p2.y, p1.z}, D{p1.x, p2.y, p1.z};
    const Vec3 E{p1.x, p1.y, p2.z}, F{p1.x, p2.y, p2.z};
    quad(&e, A, D, C, B);
    quad(&e, A, E, F, D);
    quad(&e, E, B, C, F);
    mesh_add_triangle(&e, 0, A, B, E);
    mesh_add_triangle(&e, 0, D, F, C);
    // A negative product means one or three extents are negative, which mirrors the body and turns
    // its faces inwards. Two negative extents amount to a rotation and need no reversal.
    if ((p2.x - p1.x) * (p2.y - p1.y) * (p2.z - p1.z) < 0) mesh_reverse_winding(e.vertices, e.vertex_count);
    return finish(e);
}

// Latitude runs from the south pole (i = 0) to the north pole (i = R). The poles are single points
// joined by triangle fans, with quads between rings 1 and R - 1, giving 2S(R - 1) triangles in
// all. With R = 2 only the two fans remain, meeting at the equator.
EntityRecord mesh_sphere(int32_t layer, int32_t S, int32_t R, double radius, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!segments_ok(S) || !count_ok(R, 2)) return e;
    auto P = [&](int32_t i, int32_t j) {
        const double phi = M_PI * i / R - M_PI / 2, t = theta(j, S);
        return Vec3{C.x + radius * std::cos(phi) * std::cos(t), C.y + radius * std::cos(phi) * std::sin(t),
                    C.z + radius * std::sin(phi)};
    };
    const Vec3 south{C.x, C.y, C.z - radius}, north{C.x, C.y, C.z + radius};
    // The columns run backwards here, compared with the north fan, so that the faces point down
    // and out.
    for (int32_t j = 0; j < S; ++j) mesh_add_triangle(&e, 0, south, P(1, j + 1), P(1, j));
    for (int32_t i = 1; i <= R - 2; ++i)
        for (int32_t j = 0; j < S; ++j) quad(&e, P(i, j), P(i, j + 1), P(i + 1, j + 1), P(i + 1, j));
    for (int32_t j = 0; j < S; ++j) mesh_add_triangle(&e, 0, P(R - 1, j), P(R - 1, j + 1), north);
    return finish(e);
}

EntityRecord mesh_cone(int32_t layer, int32_t S, int32_t K, double r0, double r1, double h, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!segments_ok(S) || !count_ok(K, 1)) return e;
    // Radius and height are interpolated together: r0 = 4, r1 = 0, h = 6 and K = 2 put ring 1 at
    // radius 2 and height 3.
    auto Q = [&](int32_t k, int32_t j) { return ring_point(C, r0 + (r1 - r0) * k / K, theta(j, S), h * k / K); };
    const Vec3 top{C.x, C.y, C.z + h};
    for (int32_t j = 0; j < S; ++j) {
        for (int32_t k = 0; k < K; ++k) {
            // Only the topmost stack of a cone shrinks to a point; the stacks below it still have
            // two real rings and take quads.
            if (r1 <= 0 && k == K - 1)
                mesh_add_triangle(&e, 0, Q(k, j), Q(k, j + 1), top);
            else
                quad(&e, Q(k, j), Q(k, j + 1), Q(k + 1, j + 1), Q(k + 1, j));
        }
        // Caps are fans around the centre with both spokes hidden, so only the rim edge is drawn.
        // The top cap is needed only where the upper radius leaves an opening.
        mesh_add_triangle(&e, MESH_EDGE_HIDE_FIRST | MESH_EDGE_HIDE_LAST, C, Q(0, j + 1), Q(0, j));
        if (r1 > 0) mesh_add_triangle(&e, MESH_EDGE_HIDE_FIRST | MESH_EDGE_HIDE_LAST, top, Q(K, j), Q(K, j + 1));
    }
    // The side and cap orders assume an upward build; a negative height mirrors the body, so all
    // triangles are turned round at once.
    if (h < 0) mesh_reverse_winding(e.vertices, e.vertex_count);
    return finish(e);
}

EntityRecord mesh_dome(uint8_t dish, int32_t layer, int32_t S, int32_t R, double radius, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!segments_ok(S) || !count_ok(R, 2)) return e;
    const double s = dish ? -1.0 : 1.0;
    auto P = [&](int32_t i, int32_t j) {
        // Elevation runs from 0 at the rim to a quarter turn at the pole. Ring R is never
        // evaluated; the exact pole point replaces it, which gives S(2R - 1) triangles.
        const double phi = (M_PI / 2) * i / R, t = theta(j, S);
        return Vec3{C.x + radius * std::cos(phi) * std::cos(t), C.y + radius * std::cos(phi) * std::sin(t),
                    C.z + s * radius * std::sin(phi)};
    };
    const Vec3 pole{C.x, C.y, C.z + s * radius};
    for (int32_t i = 0; i <= R - 2; ++i)
        for (int32_t j = 0; j < S; ++j) quad(&e, P(i, j), P(i, j + 1), P(i + 1, j + 1), P(i + 1, j));
    for (int32_t j = 0; j < S; ++j) mesh_add_triangle(&e, 0, P(R - 1, j), P(R - 1, j + 1), pole);
    return finish(e);
}

EntityRecord mesh_pyramid(int32_t N, int32_t layer, double r0, double r1, double h, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    // The negated comparisons also reject NaN radii and heights.
    if (N < kPyramidSidesMin || N > kPyramidSidesMax || !(r0 > 0) || !(r1 >= 0) || !(std::fabs(h) >= 1e-12)) return e;
    // The radius reaches to the corners, not the sides, and the first corner lies in the +x
    // direction: N = 4 with r0 = 1 gives a square of side 1.414 standing on its corner in plan.
    auto B = [&](int32_t j) { return ring_point(C, r0, theta(j, N), 0); };
    auto T = [&](int32_t j) { return ring_point(C, r1, theta(j, N), h); };
    const Vec3 top{C.x, C.y, C.z + h};
    for (int32_t j = 0; j < N; ++j) {
        mesh_add_triangle(&e, MESH_EDGE_HIDE_FIRST | MESH_EDGE_HIDE_LAST, C, B(j + 1), B(j));
        if (r1 > 0) {
            quad(&e, B(j), B(j + 1), T(j + 1), T(j));
            mesh_add_triangle(&e, MESH_EDGE_HIDE_FIRST | MESH_EDGE_HIDE_LAST, top, T(j), T(j + 1));
        } else {
            mesh_add_triangle(&e, 0, B(j), B(j + 1), top);
        }
    }
    if (h < 0) mesh_reverse_winding(e.vertices, e.vertex_count);
    return finish(e);
}

EntityRecord mesh_torus(int32_t layer, int32_t S, int32_t T, double major, double minor, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!segments_ok(S) || !count_ok(T, 2)) return e;
    // i goes round the tube's cross-section and j round the main axis. Both close on themselves,
    // so there are no caps and the count is 2ST triangles.
    auto P = [&](int32_t i, int32_t j) {
        const double phi = 2.0 * M_PI * i / T, t = theta(j, S), rr = major + minor * std::cos(phi);
        return Vec3{C.x + rr * std::cos(t), C.y + rr * std::sin(t), C.z + minor * std::sin(phi)};
    };
    for (int32_t i = 0; i < T; ++i)
        for (int32_t j = 0; j < S; ++j) quad(&e, P(i, j), P(i, j + 1), P(i + 1, j + 1), P(i + 1, j));
    return finish(e);
}

EntityRecord mesh_tube(int32_t layer, int32_t S, double ro, double ri, double h, Vec3 C)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!segments_ok(S) || !(ri > 0) || !(ri < ro) || !(std::fabs(h) >= 1e-12)) return e;
    auto O = [&](int32_t j, double z) { return ring_point(C, ro, theta(j, S), z); };
    auto I = [&](int32_t j, double z) { return ring_point(C, ri, theta(j, S), z); };
    // Unlike the other primitives, this one uses the checked append, so a wall or ring too thin to
    // have area adds no triangles.
    auto q = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) { mesh_add_quad(&e, true, a, b, c, d); };
    for (int32_t a = 0; a < S; ++a) {
        const int32_t b = a + 1;
        // For a negative height the ring at z = 0 is the top face instead of the bottom one. The
        // orders are therefore written out for each case, in place of a reversal at the end, and
        // the faces point out of the material both ways.
        if (h > 0) {
            q(O(a, 0), O(b, 0), O(b, h), O(a, h));
            q(I(b, 0), I(a, 0), I(a, h), I(b, h));
            q(I(a, 0), I(b, 0), O(b, 0), O(a, 0));
            q(O(a, h), O(b, h), I(b, h), I(a, h));
        } else {
            q(O(b, 0), O(a, 0), O(a, h), O(b, h));
            q(I(a, 0), I(b, 0), I(b, h), I(a, h));
            q(O(a, 0), O(b, 0), I(b, 0), I(a, 0));
            q(I(a, h), I(b, h), O(b, h), O(a, h));
        }
    }
    return finish(e);
}

EntityRecord mesh_sphere_default(int32_t layer, double radius, Vec3 centre)
{
    // Gives 2 x 32 x 15 = 960 triangles.
    return mesh_sphere(layer, 32, 16, radius, centre);
}

EntityRecord mesh_cone_default(int32_t layer, double r0, double r1, double height, Vec3 centre)
{
    // One stack is enough, since the side is straight from base to top; more stacks would not
    // change the shape.
    return mesh_cone(layer, 32, 1, r0, r1, height, centre);
}

EntityRecord mesh_dome_default(uint8_t dish, int32_t layer, double radius, Vec3 centre)
{
    // 8 rings over a quarter turn give the same 11.25 degree step as the default sphere's 16 over
    // a half turn.
    return mesh_dome(dish, layer, 32, 8, radius, centre);
}

EntityRecord mesh_torus_default(int32_t layer, double major, double minor, Vec3 centre)
{
    // Gives 2 x 32 x 12 = 768 triangles.
    return mesh_torus(layer, 32, 12, major, minor, centre);
}

EntityRecord mesh_tube_default(int32_t layer, double ro, double ri, double height, Vec3 centre)
{
    // Each segment has four quads (outer wall, inner wall and two end rings), so 64 segments make
    // up to 512 triangles.
    return mesh_tube(layer, 64, ro, ri, height, centre);
}
