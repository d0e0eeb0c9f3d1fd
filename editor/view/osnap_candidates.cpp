// Snap candidates of entities: characteristic points and the pieces near the cursor.
#include <cmath>
#include <cstring>

#include "model/dim_geometry.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "view/osnap.h"
#include "model/render_sink.h"
#include "view/render_walk.h"

// Turns drawing entities into snap candidates and registers the curve pieces that pass near the
// cursor. The list walk hands its items to osnap_entity_candidate, and inserts and splines recurse
// into that walk one level deeper. Entities on a switched-off layer, out of reach or invisible are
// dropped first; the type then decides between plain points and pieces. Bounded pieces are built
// with the accumulated transform and go through osnap_add_piece, which offers their characteristic
// points and copies the near ones into s->pieces. Dimensions are also drawn through a render sink,
// with s->transform carrying the transform to the segment callback.
static const double kTwoPi = 6.283185307179586;
// A sweep within 1e-10 of a full turn counts as closed, so rounding cannot give a circle false end
// and midpoint snaps.
static const double kFullSweep = 6.283185307079586;
static const int32_t kArrowDot = 1;

// Measures the angle from the start along the sweep direction, folded into one turn. With start
// 5.5 and sweep 2, angle 0 gives -5.5, then 0.783, which is within 2 and so inside. The second
// test accepts an angle a hair before the start, which folds to almost a full turn.
static bool quad_inside(const OsnapPiece *p, double a)
{
    double sgn = p->sweep < 0 ? -1.0 : 1.0;
    double r = std::fmod((a - p->start) * sgn, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r <= std::fabs(p->sweep) + 1e-9 || r > kTwoPi - 1e-9;
}

// Projected box of an arc's whole curve: m +- (hypot(u.x, v.x), hypot(u.y, v.y)).
static void conic_reach(const OsnapSearch *s, Vec3 centre, Vec3 U, Vec3 V, Vec3 *m, Vec3 *u, Vec3 *v, double *rx,
                        double *ry)
{
    *m = view_project(s->view_code, centre);
    // U and V are vectors, so they are projected as points beside the centre and the projected
    // centre is subtracted again.
    Vec3 pu = view_project(s->view_code, vec3_add(centre, U)), pv = view_project(s->view_code, vec3_add(centre, V));
    *u = vec3_set(pu.x - m->x, pu.y - m->y, 0);
    *v = vec3_set(pv.x - m->x, pv.y - m->y, 0);
    *rx = std::sqrt(u->x * u->x + v->x * v->x);
    *ry = std::sqrt(u->y * u->y + v->y * v->y);
}

// P must not point into s->pieces, because growing the array can move it before *P is copied. The
// point candidates are offered before the distance tests, so an early return skips registration
// and not the points.
void osnap_add_piece(OsnapSearch *s, const OsnapPiece *P)
{
    Vec3 c = s->cursor;
    double ap = s->aperture;
    if (P->is_arc) {
        osnap_consider(s, kSnapCen, P->centre);
        bool closed = std::fabs(P->sweep) >= kFullSweep;
        if (!closed) {
            osnap_consider(s, kSnapEnd, arc_point(P->start, P->centre, P->U, P->V));
            osnap_consider(s, kSnapEnd, arc_point(P->start + P->sweep, P->centre, P->U, P->V));
            osnap_consider(s, kSnapMid, arc_point(P->start + 0.5 * P->sweep, P->centre, P->U, P->V));
        }
        // Quarter turns of the curve's own parameter land on the tips of U and V, which need not
        // be the extremes on screen.
        for (int q = 0; q < 4; ++q) {
            double a = q * 1.5707963267948966;
            if (closed || quad_inside(P, a)) osnap_consider(s, kSnapQuad, arc_point(a, P->centre, P->U, P->V));
        }
        Vec3 m, u, v;
        double rx, ry;
        conic_reach(s, P->centre, P->U, P->V, &m, &u, &v, &rx, &ry);
        // The box spans the whole conic even for a short arc, so this cheap test may keep a far
        // piece but does not drop a near one.
        if (c.x < m.x - rx - ap || c.x > m.x + rx + ap || c.y < m.y - ry - ap || c.y > m.y + ry + ap) return;
        // Solves cursor - m = ss*u + tt*v; the projected curve is then hypot(ss, tt) = 1. A
        // determinant near zero means the curve is seen edge-on, and the box test alone decides.
        double det = u.x * v.y - u.y * v.x;
        if (std::fabs(det) > 1e-12) {
            double dx = c.x - m.x, dy = c.y - m.y;
            double ss = (dx * v.y - dy * v.x) / det, tt = (u.x * dy - u.y * dx) / det;
            double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
            // The smaller semi-axis of the projected ellipse; times the deviation from 1 it is a
            // lower bound on the distance to the curve. With u = (3,0), v = (0,1) and the cursor
            // at (0,2) from the centre, minor is 1, hypot is 2 and the bound is 1.
            double minor = std::sqrt(std::fmax(0.5 * ((uu + vv) - std::sqrt(4 * uv * uv + (uu - vv) * (uu - vv))), 0.0));
            if (ap < std::fabs(std::hypot(ss, tt) - 1) * minor) return;
        }
    } else {
        osnap_consider(s, kSnapEnd, P->p0);
        osnap_consider(s, kSnapEnd, P->p1);
        osnap_consider(s, kSnapMid, vec3_scale(0.5, vec3_add(P->p0, P->p1)));
        Vec3 a = view_project(s->view_code, P->p0), b = view_project(s->view_code, P->p1);
        double bx = b.x - a.x, by = b.y - a.y;
        // The floor on the divisor covers a segment seen end-on, which gives t = 0 instead of a
        // division by zero.
        double t = ((c.x - a.x) * bx + (c.y - a.y) * by) / std::fmax(bx * bx + by * by, 1e-24);
        t = std::fmin(std::fmax(t, 0.0), 1.0);
        if (std::hypot(a.x + t * bx - c.x, a.y + t * by - c.y) > ap) return;
    }
    if (s->piece_count == s->piece_capacity) {
        uint64_t cap = s->piece_capacity ? s->piece_capacity * 2 : 64;
        s->pieces = (OsnapPiece *)mem_realloc_checked(s->pieces, (size_t)cap * sizeof(OsnapPiece));
        s->piece_capacity = cap;
    }
    s->pieces[s->piece_count++] = *P;
}

// The cleared piece has is_arc and line_kind 0, which marks a segment bounded at both ends.
void osnap_add_segment(OsnapSearch *s, Vec3 a, Vec3 b, const Xform *x)
{
    OsnapPiece p;
    std::memset(&p, 0, sizeof p);
    p.p0 = xform_apply(x, a);
    p.p1 = xform_apply(x, b);
    osnap_add_piece(s, &p);
}

// An ellipse brings its own axis vectors in p1 and p2, while circles and arcs get axes of length
// radius along local x and y.
void osnap_add_arc_entity(OsnapSearch *s, const EntityRecord *e, const Xform *x)
{
    Vec3 U, V;
    if (e->type == ENTITY_ELLIPSE) {
        U = e->p1;
        V = e->p2;
    } else {
        U = vec3_set(e->radius, 0, 0);
        V = vec3_set(0, e->radius, 0);
    }
    OsnapPiece p;
    std::memset(&p, 0, sizeof p);
    p.centre = xform_apply(x, e->p0);
    // Transforming the axis tips and subtracting the centre removes the translation. Radius 2
    // under a threefold x scale gives U of length 6 and V of length 2, so a circle becomes an
    // ellipse while its parameter angles stay valid.
    p.U = vec3_sub(xform_apply(x, vec3_add(e->p0, U)), p.centre);
    p.V = vec3_sub(xform_apply(x, vec3_add(e->p0, V)), p.centre);
    p.is_arc = 1;
    if (e->type == ENTITY_CIRCLE) {
        p.start = 0;
        p.sweep = kTwoPi;
    } else {
        p.start = e->start_angle;
        p.sweep = e->sweep;
    }
    osnap_add_piece(s, &p);
}

// Segments arrive in the dimension's own coordinates, so s->transform must be set before rendering
// starts.
void osnap_sink_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    OsnapSearch *s = (OsnapSearch *)user;
    osnap_add_segment(s, a, b, &s->transform);
}

// True when the cursor lies outside the projected box of the points grown by margin + aperture.
static bool box_misses(const OsnapSearch *s, const Vec3 *pts, int n, const Xform *x, double margin)
{
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (int i = 0; i < n; ++i) {
        Vec3 q = view_project(s->view_code, xform_apply(x, pts[i]));
        xmin = std::fmin(xmin, q.x - margin);
        xmax = std::fmax(xmax, q.x + margin);
        ymin = std::fmin(ymin, q.y - margin);
        ymax = std::fmax(ymax, q.y + margin);
    }
    double ap = s->aperture;
    return s->cursor.x < xmin - ap || s->cursor.x > xmax + ap || s->cursor.y < ymin - ap || s->cursor.y > ymax + ap;
}

// True when the cursor is farther than the aperture from every point within reach of the centre.
static bool reach_misses(const OsnapSearch *s, Vec3 centre, double reach, const Xform *x)
{
    Vec3 c = xform_apply(x, centre);
    Vec3 o = view_project(s->view_code, c);
    double stretch = 0;
    for (int i = 0; i < 3; ++i) {
        Vec3 axis = xform_apply_vector(x, vec3_set(i == 0, i == 1, i == 2));
        Vec3 a = view_project(s->view_code, vec3_add(c, axis));
        stretch += std::sqrt((a.x - o.x) * (a.x - o.x) + (a.y - o.y) * (a.y - o.y));
    }
    double r = reach * stretch + s->aperture;
    double dx = s->cursor.x - o.x, dy = s->cursor.y - o.y;
    return dx * dx + dy * dy > r * r;
}

// A conservative cull of bounded entities whose every candidate and piece lies far from the cursor.
static bool entity_out_of_reach(const OsnapSearch *s, const EntityRecord *e, const Xform *x)
{
    switch (e->type) {
    case ENTITY_LINE: {
        Vec3 pts[2] = {e->p0, e->p1};
        return box_misses(s, pts, 2, x, 0);
    }
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE: {
        Vec3 U = e->type == ENTITY_ELLIPSE ? e->p1 : vec3_set(e->radius, 0, 0);
        Vec3 V = e->type == ENTITY_ELLIPSE ? e->p2 : vec3_set(0, e->radius, 0);
        Vec3 centre = xform_apply(x, e->p0);
        Vec3 m, u, v;
        double rx, ry;
        // The sweep is ignored on purpose: the box of the full conic also holds the centre, which
        // is a candidate even for a short arc.
        conic_reach(s, centre, vec3_sub(xform_apply(x, vec3_add(e->p0, U)), centre),
                    vec3_sub(xform_apply(x, vec3_add(e->p0, V)), centre), &m, &u, &v, &rx, &ry);
        double ap = s->aperture;
        return s->cursor.x < m.x - rx - ap || s->cursor.x > m.x + rx + ap || s->cursor.y < m.y - ry - ap ||
               s->cursor.y > m.y + ry + ap;
    }
    case ENTITY_DIMENSION: {
        // Linear kinds with their text in place draw within reach of the dimension line's
        // location: its ends are feet of the definition points on it.
        if ((e->side->dim_kind != 0 && e->side->dim_kind != 1) || e->text_moved) return false;
        const StyleRecord *st = dim_style_for(s->drawing, e);
        if (!st) return false;
        double text = std::fabs(st->size * st->text_ratio);
        // Allows 20 text heights beyond the string length. With size 2.5, ratio 1, scale 1 and
        // five characters this is 7.5 + 62.5 = 70 before the extension and gap terms.
        double margin = std::fabs(st->overall_scale) *
                        (3 * std::fabs(st->size) + (20 + (double)std::strlen(e->text)) * text + std::fabs(st->ext_beyond) +
                         std::fabs(st->dimline_extension) + std::fabs(st->text_gap));
        double reach = std::fmax(std::fmax(vec3_distance(e->p0, e->p2), vec3_distance(e->p1, e->p2)),
                                 std::fmax(vec3_distance(e->side->def_point1, e->p2), vec3_distance(e->side->def_point2, e->p2)));
        return reach_misses(s, e->p2, reach + margin, x);
    }
    case ENTITY_POLYLINE: {
        if (!e->vertex_count) return false;
        Vec3 first = vec3_set(e->vertices[0].x, e->vertices[0].y, e->vertices[0].z);
        double reach = 0;
        for (uint64_t k = 0; k < e->vertex_count; ++k) {
            // The wrap to the first vertex also happens for open polylines, where it can only
            // enlarge the reach.
            const Vertex4 &v = e->vertices[k];
            const Vertex4 &w = e->vertices[(k + 1) % e->vertex_count];
            double chord = std::sqrt((w.x - v.x) * (w.x - v.x) + (w.y - v.y) * (w.y - v.y) + (w.z - v.z) * (w.z - v.z));
            // A bulge arc stays within max(chord, |bulge| chord) / 2 of its chord's midpoint.
            double arc = 0.5 * chord * std::fmax(1.0, std::fabs(v.w)) + 0.5 * chord;
            double far = std::sqrt((v.x - first.x) * (v.x - first.x) + (v.y - first.y) * (v.y - first.y) +
                                   (v.z - first.z) * (v.z - first.z));
            // std::fmax discards a NaN, so without this test a bad vertex would silently drop out
            // of the bound and the cull could be wrong.
            if (!std::isfinite(far) || !std::isfinite(arc)) return false;
            reach = std::fmax(reach, far + (std::fabs(v.w) > 0 ? arc : 0));
        }
        return reach_misses(s, first, reach, x);
    }
    default:
        return false;
    }
}

// DXF group 60 holds visibility, where 1 means hidden; an entity without preserved groups or
// without this group counts as visible.
static bool entity_invisible(const EntityRecord *e)
{
    if (!e->preserved) return false;
    const char *t = dxf_groups_find(&e->preserved->groups, 60, "0");
    return t && std::strcmp(t, "1") == 0;
}

// Joins consecutive vertices; a closed chain of four pairs index 3 with (3 + 1) % 4 = 0. The bulge
// in w belongs to the edge that starts at that vertex.
static void vertex_chain(OsnapSearch *s, const EntityRecord *e, const Xform *x, bool bulges, bool closed)
{
    uint64_t n = e->vertex_count;
    for (uint64_t k = 0; k < n; ++k) {
        Vertex4 v = e->vertices[k];
        osnap_consider(s, kSnapEnd, xform_apply(x, vec3_set(v.x, v.y, v.z)));
        if (k + 1 == n && !closed) continue;
        // A closed chain with one vertex would otherwise produce a segment from the vertex to
        // itself.
        if (n < 2) continue;
        Vertex4 w = e->vertices[(k + 1) % n];
        EntityRecord arc;
        // The comma operator initialises the temporary arc before arc_from_bulge fills it. If that
        // conversion fails, the edge falls back to a straight segment.
        if (bulges && std::fabs(v.w) > 0 && (arc = entity_init(ENTITY_ARC, e->layer), arc_from_bulge(&arc, v, w)))
            osnap_add_arc_entity(s, &arc, x);
        else
            osnap_add_segment(s, vec3_set(v.x, v.y, v.z), vec3_set(w.x, w.y, w.z), x);
    }
}

static void dimension_candidates(OsnapSearch *s, const EntityRecord *e, const Xform *x)
{
    osnap_consider(s, kSnapIns, xform_apply(x, e->p2));
    osnap_consider(s, kSnapEnd, xform_apply(x, e->p0));
    osnap_consider(s, kSnapEnd, xform_apply(x, e->p1));
    DimensionGeometry g;
    // g may be read only when have is true, which is why the dot arrows below test it again.
    bool have = dim_geometry(s->drawing, e, &g);
    if (have) {
        osnap_consider(s, kSnapEnd, xform_apply(x, g.line_start));
        osnap_consider(s, kSnapEnd, xform_apply(x, g.line_end));
        osnap_consider(s, kSnapIns, xform_apply(x, g.text_position));
    }
    // Rendering uses the identity and the callback applies *x, so the transform acts once. The
    // previous value is put back because the search object is shared with the callers.
    Xform saved = s->transform;
    s->transform = *x;
    RenderSink sink;
    std::memset(&sink, 0, sizeof sink);
    sink.on_segment = osnap_sink_segment;
    sink.user = s;
    sink.pixels_per_unit = 1000;
    Xform identity;
    xform_identity(&identity);
    render_entity(s->drawing, e, &sink, identity);
    s->transform = saved;
    const StyleRecord *style = dim_style_for(s->drawing, e);
    if (!have || !style || style->arrow_kind != kArrowDot) return;
    // A dot has a radius of a quarter of the arrow size, so size 4 gives radius 1. It is added as
    // an exact circle, which gives it centre and quadrant snaps.
    double r = 0.25 * g.arrow_size;
    for (int arrow = 0; arrow < 2; ++arrow) {
        // Suppressing the first half of the dimension line also removes the dot at line_start, and
        // the second half the one at line_end.
        if (arrow == 0 ? style->suppress_dimline1 : style->suppress_dimline2) continue;
        Vec3 A = arrow == 0 ? g.line_start : g.line_end;
        OsnapPiece p;
        std::memset(&p, 0, sizeof p);
        p.centre = xform_apply(x, A);
        p.U = vec3_sub(xform_apply(x, vec3_add(A, vec3_scale(r, g.x_axis))), p.centre);
        p.V = vec3_sub(xform_apply(x, vec3_add(A, vec3_scale(r, g.y_axis))), p.centre);
        p.is_arc = 1;
        p.sweep = kTwoPi;
        osnap_add_piece(s, &p);
    }
}

void osnap_entity_candidate(OsnapSearch *s, const EntityRecord *e, int32_t depth, Xform X)
{
    const Drawing *d = s->drawing;
    const Xform *x = &X;
    int32_t layer = e->layer;
    // An index outside the table falls back to layer 0 before it is used; with an empty table the
    // layer test is skipped. A switched-off layer on an insert hides the whole block content.
    if (layer < 0 || (uint64_t)layer >= d->layer_count) layer = 0;
    if (d->layer_count && !d->layers[layer].on) return;
    if (entity_out_of_reach(s, e, x) || entity_invisible(e)) return;
    switch (e->type) {
    case ENTITY_LINE:
        osnap_add_segment(s, e->p0, e->p1, x);
        break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        osnap_add_arc_entity(s, e, x);
        break;
    case ENTITY_POLYLINE:
        vertex_chain(s, e, x, true, e->closed != 0);
        break;
    case ENTITY_3DFACE:
        vertex_chain(s, e, x, false, e->closed != 0);
        break;
    case ENTITY_MESH:
        if (e->vertex_count < 3) break;
        // Vertices are taken in triples and a remainder of one or two is ignored: seven vertices
        // give two triangles.
        for (uint64_t k = 0; k + 2 < e->vertex_count; k += 3)
            for (int l = 0; l < 3; ++l) {
                Vertex4 v = e->vertices[k + l], w = e->vertices[k + (l + 1) % 3];
                osnap_consider(s, kSnapEnd, xform_apply(x, vec3_set(v.x, v.y, v.z)));
                // A negative w hides the edge starting at this vertex, yet the vertex itself stays
                // an end candidate.
                if (v.w >= 0) osnap_add_segment(s, vec3_set(v.x, v.y, v.z), vec3_set(w.x, w.y, w.z), x);
            }
        break;
    case ENTITY_SPLINE:
        if (e->preserved) osnap_entity_candidates(s, &e->preserved->owned_entities, depth + 1, X);
        break;
    case ENTITY_RAY:
    case ENTITY_XLINE: {
        // p1 is a direction here, not a point. The unbounded piece goes straight to the
        // nearest-point search and is not registered, so it takes no part in work on s->pieces.
        OsnapPiece p;
        std::memset(&p, 0, sizeof p);
        p.p0 = xform_apply(x, e->p0);
        p.p1 = xform_apply(x, vec3_add(e->p0, e->p1));
        p.line_kind = e->type == ENTITY_RAY ? 1 : 2;
        osnap_nearest_on_piece(s, &p);
        break;
    }
    case ENTITY_INSERT: {
        // Offered before the lookup, so an insert whose block is missing can still be snapped to.
        osnap_consider(s, kSnapIns, xform_apply(x, e->p0));
        int32_t b = block_lookup(d, e->name);
        if (b < 0) break;
        const BlockDefinition *block = &d->blocks[b];
        Xform placed = xform_for_insert(e, block);
        osnap_entity_candidates(s, &block->entities, depth + 1, xform_compose(x, &placed));
        break;
    }
    case ENTITY_DIMENSION:
        dimension_candidates(s, e, x);
        break;
    case ENTITY_VIEWPORT: {
        if (e->side->vp_id == 1) break;
        double w = 0.5 * e->side->vp_width, h = 0.5 * e->side->vp_height;
        Vec3 c = e->p0;
        Vec3 corners[4] = {{c.x - w, c.y - h, c.z}, {c.x + w, c.y - h, c.z}, {c.x + w, c.y + h, c.z},
                           {c.x - w, c.y + h, c.z}};
        for (Vec3 q : corners) osnap_consider(s, kSnapEnd, xform_apply(x, q));
        break;
    }
    case ENTITY_IMAGE:
        // p1 and p2 act as full edge vectors from the corner p0, so the four sums are the corners
        // of a parallelogram.
        osnap_consider(s, kSnapEnd, xform_apply(x, e->p0));
        osnap_consider(s, kSnapEnd, xform_apply(x, vec3_add(e->p0, e->p1)));
        osnap_consider(s, kSnapEnd, xform_apply(x, vec3_add(vec3_add(e->p0, e->p1), e->p2)));
        osnap_consider(s, kSnapEnd, xform_apply(x, vec3_add(e->p0, e->p2)));
        break;
    case ENTITY_WIPEOUT:
        for (uint64_t k = 0; k < e->vertex_count; ++k) {
            Vertex4 v = e->vertices[k];
            osnap_consider(s, kSnapEnd, xform_apply(x, vec3_set(v.x, v.y, v.z)));
        }
        break;
    case ENTITY_TEXT:
    case ENTITY_POINT:
    case ENTITY_MTEXT:
    case ENTITY_ATTRIB:
    case ENTITY_ATTDEF:
    case ENTITY_LEADER:
    case ENTITY_PROXY:
        osnap_consider(s, kSnapIns, xform_apply(x, e->p0));
        break;
    default:
        break;
    }
}

void osnap_entity_candidates(OsnapSearch *s, const EntityList *list, int32_t depth, Xform X)
{
    // Bounds the recursion, so a block that contains itself directly or through others still ends.
    if (depth >= kSnapDepthLimit) return;
    for (uint64_t i = 0; i < list->count; ++i) osnap_entity_candidate(s, &list->items[i], depth, X);
}
