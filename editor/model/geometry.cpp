// Vector arithmetic, affine transforms, the arbitrary-axis rule, projections and bulge arcs.
#include "model/geometry.h"

#include <cmath>

#include "model/drawing.h"
#include "model/entity.h"

namespace {

// Supplies the vector and affine arithmetic behind the entity code. An Xform maps a point by a 3x3
// linear part plus a shift, and vectors by the linear part alone. ocs_axes_from_normal derives a
// plane's axes from its normal; xform_for_insert and arc_from_bulge_ocs work in that frame and
// carry the result back to world space. Arc angles are in radians, while entity rotations are in
// degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt6 = 2.449489742783178;
constexpr double kSqrt1_5 = 1.224744871391589;
// Equals the square root of 2/3, the share of a height that shows vertically in view 1.
constexpr double kIsoZ = 0.816496580927726;

} // namespace

Vec3 vec3_set(double x, double y, double z) { return Vec3{x, y, z}; }
Vec3 vec3_add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 vec3_sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 vec3_scale(double s, Vec3 a) { return Vec3{s * a.x, s * a.y, s * a.z}; }
double vec3_dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 vec3_cross(Vec3 a, Vec3 b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double vec3_length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double vec3_distance(Vec3 a, Vec3 b) { return vec3_length(vec3_sub(a, b)); }

void xform_identity(Xform *t)
{
    *t = Xform{};
    // m[0] to m[5] form the planar matrix and shift, m[6] and m[7] the Z scale and shift, and m[8]
    // to m[11] the terms mixing Z with X and Y; hence the diagonal at 0, 3 and 6.
    t->m[0] = t->m[3] = t->m[6] = 1.0;
}

// Linear part as a row-major 3x3 matrix: rows (m0, m2, m8), (m1, m3, m9), (m10, m11, m6).
static void linear_of(const Xform *t, double r[3][3])
{
    const double *m = t->m;
    r[0][0] = m[0];  r[0][1] = m[2];  r[0][2] = m[8];
    r[1][0] = m[1];  r[1][1] = m[3];  r[1][2] = m[9];
    r[2][0] = m[10]; r[2][1] = m[11]; r[2][2] = m[6];
}

static void set_linear(Xform *t, const double r[3][3])
{
    double *m = t->m;
    m[0] = r[0][0];  m[2] = r[0][1];  m[8] = r[0][2];
    m[1] = r[1][0];  m[3] = r[1][1];  m[9] = r[1][2];
    m[10] = r[2][0]; m[11] = r[2][1]; m[6] = r[2][2];
}

// The result applies b first and then a. With a scaling by 2 and b moving by (3,0,0), the shift is
// 6, and (1,0,0) goes to 8 either way.
Xform xform_compose(const Xform *a, const Xform *b)
{
    double la[3][3], lb[3][3], lr[3][3];
    linear_of(a, la);
    linear_of(b, lb);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            lr[i][j] = la[i][0] * lb[0][j] + la[i][1] * lb[1][j] + la[i][2] * lb[2][j];
    Xform r{};
    set_linear(&r, lr);
    Vec3 t = xform_apply(a, Vec3{b->m[4], b->m[5], b->m[7]});
    r.m[4] = t.x;
    r.m[5] = t.y;
    r.m[7] = t.z;
    // The flag is inherited, not recomputed, so two tilts that cancel out still count as tilting.
    r.tilts_plane = (a->tilts_plane || b->tilts_plane) ? 1 : 0;
    return r;
}

Vec3 xform_apply(const Xform *t, Vec3 p)
{
    const double *m = t->m;
    return Vec3{m[0] * p.x + m[2] * p.y + m[8] * p.z + m[4],
                m[1] * p.x + m[3] * p.y + m[9] * p.z + m[5],
                m[10] * p.x + m[11] * p.y + m[6] * p.z + m[7]};
}

Vec3 xform_apply_vector(const Xform *t, Vec3 v)
{
    const double *m = t->m;
    return Vec3{m[0] * v.x + m[2] * v.y + m[8] * v.z,
                m[1] * v.x + m[3] * v.y + m[9] * v.z,
                m[10] * v.x + m[11] * v.y + m[6] * v.z};
}

Xform xform_insert_2d(double sx, double sy, double rotation_deg, Vec3 insertion, Vec3 base)
{
    double r = rotation_deg * kDegToRad;
    double c = std::cos(r), s = std::sin(r);
    Xform t{};
    t.m[0] = c * sx;
    t.m[1] = s * sx;
    t.m[2] = -s * sy;
    t.m[3] = c * sy;
    t.m[6] = 1.0;
    // The shift is chosen so that base lands on insertion. Scale 2, rotation 90, base (1,0) and
    // insertion (5,5) give a shift of (5,3), and base maps to (0,2) + (5,3) = (5,5).
    t.m[4] = insertion.x - (t.m[0] * base.x + t.m[2] * base.y);
    t.m[5] = insertion.y - (t.m[1] * base.x + t.m[3] * base.y);
    t.m[7] = insertion.z - base.z;
    return t;
}

Xform xform_for_insert(const EntityRecord *insert, const BlockDefinition *block)
{
    Vec3 origin{0, 0, 0};
    Xform s = xform_insert_2d(insert->side->scale_x, insert->side->scale_y, insert->rotation, origin, origin);
    s.m[6] = insert->side->scale_z;
    Vec3 x, y;
    ocs_axes_from_normal(insert->normal, &x, &y);
    Vec3 z = vec3_cross(x, y);
    Xform o{};
    o.m[0] = x.x; o.m[1] = x.y; o.m[10] = x.z;
    o.m[2] = y.x; o.m[3] = y.y; o.m[11] = y.z;
    o.m[8] = z.x; o.m[9] = z.y; o.m[6] = z.z;
    // Scale and rotation act in the insert's own plane first, then o, whose columns are the
    // plane's axes, turns the result into world space. The shift is set last, so that the block's
    // base point falls on p0.
    Xform m = xform_compose(&o, &s);
    Vec3 base = block ? block->base_point : origin;
    Vec3 lb = xform_apply_vector(&m, base);
    m.m[4] = insert->p0.x - lb.x;
    m.m[5] = insert->p0.y - lb.y;
    m.m[7] = insert->p0.z - lb.z;
    return m;
}

bool xform_is_similarity(double m0, double m1, double m2, double m3)
{
    double l1 = std::hypot(m0, m1), l2 = std::hypot(m2, m3);
    // Tolerances grow with the scale but not below that of scale 1. The determinant's sign is not
    // looked at, so mirrors pass too.
    return std::fabs(l1 - l2) < 1e-8 * std::fmax(l1, 1.0) &&
           std::fabs(m0 * m2 + m1 * m3) < 1e-8 * std::fmax(l1 * l1, 1.0);
}

void ocs_axes_from_normal(Vec3 n, Vec3 *x_axis, Vec3 *y_axis)
{
    double len = vec3_length(n);
    // Written as a negation so that a NaN length also falls back to world Z.
    if (!(len >= 1e-12))
        n = Vec3{0, 0, 1};
    else
        n = vec3_scale(1.0 / len, n);
    // Near the Z axis the cross product with world Z would almost vanish, so world Y is used
    // there. The normal (0,0,-1) gives x = (-1,0,0) and y = (0,1,0).
    Vec3 a = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    Vec3 x = vec3_cross(a, n);
    x = vec3_scale(1.0 / vec3_length(x), x);
    *x_axis = x;
    *y_axis = vec3_cross(n, x);
}

Vec3 entity_local_to_wcs(const EntityRecord *e, double x, double y)
{
    Vec3 ax = e->p1, ay = e->p2;
    if (vec3_length(ax) < 0.5 || vec3_length(ay) < 0.5) {
        ax = Vec3{1, 0, 0};
        ay = Vec3{0, 1, 0};
    }
    double r = e->rotation * kDegToRad;
    double c = std::cos(r), s = std::sin(r);
    return vec3_add(e->p0, vec3_add(vec3_scale(x * c - y * s, ax), vec3_scale(x * s + y * c, ay)));
}

// wcs_to_ucs_frame undoes this only if both axes are unit vectors at right angles.
Vec3 ucs_frame_to_wcs(Vec3 origin, Vec3 x_axis, Vec3 y_axis, Vec3 p)
{
    Vec3 z = vec3_cross(x_axis, y_axis);
    return vec3_add(origin, vec3_add(vec3_add(vec3_scale(p.x, x_axis), vec3_scale(p.y, y_axis)), vec3_scale(p.z, z)));
}

Vec3 wcs_to_ucs_frame(Vec3 origin, Vec3 x_axis, Vec3 y_axis, Vec3 p)
{
    Vec3 d = vec3_sub(p, origin);
    return Vec3{vec3_dot(d, x_axis), vec3_dot(d, y_axis), vec3_dot(d, vec3_cross(x_axis, y_axis))};
}

Vec3 view_project(int32_t view_code, Vec3 p)
{
    switch (view_code) {
    case 0: return Vec3{p.x, p.y, 0};
    case 1: return Vec3{(p.x - p.y) / kSqrt2, (p.x + p.y) / kSqrt6 + p.z * kIsoZ, 0};
    case 2: return Vec3{p.x, p.z, 0};
    case 3: return Vec3{p.y, p.z, 0};
    default: {
        Vec3 r, u, d;
        view_basis(view_code, &r, &u, &d);
        return Vec3{vec3_dot(p, r), vec3_dot(p, u), 0};
    }
    }
}

Vec3 view_unproject(int32_t view_code, Vec3 q)
{
    switch (view_code) {
    case 0: return Vec3{q.x, q.y, 0};
    // Solves the view 1 formulas of view_project with z = 0, since projecting has lost the depth;
    // the answer is the point on the ground plane.
    case 1: return Vec3{q.x / kSqrt2 + kSqrt1_5 * q.y, -q.x / kSqrt2 + kSqrt1_5 * q.y, 0};
    case 2: return Vec3{q.x, 0, q.y};
    case 3: return Vec3{0, q.x, q.y};
    default: {
        Vec3 r, u, d;
        view_basis(view_code, &r, &u, &d);
        return vec3_add(vec3_add(vec3_scale(q.x, r), vec3_scale(q.y, u)), vec3_scale(q.z, vec3_cross(r, u)));
    }
    }
}

// The bulge is the tangent of a quarter of the sweep. From (0,0) to (2,0) with bulge 1, the radius
// is 1, the centre (1,0), and both start angle and sweep are pi. A straight or zero-length segment
// returns false and leaves arc untouched.
bool arc_from_bulge(EntityRecord *arc, Vertex4 v, Vertex4 next)
{
    double b = v.w;
    double c = vec3_distance(Vec3{v.x, v.y, v.z}, Vec3{next.x, next.y, next.z});
    if (std::fabs(b) < 1e-10 || c < 1e-10)
        return false;
    *arc = entity_init(ENTITY_ARC, 0);
    arc->radius = (b * b + 1.0) * c / (4.0 * std::fabs(b));
    // Signed distance from the chord's midpoint to the centre, positive to the left of the
    // direction of travel; it is 0 for a half circle and changes sign beyond it.
    double h = (1.0 - b * b) * c / (4.0 * b);
    double cx = (v.x + next.x) / 2 + h * (-(next.y - v.y)) / c;
    double cy = (v.y + next.y) / 2 + h * (next.x - v.x) / c;
    arc->p0 = Vec3{cx, cy, (v.z + next.z) / 2};
    arc->start_angle = std::atan2(v.y - cy, v.x - cx);
    arc->sweep = 4.0 * std::atan(b);
    return true;
}

bool arc_from_bulge_ocs(EntityRecord *arc, Vertex4 v, Vertex4 next, Vec3 normal)
{
    Vec3 x, y;
    ocs_axes_from_normal(normal, &x, &y);
    Vec3 n = vec3_cross(x, y);
    Vec3 a{v.x, v.y, v.z}, b{next.x, next.y, next.z};
    Vertex4 la{vec3_dot(a, x), vec3_dot(a, y), vec3_dot(a, n), v.w};
    Vertex4 lb{vec3_dot(b, x), vec3_dot(b, y), vec3_dot(b, n), 0};
    if (!arc_from_bulge(arc, la, lb))
        return false;
    // Must follow arc_from_bulge, which starts the whole record afresh.
    arc->normal = normal;
    double cx = arc->p0.x, cy = arc->p0.y;
    // The centre goes back to world space at the first vertex's height along the normal; the start
    // angle stays measured in the plane's axes.
    arc->p0 = vec3_add(vec3_add(vec3_scale(cx, x), vec3_scale(cy, y)), vec3_scale(la.z, n));
    return true;
}

double point_segment_distance(Vec3 p, Vec3 a, Vec3 b)
{
    Vec3 d = vec3_sub(b, a);
    double dd = vec3_dot(d, d);
    double t = 0;
    // A segment shorter than about 1e-12 is treated as the point a, which avoids dividing by zero.
    if (dd > 1e-24) {
        t = vec3_dot(vec3_sub(p, a), d) / dd;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    return vec3_distance(p, vec3_add(a, vec3_scale(t, d)));
}
