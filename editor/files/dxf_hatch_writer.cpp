// HATCH entities: the OCS of the hatch plane, boundary edges and pattern lines.
#include "files/dxf_writer.h"
#include "model/drawing.h"
#include "model/hatch_data.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 57.29577951308232;

// OCS of the plane point (a, b).
void plane_point(const HatchData *h, Vec3 ax, Vec3 ay, double a, double b, double *x, double *y)
{
    // Boundary and pattern coordinates are stored in the hatch's own frame, whose axes may be
    // scaled. The point is lifted to world space and then projected on the OCS axes; its height is
    // written once, by dxf_write_hatch.
    Vec3 p = vec3_add(h->origin, vec3_add(vec3_scale(a, h->x_axis), vec3_scale(b, h->y_axis)));
    *x = vec3_dot(p, ax);
    *y = vec3_dot(p, ay);
}

// Like plane_point but without the origin, for radii and pattern offsets, which must not be moved.
void plane_vector(const HatchData *h, Vec3 ax, Vec3 ay, double a, double b, double *x, double *y)
{
    Vec3 p = vec3_add(vec3_scale(a, h->x_axis), vec3_scale(b, h->y_axis));
    *x = vec3_dot(p, ax);
    *y = vec3_dot(p, ay);
}

double reduce_angle(double rad, bool negate)
{
    double deg = rad * kDeg;
    if (negate)
        deg = -deg;
    // fmod keeps the sign of its first argument, so two turns are added first: -90 becomes 630,
    // then 270.
    return std::fmod(deg + 720.0, 360.0);
}

// Handles circle, arc and ellipse as centre + j cos t + k sin t. The frame may stretch j and k
// unequally, so the true semi-axes are found anew and a circle can come out as an ellipse edge.
void write_curve_edge(FILE *f, const HatchData *h, const EntityRecord *e, Vec3 ax, Vec3 ay)
{
    double cx, cy;
    plane_point(h, ax, ay, e->p0.x, e->p0.y, &cx, &cy);
    double jx, jy, kx, ky;
    if (e->type == ENTITY_ELLIPSE) {
        plane_vector(h, ax, ay, e->p1.x, e->p1.y, &jx, &jy);
        plane_vector(h, ax, ay, e->p2.x, e->p2.y, &kx, &ky);
    } else {
        plane_vector(h, ax, ay, e->radius, 0, &jx, &jy);
        plane_vector(h, ax, ay, 0, e->radius, &kx, &ky);
    }
    // These are the entries of a symmetric matrix whose eigenvalues are the squared semi-axes.
    // With j = (2, 0) and k = (0, 1), o = 4, q = 1 and m = 0, so phi is 0, big 2 and small 1.
    double o = jx * jx + kx * kx, q = jy * jy + ky * ky, m = jx * jy + kx * ky;
    double phi = 0.5 * std::atan2(2 * m, o - q);
    double hh = std::hypot(o - q, 2 * m);
    // The floor guards the root against a slightly negative rounding result and keeps the
    // divisions by big and small below finite.
    double big = std::sqrt(std::fmax((o + q + hh) / 2, 1e-24));
    double small = std::sqrt(std::fmax((o + q - hh) / 2, 1e-24));
    double wx = std::cos(phi), wy = std::sin(phi);
    double a = 0, span = 2 * kPi;
    if (e->type != ENTITY_CIRCLE) {
        a = e->start_angle;
        span = e->sweep;
    }
    double sx = jx * std::cos(a) + kx * std::sin(a), sy = jy * std::cos(a) + ky * std::sin(a);
    double ex = jx * std::cos(a + span) + kx * std::sin(a + span), ey = jy * std::cos(a + span) + ky * std::sin(a + span);
    // Positive when the edge runs counterclockwise in the OCS; a mirrored frame turns the sign
    // round.
    double g = span * (jx * ky - jy * kx);
    bool circular = big - small < 1e-9 * std::fmax(big, 1.0);
    double as, ae;
    if (circular) {
        as = std::atan2(sy, sx);
        ae = std::atan2(ey, ex);
    } else {
        // Takes a point to its ellipse parameter and then to the angle seen from the major axis,
        // the form read_hatch expects. With semi-axes 2 and 1, parameter 45 degrees becomes about
        // 26.57.
        auto param = [&](double px, double py) {
            double t = std::atan2((px * -wy + py * wx) / small, (px * wx + py * wy) / big);
            return std::atan2((small / big) * std::sin(t), std::cos(t));
        };
        as = param(sx, sy);
        ae = param(ex, ey);
    }
    // Clockwise edges are written with mirrored angles; read_hatch negates them again when group
    // 73 is 0.
    double ds = reduce_angle(as, g <= 0), de = reduce_angle(ae, g <= 0);
    // Both angles of a full turn reduce to the same value, so the end is set one turn further.
    if (std::fabs(span) >= 6.283185306179586)
        de = ds + 360.0;
    if (circular) {
        dxf_put_int(f, 72, 2);
        dxf_put_real(f, 10, cx);
        dxf_put_real(f, 20, cy);
        dxf_put_real(f, 40, big);
    } else {
        dxf_put_int(f, 72, 3);
        dxf_put_real(f, 10, cx);
        dxf_put_real(f, 20, cy);
        dxf_put_real(f, 11, big * wx);
        dxf_put_real(f, 21, big * wy);
        dxf_put_real(f, 40, small / big);
    }
    dxf_put_real(f, 50, ds);
    dxf_put_real(f, 51, de);
    dxf_put_int(f, 73, g > 0 ? 1 : 0);
}

// Must agree with what dxf_write_hatch_boundary emits, since group 93 precedes the edges: a closed
// polyline of 4 vertices gives 4, an open one 3.
uint64_t edge_count(const EntityRecord *e)
{
    if (e->type == ENTITY_POLYLINE && e->vertex_count)
        return e->closed ? e->vertex_count : e->vertex_count - 1;
    return 1;
}

} // namespace

void dxf_write_hatch_boundary(FILE *f, const HatchData *h, const EntityRecord *e, Vec3 ax, Vec3 ay)
{
    if (e->type == ENTITY_POLYLINE) {
        uint64_t n = e->vertex_count;
        uint64_t segs = edge_count(e);
        for (uint64_t i = 0; i < segs && n; ++i) {
            // The modulo joins the last vertex of a closed polyline to the first.
            Vertex4 a = e->vertices[i], b = e->vertices[(i + 1) % n];
            EntityRecord piece;
            double chord = std::hypot(b.x - a.x, b.y - a.y);
            // A flat bulge, a zero chord or a failed arc falls back to a line, so each segment
            // still gives one edge.
            if (std::fabs(a.w) >= 1e-10 && chord >= 1e-10 && arc_from_bulge(&piece, a, b)) {
                write_curve_edge(f, h, &piece, ax, ay);
            } else {
                piece = entity_init(ENTITY_LINE, 0);
                piece.p0 = Vec3{a.x, a.y, 0};
                piece.p1 = Vec3{b.x, b.y, 0};
                dxf_write_hatch_boundary(f, h, &piece, ax, ay);
            }
        }
        return;
    }
    if (e->type == ENTITY_LINE) {
        double x, y;
        dxf_put_int(f, 72, 1);
        plane_point(h, ax, ay, e->p0.x, e->p0.y, &x, &y);
        dxf_put_real(f, 10, x);
        dxf_put_real(f, 20, y);
        plane_point(h, ax, ay, e->p1.x, e->p1.y, &x, &y);
        dxf_put_real(f, 11, x);
        dxf_put_real(f, 21, y);
        return;
    }
    write_curve_edge(f, h, e, ax, ay);
}

void dxf_write_hatch(FILE *f, const Drawing *d, const EntityRecord *e)
{
    const HatchData *h = e->hatch;
    if (!h)
        return;
    Vec3 n = vec3_cross(h->x_axis, h->y_axis);
    double nl = vec3_length(n);
    // The axes need not be unit vectors, so the normal is scaled here, with a floor against a zero
    // cross product.
    n = vec3_scale(1.0 / (nl > 1e-24 ? nl : 1e-24), n);
    Vec3 ax, ay;
    ocs_axes_from_normal(n, &ax, &ay);
    dxf_put_text(f, 0, "HATCH");
    dxf_write_common_groups(f, d, e);
    dxf_write_point(f, 10, Vec3{0, 0, vec3_dot(h->origin, n)});
    dxf_write_point(f, 210, n);
    dxf_put_text(f, 2, h->name);
    dxf_put_int(f, 70, h->solid ? 1 : 0);
    dxf_put_int(f, 71, 0);
    dxf_put_int(f, 91, (long long)h->loop_count);
    for (uint64_t l = 0; l < h->loop_count; ++l) {
        const HatchLoop &loop = h->loops[l];
        // Bit 2 marks a polyline path; loops are written as separate edges, so it is cleared: 3
        // becomes 1.
        dxf_put_int(f, 92, loop.flag & ~2);
        uint64_t edges = 0;
        for (uint64_t i = 0; i < loop.entities.count; ++i)
            edges += edge_count(&loop.entities.items[i]);
        dxf_put_int(f, 93, (long long)edges);
        for (uint64_t i = 0; i < loop.entities.count; ++i)
            dxf_write_hatch_boundary(f, h, &loop.entities.items[i], ax, ay);
        dxf_put_int(f, 97, 0);
    }
    dxf_put_int(f, 75, h->style);
    dxf_put_int(f, 76, h->pattern_type);
    if (!h->solid) {
        double w = h->angle, s = h->scale;
        dxf_put_real(f, 52, std::atan2(vec3_dot(h->x_axis, ay), vec3_dot(h->x_axis, ax)) * kDeg + w);
        dxf_put_real(f, 41, s * vec3_length(h->x_axis));
        dxf_put_int(f, 77, 0);
        dxf_put_int(f, 78, (long long)h->line_count);
        // Pattern lines are stored unrotated and unscaled. Origin (1, 0) with angle 90 and scale 2
        // becomes (0, 2) in the plane.
        double wr = w * kPi / 180.0, cw = std::cos(wr), sw = std::sin(wr);
        for (uint64_t i = 0; i < h->line_count; ++i) {
            const HatchPatternLine &pl = h->lines[i];
            double th = (w + pl.angle) * kPi / 180.0;
            Vec3 dir = vec3_add(vec3_scale(std::cos(th), h->x_axis), vec3_scale(std::sin(th), h->y_axis));
            double dx = vec3_dot(dir, ax), dy = vec3_dot(dir, ay);
            dxf_put_real(f, 53, std::atan2(dy, dx) * kDeg);
            double bu = (pl.origin_x * cw - pl.origin_y * sw) * s, bv = (pl.origin_x * sw + pl.origin_y * cw) * s;
            double x, y;
            plane_point(h, ax, ay, bu, bv, &x, &y);
            dxf_put_real(f, 43, x);
            dxf_put_real(f, 44, y);
            double ou = (pl.delta_x * cw - pl.delta_y * sw) * s, ov = (pl.delta_x * sw + pl.delta_y * cw) * s;
            plane_vector(h, ax, ay, ou, ov, &x, &y);
            dxf_put_real(f, 45, x);
            dxf_put_real(f, 46, y);
            dxf_put_int(f, 79, (long long)pl.dash_count);
            // The frame's stretch along this line's direction, by which the dashes grow too.
            double dl = std::hypot(dx, dy);
            for (uint64_t k = 0; k < pl.dash_count; ++k)
                dxf_put_real(f, 49, pl.dashes[k] * dl * s);
        }
    }
    dxf_put_int(f, 98, 0);
}
