// COPY and ARRAY of entities that carry kept DXF handles and extension dictionaries; MOVE with
// undo of plain LINEs and of read records that keep their DXF groups.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor_dxf_fixture.h"
#include "files/dxf_reader.h"
#include "model/chunk_pool.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/geometry.h"
#include "ops/array.h"
#include "ops/selection_transform.h"

namespace {

void push_handle(DxfGroupList *g, int32_t code, uint64_t h)
{
    char text[32];
    snprintf(text, sizeof text, "%llX", (unsigned long long)h);
    dxf_groups_push(g, code, text);
}

// n selected LINEs, each with a kept record and an extension dictionary owning one XRECORD.
Drawing *make_drawing(int64_t n)
{
    Drawing *d = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    drawing_init(d);
    uint64_t h = 0x1000;
    for (int64_t i = 0; i < n; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{double(i % 100), double(i / 100), 0};
        e.p1 = Vec3{e.p0.x + 0.5, e.p0.y + 0.5, 0};
        e.selected = 1;
        const uint64_t line = h++, dict = h++, xrec = h++;
        e.preserved = preserved_new("LINE");
        e.dxf_handle = line;
        DxfGroupList *g = &e.preserved->groups;
        dxf_groups_push(g, 0, "LINE");
        push_handle(g, 5, line);
        dxf_groups_push(g, 102, "{ACAD_XDICTIONARY");
        push_handle(g, 360, dict);
        dxf_groups_push(g, 102, "}");
        entity_list_append(&d->entities, e);
        KeptRecord dr{};
        snprintf(dr.section, sizeof dr.section, "OBJECTS");
        dxf_groups_push(&dr.groups, 0, "DICTIONARY");
        push_handle(&dr.groups, 5, dict);
        push_handle(&dr.groups, 330, line);
        dxf_groups_push(&dr.groups, 3, "DATA");
        push_handle(&dr.groups, 350, xrec);
        drawing_append_kept(d, dr);
        KeptRecord xr{};
        snprintf(xr.section, sizeof xr.section, "OBJECTS");
        dxf_groups_push(&xr.groups, 0, "XRECORD");
        push_handle(&xr.groups, 5, xrec);
        push_handle(&xr.groups, 330, dict);
        dxf_groups_push(&xr.groups, 1, "payload");
        drawing_append_kept(d, xr);
    }
    return d;
}

// The heap's bytes in use and what the entity chunk pool maps beside it.
size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + chunk_pool_bytes();
}

// MOVE ALL of a LINE drawing forty times, each step recorded for undo, then the 32 undos:
// total time, the peak heap and whether the state after the eighth move comes back exactly.
void BM_MoveAllForty(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        size_t base = heap_in_use(), peak = 0;
        Drawing live;
        drawing_init(&live);
        for (int64_t i = 0; i < state.range(0); ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p0 = Vec3{double(i % 1000), double(i / 1000), 0};
            e.p1 = Vec3{e.p0.x + 1, e.p0.y + 1, 0};
            e.selected = 1;
            entity_list_append(&live.entities, e);
        }
        UndoHistory history{};
        history.budget_bytes = uint64_t(state.range(1)) << 20;
        state.ResumeTiming();
        for (int k = 0; k < 40; ++k) {
            undo_record(&history, &live);
            selection_transform(&live, false, xform_translation(Vec3{1, 0, 0}));
            size_t now = heap_in_use();
            if (now > peak) peak = now;
        }
        int undone = 0;
        while (undo_step(&history, &live)) ++undone;
        state.PauseTiming();
        // With the whole history kept, 32 undos give the state after the eighth move.
        const double expect = 40 - undone;
        bool exact = live.entities.count == uint64_t(state.range(0));
        for (uint64_t i = 0; exact && i < live.entities.count; ++i)
            exact = live.entities.items[i].p0.x == double(int64_t(i) % 1000) + expect;
        state.counters["undone"] = undone;
        state.counters["exact"] = exact;
        state.counters["peak_MB"] = double(peak - base) / 1048576.0;
        undo_history_clear(&history);
        drawing_free(&live);
        state.ResumeTiming();
    }
}

// The first coordinate of a record's geometry (a SPLINE's first control point).
double first_x(const EntityRecord &e)
{
    return e.type == ENTITY_SPLINE && e.vertex_count ? e.vertices[0].x : e.p0.x;
}

// The read drawing of kept SPLINEs, MTEXTs and LINEs and CIRCLEs with xdata, all selected.
bool read_kept(Drawing *d, int64_t n)
{
    const std::string path = "/tmp/mirelkan-bench-kept-" + std::to_string(n) + ".dxf";
    if (!dxfbench::make_file_with(path, int(n), dxfbench::append_kept))
        return false;
    drawing_init(d);
    char msg[512] = "";
    const bool ok = dxf_read_file(path.c_str(), d, 0, msg, sizeof msg) && d->entities.count == uint64_t(n);
    std::remove(path.c_str());
    for (uint64_t i = 0; i < d->entities.count; ++i)
        d->entities.items[i].selected = 1;
    return ok;
}

// MOVE ALL of a read drawing whose records keep their DXF groups, forty times with undo, then the
// 32 undos: total time, peak heap, and whether the state after the eighth move comes back.
void BM_MoveKeptForty(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Drawing live;
        if (!read_kept(&live, state.range(0))) {
            state.SkipWithError("reading the kept-record drawing failed (python3-ezdxf missing?)");
            drawing_free(&live);
            break;
        }
        std::vector<double> start(live.entities.count);
        for (uint64_t i = 0; i < live.entities.count; ++i)
            start[i] = first_x(std::as_const(live.entities).items[i]);
        size_t base = heap_in_use(), peak = 0;
        UndoHistory history{};
        history.budget_bytes = uint64_t(4096) << 20;
        state.ResumeTiming();
        for (int k = 0; k < 40; ++k) {
            undo_record(&history, &live);
            selection_transform(&live, false, xform_translation(Vec3{1, 0, 0}));
            size_t now = heap_in_use();
            if (now > peak) peak = now;
        }
        int undone = 0;
        while (undo_step(&history, &live)) ++undone;
        state.PauseTiming();
        bool exact = undone == 32;
        for (uint64_t i = 0; exact && i < live.entities.count; ++i)
            exact = first_x(std::as_const(live.entities).items[i]) == start[i] + 8;
        state.counters["exact"] = exact;
        state.counters["peak_MB"] = double(peak - base) / 1048576.0;
        undo_history_clear(&history);
        drawing_free(&live);
        state.ResumeTiming();
    }
}

// One kept record of a kind (0 SPLINE, 1 MTEXT, 2 LINE with xdata, 3 CIRCLE with xdata) moved
// per step with undo: the time and heap bytes a step adds (the copied chunk included).
void BM_MoveOneKept(benchmark::State &state)
{
    Drawing live;
    if (!read_kept(&live, state.range(0))) {
        state.SkipWithError("reading the kept-record drawing failed (python3-ezdxf missing?)");
        drawing_free(&live);
        return;
    }
    for (uint64_t i = 0; i < live.entities.count; ++i)
        live.entities.items[i].selected = 0;
    UndoHistory history{};
    history.budget_bytes = uint64_t(4096) << 20;
    uint64_t step = 0;
    const size_t before = heap_in_use();
    const uint64_t kinds = live.entities.count / 4;
    for (auto _ : state) {
        // Records of the kind sit at every fourth index; the flag is set on a copy of its chunk.
        const uint64_t at = ((step++ * 7919) % kinds) * 4 + uint64_t(state.range(1));
        undo_record(&history, &live);
        live.entities.items[at].selected = 1;
        selection_transform(&live, false, xform_translation(Vec3{1, 0, 0}));
        live.entities.items[at].selected = 0;
    }
    state.counters["bytes_per_step"] = double(heap_in_use() - before) / double(step ? step : 1);
    undo_history_clear(&history);
    drawing_free(&live);
}

void BM_Copy(benchmark::State &state)
{
    Drawing *base = make_drawing(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Drawing *d = drawing_clone(base);
        state.ResumeTiming();
        benchmark::DoNotOptimize(selection_transform(d, true, xform_translation(Vec3{200, 0, 0})));
        state.PauseTiming();
        if (d->kept_count != base->kept_count * 2) state.SkipWithError("extension dictionaries not copied");
        drawing_release(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drawing_release(base);
}

void BM_Array(benchmark::State &state)
{
    Drawing *base = make_drawing(state.range(0));
    ArraySettings s{};
    s.rows = 1;
    s.columns = 3;
    s.column_spacing = 200;
    s.column_direction = Vec3{1, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        Drawing *d = drawing_clone(base);
        state.ResumeTiming();
        char msg[256];
        if (!selection_array(d, &s, msg, sizeof msg)) state.SkipWithError(msg);
        state.PauseTiming();
        drawing_release(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
    drawing_release(base);
}

// The same copies made through one xdictionary_clone call each, which rescans the drawing.
void BM_CopyPerEntityRescan(benchmark::State &state)
{
    Drawing *base = make_drawing(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Drawing *d = drawing_clone(base);
        state.ResumeTiming();
        const uint64_t n = d->entities.count;
        for (uint64_t i = 0; i < n; ++i) {
            EntityRecord c = entity_clone(&d->entities.items[i]);
            xdictionary_clone(d, d, &c);
            entity_list_append_new(&d->entities, c);
        }
        state.PauseTiming();
        drawing_release(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drawing_release(base);
}

}  // namespace

BENCHMARK(BM_Copy)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPerEntityRescan)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Second argument: the undo budget in MiB.
BENCHMARK(BM_MoveAllForty)->Args({100000, 4096})->Args({100000, 768})->ArgNames({"lines", "budget_MB"})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_MoveKeptForty)->Arg(40000)->ArgName("kept")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveOneKept)->ArgsProduct({{40000}, {0, 1, 2, 3}})->ArgNames({"kept", "kind"})->Unit(benchmark::kMicrosecond)->Iterations(32);

BENCHMARK_MAIN();
