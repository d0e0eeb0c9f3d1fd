// Boundary search: edges of the UCS plane split where they meet, a planar half-edge graph
// traced into faces, the smallest face around the pick and the faces inside it.
#include "ops/boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ops/hatch.h"
#include "view/render_walk.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kParamEps = 1e-8;

const char kMsgLayer[] = "Current layer must be visible and unlocked.";
const char kMsgTooMany[] = "Too many boundary edges; hide unrelated layers.";
const char kMsgNoGeometry[] = "No boundary geometry in the current plane.";
const char kMsgOnEdge[] = "Pick inside the area, away from its boundary.";
const char kMsgComplex[] = "Boundary too complex; hide unrelated layers.";
const char kMsgNoArea[] = "No closed area surrounds this point in the current plane.";

// A straight piece in plane coordinates with z at 0. Arcs are already cut into chords when they
// get here.
struct Edge {
    Vec3 a, b;
};

// One direction of travel along a graph edge. The two directions are pushed as a pair and name
// each other as twin; next is the half-edge that follows on the same face and stays -1 until the
// turning rule has run.
struct HalfEdge {
    uint64_t from, to, twin;
    int64_t next;
    uint8_t visited;
};

// The arithmetic is unsigned, so negative cell numbers and overflow simply wrap. Distinct cells
// may share a hash, which is harmless because the lookup compares real distances.
uint64_t cell_hash(int64_t ix, int64_t iy)
{
    uint64_t h = (uint64_t)ix * 0x9E3779B97F4A7C15ull ^ ((uint64_t)iy + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
}

// Converting a double outside the int64_t range is undefined, so huge values are clamped first.
// The clamp at 4e18 also leaves room for the -1 and +1 neighbour steps of the lookup.
int64_t cell_of(double x, double cell)
{
    const double c = std::floor(x / cell);
    if (c > 4e18) return (int64_t)4e18;
    if (c < -4e18) return (int64_t)-4e18;
    return (int64_t)c;
}

// Builds all chains anew from the node array, since a node's bucket depends on the bucket count.
// The count must be a power of two because the mask buckets - 1 picks the bucket.
void nodes_rehash(BoundaryNodes *n, uint64_t buckets)
{
    free(n->bucket_heads);
    n->bucket_heads = static_cast<uint64_t *>(mem_alloc_checked(buckets * sizeof(uint64_t)));
    memset(n->bucket_heads, 0, buckets * sizeof(uint64_t));
    n->bucket_count = buckets;
    for (uint64_t i = 0; i < n->count; ++i) {
        const uint64_t b = cell_hash(cell_of(n->items[i].x, n->cell), cell_of(n->items[i].y, n->cell)) & (buckets - 1);
        n->next_in_bucket[i] = n->bucket_heads[b];
        // Links hold the index plus one, so the zero-filled head array means empty buckets and a
        // chain ends at 0.
        n->bucket_heads[b] = i + 1;
    }
}

Vec3 edge_point(const Edge &e, double t)
{
    return Vec3{e.a.x + (e.b.x - e.a.x) * t, e.a.y + (e.b.y - e.a.y) * t, 0};
}

double dist2d(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Appends the edges of one collected piece list (arcs cut into chords).
void pieces_to_edges(const PlaneSegmentList &pieces, std::vector<Edge> *edges)
{
    for (uint64_t i = 0; i < pieces.count; ++i) {
        const PlaneSegment &s = pieces.items[i];
        if (!s.is_arc) {
            // Pieces without length are dropped here because the pick test later divides by the
            // squared edge length.
            if (dist2d(s.start, s.end) > 1e-10) edges->push_back(Edge{Vec3{s.start.x, s.start.y, 0}, Vec3{s.end.x, s.end.y, 0}});
            continue;
        }
        // The chord count follows the sweep: a quarter turn gives 256 / 4 = 64 chords. Taking off
        // 1e-9 before rounding up keeps a rounding error from turning 64 into 65.
        int n = (int)std::ceil(std::fabs(s.sweep) * kBoundaryArcChordsPerTurn / kTwoPi - 1e-9);
        if (n < 1) n = 1;
        Vec3 prev = plane_segment_point_at(&s, 0);
        for (int k = 1; k <= n; ++k) {
            const Vec3 p = plane_segment_point_at(&s, (double)k / n);
            if (dist2d(prev, p) > 1e-10) edges->push_back(Edge{Vec3{prev.x, prev.y, 0}, Vec3{p.x, p.y, 0}});
            prev = p;
        }
    }
}

// Shoelace sum, positive for a counter-clockwise outline and negative for a clockwise one. The
// unit square taken counter-clockwise adds up to 2 and returns 1. The tracing relies on the sign
// to tell areas from outer contours.
double face_area(const std::vector<Vertex4> &f)
{
    double s = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const Vertex4 &a = f[i], &b = f[(i + 1) % f.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s / 2;
}

// Removes vertices whose neighbours meet, and collinear or spike vertices.
void face_clean(std::vector<Vertex4> *f, double tol)
{
    bool removed = true;
    // A removal gives the neighbours new neighbours, so the scan starts again after each one. It
    // stops at two vertices, which the caller then rejects as no face.
    while (removed && f->size() > 2) {
        removed = false;
        const size_t n = f->size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex4 &p = (*f)[(i + n - 1) % n], &v = (*f)[i], &q = (*f)[(i + 1) % n];
            const double d1x = v.x - p.x, d1y = v.y - p.y, d2x = q.x - v.x, d2y = q.y - v.y;
            const bool meet = std::hypot(q.x - p.x, q.y - p.y) <= tol;
            // The cross product is compared with the side lengths times the tolerance, so the test
            // limits a distance and not an angle. For (0,0), (1,0), (2,0) it is 0 and the middle
            // vertex goes.
            const bool flat = std::fabs(d1x * d2y - d1y * d2x) <= (std::hypot(d1x, d1y) + std::hypot(d2x, d2y)) * tol;
            if (meet || flat) {
                f->erase(f->begin() + (long)i);
                removed = true;
                break;
            }
        }
    }
}

// Turns plane coordinates back into world coordinates. The bulge of each vertex is 0, so arcs come
// back as their chords.
EntityRecord face_entity(const Document *doc, const std::vector<Vertex4> &f, PlaneFrame frame)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, doc->drawing.current_layer);
    e.closed = 1;
    e.normal = frame.normal;
    entity_set_vertex_count(&e, f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        const Vec3 w = plane_to_world(frame, f[i].x, f[i].y);
        e.vertices[i] = Vertex4{w.x, w.y, w.z, 0};
    }
    return e;
}

bool fail(std::vector<std::vector<Vertex4>> *, char *msg, size_t msg_size, const char *text)
{
    return edit_fail(msg, msg_size, text);
}

}  // namespace

void plane_edge_collect(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    PlaneEdgeCollector *c = static_cast<PlaneEdgeCollector *>(user);
    // A segment with both ends on the plane lies wholly in it. One that merely crosses the plane
    // is dropped and adds no point to the boundary.
    if (!plane_contains_point(c->frame, a) || !plane_contains_point(c->frame, b)) return;
    plane_segment_push(c->list, plane_segment_line(plane_coords(c->frame, a), plane_coords(c->frame, b)));
}

// Merges points that lie within the tolerance, so pieces that meet share a node. All calls on one
// set of nodes must pass the same tolerance, because the cell size is fixed by the first call.
uint64_t node_find_or_add(BoundaryNodes *n, double tolerance, Vec3 p)
{
    if (n->bucket_count == 0) {
        n->cell = tolerance > 0 ? tolerance : 1e-8;
        nodes_rehash(n, 1024);
    }
    const int64_t cx = cell_of(p.x, n->cell), cy = cell_of(p.y, n->cell);
    uint64_t best = UINT64_MAX;
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
            const uint64_t b = cell_hash(cx + dx, cy + dy) & (n->bucket_count - 1);
            for (uint64_t k = n->bucket_heads[b]; k; k = n->next_in_bucket[k - 1]) {
                const uint64_t i = k - 1;
                // Taking the lowest index makes the result independent of the chain order, which
                // changes with each rehash.
                if (i < best && dist2d(n->items[i], p) <= tolerance) best = i;
            }
        }
    if (best != UINT64_MAX) return best;
    // Both arrays share one capacity and must grow together, because next_in_bucket is indexed by
    // node. The capacity runs 64, 128, 256 and so on.
    if (n->count == n->capacity) {
        n->capacity = n->capacity ? n->capacity * 2 : 64;
        n->items = static_cast<Vec3 *>(mem_realloc_checked(n->items, n->capacity * sizeof(Vec3)));
        n->next_in_bucket = static_cast<uint64_t *>(mem_realloc_checked(n->next_in_bucket, n->capacity * sizeof(uint64_t)));
    }
    const uint64_t i = n->count++;
    n->items[i] = p;
    const uint64_t b = cell_hash(cx, cy) & (n->bucket_count - 1);
    n->next_in_bucket[i] = n->bucket_heads[b];
    n->bucket_heads[b] = i + 1;
    // Keeps the table at most half full: with 1024 buckets the 513th node raises it to 4096. The
    // new node is already counted, so the rehash links it again with the others.
    if (n->count * 2 > n->bucket_count) nodes_rehash(n, n->bucket_count * 4);
    return i;
}

void boundary_nodes_free(BoundaryNodes *n)
{
    free(n->items);
    free(n->bucket_heads);
    free(n->next_in_bucket);
    *n = BoundaryNodes{};
}

// Collects edges, splits them where they meet, joins the pieces into a graph, traces its faces and
// picks the smallest one around the point. The result and the islands are written after the last
// failure exit, so a false return leaves both untouched.
bool boundary_from_point(Document *doc, EntityRecord *out, EntityList *islands, char *msg, size_t msg_size,
                         Vec3 pick)
{
    const Drawing *d = &doc->drawing;
    // The result is created on the current layer, hence the check before any work.
    if (d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count &&
        (!d->layers[d->current_layer].on || d->layers[d->current_layer].locked))
        return edit_fail(msg, msg_size, kMsgLayer);

    PlaneFrame frame{doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis, vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis)};
    std::vector<Edge> edges;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord *e = &d->entities.items[i];
        // Entities on layers that are off do not bound an area; those on locked layers still do.
        if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count && !d->layers[e->layer].on) continue;
        PlaneSegmentList pieces{};
        if (e->type == ENTITY_INSERT) {
            // The copy gets a list that holds just this INSERT, so the render walk expands this
            // one block reference while the layers and blocks come from the same drawing.
            Drawing one = *d;
            EntityListOfOne holder;
            one.entities = *entity_list_of_one(&holder, e);
            PlaneEdgeCollector collector{frame, &pieces};
            RenderSink sink{};
            sink.on_segment = plane_edge_collect;
            sink.user = &collector;
            sink.pixels_per_unit = 100;
            render_drawing(&one, &sink);
        } else {
            entity_plane_segments(e, &pieces, true, frame);
        }
        pieces_to_edges(pieces, &edges);
        plane_segment_list_free(&pieces);
        // Checked after each entity and after its pieces are freed, so the early return leaks
        // nothing.
        if (edges.size() > kBoundaryEdgesMax) return edit_fail(msg, msg_size, kMsgTooMany);
    }
    if (edges.empty()) return edit_fail(msg, msg_size, kMsgNoGeometry);

    const Vec3 P3 = plane_coords(frame, pick);
    const Vec3 P{P3.x, P3.y, 0};
    double size = 1;
    // The tolerance grows with the extent of the geometry, measured from the first edge's start.
    // Up to an extent of 10 the floor of 1e-8 holds; an extent of 1000 gives 1e-6.
    for (const Edge &e : edges) size = std::max(size, dist2d(e.a, edges[0].a));
    const double tol = std::max(size * 1e-9, 1e-8);

    for (const Edge &e : edges) {
        const double lx = e.b.x - e.a.x, ly = e.b.y - e.a.y;
        // Parameter of the point on the edge nearest to the pick, clamped to the ends. A pick
        // within the tolerance of an edge is refused because it would have no clear side.
        double t = ((P.x - e.a.x) * lx + (P.y - e.a.y) * ly) / (lx * lx + ly * ly);
        t = std::clamp(t, 0.0, 1.0);
        if (dist2d(edge_point(e, t), P) <= tol) return edit_fail(msg, msg_size, kMsgOnEdge);
    }

    // Splitting: pairs of edges whose boxes meet, found by a sweep over the smallest u.
    const size_t ne = edges.size();
    // The ends 0 and 1 are in each list from the start, so an edge that meets nothing still yields
    // one piece.
    std::vector<std::vector<double>> splits(ne, std::vector<double>{0.0, 1.0});
    std::vector<size_t> order(ne);
    for (size_t i = 0; i < ne; ++i) order[i] = i;
    auto umin = [&](size_t i) { return std::min(edges[i].a.x, edges[i].b.x); };
    auto umax = [&](size_t i) { return std::max(edges[i].a.x, edges[i].b.x); };
    auto vmin = [&](size_t i) { return std::min(edges[i].a.y, edges[i].b.y); };
    auto vmax = [&](size_t i) { return std::max(edges[i].a.y, edges[i].b.y); };
    // Equal left ends are ordered by index, so the sweep runs in the same order each time.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return umin(a) < umin(b) || (umin(a) == umin(b) && a < b); });
    uint64_t added = 0;
    // The budget is shared by all edges. A false return means that it is spent and the search must
    // stop.
    auto add_split = [&](size_t edge, double t) -> bool {
        splits[edge].push_back(t);
        return ++added <= kBoundarySplitsMax;
    };
    auto inner = [](double t) { return t > kParamEps && t < 1 - kParamEps; };
    for (size_t oi = 0; oi < ne; ++oi) {
        const size_t a0 = order[oi];
        const double reach = umax(a0) + tol;
        // Edges are sorted by their left end, so the first one that starts beyond the reach of a0
        // ends the inner loop: those after it start no earlier.
        for (size_t oj = oi + 1; oj < ne && umin(order[oj]) <= reach; ++oj) {
            size_t i = a0, j = order[oj];
            if (i > j) std::swap(i, j);
            if (vmin(i) > vmax(j) + tol || vmin(j) > vmax(i) + tol) continue;
            if (umin(i) > umax(j) + tol || umin(j) > umax(i) + tol) continue;
            const PlaneSegment si = plane_segment_line(edges[i].a, edges[i].b);
            const PlaneSegment sj = plane_segment_line(edges[j].a, edges[j].b);
            Vec3 x[2];
            if (plane_segment_intersect(&si, &sj, x) > 0) {
                const double ti = plane_segment_param(&si, x[0]), tj = plane_segment_param(&sj, x[0]);
                // The meeting point may lie beyond the end of an edge, so both parameters must
                // fall within 0 to 1, give or take the margin.
                if (ti < -kParamEps || ti > 1.00000001 || tj < -kParamEps || tj > 1.00000001) continue;
                // A point at an edge's own end needs no split. Where (4,0)-(4,5) stands on
                // (0,0)-(10,0), the long edge is split at 0.4 and the short one stays whole.
                if (inner(ti) && !add_split(i, ti)) return edit_fail(msg, msg_size, kMsgComplex);
                if (inner(tj) && !add_split(j, tj)) return edit_fail(msg, msg_size, kMsgComplex);
                continue;
            }
            // Without a crossing point the edges may still overlap on one line, so the ends of
            // each are tested against the other. (0,0)-(4,0) and (2,0)-(6,0) are both split at
            // 0.5; the shared piece then occurs twice and the graph keeps one.
            const size_t ends_of[2] = {i, j}, other_of[2] = {j, i};
            for (int k = 0; k < 2; ++k) {
                const Edge &own = edges[ends_of[k]];
                const PlaneSegment so = plane_segment_line(edges[other_of[k]].a, edges[other_of[k]].b);
                for (Vec3 end : {own.a, own.b}) {
                    const double t = plane_segment_param(&so, end);
                    if (inner(t) && dist2d(edge_point(edges[other_of[k]], t), end) <= tol &&
                        !add_split(other_of[k], t))
                        return edit_fail(msg, msg_size, kMsgComplex);
                }
            }
        }
    }

    // Graph.
    BoundaryNodes nodes{};
    std::vector<HalfEdge> half;
    std::vector<std::vector<uint64_t>> leaving;
    bool complex = false;
    for (size_t e = 0; e < ne && !complex; ++e) {
        std::vector<double> &s = splits[e];
        // Splits were added in the order they were found. Sorting makes neighbouring values the
        // ends of one piece.
        std::sort(s.begin(), s.end());
        for (size_t k = 0; k + 1 < s.size(); ++k) {
            const Vec3 A = edge_point(edges[e], s[k]), B = edge_point(edges[e], s[k + 1]);
            if (dist2d(A, B) <= tol) continue;
            const uint64_t na = node_find_or_add(&nodes, tol, A), nb = node_find_or_add(&nodes, tol, B);
            // leaving needs a slot for each node before it is indexed, also when the piece is then
            // dropped.
            if (leaving.size() < nodes.count) leaving.resize(nodes.count);
            if (na == nb) continue;
            bool exists = false;
            // Coincident pieces must give one graph edge. A second one would form an empty face
            // between the two and disturb the turning rule.
            for (uint64_t h : leaving[na]) exists = exists || half[h].to == nb;
            for (uint64_t h : leaving[nb]) exists = exists || half[h].to == na;
            if (exists) continue;
            if (half.size() >= kBoundaryHalfEdgesMax) {
                // A flag is used instead of a return so that the nodes are freed in one place
                // after both loops.
                complex = true;
                break;
            }
            const uint64_t h = half.size();
            half.push_back(HalfEdge{na, nb, h + 1, -1, 0});
            half.push_back(HalfEdge{nb, na, h, -1, 0});
            leaving[na].push_back(h);
            leaving[nb].push_back(h + 1);
        }
    }
    if (complex) {
        boundary_nodes_free(&nodes);
        return edit_fail(msg, msg_size, kMsgComplex);
    }

    // Turning rule: the sharpest left turn at every node.
    for (uint64_t h = 0; h < half.size(); ++h) {
        const Vec3 a = nodes.items[half[h].from], b = nodes.items[half[h].to];
        // Direction from the arrival node back to where the half-edge came from. Turning clockwise
        // from it, the first half-edge met is the sharpest left turn.
        const double back = std::atan2(a.y - b.y, a.x - b.x);
        int64_t best = -1;
        double best_delta = 0;
        const std::vector<uint64_t> &out_b = leaving[half[h].to];
        for (size_t k = out_b.size(); k-- > 0;) {
            const uint64_t c = out_b[k];
            if (c == half[h].twin) continue;
            const Vec3 q = nodes.items[half[c].to];
            // Arriving eastwards, back is 180 degrees. A way north gives 90, straight on 180 and
            // south 270, so north wins. Bounded areas are therefore traced counter-clockwise.
            double delta = std::fmod(back - std::atan2(q.y - b.y, q.x - b.x), kTwoPi);
            if (delta < 0) delta += kTwoPi;
            if (best < 0 || delta < best_delta) {
                best = (int64_t)c;
                best_delta = delta;
            }
        }
        // At a dead end the walk returns along the twin. The spike this leaves in the outline is
        // taken out by face_clean.
        half[h].next = best < 0 ? (int64_t)half[h].twin : best;
    }

    // Faces.
    std::vector<std::vector<Vertex4>> faces;
    std::vector<double> areas;
    size_t best = SIZE_MAX;
    double best_area = INFINITY;
    for (uint64_t s = 0; s < half.size(); ++s) {
        if (half[s].visited) continue;
        std::vector<Vertex4> f;
        uint64_t h = s;
        bool closed = false;
        for (;;) {
            half[h].visited = 1;
            const Vec3 p = nodes.items[half[h].from];
            f.push_back(Vertex4{p.x, p.y, 0, 0});
            h = (uint64_t)half[h].next;
            if (h == s) {
                closed = true;
                break;
            }
            // Running into a half-edge already used, other than the start, means that the walk
            // cannot close. Without this exit it could circle for ever.
            if (half[h].visited) break;
        }
        if (!closed || f.size() < 3) continue;
        face_clean(&f, tol);
        if (f.size() < 3) continue;
        const double area = face_area(f);
        // Outer contours run clockwise and have a negative area, so they drop out here together
        // with slivers. The negated comparison also rejects a NaN.
        if (!(area > tol * tol)) continue;
        // Must be worked out before the outline is moved into faces, which leaves f without its
        // vertices.
        const bool inside = point_in_polygon(f.data(), f.size(), P.x, P.y);
        faces.push_back(std::move(f));
        areas.push_back(area);
        if (area < best_area && inside) {
            best_area = area;
            best = faces.size() - 1;
        }
    }
    // The faces hold copies of the coordinates, so the nodes can go before the remaining exits.
    boundary_nodes_free(&nodes);
    if (best == SIZE_MAX) return fail(&faces, msg, msg_size, kMsgNoArea);

    if (islands) {
        for (size_t k = 0; k < faces.size(); ++k) {
            // An island must be smaller than the chosen area by more than the tolerance squared
            // and have all its vertices inside it. Areas nested within an island pass the same
            // test and are listed too.
            if (k == best || !(areas[k] < best_area - tol * tol)) continue;
            bool all_in = true;
            for (const Vertex4 &v : faces[k])
                if (!point_in_polygon(faces[best].data(), faces[best].size(), v.x, v.y)) {
                    all_in = false;
                    break;
                }
            if (all_in) entity_list_append_new(islands, face_entity(doc, faces[k], frame));
        }
    }
    *out = face_entity(doc, faces[best], frame);
    return edit_ok(msg, msg_size);
}

bool bpoly_create(Document *doc, char *msg, size_t msg_size, Vec3 pick)
{
    EntityRecord poly{};
    if (!boundary_from_point(doc, &poly, nullptr, msg, msg_size, pick)) return false;
    // Recorded after the search has succeeded and before the append, so a failed pick leaves no
    // undo step.
    undo_record(&doc->undo, &doc->drawing);
    entity_list_append_new(&doc->drawing.entities, poly);
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

bool hatch_from_point(Document *doc, EntityRecord *out, char *msg, size_t msg_size, Vec3 pick)
{
    EntityRecord boundary{};
    EntityList islands{};
    if (!boundary_from_point(doc, &boundary, &islands, msg, msg_size, pick)) {
        entity_list_free(&islands);
        return false;
    }
    const PlaneFrame frame{doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis,
                           vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis)};
    EntityRecord h = hatch_new(doc);
    // The chosen outline is added with flag 1 and the islands with 0. Loops are stored in plane
    // coordinates, so the frame must be the same UCS plane that the search used.
    hatch_add_loop(h.hatch, 1, entity_to_plane_local(&boundary, frame));
    for (uint64_t i = 0; i < islands.count; ++i)
        hatch_add_loop(h.hatch, 0, entity_to_plane_local(&islands.items[i], frame));
    entity_destroy(&boundary);
    entity_list_free(&islands);
    *out = h;
    return edit_ok(msg, msg_size);
}
