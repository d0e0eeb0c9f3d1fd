// Surface build and curve sampling.
#include "ops/surface_build.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/memory.h"
#include "ops/edit_commit.h"
#include "ops/mesh.h"
#include "view/render_walk.h"

namespace {

constexpr double kClosedGap = 1e-7;

// Chooses the sampling resolution so that the curve's size maps to 512 pixels whatever its units:
// a radius of 2 gives 256 pixels per unit. Sizes of 1e-10 or less fall back to 100, which also
// avoids dividing by zero.
double curve_scale(const EntityRecord *e)
{
    double divisor = 0;
    switch (e->type) {
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
        divisor = e->radius;
        break;
    case ENTITY_ELLIPSE:
        divisor = std::fmax(vec3_length(e->p1), vec3_length(e->p2));
        break;
    case ENTITY_POLYLINE:
        if (e->vertex_count < 2) return 100;
        for (uint64_t i = 1; i < e->vertex_count; ++i) {
            // Size is the greatest distance from the first vertex, not the end-to-end distance,
            // which would be zero for a polyline that returns to its start.
            const Vertex4 &a = e->vertices[0], &b = e->vertices[i];
            divisor = std::fmax(divisor, vec3_distance(Vec3{a.x, a.y, a.z}, Vec3{b.x, b.y, b.z}));
        }
        break;
    default:
        return 100;
    }
    return divisor > 1e-10 ? 512.0 / divisor : 100;
}

bool curve_type_ok(EntityType t)
{
    return t == ENTITY_LINE || t == ENTITY_POLYLINE || t == ENTITY_CIRCLE || t == ENTITY_ARC || t == ENTITY_ELLIPSE ||
           t == ENTITY_SPLINE;
}

// Runs the entity through the normal render walk with a sink that collects segments, then derives
// closure and normals from the points. Returns null on success or the message to show; the points
// stay with the caller to free in both cases.
const char *sample_curve(const Drawing *d, const EntityRecord *e, SampledCurve *c)
{
    RenderSink sink;
    std::memset(&sink, 0, sizeof sink);
    sink.on_segment = curve_sample_segment;
    sink.user = c;
    sink.pixels_per_unit = curve_scale(e);
    Xform x;
    xform_identity(&x);
    render_entity(d, e, &sink, x);
    if (c->broken || c->count < 2) return "Curve must be continuous and contain at most 511 sampled segments.";
    if (vec3_distance(c->points[0], c->points[c->count - 1]) < kClosedGap) {
        c->closed = 1;
        // Dropping the repeated end point means later code must wrap from the last sample to the
        // first, as the modulo below does.
        c->count--;
    }
    // Two samples less than 1e-7 apart were just taken as closed and reduced to one point, which
    // is caught here.
    if (c->count < 2) return "Curve is degenerate.";
    const Vec3 en = vec3_normalize(e->normal);
    Vec3 n{0, 0, 0};
    bool found = false;
    if (c->closed) {
        // Summing the cross products gives a vector along the plane normal, twice the enclosed
        // area long. The unit square (0,0), (1,0), (1,1), (0,1) gives (0,0,2), hence normal
        // (0,0,1); the reverse order gives (0,0,-1).
        Vec3 s{0, 0, 0};
        for (uint64_t i = 0; i < c->count; ++i)
            s = vec3_add(s, vec3_cross(vec3_sub(c->points[i], c->points[0]),
                                       vec3_sub(c->points[(i + 1) % c->count], c->points[0])));
        const double l = vec3_length(s);
        if (l > 1e-10) {
            n = vec3_scale(1.0 / l, s);
            found = true;
        }
    }
    if (!found) n = en;
    // A usable normal has length 1, so a length below 0.5 means none was found and Z is taken.
    if (vec3_length(n) < 0.5) n = Vec3{0, 0, 1};
    c->normal = n;
    // When both normals lie on one line the entity's own is preferred, so the default direction
    // does not depend on whether the outline runs clockwise.
    c->reference_normal = std::fabs(vec3_dot(en, n)) > 0.999 ? en : n;
    return nullptr;
}

bool all_closed(const SurfaceInput *in)
{
    for (uint64_t i = 0; i < in->count; ++i)
        if (!in->curves[i].closed) return false;
    return true;
}

}  // namespace

// Builds one chain from separate segments. Each must start within 1e-6 of the last stored point; a
// gap or a full buffer sets broken, after which further segments are ignored.
void curve_sample_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    SampledCurve *c = static_cast<SampledCurve *>(user);
    if (c->broken) return;
    if (!c->points) {
        c->points = static_cast<Vec3 *>(mem_alloc_checked((kSampledCurveMaxPoints + 1) * sizeof(Vec3)));
        c->points[0] = a;
        c->count = 1;
    }
    const Vec3 last = c->points[c->count - 1];
    if (vec3_distance(last, a) > 1e-6) {
        c->broken = 1;
        return;
    }
    // Zero-length segments are skipped without breaking the chain, so they use up no sample.
    if (vec3_distance(b, last) < 1e-10) return;
    if (c->count >= kSampledCurveMaxPoints) {
        c->broken = 1;
        return;
    }
    c->points[c->count++] = b;
}

// Walks the segments by length. On a closed unit square t = 0.625 means 2.5 of 4: two sides are
// used up, and the result lies halfway along the third, at (0.5, 1).
Vec3 sampled_curve_point_at(const SampledCurve *c, double t)
{
    const uint64_t n = c->count;
    if (n == 0) return Vec3{0, 0, 0};
    const uint64_t segments = n < 2 ? 0 : (c->closed ? n : n - 1);
    if (segments == 0) return c->points[0];
    double total = 0;
    for (uint64_t i = 0; i < segments; ++i) total += vec3_distance(c->points[i], c->points[(i + 1) % n]);
    double L = t * total;
    for (uint64_t i = 0; i < segments; ++i) {
        const Vec3 p = c->points[i], q = c->points[(i + 1) % n];
        const double s = vec3_distance(p, q);
        // The last segment accepts whatever length remains, so rounding at t = 1 cannot run past
        // the end. The 1e-12 test avoids dividing by a zero length.
        if (L <= s || i + 1 == segments) return s > 1e-12 ? vec3_add(p, vec3_scale(L / s, vec3_sub(q, p))) : p;
        L -= s;
    }
    return c->points[0];
}

bool surface_build(const Drawing *d, const char *op, const uint64_t *curves, uint64_t count, EntityRecord *out,
                   char *msg, double first, double second, Vec3 axis_start, Vec3 axis_end, Vec3 direction,
                   size_t msg_size)
{
    EntityRecord mesh = entity_init(ENTITY_MESH, d->current_layer);
    // This check comes before the fixed arrays are filled, since count bounds the writes into
    // them.
    if (count < 1 || count > SURFACE_MAX_CURVES || !curves)
        return edit_fail(msg, msg_size, "Select between one and 32 curves.");
    SampledCurve sampled[SURFACE_MAX_CURVES];
    const EntityRecord *entities[SURFACE_MAX_CURVES];
    // Zeroing gives unused entries null points, so the cleanup loop can free all 32 slots wherever
    // sampling stopped.
    std::memset(sampled, 0, sizeof sampled);
    const char *fail = nullptr;
    for (uint64_t i = 0; i < count && !fail; ++i) {
        if (curves[i] >= d->entities.count) {
            fail = "Select an existing curve.";
            break;
        }
        const EntityRecord *e = &d->entities.items[curves[i]];
        entities[i] = e;
        if (e->layer < 0 || (uint64_t)e->layer >= d->layer_count || !d->layers[e->layer].on ||
            d->layers[e->layer].locked) {
            fail = "Select a visible, unlocked curve.";
            break;
        }
        if (!curve_type_ok(e->type)) {
            fail = "Use a line, polyline, circle, arc, ellipse or spline.";
            break;
        }
        fail = sample_curve(d, e, &sampled[i]);
    }
    bool ok = false;
    bool solid = false;
    if (!fail) {
        SurfaceInput in{sampled, entities, count, first, second, axis_start, axis_end, direction};
        char local[256];
        local[0] = 0;
        bool known = true;
        if (!std::strcmp(op, "EXTRUDE") || !std::strcmp(op, "TABSURF")) {
            // One letter separates the paired names: the first for EXTRUDE and TABSURF, the fourth
            // for REVOLVE and REVSURF. Only EXTRUDE, REVOLVE and SWEEP can ask for the solid
            // check.
            ok = surface_extrude(&mesh, &in, op[0] == 'T', local, sizeof local);
            solid = op[0] == 'E' && all_closed(&in);
        } else if (!std::strcmp(op, "REVOLVE") || !std::strcmp(op, "REVSURF")) {
            ok = surface_revolve(&mesh, &in, op[3] == 'S', local, sizeof local);
            solid = op[3] == 'O' && all_closed(&in);
        } else if (!std::strcmp(op, "SWEEP")) {
            ok = surface_sweep(&mesh, &in, local, sizeof local);
            // For a sweep only the profile, curve 0, has to be closed; the path may be open.
            solid = sampled[0].closed;
        } else if (!std::strcmp(op, "RULESURF") || !std::strcmp(op, "LOFT")) {
            ok = surface_ruled(&mesh, &in, local, sizeof local);
        } else if (!std::strcmp(op, "PLANESURF") || !std::strcmp(op, "SURFPATCH")) {
            ok = surface_planar(&mesh, &in, local, sizeof local);
        } else if (!std::strcmp(op, "EDGESURF")) {
            ok = surface_edge(&mesh, &in, local, sizeof local);
        } else {
            known = false;
        }
        if (!known) {
            edit_fail(msg, msg_size, "Unsupported surface operation.");
        } else if (!ok) {
            edit_fail(msg, msg_size, local);
        }
    } else {
        edit_fail(msg, msg_size, fail);
    }
    for (uint64_t i = 0; i < SURFACE_MAX_CURVES; ++i) free(sampled[i].points);
    if (ok && mesh.vertex_count == 0) {
        ok = false;
        edit_fail(msg, msg_size, "The operation produced no non-degenerate faces.");
    }
    if (ok && solid) {
        // Each triangle adds six times the signed volume of its tetrahedron with the origin, so a
        // unit cube wound outward sums to 6. A negative sum means the faces point inward and the
        // winding is reversed.
        double v = 0;
        for (uint64_t k = 0; k + 3 <= mesh.vertex_count; k += 3) {
            const Vertex4 &a = mesh.vertices[k], &b = mesh.vertices[k + 1], &c = mesh.vertices[k + 2];
            v += vec3_dot(Vec3{a.x, a.y, a.z}, vec3_cross(Vec3{b.x, b.y, b.z}, Vec3{c.x, c.y, c.z}));
        }
        if (mesh.vertex_count < 3 || std::fabs(v) < 1e-10) {
            ok = false;
            edit_fail(msg, msg_size, "Closed profiles must produce a nonzero volume.");
        } else if (v < 0) {
            mesh_reverse_winding(mesh.vertices, mesh.vertex_count);
        }
    }
    if (!ok) {
        // Failures after sampling meet here, so a partly built mesh is released and out is not
        // written.
        entity_destroy(&mesh);
        return false;
    }
    mesh_trim(&mesh);
    entity_set_name(&mesh, op);
    *out = mesh;
    return edit_ok(msg, msg_size);
}
