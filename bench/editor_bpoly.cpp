// BPOLY from a point inside a 10,000-edge drawing: a grid of 2,500 squares of four LINEs, and
// one closed 10,000-vertex polyline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/document.h"
#include "model/entity.h"
#include "ops/boundary.h"

namespace {

// The destructor body runs before the member is destroyed, so document_free gets a live Document
// and the unique_ptr then releases its memory. The benchmarks build the drawing in here once,
// ahead of the timed loop.
struct Doc {
  std::unique_ptr<Document> doc = std::make_unique<Document>();
  Doc() { document_init(doc.get()); }
  ~Doc() { document_free(doc.get()); }
};

EntityRecord line(double x0, double y0, double x1, double y1) {
  EntityRecord e = entity_init(ENTITY_LINE, 0);
  e.p0 = Vec3{x0, y0, 0};
  e.p1 = Vec3{x1, y1, 0};
  e.normal = Vec3{0, 0, 1};
  return e;
}

void BM_BpolySquareGrid(benchmark::State &state) {
  Doc t;
  EntityList *list = &t.doc->drawing.entities;
  for (int gy = 0; gy < 50; ++gy)
    for (int gx = 0; gx < 50; ++gx) {
      // Unit squares at a pitch of 2 leave gaps of 1, so no two squares touch. The square at gx =
      // gy = 25 spans 50 to 51 on both axes and holds the picked point (50.5, 50.5).
      const double x = gx * 2.0, y = gy * 2.0;
      // The four LINEs run head to tail round the square, the last ending where the first began.
      entity_list_append_new(list, line(x, y, x + 1, y));
      entity_list_append_new(list, line(x + 1, y, x + 1, y + 1));
      entity_list_append_new(list, line(x + 1, y + 1, x, y + 1));
      entity_list_append_new(list, line(x, y + 1, x, y));
    }
  char msg[128];
  for (auto _ : state) {
    EntityRecord out{};
    if (!boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, Vec3{50.5, 50.5, 0})) {
      state.SkipWithError(msg);
      break;
    }
    benchmark::DoNotOptimize(out.vertex_count);
    entity_destroy(&out);
  }
}
BENCHMARK(BM_BpolySquareGrid)->Unit(benchmark::kMillisecond);

void BM_BpolyLargePolygon(benchmark::State &state) {
  Doc t;
  constexpr int kEdges = 10000;
  EntityRecord p = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&p, kEdges);
  for (int i = 0; i < kEdges; ++i) {
    // The radius swings between 480 and 520 in nine waves, so the outline is not convex, yet the
    // picked origin stays well inside it.
    const double a = 6.283185307179586 * i / kEdges, r = 500 + 20 * std::sin(9 * a);
    p.vertices[i] = Vertex4{r * std::cos(a), r * std::sin(a), 0, 0};
  }
  // Closing adds the edge from the last vertex back to the first: 10,000 vertices then give 10,000
  // edges and no gap.
  p.closed = 1;
  p.normal = Vec3{0, 0, 1};
  entity_list_append_new(&t.doc->drawing.entities, p);
  char msg[128];
  for (auto _ : state) {
    EntityRecord out{};
    if (!boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, Vec3{0, 0, 0})) {
      state.SkipWithError(msg);
      break;
    }
    benchmark::DoNotOptimize(out.vertex_count);
    entity_destroy(&out);
  }
}
BENCHMARK(BM_BpolyLargePolygon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
