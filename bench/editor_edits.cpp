// COPY and ARRAY of entities that carry kept DXF handles and extension dictionaries.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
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
        e.preserved->dxf_handle = line;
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

BENCHMARK_MAIN();
