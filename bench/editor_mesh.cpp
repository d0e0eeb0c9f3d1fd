// MESH generation: ear clipping of a 512-corner profile (convex circle and a star whose ears
// are found late), the largest sphere and torus (256 x 256), and extruding a 512-point circle
// through the whole surface build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "ops/mesh.h"
#include "ops/mesh_primitives.h"
#include "ops/surface_build.h"
#include "ops/triangulate.h"

namespace {

// Times the mesh builders one at a time, from a plain outline or a few sizes to a finished mesh
// entity. Each pass makes its own mesh and destroys it, so memory does not pile up and the release
// is part of the time. Inputs such as the outline and the circle to extrude are made once, before
// the loop.
std::vector<Vec3> profile(int n, double inner)
{
    std::vector<Vec3> p;
    for (int i = 0; i < n; ++i) {
        // Even corners lie at the inner radius and odd ones at 1, so 0.6 gives a star and 1.0 a
        // circle. An odd n would put two inner corners side by side at the seam.
        const double t = 2 * M_PI * i / n, r = (i % 2) ? 1.0 : inner;
        p.push_back(Vec3{r * std::cos(t), r * std::sin(t), 0});
    }
    return p;
}

void triangulate(benchmark::State &state, double inner)
{
    const std::vector<Vec3> p = profile(512, inner);
    char msg[128];
    for (auto _ : state) {
        EntityRecord m = entity_init(ENTITY_MESH, 0);
        if (!profile_triangulate(&m, p.data(), p.size(), 0, msg, sizeof msg, Vec3{0, 0, 1})) state.SkipWithError(msg);
        benchmark::DoNotOptimize(m.vertex_count);
        entity_destroy(&m);
    }
}

void BM_TriangulateCircle512(benchmark::State &state) { triangulate(state, 1.0); }
void BM_TriangulateStar512(benchmark::State &state) { triangulate(state, 0.6); }

void BM_Sphere256(benchmark::State &state)
{
    for (auto _ : state) {
        EntityRecord m = mesh_sphere(0, 256, 256, 5, Vec3{0, 0, 0});
        benchmark::DoNotOptimize(m.vertex_count);
        entity_destroy(&m);
    }
    // A fixed figure, not read from the mesh: 256 sectors times 510, as the two pole rows have one
    // triangle per sector and the 254 between have two. It has to change with the arguments above.
    state.counters["triangles"] = 130560;
}

void BM_Torus256(benchmark::State &state)
{
    for (auto _ : state) {
        EntityRecord m = mesh_torus(0, 256, 256, 5, 1, Vec3{0, 0, 0});
        benchmark::DoNotOptimize(m.vertex_count);
        entity_destroy(&m);
    }
}

void BM_ExtrudeCircle(benchmark::State &state)
{
    Drawing d{};
    drawing_init(&d);
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 10;
    entity_list_append(&d.entities, c);
    // Position of the circle in the drawing's entity list, where it is the only entry.
    const uint64_t index = 0;
    char msg[256];
    for (auto _ : state) {
        EntityRecord m = entity_init(ENTITY_MESH, 0);
        if (!surface_build(&d, "EXTRUDE", &index, 1, &m, msg, 5, 0, Vec3{}, Vec3{}, Vec3{}, sizeof msg))
            state.SkipWithError(msg);
        benchmark::DoNotOptimize(m.vertex_count);
        entity_destroy(&m);
    }
    drawing_free(&d);
}

}  // namespace

BENCHMARK(BM_TriangulateCircle512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateStar512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torus256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeCircle)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
