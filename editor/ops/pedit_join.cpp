// PEDIT Join: lines, arcs, splines and polylines appended to the end of the target polyline.
#include <cmath>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "model/pline_fit_ops.h"

namespace {

// Extends the polyline being edited with the selected entities, working on clones so that a
// refused join leaves the drawing as it was. pedit_join_finish scans the list and calls
// pedit_join_one on selected entries until a whole pass joins nothing. A join picks the closest
// pair of ends, turns the pieces so that T's last vertex faces C's first, then merges or bridges
// those two vertices. doc->pedit_target is a list index, so erasing an earlier entry has to move
// it.
Vec3 vtx(const Vertex4 &v) { return Vec3{v.x, v.y, v.z}; }

void decurve_fitted(EntityRecord *e)
{
    if (e->fit && e->fit->mode != 0) pline_decurve(e);
}

// Appends C's vertices from `from` on to T; C's records follow to T's slots from `slot`.
void append_vertices(EntityRecord *T, const EntityRecord *C, uint64_t from, uint64_t slot)
{
    // Needs from <= C->vertex_count, or the unsigned difference wraps; the callers pass 0 or 1 and
    // have already refused an empty C.
    const uint64_t old = T->vertex_count, add = C->vertex_count - from;
    Vertex4 *v = static_cast<Vertex4 *>(mem_calloc_checked(old + add, sizeof(Vertex4)));
    memcpy(v, T->vertices, old * sizeof(Vertex4));
    memcpy(v + old, C->vertices + from, add * sizeof(Vertex4));
    free(T->vertices);
    T->vertices = v;
    T->vertex_count = old + add;
    PlineFitData *fit = pline_fit_get(T);
    if (!fit || !C->fit) return;
    // Records must land beside their vertices. With 4 old vertices, a bridge passes slot 4, so
    // record 0 goes to 4; a merge skips C's vertex 0 and passes slot 3, so record 1 goes to 4.
    for (uint64_t i = 0; i < C->fit->record_count; ++i)
        if (slot + i < fit->record_count && slot + i != old - 1) fit->records[slot + i] = C->fit->records[i];
}

// Joins the candidate into the target; true when it was joined and removed from the drawing.
bool pedit_join_one(Document *doc, uint64_t candidate)
{
    EntityList *l = &doc->drawing.entities;
    const uint64_t target = doc->pedit_target;
    if (candidate == target || !pedit_target_valid(doc, candidate) || target >= l->count) return false;
    if (l->items[target].type != ENTITY_POLYLINE || l->items[target].closed) return false;
    EntityRecord C = entity_clone(&l->items[candidate]);
    if (!pline_from_curve(&C) || C.closed || C.vertex_count == 0) {
        entity_destroy(&C);
        return false;
    }
    EntityRecord T = entity_clone(&l->items[target]);
    decurve_fitted(&T);
    decurve_fitted(&C);
    if (T.vertex_count == 0) {
        entity_destroy(&T);
        entity_destroy(&C);
        return false;
    }
    Vec3 t0 = vtx(T.vertices[0]), t1 = vtx(T.vertices[T.vertex_count - 1]);
    Vec3 c0 = vtx(C.vertices[0]), c1 = vtx(C.vertices[C.vertex_count - 1]);
    // The index of the smallest distance doubles as the reversal code below: 2 and 3 use T's first
    // vertex, so T is turned; 1 and 3 use C's last vertex, so C is turned. On a tie the lower
    // index wins.
    const double d[4] = {vec3_distance(t1, c0), vec3_distance(t1, c1), vec3_distance(t0, c0), vec3_distance(t0, c1)};
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (d[k] < d[best]) best = k;
    bool refuse = d[best] > std::fmax(doc->pedit_join_fuzz, 1e-7);
    bool arcs = false;
    for (uint64_t i = 0; i < T.vertex_count; ++i) arcs |= std::fabs(T.vertices[i].w) > 1e-12;
    for (uint64_t i = 0; i < C.vertex_count; ++i) arcs |= std::fabs(C.vertices[i].w) > 1e-12;
    // A nonzero w makes a segment an arc in the XY plane, so once either piece has one, C must sit
    // at T's height.
    for (uint64_t i = 0; arcs && !refuse && i < C.vertex_count; ++i)
        if (std::fabs(C.vertices[i].z - T.vertices[0].z) > 1e-7) refuse = true;
    if (!refuse) {
        if (best == 2 || best == 3) pline_reverse(&T);
        if (best == 1 || best == 3) pline_reverse(&C);
        const uint64_t n = T.vertex_count;
        // B refers into T.vertices, which append_vertices frees, so writes through B have to come
        // before that call.
        Vertex4 &B = T.vertices[n - 1];
        Vec3 C0 = vtx(C.vertices[0]);
        double g = vec3_distance(vtx(B), C0);
        bool merge = g <= 1e-7;
        if (!merge) {
            // Type 1 bridges the gap with a straight segment. A piece with a single vertex has no
            // direction to extend, so it is bridged whatever the type.
            bool add = doc->pedit_join_type == 1 || n < 2 || C.vertex_count < 2;
            if (!add) {
                const Vertex4 &A = T.vertices[n - 2];
                Vec3 d1 = vec3_sub(vtx(B), vtx(A)), d2 = vec3_sub(vtx(C.vertices[1]), C0);
                double cz = vec3_cross(d1, d2).z;
                bool flat = std::fabs(B.z - C0.z) < 1e-7;
                if (std::fabs(cz) > 1e-12 && flat && std::fabs(A.w) + std::fabs(C.vertices[0].w) < 1e-12) {
                    // Crossing of the two end lines. With A (0,0), B (4,0), C0 (5,1) and C's next
                    // vertex (5,3), cz is 8 and the scale is 10 / 8, which puts X at (5,0).
                    Vec3 X = vec3_add(vtx(A), vec3_scale(vec3_cross(vec3_sub(C0, vtx(A)), d2).z / cz, d1));
                    B.x = C.vertices[0].x = X.x;
                    B.y = C.vertices[0].y = X.y;
                    merge = true;
                } else if (vec3_length(vec3_cross(vec3_sub(C0, vtx(B)), d1)) < std::fmax(vec3_length(d1), 1) * 1e-8 &&
                           flat) {
                    B.x = C.vertices[0].x = (B.x + C0.x) / 2;
                    B.y = C.vertices[0].y = (B.y + C0.y) / 2;
                    merge = true;
                } else if (doc->pedit_join_type == 0) {
                    refuse = true;
                } else {
                    add = true;
                }
                if (merge) B.z = C.vertices[0].z;
            }
            if (!refuse && add) {
                B.w = 0;
                append_vertices(&T, &C, 0, n);
            }
        }
        if (!refuse && merge) {
            // w belongs to the segment leaving a vertex, so the shared vertex takes C's first
            // bulge.
            B.w = C.vertices[0].w;
            append_vertices(&T, &C, 1, n - 1);
        }
    }
    if (refuse) {
        entity_destroy(&T);
        entity_destroy(&C);
        return false;
    }
    // Ends that now coincide become one vertex plus the closed flag; keeping both would leave a
    // zero-length closing segment.
    if (T.vertex_count > 2 && vec3_distance(vtx(T.vertices[0]), vtx(T.vertices[T.vertex_count - 1])) < 1e-7) {
        T.vertex_count--;
        if (T.fit && T.fit->record_count > T.vertex_count) T.fit->record_count = T.vertex_count;
        T.closed = 1;
    }
    preserved_free(T.preserved);
    T.preserved = nullptr;
    entity_destroy(&C);
    entity_destroy(&l->items[target]);
    l->items[target] = T;
    entity_list_erase(l, candidate, 1);
    // Erasing index 2 moves a target at 5 down to 4.
    if (candidate < target) doc->pedit_target = target - 1;
    return true;
}

}  // namespace

// The snapshot is taken before joining and recorded only when something was joined, so a Join
// that joins nothing leaves the undo and redo history exactly as it was.
void pedit_join_finish(Document *doc)
{
    Drawing *before = drawing_clone(&doc->drawing);
    const uint64_t target_before = doc->pedit_target;
    int32_t joined = 0;
    // Each join restarts the scan, because indexes have shifted and the longer target may now
    // reach an entry refused earlier. A success removes an entry, so the loop ends.
    for (bool again = true; again;) {
        again = false;
        for (uint64_t i = 0; i < doc->drawing.entities.count; ++i) {
            if (i == doc->pedit_target || !doc->drawing.entities.items[i].selected) continue;
            if (pedit_join_one(doc, i)) {
                joined++;
                again = true;
                break;
            }
        }
    }
    if (joined > 0) {
        UndoHistory *h = &doc->undo;
        if (h->undo_count >= kUndoLimit) {
            memmove(doc->pedit_undo_targets, doc->pedit_undo_targets + 1,
                    (kPeditUndoLimit - 1) * sizeof doc->pedit_undo_targets[0]);
            if (doc->pedit_undo_base > 0) doc->pedit_undo_base--;
        }
        // The snapshot holds the list as it was before the joins, so it is paired with the old
        // target index, not the current one.
        doc->pedit_undo_targets[h->undo_count < kPeditUndoLimit - 1 ? h->undo_count : kPeditUndoLimit - 1] =
            target_before;
        document_push_undo(doc, before);
        edit_commit(doc);
    } else {
        drawing_release(before);
    }
    log_printf(doc, "PEDIT joined %d object(s).", joined);
    doc->pedit_mode = 2;
    doc->command_step = 1;
    str_copy_bounded(doc->prompt, sizeof doc->prompt,
                     "PEDIT [Close/Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo/eXit]:");
}
