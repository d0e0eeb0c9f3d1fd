// One object-snap search with every mode on and a base point, around a cursor position, in a
// 200,000-entity drawing of lines, circles, arcs, polylines, texts and linear dimensions.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/drawing.h"
#include "view/osnap.h"

namespace {

// Builds one grid drawing on first use and times a full snap search at a fixed cursor in it.
// build_drawing lays out square cells 20 units apart, each with one entity of the six kinds, and
// keeps the result in a static for later calls. The benchmark fetches it before the loop, so
// building is not timed.
constexpr int kEntities = 200000;

Drawing *build_drawing()
{
    static Drawing d;
    static bool built = false;
    if (built) return &d;
    drawing_init(&d);
    // 200,000 / 6 is about 33,333 cells, whose root 182.6 rounds up to 183; 183 * 183 = 33,489
    // cells are enough.
    const int side = (int)std::ceil(std::sqrt(kEntities / 6.0));
    int made = 0;
    for (int i = 0; i < side && made < kEntities; ++i)
        for (int j = 0; j < side && made < kEntities; ++j) {
            double x = i * 20.0, y = j * 20.0;
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 15, y + 7, 0};
            entity_list_append(&d.entities, e);
            e = entity_init(ENTITY_CIRCLE, 0);
            e.p0 = Vec3{x + 5, y + 5, 0};
            e.radius = 3;
            entity_list_append(&d.entities, e);
            e = entity_init(ENTITY_ARC, 0);
            e.p0 = Vec3{x + 10, y + 10, 0};
            e.radius = 4;
            e.start_angle = 0.3;
            e.sweep = 2.0;
            entity_list_append(&d.entities, e);
            e = entity_init(ENTITY_POLYLINE, 0);
            entity_set_vertex_count(&e, 4);
            e.vertices[0] = Vertex4{x, y + 12, 0, 0};
            e.vertices[1] = Vertex4{x + 6, y + 12, 0, 0.4};
            e.vertices[2] = Vertex4{x + 6, y + 18, 0, 0};
            e.vertices[3] = Vertex4{x, y + 18, 0, 0};
            e.closed = 1;
            entity_list_append(&d.entities, e);
            e = entity_init(ENTITY_TEXT, 0);
            e.p0 = Vec3{x + 12, y + 2, 0};
            e.text_height = 1;
            entity_list_append(&d.entities, e);
            e = entity_init(ENTITY_DIMENSION, 0);
            e.side.edit()->dim_kind = 0;
            e.p0 = Vec3{x + 12, y + 14, 0};
            e.p1 = Vec3{x + 18, y + 14, 0};
            e.p2 = Vec3{x + 12, y + 16, 0};
            // The definition points repeat p0 and p1, which lie 6 apart along X, the same way as
            // dim_direction.
            e.side.edit()->def_point1 = e.p0;
            e.side.edit()->def_point2 = e.p1;
            e.side.edit()->dim_direction = Vec3{1, 0, 0};
            e.normal = Vec3{0, 0, 1};
            entity_list_append(&d.entities, e);
            // The limit is tested between cells only, so the last cell is completed: 33,334 cells
            // give 200,004 entities, the number the counter reports.
            made += 6;
        }
    built = true;
    return &d;
}

void BM_OsnapSearchAllModes(benchmark::State &state)
{
    Drawing *d = build_drawing();
    Vec3 reference{1000, 1000, 0};
    // This is cell (60, 60), with its origin at (1200, 1200). The cursor is about 0.16 from the
    // line and 0.6 from the circle, both inside the aperture of 1.
    Vec3 cursor{1205.2, 1202.6, 0};  // near a line, a circle and an arc of one cell
    double aperture = 1.0;
    OsnapResult r;
    uint64_t found = 0;
    for (auto _ : state) {
        // 511 sets the nine lowest bits of the mode mask. The return values are summed and later
        // divided by the iterations.
        found += osnap_find(d, 0, &reference, 511, &r, aperture, cursor);
        benchmark::DoNotOptimize(r);
    }
    state.counters["entities"] = (double)d->entities.count;
    state.counters["found"] = (double)found / (double)state.iterations();
    // kIsRate only divides by the elapsed time, so the iterations are multiplied in by hand.
    state.counters["entities/s"] =
        benchmark::Counter((double)d->entities.count * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OsnapSearchAllModes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
