// TRIM and EXTEND: edges of the target's plane, cut parameters along the target, the kept
// parts, and the extension of an end to the nearest edge beyond it.
#include "ops/trim_extend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/edit_commit.h"
#include "ops/offset.h"
#include "view/pick.h"
#include "view/render_walk.h"
#include "view/view_commands.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEps = 1e-8;

const char kMsgNoCut[] = "No cutting intersection around the picked portion.";
const char kMsgNoRef[] = "No reference beyond this endpoint; closed polylines cannot be extended.";

// Asks only for visibility, so edges on locked layers still cut. An index outside the table counts
// as visible.
bool layer_on(const Drawing *d, int32_t layer)
{
    return layer < 0 || (uint64_t)layer >= d->layer_count || d->layers[layer].on;
}

// Pieces run from 0 to 1. On an arc the start point may also come out as one full turn: for a
// quarter arc that is t = 4, which is accepted too.
bool param_ok(const PlaneSegment &s, double t)
{
    if (t >= -kEps && t <= 1.00000001) return true;
    return s.is_arc && std::fabs(t - kTwoPi / std::fabs(s.sweep)) <= kEps;
}

// Parameter along a target piece, the far-side arc start folded to 0.
double target_param(const PlaneSegment &s, Vec3 p)
{
    const double t = plane_segment_param(&s, p);
    if (s.is_arc && std::fabs(t - kTwoPi / std::fabs(s.sweep)) <= kEps) return 0;
    return t;
}

Vec3 world_of(const PlaneSegment &s, double t, PlaneFrame F)
{
    const Vec3 p = plane_segment_point_at(&s, t);
    return plane_to_world(F, p.x, p.y);
}

// World point of a point of the unit-circle space of an ellipse.
struct PickMap {
    // Selects the mapping: c, a and b serve the ellipse case, frame the other one.
    bool ellipse;
    Vec3 c, a, b;
    PlaneFrame frame;
};

Vec3 map_point(const PickMap &m, Vec3 p)
{
    // The centre plus x first axes and y second axes, so (1, 0) lands on the end of the first
    // axis.
    if (m.ellipse) return vec3_add(m.c, vec3_add(vec3_scale(p.x, m.a), vec3_scale(p.y, m.b)));
    return plane_to_world(m.frame, p.x, p.y);
}

// Finds the point of the target nearest the cursor as seen in the view and returns piece index
// plus fraction. Arcs are searched as chords: halfway along chord 128 of 256 on piece 2 gives 2 +
// 128.5 / 256, about 2.502.
double pick_parameter(const std::vector<PlaneSegment> &pieces, const PickMap &m, int32_t view_code, Vec3 cursor)
{
    const Vec3 c = view_project(view_code, cursor);
    double best = INFINITY, up = 0;
    for (size_t j = 0; j < pieces.size(); ++j) {
        const int parts = pieces[j].is_arc ? kTrimPickArcParts : 1;
        for (int k = 0; k < parts; ++k) {
            const Vec3 a = view_project(view_code, map_point(m, plane_segment_point_at(&pieces[j], (double)k / parts)));
            const Vec3 b =
                view_project(view_code, map_point(m, plane_segment_point_at(&pieces[j], (double)(k + 1) / parts)));
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            // A chord that projects to a single point would divide by zero, so its start is used.
            double t = l2 > 0 ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / l2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double dist = std::hypot(a.x + dx * t - c.x, a.y + dy * t - c.y);
            // Strictly less, so at a shared vertex the earlier piece wins the tie.
            if (dist < best) {
                best = dist;
                up = (double)j + (k + t) / parts;
            }
        }
    }
    return up;
}

// The copy every result starts from.
EntityRecord part_copy(const EntityRecord *t)
{
    EntityRecord e = entity_clone(t);
    // The geometry of the copy is about to differ from that of its source, so the flag must not
    // carry over.
    if (e.preserved) e.preserved->verbatim = 0;
    return e;
}

// Puts the record into the target's slot under the target's handle, whatever handle it came with.
// The slot takes over the record, so the caller must not destroy it, and undo has to be recorded
// beforehand.
void replace_target(Document *doc, int64_t index, EntityRecord e)
{
    EntityRecord *slot = &doc->drawing.entities.items[index];
    e.handle = slot->handle;
    entity_destroy(slot);
    *slot = e;
}

}  // namespace

int64_t document_pick_entity(const Document *doc, uint8_t ignore_locks, Vec3 cursor)
{
    const double tol = view_pick_tolerance(doc);
    const Vec3 c = view_project(doc->view_code, cursor);
    if (!ignore_locks) return drawing_nearest_entity(&doc->drawing, doc->view_code, tol, c);
    // A struct copy that shares the entities but gets its own layer table with the locks cleared.
    // The vector owns that table and must live until the search returns.
    Drawing view = doc->drawing;
    std::vector<LayerRecord> layers(doc->drawing.layers, doc->drawing.layers + doc->drawing.layer_count);
    for (LayerRecord &l : layers) l.locked = 0;
    view.layers = layers.data();
    return drawing_nearest_entity(&view, doc->view_code, tol, c);
}

void trim_collect_edge(int32_t, uint8_t, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    TrimEdgeCollector *c = static_cast<TrimEdgeCollector *>(user);
    const Drawing *d = &c->doc->drawing;
    // The target cannot cut itself, and the bound guards the array access below.
    if (index == c->target || index >= d->entities.count) return;
    const EntityRecord *e = &d->entities.items[index];
    if (!layer_on(d, e->layer) || !(e->selected || c->doc->trim_all_edges)) return;
    // trim_extend offers every edge entity to entity_plane_segments before the walk; these types
    // are not taken a second time as chords. The range test depends on the order of the type
    // enumeration.
    if ((e->type >= ENTITY_LINE && e->type <= ENTITY_TEXT) || e->type == ENTITY_POINT) return;
    // Both ends must lie in the plane; a segment that merely pierces it gives no edge.
    if (!plane_contains_point(c->frame, a) || !plane_contains_point(c->frame, b)) return;
    plane_segment_push(c->edges, plane_segment_line(plane_coords(c->frame, a), plane_coords(c->frame, b)));
}

// a and b count pieces, so 1.25 is a quarter of the way into the second piece. On a closed
// polyline b may pass count, and the walk wraps round to the first piece.
void curve_emit_part(const EntityRecord *target, const PlaneSegment *pieces, uint64_t count, EntityList *out,
                     double sign, double a, double b, PlaneFrame frame)
{
    if (b - a < kEps || count == 0) return;
    EntityRecord e = part_copy(target);
    switch (target->type) {
    case ENTITY_LINE:
        e.p0 = world_of(pieces[0], a, frame);
        e.p1 = world_of(pieces[0], b, frame);
        break;
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        // These types have one piece, so a and b are fractions of the sweep. Start 0 and sweep pi
        // with 0.5 .. 1 give start pi/2 and sweep pi/2; a negative sweep keeps its direction.
        e.start_angle = target->start_angle + a * target->sweep;
        e.sweep = (b - a) * target->sweep;
        break;
    case ENTITY_CIRCLE:
        // Part of a circle is an arc: 0.25 .. 0.75 starts at pi/2 and sweeps pi.
        e.type = ENTITY_ARC;
        e.start_angle = a * kTwoPi;
        e.sweep = (b - a) * kTwoPi;
        break;
    case ENTITY_POLYLINE: {
        e.closed = 0;
        std::vector<Vertex4> v;
        double ep = a;
        // A full turn that starts inside a piece visits count + 1 pieces and needs count + 2
        // vertices, so the bound ends the loop only if rounding stops its progress.
        while (v.size() < count + 3) {
            // The tolerance makes 1.999999999 count as vertex 2; otherwise a sliver of piece 1
            // would be emitted.
            const double kf = std::floor(ep + kEps);
            const uint64_t k = (uint64_t)std::fmod(kf, (double)count);
            const double t0 = ep - kf, t1 = std::min(b - kf, 1.0);
            const PlaneSegment &s = pieces[k];
            const Vec3 p = world_of(s, t0, frame);
            // The w value is a bulge, the tangent of a quarter of the arc's angle: a half circle
            // gives tan(pi/4) = 1. It belongs to the piece that starts at the vertex, so the final
            // vertex gets 0.
            v.push_back(Vertex4{p.x, p.y, p.z, s.is_arc ? sign * std::tan((t1 - t0) * s.sweep / 4) : 0});
            ep = kf + t1;
            if (ep >= b - kEps) {
                const Vec3 q = world_of(s, t1, frame);
                v.push_back(Vertex4{q.x, q.y, q.z, 0});
                break;
            }
        }
        entity_set_vertex_count(&e, v.size());
        std::copy(v.begin(), v.end(), e.vertices);
        pline_result_fit_reset(&e);
        break;
    }
    default:
        break;
    }
    entity_list_append(out, e);
}

// Resolves the target into pieces in its plane, gathers the edges, places the cursor along the
// target, then trims or extends. Every failure returns before undo_record, so a refused command
// leaves the drawing unchanged.
bool trim_extend(Document *doc, int64_t index, int trim, char *msg, size_t msg_size, Vec3 cursor)
{
    Drawing *d = &doc->drawing;
    if (index < 0 || (uint64_t)index >= d->entities.count) return edit_fail(msg, msg_size, "Pick a line, polyline or arc.");
    const EntityRecord *T = &d->entities.items[index];
    if (!layer_index_editable(d, T->layer)) return edit_fail(msg, msg_size, "The entity layer is hidden or locked.");
    if (T->type != ENTITY_LINE && T->type != ENTITY_CIRCLE && T->type != ENTITY_ARC && T->type != ENTITY_ELLIPSE &&
        T->type != ENTITY_POLYLINE)
        return edit_fail(msg, msg_size, "Pick a line, polyline, circle, arc or ellipse near the side to edit.");
    // An ellipse is trimmed in the space where it is a unit circle, so line and arc intersections
    // suffice. Its piece is made further down and the list stays empty until then.
    const bool ellipse_trim = trim && T->type == ENTITY_ELLIPSE;
    PlaneFrame F;
    PlaneSegmentList list{};
    bool planar = entity_plane_frame(T, &F);
    if (planar && !ellipse_trim) planar = entity_plane_segments(T, &list, false, F) && list.count > 0;
    if (!planar) {
        plane_segment_list_free(&list);
        return edit_fail(msg, msg_size, "Choose a planar line, polyline or circular arc.");
    }
    std::vector<PlaneSegment> pieces(list.items, list.items + list.count);
    plane_segment_list_free(&list);

    // Edges: curves of the plane exactly, everything else through the walk.
    PlaneSegmentList edge_list{};
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord *e = &d->entities.items[i];
        // An edge is a selected entity on a visible layer, or any visible one when trim_all_edges
        // is set.
        if ((int64_t)i == index || !layer_on(d, e->layer) || !(e->selected || doc->trim_all_edges)) continue;
        entity_plane_segments(e, &edge_list, true, F);
    }
    TrimEdgeCollector collector{doc, F, &edge_list, (uint64_t)index};
    RenderSink sink{};
    sink.on_segment = trim_collect_edge;
    sink.user = &collector;
    sink.pixels_per_unit = 1000;
    render_drawing(d, &sink);
    std::vector<PlaneSegment> edges(edge_list.items, edge_list.items + edge_list.count);
    plane_segment_list_free(&edge_list);

    PickMap map{false, {}, {}, {}, F};
    if (ellipse_trim) {
        const Vec3 c = plane_coords(F, T->p0);
        const Vec3 A = vec3_sub(plane_coords(F, vec3_add(T->p0, T->p1)), c);
        const Vec3 B = vec3_sub(plane_coords(F, vec3_add(T->p0, T->p2)), c);
        // The determinant of the two axes, by which to_unit divides. It vanishes when they are
        // parallel or one has no length.
        const double D = A.x * B.y - B.x * A.y;
        if (std::fabs(D) < 1e-14) return edit_fail(msg, msg_size, "Degenerate ellipse.");
        // Solves p - c = u A + v B by Cramer's rule. With c = 0, A = (2, 0), B = (0, 1) and p =
        // (2, 1), D is 2 and the result is (1, 1).
        auto to_unit = [&](Vec3 p) {
            const double qx = p.x - c.x, qy = p.y - c.y;
            return Vec3{(qx * B.y - qy * B.x) / D, (A.x * qy - A.y * qx) / D, 0};
        };
        std::vector<PlaneSegment> mapped;
        for (const PlaneSegment &s : edges) {
            // The mapping keeps lines straight but turns circular arcs into elliptical ones, so
            // arcs are cut into short chords first.
            const int parts = s.is_arc ? kTrimEllipseEdgeParts : 1;
            for (int k = 0; k < parts; ++k)
                mapped.push_back(plane_segment_line(to_unit(plane_segment_point_at(&s, (double)k / parts)),
                                                    to_unit(plane_segment_point_at(&s, (double)(k + 1) / parts))));
        }
        edges.swap(mapped);
        // Uses the ellipse's own start and sweep, so a parameter found here is directly the
        // fraction of the sweep that curve_emit_part expects.
        pieces.assign(1, plane_segment_arc(1, T->start_angle, T->sweep, Vec3{0, 0, 0}));
        map = PickMap{true, T->p0, T->p1, T->p2, F};
    }
    const double n = (double)pieces.size();
    double up = pick_parameter(pieces, map, doc->view_code, cursor);
    if (ellipse_trim) {
        Vec3 p;
        // When a point is found, its share along each axis replaces the sampled cursor position:
        // an offset of half of p1 gives x = 0.5.
        if (offset_side_from_view(T, doc->view_code, &p, cursor)) {
            const Vec3 w = vec3_sub(p, T->p0);
            up = plane_segment_param(&pieces[0], Vec3{vec3_dot(w, T->p1) / vec3_dot(T->p1, T->p1),
                                                      vec3_dot(w, T->p2) / vec3_dot(T->p2, T->p2), 0});
        }
    }
    const bool closed = T->type == ENTITY_CIRCLE || (T->type == ENTITY_POLYLINE && T->closed) ||
                        (T->type == ENTITY_ELLIPSE && std::fabs(T->sweep) >= kTwoPi - kEps);
    const double sign = F.normal.z < 0 ? -1.0 : 1.0;

    if (trim) {
        std::vector<double> cuts;
        for (size_t j = 0; j < pieces.size(); ++j)
            for (const PlaneSegment &edge : edges) {
                Vec3 x[2];
                const int k = plane_segment_intersect(&pieces[j], &edge, x);
                for (int q = 0; q < k; ++q) {
                    const double t = target_param(pieces[j], x[q]);
                    // Intersections beyond the ends of a piece are reported too, as extending
                    // relies on them, so trimming checks the range on both curves.
                    if (!param_ok(pieces[j], t) || !param_ok(edge, plane_segment_param(&edge, x[q]))) continue;
                    double c = (double)j + t;
                    if (closed) {
                        // On a closed curve n and 0 are the same point; folding them together
                        // keeps a cut at the seam from counting twice.
                        if (std::fabs(c - n) <= kEps || (c < 0 && c >= -kEps)) c = 0;
                        if (c >= 0 && c < n) cuts.push_back(c);
                    } else if (c > kEps && c < n - kEps) {
                        cuts.push_back(c);
                    }
                }
            }
        std::sort(cuts.begin(), cuts.end());
        std::vector<double> merged;
        for (double c : cuts)
            if (merged.empty() || c - merged.back() >= kEps) merged.push_back(c);
        // One cut splits an open curve, but a closed one needs two to bound a portion.
        if (merged.empty() || (closed && merged.size() < 2)) return edit_fail(msg, msg_size, kMsgNoCut);
        // The defaults wrap round the seam. With n = 4, cuts 1 and 3 and the cursor at 3.5, lo
        // becomes 3 and hi stays 5; at 0.5, lo stays -1 and hi becomes 1.
        double lo = closed ? merged.back() - n : 0, hi = closed ? merged.front() + n : n;
        for (double c : merged) {
            if (c <= up) lo = c;
            if (c > up) {
                hi = c;
                break;
            }
        }
        EntityList parts{};
        if (closed) {
            // Keeps the complement of lo .. hi. Both cursor places in that example leave 1 .. 3,
            // while a cursor at 2 removes 1 .. 3 and leaves 3 .. 5.
            if (hi >= n) curve_emit_part(T, pieces.data(), pieces.size(), &parts, sign, hi - n, lo, F);
            else curve_emit_part(T, pieces.data(), pieces.size(), &parts, sign, hi, lo + n, F);
        } else {
            // Cuts 0.3 and 0.6 with the cursor at 0.4 leave 0 .. 0.3 and 0.6 .. 1. With no cut on
            // one side, that part is empty and is dropped.
            curve_emit_part(T, pieces.data(), pieces.size(), &parts, sign, 0, lo, F);
            curve_emit_part(T, pieces.data(), pieces.size(), &parts, sign, hi, n, F);
        }
        if (parts.count == 0) {
            entity_list_free(&parts);
            return edit_fail(msg, msg_size, kMsgNoCut);
        }
        undo_record(&doc->undo, d);
        // The first part keeps the target's place and handle, the others are appended as new
        // entities. The old record is destroyed here, so T must not be read afterwards.
        replace_target(doc, index, parts.items[0]);
        for (uint64_t i = 1; i < parts.count; ++i) {
            xdictionary_clone(d, d, &parts.items[i]);
            entity_list_append_new(&d->entities, parts.items[i]);
        }
        entity_list_forget_tail(&parts, 0);  // the records moved into the drawing
        entity_list_free(&parts);
        edit_commit(doc);
        return edit_ok(msg, msg_size);
    }

    if (closed) return edit_fail(msg, msg_size, kMsgNoRef);
    // The half of the curve holding the cursor decides which end moves: with three pieces, 1.2
    // means the start.
    const bool at_start = up < n / 2;
    const PlaneSegment &piece = at_start ? pieces.front() : pieces.back();
    bool found = false;
    double best = 0;
    for (const PlaneSegment &edge : edges) {
        Vec3 x[2];
        const int k = plane_segment_intersect(&piece, &edge, x);
        for (int q = 0; q < k; ++q) {
            if (!param_ok(edge, plane_segment_param(&edge, x[q]))) continue;
            double t = plane_segment_param(&piece, x[q]);
            if (at_start) {
                // Arc parameters run forward round the circle, so a full turn is subtracted to
                // look behind the start: on a quarter arc 3.5 becomes -0.5. A crossing on the arc
                // itself, say 0.5, becomes -3.5 and is refused by the sweep test below if nothing
                // nearer exists.
                if (piece.is_arc) t -= kTwoPi / std::fabs(piece.sweep);
                // The nearest crossing before the start is the largest negative parameter; past
                // the end it is the smallest above 1.
                if (t < -kEps && (!found || t > best)) {
                    best = t;
                    found = true;
                }
            } else if (t > 1.00000001 && (!found || t < best)) {
                best = t;
                found = true;
            }
        }
    }
    if (found && piece.is_arc) {
        const double sweep = at_start ? std::fabs(piece.sweep) * (1 - best) : std::fabs(piece.sweep) * best;
        // An extension that would meet or overlap the arc's other end is refused.
        if (sweep >= kTwoPi - kEps) found = false;
    }
    if (!found) return edit_fail(msg, msg_size, kMsgNoRef);
    const Vec3 p = world_of(piece, best, F);
    EntityRecord e = part_copy(T);
    if (T->type == ENTITY_LINE) {
        (at_start ? e.p0 : e.p1) = p;
    } else if (T->type == ENTITY_ARC || T->type == ENTITY_ELLIPSE) {
        if (at_start) {
            // The start moves back and the sweep grows by the same amount, so the far end stays
            // put: best = -0.5 gives 1.5 times the sweep.
            e.start_angle = T->start_angle + T->sweep * best;
            e.sweep = T->sweep * (1 - best);
        } else {
            e.sweep = T->sweep * best;
        }
    } else {
        Vertex4 *v = e.vertices;
        const uint64_t c = e.vertex_count;
        if (at_start) {
            v[0].x = p.x, v[0].y = p.y, v[0].z = p.z;
            if (piece.is_arc) v[0].w = sign * std::tan((1 - best) * piece.sweep / 4);
        } else {
            v[c - 1].x = p.x, v[c - 1].y = p.y, v[c - 1].z = p.z;
            // The last piece starts at the vertex before the end, so its bulge is stored there and
            // is recomputed for the longer arc.
            if (piece.is_arc) v[c - 2].w = sign * std::tan(best * piece.sweep / 4);
        }
        if (e.preserved) preserved_sync_points(&e);
    }
    undo_record(&doc->undo, d);
    replace_target(doc, index, e);
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}
