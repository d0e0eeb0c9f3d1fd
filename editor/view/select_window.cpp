// Window and crossing selection: per top-level entity, whether its drawn segments all lie
// inside the rectangle and whether any touches it.
#include "view/select_window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/parallel_run.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "view/render_walk.h"
#include "view/spatial_index.h"
#include "view/stroke.h"

void window_sink_segment(int32_t, uint8_t, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    WindowQuery *q = (WindowQuery *)user;
    if (index >= q->count)
        return;
    Vec3 pa = view_project(q->view_code, a), pb = view_project(q->view_code, b);
    auto inside = [q](Vec3 p) { return q->xmin <= p.x && p.x <= q->xmax && q->ymin <= p.y && p.y <= q->ymax; };
    if (!inside(pa) || !inside(pb))
        q->all_inside[index] = 0;
    double dx = pb.x - pa.x, dy = pb.y - pa.y;
    double p[4] = {-dx, dx, -dy, dy};
    double r[4] = {pa.x - q->xmin, q->xmax - pa.x, pa.y - q->ymin, q->ymax - pa.y};
    double t0 = 0, t1 = 1;
    bool rejected = false;
    for (int k = 0; k < 4; k++) {
        if (std::fabs(p[k]) < 1e-20) {
            if (r[k] < 0)
                rejected = true;
        } else if (p[k] < 0) {
            t0 = std::fmax(t0, r[k] / p[k]);
        } else {
            t1 = std::fmin(t1, r[k] / p[k]);
        }
    }
    if (!rejected && t1 >= t0)
        q->touched[index] = 1;
}

void window_sink_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user, Xform x)
{
    double h = e->text_height;
    double n = (double)utf8_length(e->text);
    Vec3 a = xform_apply(&x, entity_local_to_wcs(e, 0, 0));
    Vec3 b = xform_apply(&x, entity_local_to_wcs(e, 0.7 * h * n, h));
    window_sink_segment(colour, selected, index, user, a, b);
}

namespace {

bool finite3(Vec3 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

const char *kept_text(const EntityRecord *e, int32_t code, const char *fallback)
{
    const char *t = dxf_groups_find(&e->preserved->groups, code, fallback);
    return t ? t : fallback;
}

// Answers for a top-level record of the plan view what the render walk would give the query,
// for the plain kinds whose output is known without drawing them: a LINE's one segment, a
// text's one outline segment (an attribute's for its INSERT), and a CIRCLE or ARC lying wholly
// inside the plan view's rectangle (every stroke of it lies in centre +- radius, so it touches
// and stays inside). False when the record must be walked.
bool window_answer_directly(const Drawing *d, RenderSink *sink, WindowQuery *q, uint64_t i)
{
    const EntityRecord *e = &d->entities.items[i];
    if (d->layer_count) {
        int32_t layer = e->layer;
        if (layer < 0 || (uint64_t)layer >= d->layer_count)
            layer = 0;
        const LayerRecord *lr = &d->layers[layer];
        if (!lr->on)
            return true;  // the walk draws nothing of it
        if (std::strncmp(lr->name, "QORA_", 5) == 0)
            return false;  // analysis texts and members
    }
    Xform identity;
    xform_identity(&identity);
    switch (e->type) {
    case ENTITY_LINE:
        if (e->preserved)
            return false;
        sink_stroke_segment(sink, 0, 0, i, identity, e->p0, e->p1);
        return true;
    case ENTITY_TEXT:
        if (e->preserved)
            return false;
        sink->on_text(e, 0, 0, i, sink->user, identity);
        return true;
    case ENTITY_ATTRIB: {
        if (!e->preserved)
            return false;
        if (std::strcmp(kept_text(e, 60, "0"), "1") == 0 || (std::atoi(kept_text(e, 70, "0")) & 1))
            return true;
        int64_t owner = -1;
        if (!spatial_index_owner(d, dxf_handle_parse(kept_text(e, 330, "0")), &owner))
            return false;
        sink->on_text(e, 0, 0, owner >= 0 ? (uint64_t)owner : i, sink->user, identity);
        return true;
    }
    case ENTITY_CIRCLE:
    case ENTITY_ARC: {
        if (q->view_code != 0 || e->preserved || !finite3(e->p0) || !std::isfinite(e->radius) || !std::isfinite(e->start_angle) ||
            !std::isfinite(e->sweep))
            return false;
        double r = std::fabs(e->radius);
        if (!(e->p0.x - r >= q->xmin && e->p0.x + r <= q->xmax && e->p0.y - r >= q->ymin && e->p0.y + r <= q->ymax))
            return false;
        q->touched[i] = 1;
        return true;
    }
    default:
        return false;
    }
}

// The selection flags from the query's per-record answers, over one part of the list: read
// only (a shared chunk is never copied for a flag that stays), each change noted in the query's
// touched byte (2 = set the flag, 3 = clear it) for the caller to write on its own thread.
struct WindowApply {
    const Drawing *d;
    WindowQuery *q;
    bool crossing, keep_others;
    unsigned parts;
    uint64_t *unselected;  // per whole chunk: entity_chunk_seen when it held no selected record
    uint8_t *changed;      // per chunk: some flag of it is to change
};

// Chunk k of the list last selected from: entity_chunk_seen of it when none of its records was
// selected (versions are never reused, so a slot speaks only for the chunk it was written for).
uint64_t *g_unselected;
uint64_t g_unselected_room;
// The query's per-record arrays, kept for the next selection.
uint8_t *g_touched, *g_all_inside, *g_changed;
uint64_t g_flags_room;

// Parts are whole chunks. Records the query did not touch keep their flags when keep_others is
// set, and stay unselected in a chunk known to hold no selected record: those are not read.
void window_apply_part(void *ctx, unsigned part)
{
    const WindowApply *job = (const WindowApply *)ctx;
    const Drawing *d = job->d;
    WindowQuery *q = job->q;
    const EntityList &list = d->entities;
    uint64_t n = q->count;
    uint64_t chunks = (n + kEntityChunkMask) >> kEntityChunkShift;
    uint64_t k0 = chunks * part / job->parts, k1 = chunks * (part + 1) / job->parts;
    for (uint64_t k = k0; k < k1; k++) {
        const EntityChunk *c = list.items.chunks[k];
        uint64_t from = k << kEntityChunkShift, to = from + kEntityChunkSize < n ? from + kEntityChunkSize : n;
        bool whole = to - from == kEntityChunkSize;
        bool untouched_stay = job->keep_others || (whole && entity_chunk_unchanged(c, job->unselected[k]));
        bool any_selected = false, any_change = false;
        for (uint64_t i = from; i < to; i++) {
            if (untouched_stay && !q->touched[i])
                continue;
            const EntityRecord *e = &c->records[i - from];
            if (!untouched_stay && i + 8 < to)
                __builtin_prefetch(&c->records[i + 8 - from].selected);
            any_selected |= e->selected != 0;
            uint8_t want;
            if (!q->touched[i]) {
                want = job->keep_others ? e->selected : 0;
            } else {
                bool eligible = true;
                if (d->layer_count > 0) {
                    int32_t layer = e->layer;
                    if (layer < 0 || (uint64_t)layer >= d->layer_count)
                        layer = 0;
                    const LayerRecord *l = &d->layers[layer];
                    eligible = l->on && !l->locked;
                }
                if (eligible && (job->crossing || q->all_inside[i]))
                    want = 1;
                else
                    want = job->keep_others ? e->selected : 0;
            }
            q->touched[i] = (want != 0) == (e->selected != 0) ? 0 : (want ? 2 : 3);
            any_change |= q->touched[i] != 0;
        }
        job->changed[k] = any_change ? 1 : 0;
        // Read through, holding no selected record, and left as it is.
        if (whole && !untouched_stay && !any_selected && !any_change)
            job->unselected[k] = entity_chunk_seen(c);
    }
}

}  // namespace

void selection_window(Drawing *d, bool crossing, bool keep_others, int32_t view_code, Vec3 a, Vec3 b)
{
    uint64_t n = d->entities.count;
    WindowQuery q{};
    // Kept between calls: touched is all zero between them (the loop that applies it clears it).
    if (n > g_flags_room) {
        std::free(g_touched);
        std::free(g_all_inside);
        std::free(g_changed);
        g_touched = (uint8_t *)mem_calloc_checked(n, 1);
        g_all_inside = (uint8_t *)mem_alloc_checked(n);
        g_changed = (uint8_t *)mem_alloc_checked((n + kEntityChunkMask) >> kEntityChunkShift);
        g_flags_room = n;
    }
    q.touched = g_touched;
    q.all_inside = g_all_inside;
    if (n)
        std::memset(q.all_inside, 1, n);
    q.count = n;
    q.view_code = view_code;
    q.xmin = std::fmin(a.x, b.x);
    q.xmax = std::fmax(a.x, b.x);
    q.ymin = std::fmin(a.y, b.y);
    q.ymax = std::fmax(a.y, b.y);
    RenderSink sink{};
    sink.on_segment = window_sink_segment;
    sink.on_text = window_sink_text;
    sink.user = &q;
    sink.pixels_per_unit = 100;
    sink.query_only = 1;
    // Records that draw nothing within the rectangle are neither touched nor inside.
    double reach = 0.05 + 1e-9 * (1 + std::fabs(q.xmin) + std::fabs(q.xmax) + std::fabs(q.ymin) + std::fabs(q.ymax));
    SpatialCandidates near{};
    if (spatial_index_query_view(d, view_code, q.xmin, q.ymin, q.xmax, q.ymax, reach, &near)) {
        // Touches and outside ends only accumulate, so the records answered directly and the
        // ones walked may be taken in any order.
        uint64_t walked = 0;
        for (uint64_t k = 0; k < near.count; k++)
            if (!window_answer_directly(d, &sink, &q, near.items[k]))
                near.items[walked++] = near.items[k];
        RenderWalk walk;
        render_walk_begin(&walk, d, &sink);
        render_walk_indices(&walk, &d->entities, near.items, walked);
        render_walk_end(&walk);
    } else {
        render_drawing(d, &sink);
    }
    spatial_candidates_free(&near);
    uint64_t chunks = (n + kEntityChunkMask) >> kEntityChunkShift;
    if (chunks > g_unselected_room) {
        g_unselected = (uint64_t *)mem_realloc_checked(g_unselected, chunks * sizeof(uint64_t));
        std::memset(g_unselected + g_unselected_room, 0, (chunks - g_unselected_room) * sizeof(uint64_t));
        g_unselected_room = chunks;
    }
    WindowApply job{d, &q, crossing, keep_others, 1, g_unselected, g_changed};
    // Threads only for many chunks read through (starting them costs more than a few chunks).
    uint64_t read_through = 0;
    for (uint64_t k = 0; k < chunks && !keep_others; k++) {
        uint64_t from = k << kEntityChunkShift;
        if (n - from < kEntityChunkSize || !entity_chunk_unchanged(d->entities.items.chunks[k], g_unselected[k]))
            read_through++;
    }
    if (read_through >= 256)
        job.parts = parallel_threads(4);
    if (job.parts > 1)
        parallel_run(job.parts, window_apply_part, &job);
    else
        window_apply_part(&job, 0);
    for (uint64_t k = 0; k < chunks; k++) {
        if (!g_changed[k])
            continue;
        uint64_t from = k << kEntityChunkShift, to = from + kEntityChunkSize < n ? from + kEntityChunkSize : n;
        for (uint64_t i = from; i < to; i++)
            if (q.touched[i]) {
                d->entities.items[i].selected = q.touched[i] == 2 ? 1 : 0;
                q.touched[i] = 0;
            }
    }
}

void selection_window_plan(Drawing *d, bool crossing, bool keep_others, Vec3 a, Vec3 b)
{
    selection_window(d, crossing, keep_others, 0, a, b);
}
