// Ruled and lofted, planar and boundary (Coons) surfaces.
#include <algorithm>
#include <cmath>

#include "ops/edit_commit.h"
#include "ops/mesh.h"
#include "ops/surface_build.h"
#include "ops/triangulate.h"

namespace {

// Largest gap at which two boundary ends still count as the same corner.
constexpr double kEdgeMeet = 1e-5;
constexpr int kCoonsSteps = 16;

Vec3 first_of(const SampledCurve *c) { return c->points[0]; }
Vec3 last_of(const SampledCurve *c) { return c->points[c->count - 1]; }

// Reverses the samples in place; the drawing's entity is not touched.
void reverse_points(SampledCurve *c) { std::reverse(c->points, c->points + c->count); }

}  // namespace

bool surface_ruled(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size)
{
    if (in->count < 2) return edit_fail(msg, msg_size, "Select at least two cross-sections.");
    for (uint64_t i = 1; i < in->count; ++i)
        if (in->curves[i].closed != in->curves[0].closed)
            return edit_fail(msg, msg_size, "All cross-sections must be either open or closed.");
    for (uint64_t i = 0; i + 1 < in->count; ++i) {
        const SampledCurve *A = &in->curves[i], *B = &in->curves[i + 1];
        // The denser section sets the number of strips, held between 16 and 256: closed sections
        // of 40 and 100 samples give 100. Open ones take one fewer, since n samples span n - 1
        // segments.
        uint64_t k = std::clamp<uint64_t>(std::max(A->count, B->count), 16, 256);
        bool flip = false;
        if (!A->closed) {
            --k;
            // Open sections may be drawn in opposite directions. For (0,0)-(1,0) and (1,1)-(0,1),
            // pairing like ends costs about 2.83 and pairing opposite ends 2, so B is walked
            // backwards to keep the surface from twisting.
            flip = vec3_distance(last_of(A), last_of(B)) + vec3_distance(first_of(A), first_of(B)) >
                   vec3_distance(first_of(A), last_of(B)) + vec3_distance(last_of(A), first_of(B));
        }
        for (uint64_t l = 1; l <= k; ++l) {
            const double t0 = (double)(l - 1) / (double)k, t1 = (double)l / (double)k;
            const double u0 = flip ? 1 - t0 : t0, u1 = flip ? 1 - t1 : t1;
            // Both sections are sampled at equal fractions of their length, so their sample counts
            // need not match.
            mesh_add_quad(mesh, true, sampled_curve_point_at(A, t0), sampled_curve_point_at(A, t1),
                          sampled_curve_point_at(B, u1), sampled_curve_point_at(B, u0));
        }
    }
    return edit_ok(msg, msg_size);
}

bool surface_planar(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size)
{
    if (in->count != 1 || !in->curves[0].closed) return edit_fail(msg, msg_size, "Select one closed, planar boundary.");
    const SampledCurve *c = &in->curves[0];
    return profile_triangulate(mesh, c->points, c->count, 0, msg, msg_size, c->normal);
}

bool surface_edge(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size)
{
    if (in->count != 4) return edit_fail(msg, msg_size, "Select four open boundary curves in boundary order.");
    SampledCurve *c = in->curves;
    auto near = [](Vec3 a, Vec3 b) { return vec3_distance(a, b) <= kEdgeMeet; };
    // The first edge has no predecessor to orient it, so it is turned when the second edge touches
    // its start and not its end.
    if (!near(first_of(&c[1]), last_of(&c[0])) && !near(last_of(&c[1]), last_of(&c[0])) &&
        (near(first_of(&c[1]), first_of(&c[0])) || near(last_of(&c[1]), first_of(&c[0]))))
        reverse_points(&c[0]);
    if (c[0].closed) return edit_fail(msg, msg_size, "Boundary edges must be open.");
    for (int j = 1; j <= 3; ++j) {
        const Vec3 E = last_of(&c[j - 1]);
        if (c[j].closed) return edit_fail(msg, msg_size, "Boundary edges must be open.");
        // Each later edge is turned so that its nearer end follows the previous edge; after the
        // loop the four run head to tail.
        if (vec3_distance(E, first_of(&c[j])) > vec3_distance(E, last_of(&c[j]))) reverse_points(&c[j]);
        if (vec3_distance(E, first_of(&c[j])) > kEdgeMeet)
            return edit_fail(msg, msg_size, "Boundary edges must meet end-to-end.");
    }
    if (vec3_distance(last_of(&c[3]), first_of(&c[0])) > kEdgeMeet)
        return edit_fail(msg, msg_size, "The four edges must close a boundary.");
    // The corners follow the chain: P00 to P10 along edge 0, then P11, then P01, and edge 3
    // returns to P00.
    const Vec3 P00 = first_of(&c[0]), P10 = last_of(&c[0]), P11 = last_of(&c[1]), P01 = last_of(&c[2]);
    Vec3 G[kCoonsSteps + 1][kCoonsSteps + 1];
    for (int i = 0; i <= kCoonsSteps; ++i) {
        for (int j = 0; j <= kCoonsSteps; ++j) {
            const double u = (double)i / kCoonsSteps, v = (double)j / kCoonsSteps;
            // Adds the blend between edges 0 and 2 to the blend between edges 3 and 1. Edges 2 and
            // 3 run against u and v in the chain, hence 1 - u and 1 - v.
            Vec3 s = vec3_add(vec3_add(vec3_scale(1 - v, sampled_curve_point_at(&c[0], u)),
                                       vec3_scale(v, sampled_curve_point_at(&c[2], 1 - u))),
                              vec3_add(vec3_scale(1 - u, sampled_curve_point_at(&c[3], 1 - v)),
                                       vec3_scale(u, sampled_curve_point_at(&c[1], v))));
            // The sum counts the corners twice, so their bilinear blend is taken off. At the
            // centre of a flat unit square the sum is (1,1) and the blend (0.5,0.5), leaving
            // (0.5,0.5).
            const Vec3 bl = vec3_add(vec3_add(vec3_scale((1 - u) * (1 - v), P00), vec3_scale(u * (1 - v), P10)),
                                     vec3_add(vec3_scale((1 - u) * v, P01), vec3_scale(u * v, P11)));
            G[i][j] = vec3_sub(s, bl);
        }
    }
    for (int i = 0; i < kCoonsSteps; ++i)
        for (int j = 0; j < kCoonsSteps; ++j)
            mesh_add_quad(mesh, true, G[i][j], G[i + 1][j], G[i + 1][j + 1], G[i][j + 1]);
    return edit_ok(msg, msg_size);
}
