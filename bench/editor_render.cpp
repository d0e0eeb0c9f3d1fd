// Render walk over a 500,000-entity drawing into a counting sink, and one pick on it.
// The drawing mixes lines, circles, arcs, bulged polylines, texts, and INSERTs of a small block
// each followed by two ATTRIBs that name their INSERT by DXF handle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/layouts.h"
#include "view/pick.h"
#include "view/render_walk.h"
#include "view/osnap.h"
#include "view/select_window.h"
#include "view/spatial_index.h"

namespace {

constexpr uint64_t kEntities = 500000;

struct Counts {
    uint64_t segments, texts;
};

void build(Drawing *d, uint64_t count)
{
    drawing_init(d);
    int32_t layers[8];
    for (int k = 0; k < 8; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "L%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    int32_t b = block_append(d, "MARK", Vec3{0, 0, 0});
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 0.5;
    entity_list_append(&d->blocks[b].entities, c);
    EntityRecord l = entity_init(ENTITY_LINE, 0);
    l.p0 = Vec3{-0.5, 0, 0};
    l.p1 = Vec3{0.5, 0, 0};
    entity_list_append(&d->blocks[b].entities, l);
    uint64_t handle = 0x100;
    char text[32];
    for (uint64_t i = 0; i < count;) {
        double x = (double)(i % 1000) * 3, y = (double)(i / 1000) * 3;
        int32_t layer = layers[i % 8];
        switch (i % 8) {
        case 0:
        case 1: {
            EntityRecord e = entity_init(ENTITY_LINE, layer);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 2, y + 1, 0};
            entity_list_append(&d->entities, e);
            i++;
            break;
        }
        case 2: {
            EntityRecord e = entity_init(ENTITY_CIRCLE, layer);
            e.p0 = Vec3{x, y, 0};
            e.radius = 1;
            entity_list_append(&d->entities, e);
            i++;
            break;
        }
        case 3: {
            EntityRecord e = entity_init(ENTITY_ARC, layer);
            e.p0 = Vec3{x, y, 0};
            e.radius = 1.2;
            e.start_angle = 0.3;
            e.sweep = 2;
            entity_list_append(&d->entities, e);
            i++;
            break;
        }
        case 4: {
            EntityRecord e = entity_init(ENTITY_POLYLINE, layer);
            entity_set_vertex_count(&e, 6);
            for (int k = 0; k < 6; k++)
                e.vertices[k] = Vertex4{x + 0.4 * k, y + (k % 2) * 0.5, 0, k == 2 ? 0.4 : 0};
            entity_list_append(&d->entities, e);
            i++;
            break;
        }
        case 5: {
            EntityRecord e = entity_init(ENTITY_TEXT, layer);
            e.p0 = Vec3{x, y, 0};
            std::snprintf(text, sizeof text, "T%llu", (unsigned long long)i);
            entity_set_text(&e, text);
            entity_list_append(&d->entities, e);
            i++;
            break;
        }
        default: {
            EntityRecord ins = entity_init(ENTITY_INSERT, layer);
            entity_set_name(&ins, "MARK");
            ins.p0 = Vec3{x, y, 0};
            ins.preserved = preserved_new("INSERT");
            ins.dxf_handle = handle;
            entity_list_append(&d->entities, ins);
            i++;
            char owner[24];
            std::snprintf(owner, sizeof owner, "%llX", (unsigned long long)handle);
            handle++;
            for (int a = 0; a < 2 && i < count; a++, i++) {
                EntityRecord att = entity_init(ENTITY_ATTRIB, layer);
                att.p0 = Vec3{x, y + 1 + a, 0};
                entity_set_text(&att, a ? "VALUE" : "TAG");
                att.preserved = preserved_new("ATTRIB");
                dxf_groups_push(&att.preserved->groups, 330, owner);
                entity_list_append(&d->entities, att);
            }
            break;
        }
        }
    }
}

// One drawing per size, built on first use and kept for the whole run.
Drawing *shared_drawing(uint64_t count = kEntities)
{
    static Drawing small, large;
    static bool small_built = false, large_built = false;
    bool is_large = count == kEntities;
    Drawing *d = is_large ? &large : &small;
    bool &built = is_large ? large_built : small_built;
    if (!built) {
        build(d, count);
        built = true;
    }
    return d;
}

void count_segment(int32_t, uint8_t, uint64_t, void *user, Vec3, Vec3)
{
    static_cast<Counts *>(user)->segments++;
}

void count_text(const EntityRecord *, int32_t, uint8_t, uint64_t, void *user, Xform)
{
    static_cast<Counts *>(user)->texts++;
}

void BM_RenderWalk(benchmark::State &state)
{
    Drawing *d = shared_drawing((uint64_t)state.range(0));
    Counts counts{};
    for (auto _ : state) {
        counts = Counts{};
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.on_text = count_text;
        sink.user = &counts;
        sink.pixels_per_unit = 10;
        render_drawing(d, &sink);
        benchmark::DoNotOptimize(counts.segments);
    }
    state.counters["entities"] = (double)d->entities.count;
    state.counters["segments"] = (double)counts.segments;
    state.counters["texts"] = (double)counts.texts;
    state.counters["entities/s"] =
        benchmark::Counter((double)d->entities.count, benchmark::Counter::kIsIterationInvariantRate);
}
// 100,000 and 500,000 entities: the time per entity stays the same (attributes find their
// INSERT through a hash, not by scanning the list).
BENCHMARK(BM_RenderWalk)->Arg(100000)->Arg(kEntities)->Unit(benchmark::kMillisecond);

void BM_RenderWalkCulled(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    Counts counts{};
    uint64_t culled = 0;
    for (auto _ : state) {
        counts = Counts{};
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.on_text = count_text;
        sink.user = &counts;
        sink.pixels_per_unit = 10;
        sink.cull = 1;
        sink.view_box_test = 1;
        sink.view_box[0] = 1000;
        sink.view_box[1] = 100;
        sink.view_box[2] = 1100;
        sink.view_box[3] = 160;
        render_drawing(d, &sink);
        culled = sink.culled_count;
        benchmark::DoNotOptimize(counts.segments);
    }
    state.counters["segments"] = (double)counts.segments;
    state.counters["culled"] = (double)culled;
}
BENCHMARK(BM_RenderWalkCulled)->Unit(benchmark::kMillisecond);

// Arg 0: the plain walk over every record (the spatial index off); arg 1: through the index.
// The index is built before the timed loop (BM_IndexBuild times that).
void index_mode(benchmark::State &state, const Drawing *d)
{
    spatial_index_min_entities = state.range(0) ? 2048 : UINT64_MAX;
    state.SetLabel(state.range(0) ? "index" : "plain walk");
    SpatialCandidates c{};
    spatial_index_query(d, 0, 0, 1, 1, 0, &c);
    spatial_candidates_free(&c);
}

void BM_RenderWalkCulledOnePercent(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    Counts counts{};
    for (auto _ : state) {
        counts = Counts{};
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.on_text = count_text;
        sink.user = &counts;
        sink.pixels_per_unit = 4;
        sink.cull = 1;
        sink.view_box_test = 1;
        // 300 x 150 of the 3,000 x 1,500 drawing: 1 % of it.
        sink.view_box[0] = 1200;
        sink.view_box[1] = 600;
        sink.view_box[2] = 1500;
        sink.view_box[3] = 750;
        render_drawing(d, &sink);
        benchmark::DoNotOptimize(counts.segments);
    }
    state.counters["segments"] = (double)counts.segments;
    state.counters["texts"] = (double)counts.texts;
}
BENCHMARK(BM_RenderWalkCulledOnePercent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pick(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    int64_t hit = -1;
    for (auto _ : state) {
        hit = drawing_nearest_entity_plan(d, 0.05, Vec3{1, 0.5, 0});
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = (double)hit;
}
BENCHMARK(BM_Pick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pick in the middle of the drawing, on an INSERT's attribute.
void BM_PickAttribute(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    int64_t hit = -1;
    for (auto _ : state) {
        hit = drawing_nearest_entity_plan(d, 0.3, Vec3{1518.2, 902.3, 0});
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = (double)hit;
}
BENCHMARK(BM_PickAttribute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pick in the isometric view: the index is asked with the plan box of what the view
// shows about the cursor.
void BM_PickIsometric(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    Vec3 at = view_project(1, Vec3{1518.2, 902.3, 0});
    int64_t hit = -1;
    for (auto _ : state) {
        hit = drawing_nearest_entity(d, 1, 0.3, at);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = (double)hit;
}
BENCHMARK(BM_PickIsometric)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A culled walk of an isometric view showing about 1 % of the drawing.
void BM_RenderWalkCulledIsometric(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    Counts counts{};
    Vec3 c = view_project(1, Vec3{1350, 675, 0});
    for (auto _ : state) {
        counts = Counts{};
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.on_text = count_text;
        sink.user = &counts;
        sink.pixels_per_unit = 4;
        sink.cull = 1;
        sink.view_box_test = 1;
        sink.view_code = 1;
        sink.view_box[0] = c.x - 150;
        sink.view_box[1] = c.y - 75;
        sink.view_box[2] = c.x + 150;
        sink.view_box[3] = c.y + 75;
        render_drawing(d, &sink);
        benchmark::DoNotOptimize(counts.segments);
    }
    state.counters["segments"] = (double)counts.segments;
}
BENCHMARK(BM_RenderWalkCulledIsometric)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowSelection(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    for (auto _ : state) {
        selection_window_plan(d, true, false, Vec3{0, 0, 0}, Vec3{300, 300, 0});
        benchmark::DoNotOptimize(d->entities.items[0].selected);
    }
    state.counters["selected"] = (double)entity_list_count_selected(&d->entities);
}
BENCHMARK(BM_WindowSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A crossing window over 2 % of the drawing (600 x 150 of 3,000 x 1,500). Argument 2: the same
// after an edit's undo step was taken and dropped, as the drawing is once edited (its chunks no
// longer marked written, so those known to hold no selected record are not read).
void BM_CrossingTwoPercent(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    if (state.range(0) == 2) {
        state.SetLabel("index, after an edit");
        UndoHistory history{};
        undo_record(&history, d);
        undo_history_clear(&history);
    }
    for (auto _ : state) {
        selection_window_plan(d, true, false, Vec3{900, 700, 0}, Vec3{1500, 850, 0});
        benchmark::DoNotOptimize(d->entities.items[0].selected);
    }
    state.counters["selected"] = (double)entity_list_count_selected(&d->entities);
    selection_window_plan(d, true, false, Vec3{-10, -10, 0}, Vec3{-9, -9, 0});
}
BENCHMARK(BM_CrossingTwoPercent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every snap mode with a base point and a 1-unit aperture.
void BM_SnapAllModes(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    index_mode(state, d);
    Vec3 reference{1400, 800, 0};
    OsnapResult r{};
    for (auto _ : state) {
        osnap_find(d, 0, &reference, 511, &r, 1.0, Vec3{1502.1, 901.2, 0});
        benchmark::DoNotOptimize(r);
    }
    state.counters["found"] = r.found;
}
BENCHMARK(BM_SnapAllModes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first query of a drawing: every box and the grid.
void BM_IndexBuild(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    spatial_index_min_entities = 2048;
    for (auto _ : state) {
        spatial_index_clear_all();
        SpatialCandidates c{};
        spatial_index_query(d, 0, 0, 1, 1, 0, &c);
        spatial_candidates_free(&c);
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first LINE after the middle of the drawing.
uint64_t middle_line(const Drawing *d)
{
    uint64_t i = d->entities.count / 2;
    while (d->entities.items[i].type != ENTITY_LINE)
        i++;
    return i;
}

// Moving one record with its undo step, a pick at its new place (the index updated), then undo
// and a pick at the old place again.
void BM_MoveOneWithUndo(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    spatial_index_min_entities = 2048;
    UndoHistory history{};
    int64_t hit = drawing_nearest_entity_plan(d, 0.05, Vec3{1, 0.5, 0});
    for (auto _ : state) {
        undo_record(&history, d);
        EntityRecord *e = &d->entities.items[middle_line(d)];
        e->p0.x += 1.5;
        e->p1.x += 1.5;
        d->change_stamp++;
        hit = drawing_nearest_entity_plan(d, 0.05, vec3_scale(0.5, vec3_add(e->p0, e->p1)));
        benchmark::DoNotOptimize(hit);
        undo_step(&history, d);
        d->change_stamp++;
        hit = drawing_nearest_entity_plan(d, 0.05, Vec3{1, 0.5, 0});
        undo_history_clear(&history);
    }
    state.counters["hit"] = (double)hit;
}
BENCHMARK(BM_MoveOneWithUndo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The index's share of an edit: one record moved, then a pick at its new place.
void BM_MoveOneIndexUpdate(benchmark::State &state)
{
    Drawing *d = shared_drawing();
    spatial_index_min_entities = 2048;
    int64_t hit = drawing_nearest_entity_plan(d, 0.05, Vec3{1, 0.5, 0});
    double step = 1.5;
    for (auto _ : state) {
        EntityRecord *e = &d->entities.items[middle_line(d)];
        e->p0.x += step;
        e->p1.x += step;
        step = -step;
        d->change_stamp++;
        hit = drawing_nearest_entity_plan(d, 0.05, vec3_scale(0.5, vec3_add(e->p0, e->p1)));
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = (double)hit;
    state.counters["boxes updated"] = (double)spatial_index_stats().box_updates;
}
BENCHMARK(BM_MoveOneIndexUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sheet of four viewports onto a 200,000-entity model: each viewport draws model space
// through the clip sink (mapped into paper space and clipped to its frame).
void BM_LayoutFourViewports(benchmark::State &state)
{
    static Drawing d;
    static bool built = false;
    if (!built) {
        // Texts in viewports are stroked with the shipped fonts (build/fonts beside build/bench).
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = 0;
            if (char *slash = std::strrchr(exe, '/')) slash[1] = 0;
            font_dir_set((std::string(exe) + "../").c_str());
        }
        build(&d, 200000);
        char msg[128];
        layout_create(&d, "Sheet", msg, sizeof msg);
        layout_activate(&d, 1);
        for (int k = 0; k < 4; k++) {
            EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
            v.p0 = Vec3{78.0 + 141.0 * (k % 2), 55.0 + 100.0 * (k / 2), 0};
            v.side.edit()->vp_width = 136;
            v.side.edit()->vp_height = 95;
            v.side.edit()->view_direction = Vec3{0, 0, 1};
            v.side.edit()->vp_id = 2 + k;
            v.side.edit()->vp_status = 1;
            // Two views of the whole model, two of a quarter of it.
            v.side.edit()->view_centre = Vec3{1500, 300, 0};
            v.side.edit()->view_height = k < 2 ? 700 : 175;
            entity_list_append(&d.entities, v);
        }
        built = true;
    }
    Counts counts{};
    for (auto _ : state) {
        counts = Counts{};
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.on_text = count_text;
        sink.user = &counts;
        sink.pixels_per_unit = 4;
        render_drawing(&d, &sink);
        benchmark::DoNotOptimize(counts.segments);
    }
    if (!font_available("Standard.cxf")) state.SkipWithError("fonts/Standard.cxf is missing");
    state.counters["segments"] = (double)counts.segments;
    state.counters["model entities/s"] = benchmark::Counter(4.0 * 200000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayoutFourViewports)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
