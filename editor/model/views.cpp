// View codes and their axes, the custom view table and the pick of one polyline segment.
#include "model/views.h"

#include <cmath>
#include <cstring>

#include "model/drawing.h"
#include "model/memory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees of asin(1/√3), the height of the direction (-1, -1, 1) that view_direction gives for
// code 1.
constexpr double kIsoElevation = 35.26438968275467;

// The process-wide custom view table; entries are never removed or changed.
CustomView *custom_views;
uint64_t custom_view_count;

bool near_vec(Vec3 a, Vec3 b, double tolerance) { return vec3_distance(a, b) <= tolerance; }

// Right stays horizontal, and right × up points to the viewer. Azimuth 0 and elevation 0 give
// right (1, 0, 0) and up (0, 0, 1), so the direction is (0, -1, 0), as for code 2.
void axes_of_angles(double azimuth, double elevation, Vec3 *right, Vec3 *up)
{
    double a = azimuth * kPi / 180.0, e = elevation * kPi / 180.0;
    *right = Vec3{std::cos(a), std::sin(a), 0};
    *up = Vec3{-std::sin(a) * std::sin(e), std::cos(a) * std::sin(e), std::cos(e)};
}

}  // namespace

// Both angles are rounded to hundredths of a degree and packed as two digits of base 18001, since
// the elevation has 18001 steps from 0 to 18000. The 4 added keeps codes 0 to 3 for the fixed
// views. Azimuth 90 and elevation 0 give 9000 + 9000 * 18001 + 4 = 162018004. The largest code is
// below 2^31.
int32_t view_code_encode(double azimuth, double elevation)
{
    if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return 0;
    long double a = std::fmod((long double)azimuth, 360.0L);
    if (a < 0) a += 360.0L;
    double e = elevation < -90 ? -90 : (elevation > 90 ? 90 : elevation);
    // The remainder is taken after rounding, as 359.999 degrees rounds to 36000, which must become
    // 0 again.
    long long ah = std::llround((double)(a * 100.0L)) % 36000;
    long long eh = std::llround(100.0 * (90.0 + e));
    return (int32_t)(eh + ah * 18001 + 4);
}

void view_code_decode(int32_t view_code, double *azimuth, double *elevation)
{
    switch (view_code) {
    case 0: *azimuth = 0; *elevation = 90; return;
    case 1: *azimuth = -45; *elevation = kIsoElevation; return;
    case 2: *azimuth = 0; *elevation = 0; return;
    case 3: *azimuth = 90; *elevation = 0; return;
    default: break;
    }
    if (view_code >= 4) {
        int32_t n = view_code - 4;
        *azimuth = (n / 18001) / 100.0;
        *elevation = (n % 18001) / 100.0 - 90.0;
        return;
    }
    // Code -1 is entry 0, -2 is entry 1. Widening to 64 bits first keeps the subtraction from
    // overflowing at the smallest int32_t.
    uint64_t index = (uint64_t)(-1 - (int64_t)view_code);
    if (index >= custom_view_count) {
        *azimuth = 0;
        *elevation = 90;
        return;
    }
    Vec3 d = vec3_cross(custom_views[index].right, custom_views[index].up);
    // Rounding can push z slightly past 1, where asin would give NaN.
    double z = d.z < -1 ? -1 : (d.z > 1 ? 1 : d.z);
    *azimuth = std::atan2(d.x, -d.y) * 180.0 / kPi;
    *elevation = std::asin(z) * 180.0 / kPi;
}

void view_basis(int32_t view_code, Vec3 *right, Vec3 *up, Vec3 *direction)
{
    // Custom views use their stored axes and not the decoded angles, because two angles can't
    // express a roll about the viewing direction.
    if (view_code < 0) {
        uint64_t index = (uint64_t)(-1 - (int64_t)view_code);
        if (index < custom_view_count) {
            *right = custom_views[index].right;
            *up = custom_views[index].up;
            *direction = vec3_cross(*right, *up);
            return;
        }
        // An unknown custom code shows the plan view.
        view_code = 0;
    }
    double a, e;
    view_code_decode(view_code, &a, &e);
    axes_of_angles(a, e, right, up);
    *direction = vec3_cross(*right, *up);
}

Vec3 view_direction(int32_t view_code)
{
    // Fixed views answer exact constants, free of the tiny residues that sine and cosine leave at
    // 90 degrees.
    switch (view_code) {
    case 0: return Vec3{0, 0, 1};
    case 1: return vec3_scale(0.5773502691896258, Vec3{-1, -1, 1});
    case 2: return Vec3{0, -1, 0};
    case 3: return Vec3{1, 0, 0};
    default: break;
    }
    Vec3 r, u, d;
    view_basis(view_code, &r, &u, &d);
    return d;
}

// A code is derived from the entry's position, so entries may only be appended. The table may move
// when it grows, so no pointer into it may be held across this call.
int32_t view_custom_intern(Vec3 right, Vec3 up)
{
    for (uint64_t i = 0; i < custom_view_count; ++i)
        if (near_vec(custom_views[i].right, right, 1e-12) && near_vec(custom_views[i].up, up, 1e-12))
            return (int32_t)(-1 - (int64_t)i);
    custom_views = (CustomView *)mem_realloc_checked(custom_views, (custom_view_count + 1) * sizeof(CustomView));
    custom_views[custom_view_count] = CustomView{right, up};
    return (int32_t)(-1 - (int64_t)custom_view_count++);
}

uint64_t view_custom_count() { return custom_view_count; }

int32_t view_code_of_saved(const Drawing *d)
{
    // The fixed views are tried first, with a wider tolerance than the table uses. When none fits,
    // this call can add a table entry.
    for (int32_t code = 0; code <= 3; ++code) {
        Vec3 r, u, dir;
        view_basis(code, &r, &u, &dir);
        if (near_vec(r, d->saved_view.right, 1e-10) && near_vec(u, d->saved_view.up, 1e-10)) return code;
    }
    return view_custom_intern(d->saved_view.right, d->saved_view.up);
}

namespace {

// Depth is dropped from both ends, so the distance is the one seen on screen; uv must come with z
// already 0.
double view_distance(int32_t view_code, Vec3 uv, Vec3 a, Vec3 b)
{
    Vec3 pa = view_project(view_code, a), pb = view_project(view_code, b);
    pa.z = pb.z = 0;
    return point_segment_distance(uv, pa, pb);
}

}  // namespace

bool polyline_pick_segment(const EntityRecord *e, int32_t view_code, EntityRecord *out, Vec3 point)
{
    if (e->type != ENTITY_POLYLINE) {
        *out = *e;
        return true;
    }
    if (e->vertex_count < 2) return false;
    Vec3 uv = view_project(view_code, point);
    uv.z = 0;
    Vec3 ax, ay, n = e->normal;
    ocs_axes_from_normal(n, &ax, &ay);
    // A closed polyline has one more segment, from the last vertex back to the first, which the
    // modulo below reaches.
    uint64_t segments = e->closed ? e->vertex_count : e->vertex_count - 1;
    bool found = false;
    double best = 0;
    for (uint64_t i = 0; i < segments; ++i) {
        Vertex4 v = e->vertices[i], w = e->vertices[(i + 1) % e->vertex_count];
        EntityRecord c;
        double dist;
        // The w of a vertex is the bulge of the segment that starts there; a value this close to
        // zero counts as straight.
        if (std::fabs(v.w) > 1e-10) {
            Vec3 a{v.x, v.y, v.z}, b{w.x, w.y, w.z};
            // Bulge arcs are worked out in the polyline's own plane, so the ends are expressed
            // along ax, ay and the normal.
            Vertex4 lv{vec3_dot(a, ax), vec3_dot(a, ay), vec3_dot(a, n), v.w};
            Vertex4 lw{vec3_dot(b, ax), vec3_dot(b, ay), vec3_dot(b, n), w.w};
            if (!arc_from_bulge(&c, lv, lw)) continue;
            c.layer = e->layer;
            c.normal = n;
            double elevation = lv.z;
            // The centre returns to world coordinates at the height of the start vertex; the
            // angles stay relative to ax and ay.
            c.p0 = vec3_add(vec3_add(vec3_scale(c.p0.x, ax), vec3_scale(c.p0.y, ay)), vec3_scale(elevation, n));
            dist = INFINITY;
            Vec3 prev{};
            // A tilted arc isn't a circle on screen, so it is measured as 128 projected chords.
            // The pass with k = 0 only sets the first point.
            for (int k = 0; k <= 128; ++k) {
                double t = c.start_angle + k * c.sweep / 128;
                Vec3 q = vec3_add(c.p0, vec3_add(vec3_scale(c.radius * std::cos(t), ax),
                                                 vec3_scale(c.radius * std::sin(t), ay)));
                if (k > 0) dist = std::fmin(dist, view_distance(view_code, uv, prev, q));
                prev = q;
            }
        } else {
            c = entity_init(ENTITY_LINE, e->layer);
            c.p0 = Vec3{v.x, v.y, v.z};
            c.p1 = Vec3{w.x, w.y, w.z};
            dist = view_distance(view_code, uv, c.p0, c.p1);
        }
        // The strict comparison keeps the earlier segment on a tie. The found flag is needed
        // because best starts at 0, which no distance could beat.
        if (!found || dist < best) {
            *out = c;
            best = dist;
            found = true;
        }
    }
    if (!found) {
        // Every segment was a degenerate arc: the first chord stands in for the polyline.
        *out = entity_init(ENTITY_LINE, e->layer);
        out->p0 = Vec3{e->vertices[0].x, e->vertices[0].y, e->vertices[0].z};
        out->p1 = Vec3{e->vertices[1].x, e->vertices[1].y, e->vertices[1].z};
    }
    return true;
}
