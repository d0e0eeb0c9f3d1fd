// Hatch regeneration: ANSI31 pattern fill and solid fill of a wavy outer boundary with 50 islands.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/entity.h"
#include "model/hatch_data.h"
#include "model/memory.h"
#include "ops/hatch.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

EntityRecord ring(double cx, double cy, double r, double wave, int edges) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&e, static_cast<uint64_t>(edges));
  for (int i = 0; i < edges; ++i) {
    const double t = 2 * kPi * i / edges;
    const double rr = r + wave * std::sin(7 * t);
    e.vertices[i] = Vertex4{cx + rr * std::cos(t), cy + rr * std::sin(t), 0, 0};
  }
  e.closed = 1;
  return e;
}

// An outer boundary of the given number of edges (radius about 500) and 50 twenty-edge islands.
EntityRecord make_hatch(int outer_edges, bool solid) {
  EntityRecord h = entity_init(ENTITY_HATCH, 0);
  h.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
  h.hatch->scale = 1;
  h.hatch->x_axis = Vec3{1, 0, 0};
  h.hatch->y_axis = Vec3{0, 1, 0};
  hatch_add_loop(h.hatch, 1, ring(0, 0, 500, 30, outer_edges));
  int islands = 0;
  for (int gy = -3; gy <= 3 && islands < 50; ++gy)
    for (int gx = -4; gx <= 4 && islands < 50; ++gx) {
      if (std::hypot(gx * 90.0, gy * 90.0) > 400) continue;
      hatch_add_loop(h.hatch, 0, ring(gx * 90.0, gy * 90.0, 20, 3, 20));
      ++islands;
    }
  char msg[128];
  if (solid) {
    h.hatch->solid = 1;
    hatch_regenerate(&h, msg, sizeof msg);
  } else {
    hatch_set_pattern(&h, "ANSI31", msg, sizeof msg, 0, 1);
  }
  return h;
}

void BM_HatchPatternAnsi31(benchmark::State &state) {
  EntityRecord h = make_hatch(static_cast<int>(state.range(0)), false);
  char msg[128];
  for (auto _ : state) {
    if (!hatch_regenerate(&h, msg, sizeof msg)) state.SkipWithError(msg);
    benchmark::DoNotOptimize(h.hatch->display.count);
  }
  state.counters["loops"] = static_cast<double>(h.hatch->loop_count);
  state.counters["lines"] = static_cast<double>(h.hatch->display.count);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(h.hatch->display.count), benchmark::Counter::kIsIterationInvariantRate);
  entity_destroy(&h);
}

void BM_HatchSolid(benchmark::State &state) {
  EntityRecord h = make_hatch(static_cast<int>(state.range(0)), true);
  char msg[128];
  for (auto _ : state) {
    if (!hatch_regenerate(&h, msg, sizeof msg)) state.SkipWithError(msg);
    benchmark::DoNotOptimize(h.hatch->display.count);
  }
  state.counters["loops"] = static_cast<double>(h.hatch->loop_count);
  state.counters["pieces"] = static_cast<double>(h.hatch->display.count);
  state.SetComplexityN(state.range(0));
  entity_destroy(&h);
}

}  // namespace

BENCHMARK(BM_HatchPatternAnsi31)->Arg(1000)->Unit(benchmark::kMillisecond);
// The solid fill at growing boundary sizes: time should grow about linearly with the edges.
BENCHMARK(BM_HatchSolid)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
