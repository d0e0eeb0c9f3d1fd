// Extruded, tabulated, revolved and swept surfaces.
#include <cmath>
#include <cstdlib>

#include "model/memory.h"
#include "ops/edit_commit.h"
#include "ops/mesh.h"
#include "ops/surface_build.h"
#include "ops/triangulate.h"

namespace {

void quad(EntityRecord *mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) { mesh_add_quad(mesh, true, a, b, c, d); }

// A closed curve has one segment more than an open one with as many points, since its last point
// joins the first: 5 points give 5 segments closed and 4 open. Loops over segments therefore take
// the end point modulo the count.
uint64_t segment_count(const SampledCurve *c) { return c->closed ? c->count : c->count - 1; }

// The curve's points put through f, in a scratch array that the caller frees.
template <class F> Vec3 *mapped_points(const SampledCurve *c, F f)
{
    Vec3 *p = static_cast<Vec3 *>(mem_alloc_checked(c->count * sizeof(Vec3)));
    for (uint64_t i = 0; i < c->count; ++i) p[i] = f(c->points[i]);
    return p;
}

}  // namespace

bool surface_extrude(EntityRecord *mesh, const SurfaceInput *in, bool tabsurf, char *msg, size_t msg_size)
{
    const double height = in->first;
    // A direction shorter than 1e-12 counts as none given. Each profile then moves along its own
    // reference_normal, set again in the loop; the first curve's normal only serves the length
    // check before it.
    const bool along_normals = vec3_length(in->direction) < 1e-12;
    const Vec3 base = along_normals ? in->curves[0].reference_normal : vec3_normalize(in->direction);
    Vec3 E = vec3_scale(height, base);
    uint64_t profiles = in->count;
    // The second curve supplies the whole displacement, from its first point to its last, so the
    // height is ignored and only the first curve is extruded.
    if (tabsurf) {
        if (in->count != 2 || in->entities[1]->type != ENTITY_LINE)
            return edit_fail(msg, msg_size, "Select a profile and an open direction line.");
        const SampledCurve *line = &in->curves[1];
        E = vec3_sub(line->points[line->count - 1], line->points[0]);
        profiles = 1;
    }
    if (vec3_length(E) < 1e-10) return edit_fail(msg, msg_size, "Extrusion direction must have nonzero length.");
    for (uint64_t k = 0; k < profiles; ++k) {
        const SampledCurve *c = &in->curves[k];
        if (!tabsurf && along_normals) E = vec3_scale(height, c->reference_normal);
        // The sign tells whether the displacement runs with or against the profile normal. Walls
        // and caps both switch their winding on it, so that a negative height does not turn the
        // faces inside out.
        const double en = vec3_dot(E, c->normal);
        const uint64_t n = c->count, segs = segment_count(c);
        for (uint64_t j = 0; j < segs; ++j) {
            const Vec3 a = c->points[j], b = c->points[(j + 1) % n];
            if (en < 0)
                quad(mesh, b, a, vec3_add(a, E), vec3_add(b, E));
            else
                quad(mesh, a, b, vec3_add(b, E), vec3_add(a, E));
        }
        if (tabsurf || !c->closed) continue;
        // A displacement within the profile plane would lay both caps in that plane. The walls are
        // already in the mesh here, so false can leave a partly filled mesh behind.
        if (std::fabs(en) < 1e-9) return edit_fail(msg, msg_size, "Extrusion cannot be parallel to the closed profile plane.");
        if (!profile_triangulate(mesh, c->points, n, en >= 0, msg, msg_size, c->normal)) return false;
        Vec3 *top = mapped_points(c, [&](Vec3 p) { return vec3_add(p, E); });
        const bool ok = profile_triangulate(mesh, top, n, en < 0, msg, msg_size, c->normal);
        free(top);
        if (!ok) return false;
    }
    return edit_ok(msg, msg_size);
}

bool surface_revolve(EntityRecord *mesh, const SurfaceInput *in, bool revsurf, char *msg, size_t msg_size)
{
    const Vec3 A = in->axis_start;
    const Vec3 k = vec3_normalize(vec3_sub(in->axis_end, A));
    const double angle = in->second;
    // A normalized axis has length 1, so less than 0.5 means it had no direction. The negated
    // comparisons also turn away a NaN angle, for which every ordered comparison is false.
    if (vec3_length(k) < 0.5 || !(std::fabs(angle) >= 1e-10) || !(std::fabs(angle) <= 360))
        return edit_fail(msg, msg_size, "Use a nonzero axis and a revolution angle from -360 to 360 degrees.");
    // A full turn takes 64 steps and a part its share, rounded up, with at least 4: 90 degrees
    // give 16, while 10 degrees give 2 and are raised to 4.
    const int32_t m = (int32_t)std::fmax(4.0, std::ceil(std::fabs(angle) * 64.0 / 360.0));
    const double s0 = (revsurf ? in->first : 0.0) * M_PI / 180.0, w = angle * M_PI / 180.0;
    const uint64_t curves = revsurf ? 1 : in->count;
    auto turned = [&](Vec3 p, double t) { return vec3_add(A, vec3_rotate_axis(vec3_sub(p, A), k, t)); };
    for (uint64_t ci = 0; ci < curves; ++ci) {
        const SampledCurve *c = &in->curves[ci];
        const bool caps = !revsurf && c->closed;
        if (caps) {
            const Vec3 N = c->normal;
            if (std::fabs(vec3_dot(k, N)) > 1e-6 || std::fabs(vec3_dot(vec3_sub(A, c->points[0]), N)) > 1e-6)
                return edit_fail(msg, msg_size, "Revolution axis must lie in the closed profile plane.");
            // q is the unit direction from the axis to the first point that lies off it. Later
            // points may touch the axis but not lie on the other side: with q along +X, a point at
            // x = -1 gives a dot product of -1 and is refused.
            Vec3 q{0, 0, 0};
            bool have_side = false;
            for (uint64_t i = 0; i < c->count; ++i) {
                const Vec3 u = vec3_sub(c->points[i], A);
                const Vec3 r = vec3_sub(u, vec3_scale(vec3_dot(u, k), k));
                if (!have_side) {
                    const double l = vec3_length(r);
                    if (l > 1e-8) {
                        q = vec3_scale(1.0 / l, r);
                        have_side = true;
                    }
                } else if (vec3_dot(r, q) < -1e-7) {
                    return edit_fail(msg, msg_size, "A closed revolution profile must not cross the axis.");
                }
            }
        }
        const uint64_t n = c->count, segs = segment_count(c);
        for (int32_t s = 1; s <= m; ++s) {
            // Both angles come from the step number, not from a running sum, so one step ends
            // exactly where the next begins and neighbouring bands share their edge points.
            const double t0 = s0 + w * (s - 1) / m, t1 = s0 + w * s / m;
            for (uint64_t j = 0; j < segs; ++j) {
                const Vec3 a = c->points[j], b = c->points[(j + 1) % n];
                quad(mesh, turned(a, t0), turned(b, t0), turned(b, t1), turned(a, t1));
            }
        }
        // A full turn in either direction closes on itself; only a partial one has open ends to
        // cap.
        if (!caps || !(std::fabs(std::fabs(angle) - 360.0) >= 1e-8)) continue;
        for (int end = 0; end < 2; ++end) {
            const double t = end ? s0 + w : s0;
            Vec3 *p = mapped_points(c, [&](Vec3 v) { return turned(v, t); });
            const bool ok = profile_triangulate(mesh, p, n, end == 0, msg, msg_size, vec3_rotate_axis(c->normal, k, t));
            free(p);
            if (!ok) return false;
        }
    }
    return edit_ok(msg, msg_size);
}

bool surface_sweep(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size)
{
    if (in->count != 2) return edit_fail(msg, msg_size, "Select exactly one profile and one path.");
    const SampledCurve *prof = &in->curves[0], *path = &in->curves[1];
    const uint64_t n = prof->count, L = path->count;
    // A closed path gets one more station, back at its first point: 4 path points give 5 stations
    // closed and 4 open.
    const uint64_t S = L + (path->closed ? 1 : 0);
    const Vec3 *pp = path->points;
    Vec3 c{0, 0, 0};
    for (uint64_t i = 0; i < n; ++i) c = vec3_add(c, prof->points[i]);
    c = vec3_scale(1.0 / (double)n, c);
    Vec3 *Q = static_cast<Vec3 *>(mem_alloc_checked(S * n * sizeof(Vec3)));
    Vec3 *tan = static_cast<Vec3 *>(mem_alloc_checked(S * sizeof(Vec3)));
    auto q = [&](uint64_t j, uint64_t i) -> Vec3 & { return Q[j * n + i]; };
    auto fail = [&](const char *text) {
        free(Q);
        free(tan);
        return edit_fail(msg, msg_size, text);
    };
    tan[0] = vec3_normalize(path->closed ? vec3_sub(pp[1], pp[L - 1]) : vec3_sub(pp[1], pp[0]));
    for (uint64_t i = 0; i < n; ++i) q(0, i) = vec3_add(pp[0], vec3_rotate_between(vec3_sub(prof->points[i], c), prof->normal, tan[0]));
    // Each station is the one before it, moved to the next path point and turned only from the old
    // tangent to the new one. The profile so follows the bends without being set up afresh, and
    // station j needs j - 1 finished first.
    for (uint64_t j = 1; j < S; ++j) {
        Vec3 t;
        if (path->closed)
            t = vec3_normalize(vec3_sub(pp[(j + 1) % L], pp[(j - 1) % L]));
        else if (j == S - 1)
            t = vec3_normalize(vec3_sub(pp[L - 1], pp[L - 2]));
        else
            t = vec3_normalize(vec3_sub(pp[j + 1], pp[j - 1]));
        if (vec3_length(t) < 0.5) return fail("Path contains a reversing or degenerate corner.");
        tan[j] = t;
        const Vec3 here = pp[j % L], before = pp[(j - 1) % L];
        for (uint64_t i = 0; i < n; ++i)
            q(j, i) = vec3_add(here, vec3_rotate_between(vec3_sub(q(j - 1, i), before), tan[j - 1], t));
    }
    // Carried round a closed path, the profile can come back turned about the tangent. The angle
    // that brings its first point home is spread evenly over the stations: with 5 stations and a
    // twist of 40 degrees, stations 1 to 4 turn by 10, 20, 30 and 40.
    if (path->closed && S > 1) {
        const Vec3 a = vec3_normalize(vec3_sub(q(0, 0), pp[0]));
        const Vec3 b = vec3_normalize(vec3_sub(q(S - 1, 0), pp[0]));
        const double twist = std::atan2(vec3_dot(tan[0], vec3_cross(b, a)), vec3_dot(b, a));
        for (uint64_t j = 1; j < S; ++j) {
            const Vec3 axis = j == S - 1 ? tan[0] : tan[j];
            const double ang = (double)j * twist / (double)(S - 1);
            const Vec3 o = pp[j % L];
            for (uint64_t i = 0; i < n; ++i) q(j, i) = vec3_add(o, vec3_rotate_axis(vec3_sub(q(j, i), o), axis, ang));
        }
        // Copying the first ring removes the rounding left over, so the seam closes exactly.
        for (uint64_t i = 0; i < n; ++i) q(S - 1, i) = q(0, i);
    }
    const uint64_t segs = segment_count(prof);
    for (uint64_t j = 1; j < S; ++j)
        for (uint64_t i = 0; i < segs; ++i)
            quad(mesh, q(j - 1, i), q(j - 1, (i + 1) % n), q(j, (i + 1) % n), q(j, i));
    bool ok = true;
    // Only a closed profile on an open path has ends to cap; the opposite flags make the two caps
    // face opposite ways.
    if (prof->closed && !path->closed) {
        ok = profile_triangulate(mesh, &q(0, 0), n, 1, msg, msg_size, tan[0]) &&
             profile_triangulate(mesh, &q(S - 1, 0), n, 0, msg, msg_size, vec3_normalize(vec3_sub(pp[L - 1], pp[L - 2])));
    }
    free(Q);
    free(tan);
    return ok ? edit_ok(msg, msg_size) : false;
}
