// FILLET and CHAMFER geometry.
#include "ops/fillet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "model/entity.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "model/pline_fit_ops.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const char kMsgCoplanar[] = "Lines must be coplanar and not parallel.";
const char kMsgRetained[] = "Pick the retained side away from the intersection.";
const char kMsgExterior[] = "Chamfer angle must be smaller than the exterior angle.";
const char kMsgTooLarge[] = "Radius or distances are too large for the retained lines.";
const char kMsgZeroSize[] = "No change: zero size with No Trim.";
const char kMsgFlat[] = "Select a 2D polyline parallel to the WCS XY plane.";
const char kMsgParallel[] = "Selected segments must not be parallel or degenerate.";
const char kMsgCorner[] = "Selected segments do not define a usable corner.";
const char kMsgSegRadius[] = "Radius is too large for the selected polyline segments.";
const char kMsgZeroRadius[] = "No change: zero radius with No Trim.";
const char kMsgPolyline[] = "Use straight XY-plane polyline segments and a size that fits every corner.";

Vec3 vtx(const Vertex4 &v) { return Vec3{v.x, v.y, v.z}; }

// The geometry below is shared by both commands, and this name test picks the branch: any name
// other than CHAMFER is treated as a fillet.
bool is_chamfer(const Document *doc) { return strcmp(doc->command_name, "CHAMFER") == 0; }

// Clears the verbatim flag of the preserved record, if there is one. The operations below call it
// on each existing entity whose geometry they change.
void unverbatim(EntityRecord *e)
{
    if (e->preserved) e->preserved->verbatim = 0;
}

// Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
// return NaN.
double clamp_acos(double c) { return std::acos(c < -1 ? -1 : (c > 1 ? 1 : c)); }

// Setbacks of a corner of angle theta; false when the chamfer angle does not fit.
bool corner_setbacks(const Document *doc, double theta, double *t1, double *t2)
{
    // The tangent points of a circle of radius r lie r / tan(theta / 2) from the corner: radius 1
    // gives 1 at 90 degrees and about 1.73 at 60 degrees.
    if (!is_chamfer(doc)) {
        *t1 = *t2 = doc->fillet_radius / std::tan(theta / 2);
        return true;
    }
    if (!doc->chamfer_by_angle) {
        *t1 = doc->chamfer_distance1;
        *t2 = doc->chamfer_distance2;
        return true;
    }
    // The corner and the cut form a triangle with angles theta, a and the rest of 180 degrees,
    // which must stay positive. The law of sines then gives the second setback: at a 90 degree
    // corner, length 2 and angle 30 give 2 * 0.5 / 0.866, about 1.155.
    double a = doc->chamfer_angle * kPi / 180;
    if (a >= kPi - theta - 1e-9) return false;
    *t1 = doc->chamfer_distance1;
    *t2 = *t1 * std::sin(a) / std::sin(theta + a);
    return true;
}

// A bulge is the tangent of a quarter of the arc's sweep, and a fillet sweeps pi - theta, so a 90
// degree corner gives tan(22.5 degrees), about 0.414. u1 and u2 point from the corner to the
// previous and the next vertex; a negative cross product is a left turn, hence a counterclockwise,
// positive bulge.
double corner_bulge(double theta, Vec3 u1, Vec3 u2)
{
    double b = std::tan((kPi - theta) / 4);
    return vec3_cross(u1, u2).z < 0 ? b : -b;
}

// A copy of the polyline with room for capacity vertices and none used; a fit record becomes
// a plain one of zeroed per-vertex records.
EntityRecord polyline_work_copy(const EntityRecord *src, uint64_t capacity)
{
    // The clone brings along the layer, the closed flag and the other properties; only the
    // vertices and fit records are replaced. Appending does not check for room, so capacity must
    // cover every vertex the caller will add.
    EntityRecord copy = entity_clone(src);
    free(copy.vertices);
    copy.vertices = static_cast<Vertex4 *>(mem_calloc_checked(capacity, sizeof(Vertex4)));
    copy.vertex_count = 0;
    if (src->fit) {
        uint8_t generation = src->fit->linetype_generation;
        pline_fit_free(copy.fit);
        PlineFitData *fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
        fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(capacity, sizeof(PlineVertexData)));
        // This is the allocated size for now; the caller lowers it to the final vertex count once
        // the polyline is built.
        fit->record_count = capacity;
        fit->linetype_generation = generation;
        copy.fit = fit;
    }
    return copy;
}

// Replaces the live entity at index with e (its old owned data freed).
void replace_entity(Document *doc, uint64_t index, EntityRecord e)
{
    // Takes over what e owns. The old vertices are freed here, so everything needed from them must
    // have been read before the call.
    EntityRecord *live = &doc->drawing.entities.items[index];
    e.selected = live->selected;
    entity_destroy(live);
    *live = e;
}

}  // namespace

void polyline_append_vertex(EntityRecord *built, const EntityRecord *source, uint64_t source_index, double bulge,
                            Vec3 position)
{
    // A vertex at the place of the last one takes over its slot, which avoids a zero-length
    // segment. The later bulge and widths win, because they describe the segment that leaves this
    // place.
    uint64_t slot = built->vertex_count;
    if (slot > 0 && vec3_distance(vtx(built->vertices[slot - 1]), position) < 1e-10)
        slot--;
    else
        built->vertex_count++;
    built->vertices[slot] = Vertex4{position.x, position.y, position.z, bulge};
    if (!built->fit) return;
    PlineVertexData *r = &built->fit->records[slot];
    *r = PlineVertexData{};
    pline_segment_width(source, source_index, &r->start_width, &r->end_width);
    const PlineFitData *sf = source->fit;
    // Tangents are taken over only from a source with mode 0 and only where it has a record for
    // this vertex; otherwise they stay at the zeros just written.
    if (sf && sf->mode == 0 && source_index < sf->record_count) {
        r->tangent_angle = sf->records[source_index].tangent_angle;
        r->tangent_set = sf->records[source_index].tangent_set;
    }
}

bool fillet_two_lines(Document *doc, uint64_t line1, Vec3 q1, uint64_t line2, Vec3 q2)
{
    EntityList *list = &doc->drawing.entities;
    if (line1 >= list->count || line2 >= list->count || line1 == line2) return false;
    const EntityRecord *L1 = &list->items[line1], *L2 = &list->items[line2];
    Vec3 d1 = vec3_sub(L1->p1, L1->p0), d2 = vec3_sub(L2->p1, L2->p0);
    Vec3 n = vec3_cross(d1, d2);
    double nn = vec3_dot(n, n);
    Vec3 w = vec3_sub(L2->p0, L1->p0);
    // A tiny cross product means parallel lines. The distance between the two lines is |w.n| /
    // |n|, so the second test allows a gap of 1e-7 without dividing.
    if (nn < 1e-20 || std::fabs(vec3_dot(w, n)) > std::sqrt(nn) * 1e-7) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgCoplanar);
        return false;
    }
    Vec3 I = vec3_add(L1->p0, vec3_scale(vec3_dot(vec3_cross(w, d2), n) / nn, d1));
    // The sign tells on which side of the intersection the pick lies along the line's direction.
    // The end on that side is kept, and the other one moves to the setback point.
    double s1 = vec3_dot(vec3_sub(q1, I), d1), s2 = vec3_dot(vec3_sub(q2, I), d2);
    Vec3 R1 = s1 >= 0 ? L1->p1 : L1->p0, R2 = s2 >= 0 ? L2->p1 : L2->p0;
    double D1 = vec3_distance(R1, I), D2 = vec3_distance(R2, I);
    if (D1 < 1e-10 || D2 < 1e-10) {
        log_printf(doc, "%s", kMsgRetained);
        return false;
    }
    Vec3 u1 = vec3_scale(1 / D1, vec3_sub(R1, I)), u2 = vec3_scale(1 / D2, vec3_sub(R2, I));
    Vec3 m = vec3_cross(u1, u2);
    double ml = vec3_length(m);
    if (ml < 1e-10) return false;
    Vec3 N = vec3_scale(1 / ml, m);
    // With the normal turned upward, the sense of the arc does not depend on which line was picked
    // first.
    if (N.z < 0) N = vec3_scale(-1, N);
    double theta = clamp_acos(vec3_dot(u1, u2));
    double t1, t2;
    if (!corner_setbacks(doc, theta, &t1, &t2)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgExterior);
        return false;
    }
    // Written as negated comparisons so that a NaN setback is refused too. The small allowance
    // lets a setback use up a whole retained line.
    if (!(t1 <= D1 + 1e-9) || !(t2 <= D2 + 1e-9)) {
        log_printf(doc, "%s", kMsgTooLarge);
        return false;
    }
    Vec3 T1 = vec3_add(I, vec3_scale(t1, u1)), T2 = vec3_add(I, vec3_scale(t2, u2));
    bool chamfer = is_chamfer(doc);
    bool add = false;
    EntityRecord made = entity_init(chamfer ? ENTITY_LINE : ENTITY_ARC, L1->layer);
    if (!chamfer && doc->fillet_radius > 1e-10) {
        Vec3 B = vec3_add(u1, u2);
        B = vec3_scale(1 / vec3_length(B), B);
        double r = doc->fillet_radius;
        // The centre lies on the bisector, r / sin(theta / 2) from the corner: radius 1 at 90
        // degrees puts it about 1.414 away, with both tangent points at distance 1 from it.
        Vec3 C = vec3_add(I, vec3_scale(r / std::sin(theta / 2), B));
        Vec3 X, Y;
        ocs_axes_from_normal(N, &X, &Y);
        Vec3 a = vec3_sub(T1, C), b = vec3_sub(T2, C);
        made.p0 = C;
        made.radius = r;
        made.normal = N;
        made.start_angle = std::atan2(vec3_dot(a, Y), vec3_dot(a, X));
        // The signed angle from T1 to T2 lies between -pi and pi, so the arc takes the short way
        // between the tangent points, on the side facing the corner.
        made.sweep = std::atan2(vec3_dot(vec3_cross(a, b), N), vec3_dot(a, b));
        // Outside a plane parallel to XY the arc is stored as an ellipse with two equal half axes
        // of length r. The angles were measured from X towards Y, so they fit this form unchanged.
        if (std::fabs(N.z - 1) > 1e-9) {
            made.type = ENTITY_ELLIPSE;
            made.p1 = vec3_scale(r, X);
            made.p2 = vec3_scale(r, Y);
        }
        add = true;
    } else if (chamfer && vec3_distance(T1, T2) > 1e-10) {
        made.p0 = T1;
        made.p1 = T2;
        add = true;
    }
    // With trimming off and nothing to add, the drawing would stay the same, so this stops before
    // an undo step is recorded.
    if (doc->fillet_no_trim && !add) {
        entity_destroy(&made);
        log_printf(doc, "%s", kMsgZeroSize);
        return false;
    }
    // Recorded after the last refusal and before the first change, so a refused pick leaves no
    // undo step and undo restores the untrimmed lines.
    undo_record(&doc->undo, &doc->drawing);
    if (!doc->fillet_no_trim) {
        EntityRecord *e1 = &list->items[line1], *e2 = &list->items[line2];
        (s1 >= 0 ? e1->p0 : e1->p1) = T1;
        (s2 >= 0 ? e2->p0 : e2->p1) = T2;
        unverbatim(e1);
        unverbatim(e2);
    }
    if (add)
        command_add_entity(doc, false, made);
    else {
        entity_destroy(&made);
        edit_commit(doc);
    }
    return true;
}

bool fillet_two_segments(Document *doc, uint64_t polyline, uint64_t s1, uint64_t s2, int32_t gap)
{
    EntityList *list = &doc->drawing.entities;
    if (polyline >= list->count) return false;
    const EntityRecord *P = &list->items[polyline];
    const uint64_t n = P->vertex_count;
    if (n < 2 || s1 >= n || s2 >= n || (gap != 1 && gap != 2)) return false;
    const Vertex4 *V = P->vertices;
    for (uint64_t k = 0; k < n; ++k)
        if (std::fabs(V[k].z - V[0].z) > 1e-7) {
            log_printf(doc, "%s", kMsgFlat);
            return false;
        }
    // A and B are the far ends of the two segments and stay in place. The corner is where the
    // extended segments meet, so with gap 2 the segment between them disappears.
    Vec3 A = vtx(V[s1]), B = vtx(V[(s2 + 1) % n]);
    Vec3 d1 = vec3_sub(vtx(V[(s1 + 1) % n]), A), d2 = vec3_sub(B, vtx(V[s2]));
    double cz = vec3_cross(d1, d2).z;
    double l1 = vec3_length(d1), l2 = vec3_length(d2);
    // The cross product is l1 * l2 times the sine of the angle between the segments, so this
    // limits the sine itself and works alike for short and long segments.
    if (l1 * l2 * 1e-12 > std::fabs(cz) || l1 < 1e-10 || l2 < 1e-10) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgParallel);
        return false;
    }
    // For A = (0,0), d1 = (4,0) and a second segment from (5,1) to (5,4), czp / cz is 15 / 12 =
    // 1.25, which puts the corner at (5,0).
    double czp = vec3_cross(vec3_sub(vtx(V[s2]), A), d2).z;
    Vec3 I = vec3_add(A, vec3_scale(czp / cz, d1));
    I.z = V[0].z;
    double L1 = vec3_distance(A, I), L2 = vec3_distance(B, I);
    if (L1 < 1e-10 || L2 < 1e-10) {
        log_printf(doc, "%s", kMsgCorner);
        return false;
    }
    Vec3 u1 = vec3_scale(1 / L1, vec3_sub(A, I)), u2 = vec3_scale(1 / L2, vec3_sub(B, I));
    double theta = clamp_acos(vec3_dot(u1, u2));
    if (theta < 1e-7 || kPi - theta < 1e-7) {
        log_printf(doc, "%s", kMsgCorner);
        return false;
    }
    double r = doc->fillet_radius;
    double t = r / std::tan(theta / 2);
    if (!std::isfinite(t) || t > L1 + 1e-9 || t > L2 + 1e-9) {
        log_printf(doc, "%s", kMsgSegRadius);
        return false;
    }
    Vec3 P1 = vec3_add(I, vec3_scale(t, u1)), P2 = vec3_add(I, vec3_scale(t, u2));
    double bulge = corner_bulge(theta, u1, u2);
    if (doc->fillet_no_trim) {
        if (r <= 1e-10) {
            log_printf(doc, "%s", kMsgZeroRadius);
            return false;
        }
        EntityRecord arc;
        if (!arc_from_bulge(&arc, Vertex4{P1.x, P1.y, P1.z, bulge}, Vertex4{P2.x, P2.y, P2.z, 0})) return false;
        arc.layer = P->layer;
        undo_record(&doc->undo, &doc->drawing);
        command_add_entity(doc, false, arc);
        return true;
    }
    // At least one vertex is dropped and at most two are added, so n + 2 slots suffice.
    EntityRecord copy = polyline_work_copy(P, n + 2);
    // Skips the gap vertices after s1, wrapping past the end of a closed polyline: with n = 6, s1
    // = 5 and gap 1, vertex 0 goes. The new corner is put in straight after s1, which keeps the
    // vertex order.
    for (uint64_t k = 0; k < n; ++k) {
        bool removed = false;
        for (int32_t g = 1; g <= gap; ++g)
            if (k == (s1 + (uint64_t)g) % n) removed = true;
        if (removed) continue;
        polyline_append_vertex(&copy, P, k, V[k].w, vtx(V[k]));
        if (k != s1) continue;
        if (r > 1e-10) {
            // The first new vertex starts the arc with the widths of s1; the second starts the
            // straight rest of s2 with the widths of s2.
            polyline_append_vertex(&copy, P, s1, bulge, P1);
            polyline_append_vertex(&copy, P, s2, 0, P2);
        } else {
            polyline_append_vertex(&copy, P, s1, 0, P1);
        }
    }
    // Appending compares only with the vertex before, so a new corner that ends on the first
    // vertex of a closed polyline is caught here.
    if (copy.closed && copy.vertex_count > 1 &&
        vec3_distance(vtx(copy.vertices[copy.vertex_count - 1]), vtx(copy.vertices[0])) < 1e-10)
        copy.vertex_count--;
    if (copy.fit) copy.fit->record_count = copy.vertex_count;
    unverbatim(&copy);
    undo_record(&doc->undo, &doc->drawing);
    replace_entity(doc, polyline, copy);
    edit_commit(doc);
    return true;
}

bool fillet_polyline_corners(Document *doc, uint64_t polyline)
{
    EntityList *list = &doc->drawing.entities;
    if (polyline >= list->count) return false;
    const EntityRecord *P = &list->items[polyline];
    const uint64_t n = P->vertex_count;
    if (n < 3) {
        log_printf(doc, "%s", kMsgPolyline);
        return false;
    }
    const Vertex4 *V = P->vertices;
    const bool closed = P->closed != 0, chamfer = is_chamfer(doc);
    // A[j] and B[j] are where the path reaches and leaves corner j. Both start at the vertex
    // itself, so a corner that is skipped stays a single vertex with zero bulge.
    Vec3 *A = static_cast<Vec3 *>(mem_calloc_checked(n, sizeof(Vec3)));
    Vec3 *B = static_cast<Vec3 *>(mem_calloc_checked(n, sizeof(Vec3)));
    double *bulge = static_cast<double *>(mem_calloc_checked(n, sizeof(double)));
    bool ok = true;
    for (uint64_t j = 0; j < n; ++j) {
        A[j] = B[j] = vtx(V[j]);
        if (std::fabs(V[j].w) > 1e-10 || std::fabs(V[j].z - V[0].z) > 1e-7) ok = false;
    }
    // The ends of an open polyline are not corners, so it runs from 1 to n - 2; a closed one uses
    // every vertex.
    for (uint64_t j = closed ? 0 : 1; ok && j < (closed ? n : n - 1); ++j) {
        Vec3 c = vtx(V[j]);
        Vec3 p = vtx(V[(j + n - 1) % n]), q = vtx(V[(j + 1) % n]);
        double l1 = vec3_distance(p, c), l2 = vec3_distance(q, c);
        if (l1 < 1e-10 || l2 < 1e-10) {
            ok = false;
            break;
        }
        Vec3 u1 = vec3_scale(1 / l1, vec3_sub(p, c)), u2 = vec3_scale(1 / l2, vec3_sub(q, c));
        double theta = clamp_acos(vec3_dot(u1, u2));
        // A straight or folded-back vertex has no usable corner and is kept, without failing the
        // whole polyline.
        if (theta < 1e-7 || kPi - theta < 1e-7) continue;
        double t1, t2;
        if (!corner_setbacks(doc, theta, &t1, &t2) || !(t1 <= l1) || !(t2 <= l2)) {
            ok = false;
            break;
        }
        A[j] = vec3_add(c, vec3_scale(t1, u1));
        B[j] = vec3_add(c, vec3_scale(t2, u2));
        if (!chamfer && t1 > 1e-10) bulge[j] = corner_bulge(theta, u1, u2);
    }
    // Each setback fitted its segment alone, but both ends share one segment: setbacks of 6 and 5
    // on a length of 10 overlap and refuse the whole operation.
    for (uint64_t i = 0; ok && i < (closed ? n : n - 1); ++i) {
        uint64_t k = (i + 1) % n;
        if (vec3_distance(vtx(V[i]), B[i]) + vec3_distance(vtx(V[k]), A[k]) > vec3_distance(vtx(V[i]), vtx(V[k])) + 1e-7)
            ok = false;
    }
    if (!ok) {
        free(A);
        free(B);
        free(bulge);
        log_printf(doc, "%s", kMsgPolyline);
        return false;
    }
    EntityRecord copy = entity_clone(P);
    free(copy.vertices);
    copy.vertices = static_cast<Vertex4 *>(mem_calloc_checked(2 * n, sizeof(Vertex4)));
    uint64_t count = 0;
    for (uint64_t j = 0; j < n; ++j) {
        // Each corner gives one or two vertices, hence the 2 * n slots. A closed counterclockwise
        // square with radius 1 and longer sides becomes 8 vertices, with bulges alternating
        // between about 0.414 and 0.
        copy.vertices[count++] = Vertex4{A[j].x, A[j].y, A[j].z, bulge[j]};
        if (vec3_distance(A[j], B[j]) > 1e-10) copy.vertices[count++] = Vertex4{B[j].x, B[j].y, B[j].z, 0};
    }
    copy.vertex_count = count;
    unverbatim(&copy);
    undo_record(&doc->undo, &doc->drawing);
    if (doc->fillet_no_trim) {
        int32_t layer = P->layer;
        // With trimming off the polyline stays, and each changed corner becomes an entity of its
        // own. The loop works from the arrays and the saved layer rather than through P, which
        // points into the list being added to.
        for (uint64_t j = 0; j < n; ++j) {
            if (vec3_distance(A[j], B[j]) <= 1e-10) continue;
            EntityRecord e;
            // A chamfer is always a line; a fillet becomes one only when no arc can be made from
            // its bulge.
            if (chamfer || !arc_from_bulge(&e, Vertex4{A[j].x, A[j].y, A[j].z, bulge[j]},
                                           Vertex4{B[j].x, B[j].y, B[j].z, 0})) {
                e = entity_init(ENTITY_LINE, layer);
                e.p0 = A[j];
                e.p1 = B[j];
            }
            e.layer = layer;
            command_add_entity(doc, false, e);
        }
        entity_destroy(&copy);
    } else {
        replace_entity(doc, polyline, copy);
        edit_commit(doc);
    }
    free(A);
    free(B);
    free(bulge);
    return true;
}
