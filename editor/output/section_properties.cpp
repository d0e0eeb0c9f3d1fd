// Section measurement of one closed planar boundary (or the length of a curve): Green's theorem
// integrals by 8-point Gauss-Legendre quadrature on the exact curve pieces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "app/document.h"
#include "model/fs.h"
#include "model/drawing.h"
#include "model/entity.h"
#include "model/memory.h"
#include "output/section_properties.h"
#include "view/render_walk.h"

namespace {

// Measures an entity's length or section properties and writes the kept result as an HTML report.
// The entity is broken into straight and elliptical pieces, each piece is integrated in UCS axes
// from a temporary origin at the first point, and the sums are then moved to the centroid and
// turned to the principal axes. The report half replays the entity held by the document through
// the render walk, once for its box and once as SVG paths, then adds axes and text from the stored
// result. It works only while the document has a pending inquiry result.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Sub-intervals of one curved piece at most, so a malformed sweep cannot stall the loop.
constexpr double kMaxCurvedSteps = 65536;

const char kUnsupported[] = "Select a supported line, arc, circle, ellipse, polyline or spline.";

// Nodes lie on -1..1 and the weights sum to 2, so users must halve both for a 0..1 parameter.
// Eight points integrate polynomials up to degree 15 exactly, which covers the cubic integrands of
// straight edges apart from rounding.
constexpr double kGaussNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.525532409916329,
                                   -0.1834346424956498, 0.1834346424956498,  0.525532409916329,
                                   0.7966664774136267,  0.9602898564975363};
constexpr double kGaussWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                     0.362683783378362,  0.362683783378362,  0.3137066458778873,
                                     0.2223810344533745, 0.1012285362903763};

// The items buffer has kSectionMaxSegments slots and is allocated and freed by
// section_properties_compute. The overflow flag records a refused piece, so a truncated boundary
// is reported as a failure instead of being measured.
struct SegmentList {
    SectionSegment *items;
    uint64_t count;
    bool overflow;
};

void segments_add(SegmentList *l, const SectionSegment &s)
{
    if (l->count >= kSectionMaxSegments) {
        l->overflow = true;
        return;
    }
    l->items[l->count++] = s;
}

void segments_add_line(SegmentList *l, Vec3 a, Vec3 b)
{
    SectionSegment s{};
    s.p0 = a;
    s.p1 = b;
    segments_add(l, s);
}

// major and minor are full half-axis vectors, not unit directions: a circle of radius 2 passes two
// perpendicular vectors of length 2. A negative sweep runs the piece backwards.
void segments_add_curve(SegmentList *l, Vec3 centre, Vec3 major, Vec3 minor, double start, double sweep)
{
    SectionSegment s{};
    s.centre = centre;
    s.major = major;
    s.minor = minor;
    s.start = start;
    s.sweep = sweep;
    s.curved = 1;
    segments_add(l, s);
}

// Render walk callback; the user pointer must be the SegmentList being filled.
void spline_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    segments_add_line((SegmentList *)user, a, b);
}

// t runs from 0 to 1 along the piece and dp is the derivative by t, not by angle, hence the sweep
// factor. For a half circle of radius 2 its length is 2 * pi at every t, which integrates to the
// arc length.
void segment_eval(const SectionSegment &s, double t, Vec3 *p, Vec3 *dp)
{
    if (!s.curved) {
        Vec3 d = vec3_sub(s.p1, s.p0);
        *p = vec3_add(s.p0, vec3_scale(t, d));
        *dp = d;
        return;
    }
    double th = s.start + t * s.sweep, c = std::cos(th), sn = std::sin(th);
    *p = vec3_add(s.centre, vec3_add(vec3_scale(c, s.major), vec3_scale(sn, s.minor)));
    *dp = vec3_scale(s.sweep, vec3_add(vec3_scale(-sn, s.major), vec3_scale(c, s.minor)));
}

// The boundary pieces of the entity and whether it is closed; false for an unsupported entity.
bool build_segments(const Drawing *d, const EntityRecord *e, SegmentList *l, bool *closed)
{
    *closed = false;
    switch (e->type) {
    case ENTITY_CIRCLE:
    case ENTITY_ARC: {
        Vec3 xa, ya;
        ocs_axes_from_normal(e->normal, &xa, &ya);
        // A circle takes a full turn whatever its sweep field holds. An arc counts as closed when
        // its sweep, in either direction, is within 1e-9 of a full turn.
        double sweep = e->type == ENTITY_CIRCLE ? kTwoPi : e->sweep;
        segments_add_curve(l, e->p0, vec3_scale(e->radius, xa), vec3_scale(e->radius, ya), e->start_angle, sweep);
        *closed = e->type == ENTITY_CIRCLE || std::fabs(std::fabs(sweep) - kTwoPi) < 1e-9;
        break;
    }
    case ENTITY_ELLIPSE:
        segments_add_curve(l, e->p0, e->p1, e->p2, e->start_angle, e->sweep);
        *closed = std::fabs(std::fabs(e->sweep) - kTwoPi) < 1e-9;
        break;
    case ENTITY_LINE:
        segments_add_line(l, e->p0, e->p1);
        *closed = e->closed != 0;
        break;
    case ENTITY_POLYLINE: {
        uint64_t n = e->vertex_count;
        if (n == 0 || (n == 1 && !e->closed)) return false;
        // Four vertices give four pieces when closed, the last returning to vertex 0 through the
        // modulo, and three when open.
        uint64_t pieces = e->closed ? n : n - 1;
        if (pieces > kSectionMaxSegments) return false;
        Vec3 xa, ya;
        ocs_axes_from_normal(e->normal, &xa, &ya);
        for (uint64_t i = 0; i < pieces; ++i) {
            const Vertex4 &v = e->vertices[i], &w = e->vertices[(i + 1) % n];
            // Filled only when arc_from_bulge_ocs succeeds; a zero bulge or a failed conversion
            // falls back to the straight chord.
            EntityRecord arc;
            // Bulge arcs lie in the polyline's plane (world XY for the usual normal).
            if (std::fabs(v.w) > 0 && arc_from_bulge_ocs(&arc, v, w, e->normal))
                segments_add_curve(l, arc.p0, vec3_scale(arc.radius, xa), vec3_scale(arc.radius, ya), arc.start_angle,
                                   arc.sweep);
            else
                segments_add_line(l, Vec3{v.x, v.y, v.z}, Vec3{w.x, w.y, w.z});
        }
        *closed = e->closed != 0;
        break;
    }
    case ENTITY_SPLINE: {
        // The walk delivers a spline as straight chords, so its length and area are those of the
        // emitted polyline.
        RenderSink sink{};
        sink.on_segment = spline_segment;
        sink.user = l;
        sink.pixels_per_unit = 1000;
        sink.include_hidden_layers = 1;
        sink.query_only = 1;
        Xform identity;
        xform_identity(&identity);
        render_entity(d, e, &sink, identity);
        *closed = e->closed != 0;
        break;
    }
    default:
        return false;
    }
    // A walk that emitted nothing and a boundary with too many pieces both end here as a failure.
    return l->count > 0 && !l->overflow;
}

double cross2(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// True when two non-adjacent edges of the closed sample polygon cross inside both.
bool polygon_self_intersects(const double *xy, uint64_t m)
{
    // Edge i runs from sample i to sample i + 1. Each pair is tested once, so the cost grows with
    // the square of the sample count, and j starts at i + 2 because neighbouring edges share an
    // end.
    for (uint64_t i = 0; i + 2 < m; ++i) {
        double ax = xy[2 * i], ay = xy[2 * i + 1];
        double dix = xy[2 * ((i + 1) % m)] - ax, diy = xy[2 * ((i + 1) % m) + 1] - ay;
        for (uint64_t j = i + 2; j < m; ++j) {
            // The first and last edges meet at sample 0, which makes them neighbours through the
            // wrap.
            if (i == 0 && j == m - 1) continue;
            double bx = xy[2 * j], by = xy[2 * j + 1];
            double djx = xy[2 * ((j + 1) % m)] - bx, djy = xy[2 * ((j + 1) % m) + 1] - by;
            double c = cross2(dix, diy, djx, djy);
            // Parallel edges have no single crossing point and are passed over. The negated
            // comparison also skips a NaN.
            if (!(std::fabs(c) >= 1e-12)) continue;
            double wx = bx - ax, wy = by - ay;
            double t = cross2(wx, wy, djx, djy) / c;
            double u = cross2(wx, wy, dix, diy) / c;
            // t and u are the fractions along the two edges where their lines meet, and the
            // margins keep a touch at an end from counting. Edges (0,0)-(2,2) and (2,0)-(0,2) give
            // c = 8 and t = u = 0.5, a crossing.
            if (t > 1e-10 && t < 0.9999999999 && u > 1e-10 && u < 0.9999999999) return true;
        }
    }
    return false;
}

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size) snprintf(msg, size, "%s", text);
}

}  // namespace

// With area false only the perimeter is computed, and an open curve is accepted. The axes must be
// perpendicular unit vectors, because dot products with them are used directly as coordinates. On
// failure *out is left as it was.
bool section_properties_compute(const Drawing *d, const EntityRecord *e, bool area, SectionProperties *out,
                                char *msg, size_t msg_size, Vec3 origin, Vec3 x_axis, Vec3 y_axis)
{
    if (msg && msg_size) msg[0] = 0;
    if (!e) {
        set_msg(msg, msg_size, kUnsupported);
        return false;
    }
    SegmentList segs{(SectionSegment *)mem_alloc_checked(sizeof(SectionSegment) * kSectionMaxSegments), 0, false};
    double *samples = (double *)mem_alloc_checked(sizeof(double) * 2 * kSectionMaxSamples);
    bool ok = false;
    bool closed = false;
    const Vec3 X = x_axis, Y = y_axis, Z = vec3_cross(x_axis, y_axis);
    // The loop body runs once; it exists so that every break reaches the two frees at the end.
    do {
        if (!build_segments(d, e, &segs, &closed)) {
            set_msg(msg, msg_size, kUnsupported);
            break;
        }
        if (area && !closed) {
            set_msg(msg, msg_size, "Area/properties require one closed boundary.");
            break;
        }
        Vec3 P0, dP0;
        // Integrating relative to the first point keeps the squares and cubes small for a section
        // far from the UCS origin, where large terms would cancel and lose digits. x0, y0 and z0
        // are added back once the centroid is known.
        segment_eval(segs.items[0], 0, &P0, &dP0);
        Vec3 r0 = vec3_sub(P0, origin);
        const double x0 = vec3_dot(r0, X), y0 = vec3_dot(r0, Y), z0 = vec3_dot(r0, Z);
        double perimeter = 0, A = 0, Qx = 0, Qy = 0, Ixx = 0, Iyy = 0, Ixy = 0;
        double ymin = INFINITY, ymax = -INFINITY;
        uint64_t sample_count = 0;
        bool planar = true, too_complex = false;
        for (uint64_t s = 0; s < segs.count && !too_complex; ++s) {
            const SectionSegment &g = segs.items[s];
            double n = 1;
            if (g.curved) {
                // Each step covers at most 22.5 degrees, so a full circle takes 16. A NaN sweep
                // falls through to one step and an infinite one stops at the cap.
                n = std::ceil(std::fabs(g.sweep) / (kPi / 8));
                n = n >= 1 ? std::min(n, kMaxCurvedSteps) : 1;
            }
            for (double k = 0; k < n; ++k) {
                Vec3 P, dP;
                segment_eval(g, k / n, &P, &dP);
                if (area) {
                    // One sample is taken at the start of each step. The end of a piece is the
                    // start of the next, so the samples form a polygon that closes by wrapping.
                    if (sample_count == kSectionMaxSamples) {
                        too_complex = true;
                        break;
                    }
                    Vec3 r = vec3_sub(P, origin);
                    samples[2 * sample_count] = vec3_dot(r, X);
                    samples[2 * sample_count + 1] = vec3_dot(r, Y);
                    ++sample_count;
                }
                for (int i = 0; i < 8; ++i) {
                    // Maps a node into step k of n. With n = 1 the first node lands at t = 0.0199;
                    // the weights of one step sum to 1/n, so those of a whole piece sum to 1.
                    double t = ((1 + kGaussNodes[i]) / 2 + k) / n, W = kGaussWeights[i] / (2 * n);
                    segment_eval(g, t, &P, &dP);
                    Vec3 r = vec3_sub(P, origin);
                    double x = vec3_dot(r, X) - x0, y = vec3_dot(r, Y) - y0;
                    double dx = vec3_dot(dP, X), dy = vec3_dot(dP, Y);
                    // Uses the full 3D derivative, so the length of a curve outside the UCS plane
                    // is not foreshortened.
                    perimeter += vec3_length(dP) * W;
                    // Green's theorem turns the area integrals into boundary sums, positive for an
                    // anticlockwise path. A unit square started at its lower-left corner gives A =
                    // 1, Qx = Qy = 1/2, Ixx = Iyy = 1/3 and Ixy = 1/4.
                    A += x * dy * W;
                    Qy += x * x / 2 * dy * W;
                    Iyy += x * x * x / 3 * dy * W;
                    Ixy += x * x * y / 2 * dy * W;
                    Qx -= y * y / 2 * dx * W;
                    Ixx -= y * y * y / 3 * dx * W;
                    // The allowed height error grows with the distance from the first point: 1e-7
                    // up to one unit away, 1e-4 at 1000 units.
                    if (std::fabs(vec3_dot(r, Z) - z0) > 1e-7 * std::max(vec3_distance(P, P0), 1.0)) planar = false;
                }
            }
            // Extremes of UCS y: both ends, and the turning points of a curve within its sweep.
            Vec3 P, dP;
            for (double t : {0.0, 1.0}) {
                segment_eval(g, t, &P, &dP);
                double y = vec3_dot(vec3_sub(P, origin), Y);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
            if (g.curved) {
                // Along the curve y varies as a cosine that peaks at angle base, so the turning
                // points are base + i * pi. For a full circle from angle 0 in the UCS plane, base
                // is 90 degrees and i runs from 0 to 1, giving the top at 90 and the bottom at
                // 270.
                double base = std::atan2(vec3_dot(g.minor, Y), vec3_dot(g.major, Y));
                double lo = std::min(g.start, g.start + g.sweep), hi = std::max(g.start, g.start + g.sweep);
                double first = std::ceil((lo - base) / kPi), last = std::floor((hi - base) / kPi);
                if (std::isfinite(first) && std::isfinite(last))
                    // Consecutive turning points alternate between the two extremes: two suffice.
                    for (double i = first; i <= last && i <= first + 1; ++i) {
                        double th = base + i * kPi;
                        double y = vec3_dot(vec3_sub(g.centre, origin), Y) + std::cos(th) * vec3_dot(g.major, Y) +
                                   std::sin(th) * vec3_dot(g.minor, Y);
                        ymin = std::min(ymin, y);
                        ymax = std::max(ymax, y);
                    }
            }
        }
        if (too_complex) {
            set_msg(msg, msg_size, "Boundary is too complex for section analysis.");
            break;
        }
        // A NaN or an overflow in a derivative carries through the sum, so one test of the total
        // catches it.
        if (!std::isfinite(perimeter)) {
            set_msg(msg, msg_size, "Curve coordinates exceed the supported numeric range.");
            break;
        }
        SectionProperties r{};
        r.perimeter = perimeter;
        if (!area) {
            *out = r;
            ok = true;
            break;
        }
        if (!planar) {
            set_msg(msg, msg_size, "Boundary must lie in a plane parallel to the current UCS XY plane.");
            break;
        }
        if (polygon_self_intersects(samples, sample_count)) {
            set_msg(msg, msg_size, "Self-intersecting boundaries are not supported.");
            break;
        }
        double xmin = INFINITY, xmax = -INFINITY;
        // The x extent comes from the samples alone and may fall slightly short on a curve; it
        // only scales the zero-area threshold below.
        for (uint64_t i = 0; i < sample_count; ++i) {
            xmin = std::min(xmin, samples[2 * i]);
            xmax = std::max(xmax, samples[2 * i]);
        }
        // The threshold is rounding noise relative to the bounding box: a 10 by 10 box treats an
        // area up to about 2.8e-12 as zero. This also protects the divisions by A.
        if (!std::isfinite(A) || std::fabs(A) <= std::fabs((xmax - xmin) * (ymax - ymin)) * 2.842170943040401e-14) {
            set_msg(msg, msg_size, "Boundary area is zero.");
            break;
        }
        // A clockwise boundary flips the sign of every integral, so all six are negated together.
        if (A < 0) {
            A = -A;
            Qx = -Qx;
            Qy = -Qy;
            Ixx = -Ixx;
            Iyy = -Iyy;
            Ixy = -Ixy;
        }
        double xb = Qy / A, yb = Qx / A;
        r.area = A;
        r.xc = x0 + xb;
        r.yc = y0 + yb;
        r.zc = z0;
        // Parallel axis theorem, from the temporary origin to the centroid: the unit square gives
        // 1/3 - 1/4 = 1/12. The clamp removes a small negative left by rounding.
        r.ix = std::max(Ixx - A * yb * yb, 0.0);
        r.iy = std::max(Iyy - A * xb * xb, 0.0);
        r.ixy = Ixy - A * xb * yb;
        // Without this cut, rounding noise in a symmetric section with equal moments would produce
        // an arbitrary principal angle.
        if (std::fabs(r.ixy) < 1.4210854715202004e-14 * std::sqrt(r.ix * r.iy)) r.ixy = 0;
        // The same theorem in reverse gives the moments about the UCS origin: a unit square with
        // its corner there returns to 1/4 + 1/12 = 1/3.
        r.ix0 = A * r.yc * r.yc + r.ix;
        r.iy0 = A * r.xc * r.xc + r.iy;
        r.ixy0 = A * r.xc * r.yc + r.ixy;
        // m and h are the centre and radius of Mohr's circle. With ix = 10, iy = 4 and ixy = 4, m
        // is 7 and h is 5, so the principal moments are 12 and 2.
        double m = (r.ix + r.iy) / 2, h = std::hypot((r.ix - r.iy) / 2, r.ixy);
        r.i1 = m + h;
        r.i2 = std::max(m - h, 0.0);
        // Angle of the maximum axis from UCS x, in degrees, brought into 0 up to but not including
        // 180. The same numbers give atan2(-8, 6) / 2 = -26.57, stored as 153.43.
        r.axis1_angle = std::atan2(-2 * r.ixy, r.ix - r.iy) / 2 * 180 / kPi;
        if (r.axis1_angle < 0) r.axis1_angle += 180;
        r.axis1_angle += 0.0;  // never -0
        // A tiny negative angle plus 180 can round to exactly 180, which is the same axis as 0.
        if (r.axis1_angle >= 180) r.axis1_angle -= 180;
        // Section modulus is ix over the distance from the centroid to the extreme fibre: a
        // rectangle 2 wide and 6 high has ix = 36 and 36 / 3 = 12. The floor prevents a division
        // by zero.
        r.w_top = r.ix / std::max(ymax - r.yc, 1e-15);
        r.w_bottom = r.ix / std::max(r.yc - ymin, 1e-15);
        *out = r;
        ok = true;
    } while (false);
    std::free(segs.items);
    std::free(samples);
    return ok;
}

namespace {

struct UcsBox {
    Vec3 origin, x_axis, y_axis;
    Box2 box;
};

// The first point sets both corners; otherwise the zeroed box would pull the UCS origin into the
// result.
void ucs_box_add(UcsBox *u, Vec3 p)
{
    Vec3 d = vec3_sub(p, u->origin);
    double x = vec3_dot(d, u->x_axis), y = vec3_dot(d, u->y_axis);
    if (!u->box.has_point) {
        u->box = Box2{x, y, x, y, 1};
        return;
    }
    u->box.xmin = std::min(u->box.xmin, x);
    u->box.ymin = std::min(u->box.ymin, y);
    u->box.xmax = std::max(u->box.xmax, x);
    u->box.ymax = std::max(u->box.ymax, y);
}

void ucs_box_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    ucs_box_add((UcsBox *)user, a);
    ucs_box_add((UcsBox *)user, b);
}

// Draws the kept measured entity at 1000 pixels per unit into the callback.
bool kept_entity_draw(const Document *doc, SinkSegmentFn fn, void *user)
{
    const Drawing *d = &doc->drawing;
    // The entity is kept by index, so it is tested against the current count before use. A true
    // result means the walk ran, not that it emitted a segment.
    if (!doc->inquiry_result_pending || doc->inquiry_entity < 0 || (uint64_t)doc->inquiry_entity >= d->entities.count)
        return false;
    RenderSink sink{};
    sink.on_segment = fn;
    sink.user = user;
    sink.pixels_per_unit = 1000;
    sink.include_hidden_layers = 1;
    sink.query_only = 1;
    Xform identity;
    xform_identity(&identity);
    render_entity(d, &d->entities.items[doc->inquiry_entity], &sink, identity);
    return true;
}

// The figure's map from the measurement UCS to SVG coordinates.
struct SvgMap {
    Vec3 origin, x_axis, y_axis;
    double scale, cx, cy;
    FILE *f;
};

// Puts the box centre at (400, 260), the middle of the 800 by 520 view, and flips y because SVG y
// grows downwards. With scale 10 and centre (5, 5), the point (6, 7) lands at (410, 240).
void svg_point(const SvgMap *m, Vec3 world, double *x, double *y)
{
    Vec3 d = vec3_sub(world, m->origin);
    *x = 400 + (vec3_dot(d, m->x_axis) - m->cx) * m->scale;
    *y = 260 - (vec3_dot(d, m->y_axis) - m->cy) * m->scale;
}

void svg_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    const SvgMap *m = (const SvgMap *)user;
    double ax, ay, bx, by;
    svg_point(m, a, &ax, &ay);
    svg_point(m, b, &bx, &by);
    fprintf(m->f, "<path d=\"M %.6f %.6f L %.6f %.6f\"/>\n", ax, ay, bx, by);
}

uint32_t report_counter = 0;

}  // namespace

bool section_entity_box(const Document *doc, Box2 *box)
{
    // The box is measured in the UCS stored with the inquiry: origin, x axis, y axis.
    UcsBox u{doc->inquiry_ucs[0], doc->inquiry_ucs[1], doc->inquiry_ucs[2], Box2{}};
    if (!kept_entity_draw(doc, ucs_box_segment, &u) || !u.box.has_point) return false;
    *box = u.box;
    return true;
}

// Bytes other than these four characters pass through unchanged, so UTF-8 text survives in the
// page.
void html_escape(FILE *f, const char *text)
{
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '"': fputs("&quot;", f); break;
        case '&': fputs("&amp;", f); break;
        case '<': fputs("&lt;", f); break;
        case '>': fputs("&gt;", f); break;
        default: fputc(*p, f); break;
        }
    }
}

bool section_report_save_html(const Document *doc, char *msg, size_t msg_size)
{
    const char *drawing_path = doc->file_path;
    if (!drawing_path[0]) {
        set_msg(msg, msg_size, "Save the drawing before exporting its section report.");
        return false;
    }
    Box2 box{};
    // Runs before any file is created, so a lost entity leaves nothing on disk.
    if (!section_entity_box(doc, &box)) {
        set_msg(msg, msg_size, "The measured section is no longer available.");
        return false;
    }
    const char *slash = std::strrchr(drawing_path, '/'), *back = std::strrchr(drawing_path, '\\');
    const char *cut = slash > back ? slash : back;
    // Length of the folder part with its separator: "/a/b" gives 3, and a bare file name gives 0,
    // which puts the report in the current directory.
    size_t folder = cut ? (size_t)(cut - drawing_path) + 1 : 0;
    // The report name needs 17 characters and a terminator, so this limit keeps the path from
    // being cut short.
    if (folder + 19 > 2048) {
        set_msg(msg, msg_size, "Report path is too long.");
        return false;
    }
    char path[2048], tmp[2176];
    snprintf(path, sizeof path, "%.*ssectionprops.html", (int)folder, drawing_path);
    // The report goes to a fresh name beside it and replaces the old one only when complete.
    FILE *f = nullptr;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        // Every attempt takes a new counter value, so a name already in use is followed by a
        // different one.
        snprintf(tmp, sizeof tmp, "%s.%lu-%u.tmp", path, (unsigned long)getpid(), ++report_counter);
        f = create_exclusive(tmp, false);
    }
    if (!f) {
        if (msg && msg_size) snprintf(msg, msg_size, "Cannot write report: %s", path);
        return false;
    }
    fputs("<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
          "content=\"width=device-width\"><title>Section Properties</title><style>body{font:16px "
          "system-ui;max-width:960px;margin:40px auto;padding:0 "
          "20px;color:#172133}h1,h2{color:#183d67}pre{white-space:pre-wrap;line-height:1.6;background:#f2f5f8;"
          "padding:20px}svg{width:100%;border:1px solid #ccd4df}footer{margin:24px "
          "0;color:#536174}</style><h1>Section Properties</h1><p>Drawing: ",
          f);
    html_escape(f, drawing_path);
    fputs("</p><h2>Section and centroidal axes</h2><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 520\" "
          "role=\"img\" aria-label=\"Selected section and centroidal axes\"><rect width=\"800\" height=\"520\" "
          "fill=\"white\"/><g fill=\"none\" stroke=\"#172133\" stroke-width=\"2\">",
          f);
    // The longer side of the box becomes 170 SVG units, leaving room around the outline for axes
    // and labels; a side of 34 gives scale 5. The floor covers a box without extent.
    SvgMap map{doc->inquiry_ucs[0],
               doc->inquiry_ucs[1],
               doc->inquiry_ucs[2],
               170 / std::max(std::max(box.xmax - box.xmin, box.ymax - box.ymin), 1e-15),
               (box.xmin + box.xmax) / 2,
               (box.ymin + box.ymax) / 2,
               f};
    kept_entity_draw(doc, svg_segment, &map);
    fputs("</g>", f);
    SectionAxis lines[4];
    // The order of lines must match the labels: the first two are the red centroid axes, and later
    // ones are the green principal axes.
    int count = section_axes(doc, lines);
    const char *labels[4] = {"x", "y", "1 (max)", "2 (min)"};
    for (int i = 0; i < count; ++i) {
        fprintf(f, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"8 5\">",
                i < 2 ? "#c0392b" : "#16804a");
        svg_segment(0, 0, 0, &map, lines[i].start, lines[i].end);
        double x, y;
        svg_point(&map, lines[i].end, &x, &y);
        fprintf(f, "</g><text x=\"%.6f\" y=\"%.6f\" font-size=\"15\">%s</text>", x + 8, y - 6, labels[i]);
    }
    const SectionProperties *s = &doc->inquiry_section;
    const Vec3 z = vec3_cross(map.x_axis, map.y_axis);
    // Rebuilds the centroid as a world point from its UCS coordinates, so that it passes through
    // the same map as the outline.
    Vec3 c = vec3_add(vec3_add(map.origin, vec3_scale(s->xc, map.x_axis)),
                      vec3_add(vec3_scale(s->yc, map.y_axis), vec3_scale(s->zc, z)));
    double cx, cy;
    svg_point(&map, c, &cx, &cy);
    fprintf(f,
            "<circle cx=\"%.6f\" cy=\"%.6f\" r=\"3\" fill=\"#183d67\"/><text x=\"%.6f\" y=\"%.6f\" "
            "font-size=\"15\">C</text>",
            cx, cy, cx + 6, cy + 17);
    fputs("</svg><p>C: centroid. Red: centroid x/y axes. Green: principal axes 1 (maximum) and 2 (minimum), shown "
          "only when distinct from x/y. All axes pass through the centroid.</p><h2>Calculation report</h2><pre>",
          f);
    char report[4096];
    section_report_text(s, true, report, sizeof report);
    html_escape(f, report);
    fputs("</pre><footer>MIRELKAN \xE2\x80\x94 SECTIONPROPS. One closed planar boundary; drawing units. Section moduli "
          "refer to the centroidal x axis.</footer></html>",
          f);
    // Write errors can surface as late as fclose, so the rename waits for both results. On failure
    // the temporary file is removed.
    bool ok = !ferror(f);
    if (fclose(f) != 0) ok = false;
    if (ok && !rename_file(tmp, path)) ok = false;
    if (!ok) {
        unlink(tmp);
        if (msg && msg_size) snprintf(msg, msg_size, "Error writing report: %s", path);
        return false;
    }
    if (msg && msg_size) snprintf(msg, msg_size, "Saved report: %s", path);
    return true;
}
