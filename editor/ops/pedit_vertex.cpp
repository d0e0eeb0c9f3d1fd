// PEDIT vertex editor: walking the current vertex, Break, Straighten, Insert, Move, Tangent, Width.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/pedit.h"
#include "model/pline_fit_ops.h"

namespace {

// Runs the vertex-editing prompts as a state machine kept in doc->pedit_mode: 4 is the vertex
// menu, 5 insert, 6 move, 7 tangent, 8 and 9 the two widths, 10 and 11 the second vertex for break
// and straighten. Typed text enters through pedit_vertex_option and points through
// pedit_vertex_point. An edit pushes undo first, looks the target up again, changes it, commits
// and goes back to the menu. doc->pedit_vertex is the current vertex and counts control points
// while a fit is active.
constexpr uint64_t kVertexLimit = 8192;
constexpr double kPi = 3.14159265358979323846;
const char kSecondVertex[] = "Choose second vertex [Next/Previous/Go/eXit]:";

bool kw(const char *text, const char *full, const char *abbrev)
{
    return str_compare_nocase(text, full) == 0 || str_compare_nocase(text, abbrev) == 0;
}

// Returns a pointer into the entity list, or null when the index is past the end or names
// something other than a polyline. Editing code calls it again after pedit_undo_push instead of
// keeping the old pointer.
EntityRecord *target(Document *doc)
{
    EntityList *l = &doc->drawing.entities;
    if (doc->pedit_target >= l->count || l->items[doc->pedit_target].type != ENTITY_POLYLINE) return nullptr;
    return &l->items[doc->pedit_target];
}

// With a fit active the user walks the control points, not the vertices of the curve drawn from
// them.
uint64_t vertex_count(const EntityRecord *e) { return e->fit && e->fit->mode != 0 ? e->fit->control_count : e->vertex_count; }

void set_state(Document *doc, int32_t state, const char *prompt)
{
    doc->pedit_mode = state;
    doc->command_step = 1;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, prompt);
}

void back_to_vertex(Document *doc)
{
    doc->pedit_mode = 4;
    pedit_prompt(doc);
}

void drop_preserved(EntityRecord *e)
{
    preserved_free(e->preserved);
    e->preserved = nullptr;
}

// Hands back the mode it removed so that refit can restore the curve after an edit.
// break_straighten ignores it, so its result stays uncurved.
int32_t decurve(EntityRecord *e)
{
    int32_t mode = e->fit ? e->fit->mode : 0;
    if (mode != 0) pline_decurve(e);
    return mode;
}

void refit(EntityRecord *e, int32_t mode)
{
    if (mode != 0) pline_fit_apply(e, mode);
}

// Both bounds are kept, and from must not exceed to, or the unsigned size wraps.
void keep_range(EntityRecord *e, uint64_t from, uint64_t to)
{
    uint64_t *list = static_cast<uint64_t *>(mem_calloc_checked(to - from + 1, sizeof(uint64_t)));
    for (uint64_t i = from; i <= to; ++i) list[i - from] = i;
    pline_select_vertices(e, list, to - from + 1);
    free(list);
}

void break_straighten(Document *doc, bool do_break)
{
    EntityRecord *e = target(doc);
    if (!e) return;
    const uint64_t n = vertex_count(e);
    uint64_t b = doc->pedit_marked_vertex < doc->pedit_vertex ? doc->pedit_marked_vertex : doc->pedit_vertex;
    uint64_t f = doc->pedit_marked_vertex < doc->pedit_vertex ? doc->pedit_vertex : doc->pedit_marked_vertex;
    // Refuses breaks on an open polyline that would remove it whole or leave it unchanged. With 5
    // vertices, the pairs 0-0, 0-4 and 4-4 are refused, while 2-2 splits it at vertex 2. The test
    // precedes the undo push, so a refusal adds no undo step.
    if (do_break && !e->closed && ((b == 0 && (f == 0 || f + 1 == n)) || (b == f && f + 1 == n))) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Break requires at least one interior vertex.");
        back_to_vertex(doc);
        return;
    }
    pedit_undo_push(doc);
    e = target(doc);
    decurve(e);
    drop_preserved(e);
    const uint64_t m = e->vertex_count;
    if (!do_break) {
        if (b != f) {
            // Keeps both marked vertices and drops those between: 6 vertices with b 1 and f 4
            // leave 0, 1, 4, 5.
            uint64_t *list = static_cast<uint64_t *>(mem_calloc_checked(m, sizeof(uint64_t)));
            uint64_t c = 0;
            for (uint64_t i = 0; i <= b; ++i) list[c++] = i;
            for (uint64_t i = f; i < m; ++i) list[c++] = i;
            pline_select_vertices(e, list, c);
            free(list);
        }
        // Clearing the bulge makes the segment leaving b straight; when b equals f this is the
        // whole edit.
        e->vertices[b].w = 0;
        doc->pedit_vertex = b;
    } else if (e->closed) {
        // Opens the loop by walking from f past the end round to b. The extra slot is for b equal
        // to f, where that vertex is listed twice: 4 vertices broken at 2 give 2, 3, 0, 1, 2.
        uint64_t *list = static_cast<uint64_t *>(mem_calloc_checked(m + 1, sizeof(uint64_t)));
        uint64_t c = 0;
        for (uint64_t i = f; i < m; ++i) list[c++] = i;
        for (uint64_t i = 0; i <= b; ++i) list[c++] = i;
        pline_select_vertices(e, list, c);
        free(list);
        e->closed = 0;
        doc->pedit_vertex = 0;
    } else if (b == 0) {
        keep_range(e, f, m - 1);
        doc->pedit_vertex = 0;
    } else if (f + 1 == m) {
        keep_range(e, 0, b);
        doc->pedit_vertex = b;
    } else {
        // The tail is cloned before e is cut, since keep_range discards the vertices it leaves
        // out. Appending changes the list that e points into, so e is not used afterwards.
        EntityRecord tail = entity_clone(e);
        tail.handle = 0;
        tail.selected = 0;
        keep_range(&tail, f, m - 1);
        keep_range(e, 0, b);
        entity_list_append_new(&doc->drawing.entities, tail);
        doc->pedit_vertex = b;
    }
    edit_commit(doc);
    back_to_vertex(doc);
}

bool read_nonnegative(const char *text, double *out)
{
    double v;
    if (!parse_number(text, &v) || !std::isfinite(v) || v < 0) return false;
    *out = v;
    return true;
}

void set_tangent(Document *doc, double radians, bool refit_now)
{
    pedit_undo_push(doc);
    EntityRecord *e = target(doc);
    PlineFitData *fit = pline_fit_get(e);
    if (fit && doc->pedit_vertex < fit->record_count) {
        fit->records[doc->pedit_vertex].tangent_set = 1;
        fit->records[doc->pedit_vertex].tangent_angle = radians;
    }
    if (refit_now) {
        if (fit && fit->mode != 0) pline_fit_apply(e, fit->mode);
        drop_preserved(e);
    }
    edit_commit(doc);
    back_to_vertex(doc);
}

}  // namespace

// The list may reorder or repeat indexes, so new arrays are filled before the old ones are freed.
// Fit records follow the same list and end with the same count as the vertices; a count of 0
// leaves null arrays.
void pline_select_vertices(EntityRecord *e, const uint64_t *list, uint64_t count)
{
    Vertex4 *v = count ? static_cast<Vertex4 *>(mem_calloc_checked(count, sizeof(Vertex4))) : nullptr;
    for (uint64_t i = 0; i < count; ++i) v[i] = e->vertices[list[i]];
    if (e->fit) {
        PlineVertexData *r = count ? static_cast<PlineVertexData *>(mem_calloc_checked(count, sizeof(PlineVertexData))) : nullptr;
        for (uint64_t i = 0; i < count; ++i)
            if (list[i] < e->fit->record_count) r[i] = e->fit->records[list[i]];
        free(e->fit->records);
        e->fit->records = r;
        e->fit->record_count = count;
    }
    free(e->vertices);
    e->vertices = v;
    e->vertex_count = count;
}

void pedit_vertex_point(Document *doc, Vec3 p)
{
    EntityRecord *e = target(doc);
    if (!e) return;
    const int32_t s = doc->pedit_mode;
    if (s == 7) {
        const Vertex4 *base = e->fit && e->fit->mode != 0 ? e->fit->control : e->vertices;
        if (doc->pedit_vertex >= vertex_count(e)) return;
        Vertex4 v = base[doc->pedit_vertex];
        // The angle runs from the current vertex to the picked point: from (1,1) to (1,3) it is
        // atan2(2, 0), a quarter turn.
        set_tangent(doc, std::atan2(p.y - v.y, p.x - v.x), false);
        return;
    }
    if (s == 5 && vertex_count(e) >= kVertexLimit) {
        log_printf(doc, "Polyline vertex limit reached.");
        return;
    }
    // A polyline with an arc segment must stay at one height, so a point off the first vertex's z
    // is turned away before undo is touched.
    for (uint64_t i = 0; i < e->vertex_count; ++i)
        if (std::fabs(e->vertices[i].w) > 1e-12 && std::fabs(p.z - e->vertices[0].z) > 1e-7) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Arc vertices must remain in their XY plane.");
            return;
        }
    pedit_undo_push(doc);
    e = target(doc);
    // The curve is removed first so that the edit acts on the underlying vertices, and refit
    // rebuilds it from them at the end.
    int32_t mode = decurve(e);
    drop_preserved(e);
    uint64_t k = doc->pedit_vertex;
    if (k >= e->vertex_count && e->vertex_count) k = e->vertex_count - 1;
    if (s == 6) {
        e->vertices[k].x = p.x;
        e->vertices[k].y = p.y;
        e->vertices[k].z = p.z;
    } else {
        const uint64_t n = e->vertex_count;
        Vertex4 *v = static_cast<Vertex4 *>(mem_calloc_checked(n + 1, sizeof(Vertex4)));
        // Inserts after k. With 4 vertices and k 1, two are copied, the new one takes index 2 and
        // the other two start at 3. Its w of 0 makes the segment leaving it straight.
        memcpy(v, e->vertices, (k + 1) * sizeof(Vertex4));
        v[k + 1] = Vertex4{p.x, p.y, p.z, 0};
        memcpy(v + k + 2, e->vertices + k + 1, (n - k - 1) * sizeof(Vertex4));
        free(e->vertices);
        e->vertices = v;
        e->vertex_count = n + 1;
        PlineFitData *fit = pline_fit_get(e);
        // The shift moves records up by one and needs room for n + 1 of them, so it is skipped for
        // any other count.
        if (fit && fit->record_count == n + 1) {
            memmove(fit->records + k + 2, fit->records + k + 1, (n - k - 1) * sizeof(PlineVertexData));
            fit->records[k + 1] = PlineVertexData{};
        }
        doc->pedit_vertex = k + 1;
    }
    refit(e, mode);
    edit_commit(doc);
    back_to_vertex(doc);
}

// Returns true on every path, including a lost target and text it does not recognise.
bool pedit_vertex_option(Document *doc, const char *text)
{
    EntityRecord *e = target(doc);
    if (!e) return true;
    const int32_t s = doc->pedit_mode;
    double v;
    if (s == 7) {
        if (parse_number(text, &v) && std::isfinite(v))
            set_tangent(doc, v * kPi / 180, true);
        else
            log_printf(doc, "Choose a PEDIT option or specify a point.");
        return true;
    }
    if (s == 8 || s == 9) {
        if (!read_nonnegative(text, &v)) {
            log_printf(doc, "Enter a finite nonnegative number.");
            return true;
        }
        // The starting width waits in the document until the ending width arrives; undo is pushed
        // only then, so both form one step. A bad number leaves the state alone and can be
        // retyped.
        if (s == 8) {
            doc->pedit_start_width = v;
            set_state(doc, 9, "Ending segment width:");
            return true;
        }
        pedit_undo_push(doc);
        e = target(doc);
        PlineFitData *fit = pline_fit_get(e);
        if (fit && doc->pedit_vertex < fit->record_count) {
            fit->records[doc->pedit_vertex].start_width = doc->pedit_start_width;
            fit->records[doc->pedit_vertex].end_width = v;
        }
        if (fit && fit->mode != 0) pline_fit_apply(e, fit->mode);
        drop_preserved(e);
        edit_commit(doc);
        back_to_vertex(doc);
        return true;
    }
    const bool second = s == 10 || s == 11;
    if (kw(text, "NEXT", "N")) {
        // Stops at the last vertex without wrapping, even on a closed polyline.
        if (doc->pedit_vertex + 1 < vertex_count(e)) doc->pedit_vertex++;
    } else if (kw(text, "PREVIOUS", "P")) {
        if (doc->pedit_vertex > 0) doc->pedit_vertex--;
    } else if (kw(text, "EXIT", "X")) {
        if (second) {
            back_to_vertex(doc);
        } else {
            doc->pedit_mode = 2;
            pedit_prompt(doc);
        }
        return true;
    } else if (second) {
        if (kw(text, "GO", "G")) {
            break_straighten(doc, s == 10);
            return true;
        }
    } else if (kw(text, "BREAK", "B") || kw(text, "STRAIGHTEN", "S")) {
        // The current vertex becomes the first mark, and state 10 or 11 remembers which edit Go
        // must perform.
        doc->pedit_marked_vertex = doc->pedit_vertex;
        set_state(doc, kw(text, "BREAK", "B") ? 10 : 11, kSecondVertex);
        return true;
    } else if (kw(text, "INSERT", "I")) {
        set_state(doc, 5, "New vertex point:");
        return true;
    } else if (kw(text, "MOVE", "M")) {
        set_state(doc, 6, "New location for marked vertex:");
        return true;
    } else if (kw(text, "TANGENT", "T")) {
        set_state(doc, 7, "Tangent angle (degrees) or direction point:");
        return true;
    } else if (kw(text, "WIDTH", "W")) {
        set_state(doc, 8, "Starting segment width:");
        return true;
    } else if (kw(text, "REGEN", "R")) {
    } else {
        log_printf(doc, "Choose an Edit Vertex option.");
        return true;
    }
    // Next and Previous end here and show the prompt again. During the second-vertex choice the
    // state must stay 10 or 11, or Go would no longer be accepted.
    if (second)
        set_state(doc, s, kSecondVertex);
    else
        pedit_prompt(doc);
    return true;
}
