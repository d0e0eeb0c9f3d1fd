// OFFSET: pieces moved sideways in the curve's plane and joined again at their intersections;
// ellipses as true offset curves.
#include "ops/offset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/edit_commit.h"
#include "ops/plane_curves.h"

namespace {

// Builds offset curves and, in its last function, appends a pair of them to the drawing.
// offset_curve is the hub: an ellipse goes to its own routine, while other types are cut into
// pieces in the curve's plane, each moved by a signed distance and written back through the same
// frame. Moved polyline pieces are also joined and checked for collapse. offset_curve fills its
// output only on success; failures return through edit_fail with a message.
constexpr double kTwoPi = 6.283185307179586;

const char kMsgType[] = "Choose a line, rectangle/polyline, circle, arc or ellipse and a positive distance.";
const char kMsgPlanar[] = "Offset requires a nondegenerate planar curve.";
const char kMsgEllipse[] = "Offset exceeds the ellipse's minimum curvature radius.";
const char kMsgCollapse[] =
    "Offset collapses the curve or cannot join its segments. Choose the other side or a smaller distance.";

double d2(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The copy every result starts from.
EntityRecord result_copy(const EntityRecord *s)
{
    EntityRecord e = entity_clone(s);
    e.selected = 0;
    if (e.preserved) e.preserved->verbatim = 0;
    return e;
}

// Works in world space on centre p0 and axis vectors p1 and p2. A circular ellipse keeps its type
// with both axes rescaled; otherwise the result is a sampled polyline, because the offset of an
// ellipse is not an ellipse.
bool ellipse_offset(const EntityRecord *s, int side, EntityRecord *out, char *msg, size_t msg_size, double d,
                    Vec3 point)
{
    const Vec3 C = s->p0, A = s->p1, B = s->p2;
    const double R = vec3_length(A), I = vec3_length(B);
    // Both axes need a length to divide by, and must be perpendicular because the normal formula
    // below treats them as principal axes.
    if (R < 1e-10 || I < 1e-10 || std::fabs(vec3_dot(A, B)) > 1e-7 * R * I) return edit_fail(msg, msg_size, kMsgEllipse);
    double r;
    if (side != 0) {
        r = side * d;
    } else {
        const Vec3 w = vec3_sub(point, C);
        // Each component is the point's coordinate in units of its semi-axis, so a length below 1
        // means inside. With semi-axes 4 and 2, a point 2 along the long axis and 1 along the
        // short gives about 0.71, so r is -d.
        r = std::hypot(vec3_dot(w, A) / R / R, vec3_dot(w, B) / I / I) < 1 ? -d : d;
    }
    // Inward, the distance must stay below the smallest curvature radius or the offset forms
    // cusps. Semi-axes 4 and 2 give min(4/4, 16/2) = 1, so 0.5 passes and 1 is refused. Outward
    // offsets have no such limit.
    if (r < 0 && !(d < std::min(I * I / R, R * R / I) - 1e-9)) return edit_fail(msg, msg_size, kMsgEllipse);
    EntityRecord e = result_copy(s);
    if (std::fabs(R - I) < std::max(R, I) * 1e-8) {
        e.p1 = vec3_scale((R + r) / R, A);
        e.p2 = vec3_scale((I + r) / I, B);
        *out = e;
        return edit_ok(msg, msg_size);
    }
    const double sweep = s->sweep;
    // The 1e-9 keeps rounding from adding a piece. A full turn gives 720 vertices and a closed
    // polyline; a quarter turn gives 180 pieces and 181 vertices, the extra one being its end
    // point.
    int n = (int)std::ceil(std::fabs(sweep) * kOffsetEllipsePointsPerTurn / kTwoPi - 1e-9);
    n = std::clamp(n, kOffsetEllipsePointsMin, kOffsetEllipsePointsMax);
    const bool full = std::fabs(sweep) >= kTwoPi - 1e-8;
    const int count = full ? n : n + 1;
    e.type = ENTITY_POLYLINE;
    e.closed = full ? 1 : 0;
    Vec3 nrm = vec3_cross(A, B);
    e.normal = vec3_scale(1 / vec3_length(nrm), nrm);
    if (e.fit) {
        pline_fit_free(e.fit);
        e.fit = nullptr;
    }
    entity_set_vertex_count(&e, (uint64_t)count);
    for (int k = 0; k < count; ++k) {
        const double th = s->start_angle + sweep * k / n;
        const double c = std::cos(th), sn = std::sin(th);
        Vec3 p = vec3_add(C, vec3_add(vec3_scale(c, A), vec3_scale(sn, B)));
        // Gradient of the ellipse equation: it points outward, normal to the curve. Scaled to
        // length r it moves the point outward, or inward when r is negative.
        const Vec3 nv = vec3_add(vec3_scale(c / R / R, A), vec3_scale(sn / I / I, B));
        const double nl = vec3_length(nv);
        if (nl >= 1e-12) p = vec3_add(p, vec3_scale(r / nl, nv));
        e.vertices[k] = Vertex4{p.x, p.y, p.z, 0};
    }
    *out = e;
    return edit_ok(msg, msg_size);
}

// Nearest point of a piece to p with the curve direction there.
double piece_nearest(const PlaneSegment &s, Vec3 p, Vec3 *dir, Vec3 *q)
{
    // The floor on the squared length avoids dividing by zero on a zero-length piece. The
    // direction stays unnormalized, as the caller needs just the sign of a cross product.
    if (!s.is_arc) {
        const Vec3 d = vec3_sub(s.end, s.start);
        double t = ((p.x - s.start.x) * d.x + (p.y - s.start.y) * d.y) / std::max(d.x * d.x + d.y * d.y, 1e-24);
        t = std::clamp(t, 0.0, 1.0);
        *q = plane_segment_point_at(&s, t);
        *dir = d;
        return d2(*q, p);
    }
    double t = plane_segment_param(&s, p);
    if (t > 1) t = d2(p, s.start) <= d2(p, s.end) ? 0 : 1;
    *q = plane_segment_point_at(&s, t);
    Vec3 rv{q->x - s.centre.x, q->y - s.centre.y, 0};
    *dir = s.sweep < 0 ? Vec3{rv.y, -rv.x, 0} : Vec3{-rv.y, rv.x, 0};
    return d2(*q, p);
}

// Finds where moved piece a should end and b begin. Intersections come first, then ends that
// already coincide within 1e-7, as tangent or collinear neighbours can have; otherwise the offset
// cannot be joined.
bool joint_of(const PlaneSegment &a, const PlaneSegment &b, Vec3 source_vertex, double d, Vec3 *out)
{
    Vec3 x[2];
    const int n = plane_segment_intersect(&a, &b, x);
    if (n >= 1) {
        Vec3 j = x[0];
        // With two intersections, the one nearer the original corner keeps the shape of the
        // source.
        if (n == 2 && d2(x[1], source_vertex) < d2(x[0], source_vertex)) j = x[1];
        // Nearly parallel pieces can meet very far away: at distance 2, a joint more than 2000
        // units from its corner is refused.
        if (d2(j, source_vertex) > kOffsetJointReach * d + 1e-7) return false;
        *out = Vec3{j.x, j.y, 0};
        return true;
    }
    if (d2(a.end, b.start) <= 1e-7) {
        *out = Vec3{(a.end.x + b.start.x) / 2, (a.end.y + b.start.y) / 2, 0};
        return true;
    }
    return false;
}

// Looks for self-crossings between the straight chords joining consecutive vertices; an arc is
// represented by its chord. Sorting by smallest x lets the inner loop stop at the first chord
// starting beyond the current one's largest x.
bool chords_cross(const std::vector<Vec3> &v, bool closed)
{
    const size_t n = v.size();
    const size_t m = closed ? n : n - 1;
    struct Chord {
        size_t k;
        double u0, u1, v0, v1;
    };
    std::vector<Chord> c(m);
    for (size_t k = 0; k < m; ++k) {
        const Vec3 a = v[k], b = v[(k + 1) % n];
        c[k] = Chord{k, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
    }
    std::sort(c.begin(), c.end(), [](const Chord &a, const Chord &b) { return a.u0 < b.u0; });
    for (size_t i = 0; i < m; ++i)
        for (size_t j = i + 1; j < m && c[j].u0 <= c[i].u1 + 1e-8; ++j) {
            if (c[j].v0 > c[i].v1 + 1e-8 || c[i].v0 > c[j].v1 + 1e-8) continue;
            const size_t a = std::min(c[i].k, c[j].k), b = std::max(c[i].k, c[j].k);
            // Neighbouring chords share a vertex and would count as crossing; in a closed curve
            // the first and last are neighbours too.
            if (b == a + 1 || (closed && a == 0 && b == m - 1)) continue;
            const Vec3 p = v[a], q = v[(a + 1) % n], r = v[b], s = v[(b + 1) % n];
            const double dx1 = q.x - p.x, dy1 = q.y - p.y, dx2 = s.x - r.x, dy2 = s.y - r.y;
            const double den = dx1 * dy2 - dy1 * dx2;
            if (std::fabs(den) < 1e-300) continue;
            const double wx = r.x - p.x, wy = r.y - p.y;
            const double t = (wx * dy2 - wy * dx2) / den, u = (wx * dy1 - wy * dx1) / den;
            if (t >= -1e-8 && t <= 1.00000001 && u >= -1e-8 && u <= 1.00000001) return true;
        }
    return false;
}

bool polyline_offset(const EntityRecord *s, const std::vector<PlaneSegment> &src, const std::vector<PlaneSegment> &moved,
                     double d, PlaneFrame F, EntityRecord *out)
{
    const size_t n = moved.size();
    const bool closed = s->closed != 0;
    std::vector<Vec3> v;
    if (!closed) v.push_back(Vec3{moved[0].start.x, moved[0].start.y, 0});
    const size_t pairs = closed ? n : n - 1;
    for (size_t k = 0; k < pairs; ++k) {
        Vec3 j;
        if (!joint_of(moved[k], moved[(k + 1) % n], src[k].end, d, &j)) return false;
        v.push_back(j);
    }
    if (!closed) v.push_back(Vec3{moved[n - 1].end.x, moved[n - 1].end.y, 0});
    // Closed: joint k sits at the end of piece k, so piece k runs from joint k-1 to joint k.
    if (closed) std::rotate(v.begin(), v.end() - 1, v.end());
    const size_t nv = v.size();
    std::vector<double> bulge(nv, 0.0);
    const double sgn = F.normal.z < 0 ? -1.0 : 1.0;
    for (size_t k = 0; k < n; ++k) {
        const Vec3 a = v[k], b = v[(k + 1) % nv];
        if (d2(a, b) < 1e-9) return false;
        const PlaneSegment &m = moved[k];
        if (!m.is_arc) {
            // A line whose new ends have passed each other points backwards, which gives a dot
            // product that is not positive.
            const double dot = (b.x - a.x) * (m.end.x - m.start.x) + (b.y - a.y) * (m.end.y - m.start.y);
            if (dot <= 1e-10) return false;
            continue;
        }
        // The sweep between the new ends is brought into one turn in the arc's own direction. An
        // arc trimmed past nothing then reads as almost a full turn: if a 90 degree arc's ends
        // pass each other by 10 degrees, the result is 350, above the limit of 270, and is
        // refused.
        double phi = std::atan2(b.y - m.centre.y, b.x - m.centre.x) - std::atan2(a.y - m.centre.y, a.x - m.centre.x);
        if (m.sweep < 0) phi = -phi;
        phi = std::fmod(phi, kTwoPi);
        if (phi < 0) phi += kTwoPi;
        if (m.sweep < 0) phi = -phi;
        if (std::fabs(phi) < 1e-8 || std::fabs(phi) > std::fabs(m.sweep) + M_PI + 1e-7) return false;
        bulge[k] = sgn * std::tan(phi / 4);
    }
    EntityRecord e = result_copy(s);
    entity_set_vertex_count(&e, nv);
    for (size_t k = 0; k < nv; ++k) {
        const Vec3 w = plane_to_world(F, v[k].x, v[k].y);
        e.vertices[k] = Vertex4{w.x, w.y, w.z, bulge[k]};
    }
    if (!closed) e.vertices[nv - 1].w = 0;
    // A closed offset that has turned inside out has a signed area of the opposite sign, so the
    // product is negative. The copy already owns vertices, hence the destroy on both exits below.
    if (closed && entity_plane_area(s, F) * entity_plane_area(&e, F) <= 0) {
        entity_destroy(&e);
        return false;
    }
    if (chords_cross(v, closed)) {
        entity_destroy(&e);
        return false;
    }
    pline_result_fit_reset(&e);
    *out = e;
    return true;
}

}  // namespace

void pline_result_fit_reset(EntityRecord *e)
{
    if (!e->fit) return;
    // Widths survive when there is exactly one record per vertex. The pointer is cleared after
    // freeing so that a later destroy cannot free it again.
    if (e->fit->mode != 0 || e->fit->control_count != 0 || e->fit->record_count != e->vertex_count) {
        pline_fit_free(e->fit);
        e->fit = nullptr;
    }
}

bool offset_type_supported(const EntityRecord *e)
{
    return e->type == ENTITY_LINE || e->type == ENTITY_CIRCLE || e->type == ENTITY_ARC || e->type == ENTITY_ELLIPSE ||
           e->type == ENTITY_POLYLINE;
}

bool offset_curve(const EntityRecord *s, int side, EntityRecord *out, char *msg, size_t msg_size, double d,
                  Vec3 point)
{
    if (!offset_type_supported(s) || !std::isfinite(d) || !(d > 0)) return edit_fail(msg, msg_size, kMsgType);
    if (s->type == ENTITY_ELLIPSE) return ellipse_offset(s, side, out, msg, msg_size, d, point);
    PlaneFrame F;
    PlaneSegmentList list{};
    if (!entity_plane_frame(s, &F) || !entity_plane_segments(s, &list, false, F) || list.count == 0) {
        plane_segment_list_free(&list);
        return edit_fail(msg, msg_size, kMsgPlanar);
    }
    std::vector<PlaneSegment> src(list.items, list.items + list.count);
    plane_segment_list_free(&list);
    if (side == 0) {
        const Vec3 P = plane_coords(F, point);
        double best = INFINITY;
        Vec3 bdir{}, bq{};
        for (const PlaneSegment &p : src) {
            Vec3 dir, q;
            const double dist = piece_nearest(p, P, &dir, &q);
            if (dist < best) {
                best = dist;
                bdir = dir;
                bq = q;
            }
        }
        // The cross product of the nearest piece's direction and the vector to the point is
        // negative on the right. Direction (1, 0) and vector (0, -2) give -2, so side is -1. A
        // point on the curve counts as left.
        side = bdir.x * (P.y - bq.y) - bdir.y * (P.x - bq.x) < 0 ? -1 : 1;
    }
    const double sd = side * d;
    std::vector<PlaneSegment> moved;
    for (const PlaneSegment &p : src) {
        if (p.is_arc) {
            // Left of a counterclockwise arc is toward its centre, so a positive signed distance
            // shrinks it and enlarges a clockwise one. Radius 5 with distance 2 on side +1 becomes
            // 3 or 7.
            const double r = p.sweep >= 0 ? p.radius - sd : p.radius + sd;
            if (r <= 1e-10) return edit_fail(msg, msg_size, kMsgCollapse);
            moved.push_back(plane_segment_arc(r, p.start_angle, p.sweep, p.centre));
        } else {
            const double du = p.end.x - p.start.x, dv = p.end.y - p.start.y, len = std::hypot(du, dv);
            if (len < 1e-10) return edit_fail(msg, msg_size, kMsgCollapse);
            const Vec3 off{-dv / len * sd, du / len * sd, 0};
            moved.push_back(plane_segment_line(Vec3{p.start.x + off.x, p.start.y + off.y, 0},
                                               Vec3{p.end.x + off.x, p.end.y + off.y, 0}));
        }
    }
    if (s->type == ENTITY_LINE) {
        EntityRecord e = result_copy(s);
        e.p0 = plane_to_world(F, moved[0].start.x, moved[0].start.y);
        e.p1 = plane_to_world(F, moved[0].end.x, moved[0].end.y);
        *out = e;
        return edit_ok(msg, msg_size);
    }
    if (s->type == ENTITY_CIRCLE || s->type == ENTITY_ARC) {
        EntityRecord e = result_copy(s);
        e.radius = moved[0].radius;
        *out = e;
        return edit_ok(msg, msg_size);
    }
    if (!polyline_offset(s, src, moved, d, F, out)) return edit_fail(msg, msg_size, kMsgCollapse);
    return edit_ok(msg, msg_size);
}

// Solves for the step along the view direction that reaches the plane. For plane z = 0, view (0,
// 0, -1) and cursor (3, 4, 5), the step is 5 and the point (3, 4, 0).
bool offset_side_from_view(const EntityRecord *e, int32_t view_code, Vec3 *out, Vec3 cursor)
{
    PlaneFrame F;
    if (!entity_plane_frame(e, &F)) return false;
    const Vec3 v = view_direction(view_code);
    const double x = vec3_dot(v, F.normal);
    if (std::fabs(x) < 1e-10) return false;
    *out = vec3_add(cursor, vec3_scale(vec3_dot(vec3_sub(F.origin, cursor), F.normal) / x, v));
    return true;
}

bool offset_pick(Document *doc, EntityRecord *out, char *msg, size_t msg_size, Vec3 cursor)
{
    const Drawing *d = &doc->drawing;
    const int64_t i = doc->target_entity;
    if (i < 0 || (uint64_t)i >= d->entities.count) return edit_fail(msg, msg_size, "Select an entity to offset.");
    const EntityRecord *s = &d->entities.items[i];
    if (!layer_index_editable(d, s->layer))
        return edit_fail(msg, msg_size, "The source layer is hidden or locked. Select another entity.");
    Vec3 p;
    if (!offset_side_from_view(s, doc->view_code, &p, cursor))
        return edit_fail(msg, msg_size, "The curve plane is edge-on. Change the view to choose an offset side.");
    return offset_curve(s, 0, out, msg, msg_size, doc->offset_distance, p);
}

// Both sides are named explicitly, so the zero point passed along has no effect. If the second
// side fails, the first copy is destroyed and reset, leaving the caller nothing to free.
bool offset_both_sides(const EntityRecord *s, EntityRecord out[2], char *msg, size_t msg_size, double distance)
{
    out[0] = EntityRecord{};
    out[1] = EntityRecord{};
    char side_msg[256];
    if (!offset_curve(s, 1, &out[0], side_msg, sizeof side_msg, distance, Vec3{0, 0, 0})) {
        char text[512];
        snprintf(text, sizeof text, "Double offset requires two valid sides. Reduce the distance or choose another curve. %s", side_msg);
        return edit_fail(msg, msg_size, text);
    }
    if (!offset_curve(s, -1, &out[1], side_msg, sizeof side_msg, distance, Vec3{0, 0, 0})) {
        entity_destroy(&out[0]);
        out[0] = EntityRecord{};
        char text[512];
        snprintf(text, sizeof text, "Double offset requires two valid sides. Reduce the distance or choose another curve. %s", side_msg);
        return edit_fail(msg, msg_size, text);
    }
    return edit_ok(msg, msg_size);
}

bool doubleoffset_pick(Document *doc, int64_t index, char *msg, size_t msg_size, double distance)
{
    Drawing *d = &doc->drawing;
    if (index < 0 || (uint64_t)index >= d->entities.count)
        return edit_fail(msg, msg_size, "Select an entity to offset on both sides.");
    if (!layer_index_editable(d, d->entities.items[index].layer))
        return edit_fail(msg, msg_size, "The source layer is hidden or locked.");
    EntityRecord res[2];
    // Both copies are computed before the undo step is recorded, so a refusal leaves the history
    // and the drawing untouched.
    if (!offset_both_sides(&d->entities.items[index], res, msg, msg_size, distance)) return false;
    undo_record(&doc->undo, d);
    for (EntityRecord &e : res) {
        xdictionary_clone(d, d, &e);
        entity_set_linetype(&e, "BYLAYER");
        entity_list_append_new(&d->entities, e);
    }
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}
