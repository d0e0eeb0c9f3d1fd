// Closed-profile triangulation by ear clipping.
#include "ops/triangulate.h"

#include <cmath>
#include <cstdlib>

#include "model/memory.h"
#include "ops/edit_commit.h"
#include "ops/mesh.h"

namespace {

// Absolute bound on tri_orientation, which for a unit normal is twice the signed area of the
// triangle.
constexpr double kEarEpsilon = 1e-12;

}  // namespace

double tri_orientation(Vec3 a, Vec3 b, Vec3 c, Vec3 n)
{
    return vec3_dot(vec3_cross(vec3_sub(b, a), vec3_sub(c, a)), n);
}

bool profile_triangulate(EntityRecord *mesh, const Vec3 *p, uint64_t count, uint8_t reverse, char *msg,
                         size_t msg_size, Vec3 n)
{
    if (count < 3) return edit_fail(msg, msg_size, "A closed profile needs at least three vertices.");
    double r = 0;
    for (uint64_t i = 1; i < count; ++i) r = std::fmax(r, vec3_distance(p[0], p[i]));
    // Scales with the farthest vertex from p[0] but never drops below 1e-7: a reach of 1000 allows
    // 1e-4 off the plane.
    const double tol = 1e-7 * std::fmax(r, 1.0);
    for (uint64_t i = 0; i < count; ++i)
        if (std::fabs(vec3_dot(vec3_sub(p[i], p[0]), n)) > tol)
            return edit_fail(msg, msg_size, "Closed profiles must be planar.");
    const double tol2 = tol * tol;
    for (uint64_t i = 0; i < count; ++i) {
        const Vec3 P = p[i], Q = p[(i + 1) % count];
        // Starts two edges on because neighbouring edges share a vertex; the next line skips the
        // first and last edges, which meet at p[0].
        for (uint64_t j = i + 2; j < count; ++j) {
            if (i == 0 && j == count - 1) continue;
            const Vec3 R = p[j], S = p[(j + 1) % count];
            const double F = tri_orientation(P, Q, R, n), G = tri_orientation(P, Q, S, n);
            // A negative product puts R and S on opposite sides of PQ. Edges that merely touch
            // pass.
            if (!(F * G < -tol2)) continue;
            const double H = tri_orientation(R, S, P, n), I = tri_orientation(R, S, Q, n);
            if (H * I < -tol2)
                return edit_fail(msg, msg_size, "Profile boundary must not self-intersect.");
        }
    }
    uint64_t *list = static_cast<uint64_t *>(mem_alloc_checked(count * sizeof(uint64_t)));
    for (uint64_t i = 0; i < count; ++i) list[i] = i;
    uint64_t m = count;
    while (m > 2) {
        bool clipped = false;
        for (uint64_t l = 0; l < m && !clipped; ++l) {
            const uint64_t ip = list[(l + m - 1) % m], ic = list[l], in = list[(l + 1) % m];
            const Vec3 a = p[ip], b = p[ic], c = p[in];
            // Reflex and collinear corners cannot be ears.
            if (!(tri_orientation(a, b, c, n) > kEarEpsilon)) continue;
            bool blocked = false;
            for (uint64_t q = 0; q < m && !blocked; ++q) {
                const uint64_t id = list[q];
                // Skips by index, not position, so another vertex lying exactly on a corner still
                // blocks the ear.
                if (id == ip || id == ic || id == in) continue;
                const Vec3 d = p[id];
                blocked = tri_orientation(a, b, d, n) >= -kEarEpsilon && tri_orientation(b, c, d, n) >= -kEarEpsilon &&
                          tri_orientation(c, a, d, n) >= -kEarEpsilon;
            }
            if (blocked) continue;
            if (reverse)
                mesh_add_triangle_checked(mesh, 0, c, b, a);
            else
                mesh_add_triangle_checked(mesh, 0, a, b, c);
            // Closes the gap in order, keeping the remaining polygon's winding; the next search
            // starts again from the front.
            for (uint64_t q = l; q + 1 < m; ++q) list[q] = list[q + 1];
            --m;
            clipped = true;
        }
        // A full pass without an ear would repeat forever. Triangles already added remain in the
        // mesh.
        if (!clipped) {
            free(list);
            return edit_fail(msg, msg_size, "Profile cannot be triangulated; remove duplicate or crossing vertices.");
        }
    }
    free(list);
    return edit_ok(msg, msg_size);
}
