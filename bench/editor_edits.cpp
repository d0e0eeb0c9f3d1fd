// COPY and ARRAY of entities that carry kept DXF handles and extension dictionaries.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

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

BENCHMARK_MAIN();
