// Hatch regeneration: ANSI31 pattern fill and solid fill of a wavy outer boundary with 50 islands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/entity.h"
#include "model/hatch_data.h"
#include "model/memory.h"
#include "ops/hatch.h"

namespace {

// Times rebuilding a hatch's display list from its boundary loops, as pattern lines and as solid
// fill, and sets a simple band scan beside the solid case. make_hatch prepares the same shape for
// all three, and the first two then regenerate that one hatch in place on each pass, reading the
// size of the display list after the last. The scan copies the loops' edges into a flat list
// before timing starts and only counts pieces, so it builds no display list.
constexpr double kPi = 3.14159265358979323846;

EntityRecord ring(double cx, double cy, double r, double wave, int edges) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&e, static_cast<uint64_t>(edges));
  for (int i = 0; i < edges; ++i) {
    const double t = 2 * kPi * i / edges;
    // The sine gives seven lobes: with r 500 and wave 30 the radius swings between 470 and 530.
    const double rr = r + wave * std::sin(7 * t);
    e.vertices[i] = Vertex4{cx + rr * std::cos(t), cy + rr * std::sin(t), 0, 0};
  }
  // The last corner is not a copy of the first, so this flag supplies the closing edge.
  e.closed = 1;
  return e;
}

// An outer boundary of the given number of edges (radius about 500) and 50 twenty-edge islands.
EntityRecord make_hatch(int outer_edges, bool solid) {
  EntityRecord h = entity_init(ENTITY_HATCH, 0);
  // The data starts zeroed, so the scale and both axes have to be set before any loop is filled.
  h.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
  h.hatch->scale = 1;
  h.hatch->x_axis = Vec3{1, 0, 0};
  h.hatch->y_axis = Vec3{0, 1, 0};
  hatch_add_loop(h.hatch, 1, ring(0, 0, 500, 30, outer_edges));
  int islands = 0;
  for (int gy = -3; gy <= 3 && islands < 50; ++gy)
    for (int gx = -4; gx <= 4 && islands < 50; ++gx) {
      // Of the 63 grid places 55 pass this test, and the cap of 50 ends the last row after two.
      // The farthest centre is about 382 out and an island reaches at most 23 more, so all stay
      // inside the outer boundary's 470.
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

// Memory held by the display list: the records and their vertex arrays.
double display_megabytes(const EntityRecord &h) {
  // Records are counted by capacity, so reserved but unused slots are included; vertices are
  // counted only for records in use.
  double bytes = static_cast<double>(h.hatch->display.capacity * sizeof(EntityRecord));
  for (uint64_t i = 0; i < h.hatch->display.count; ++i)
    bytes += static_cast<double>(h.hatch->display.items[i].vertex_count * sizeof(Vertex4));
  return bytes / 1e6;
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
  state.counters["display_MB"] = display_megabytes(h);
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
  state.counters["display_MB"] = display_megabytes(h);
  entity_destroy(&h);
}

// For comparison: the band fill with every band testing every boundary piece (counts only).
void BM_HatchSolidPlainScan(benchmark::State &state) {
  EntityRecord h = make_hatch(static_cast<int>(state.range(0)), true);
  std::vector<PlaneSegment> pieces;
  // With the origin at zero and unit axes, plane coordinates equal drawing coordinates.
  const PlaneFrame id{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  for (uint64_t l = 0; l < h.hatch->loop_count; ++l) {
    PlaneSegmentList list{};
    // Taking only the first entity is enough because make_hatch gives each loop a single ring.
    entity_plane_segments(&h.hatch->loops[l].entities.items[0], &list, true, id);
    pieces.insert(pieces.end(), list.items, list.items + list.count);
    plane_segment_list_free(&list);
  }
  for (auto _ : state) {
    std::vector<double> vs;
    for (const PlaneSegment &s : pieces) {
      vs.push_back(s.start.y);
      vs.push_back(s.end.y);
    }
    std::sort(vs.begin(), vs.end());
    std::vector<double> kept;
    // Heights within 1e-10 of the last kept one are dropped, so corners shared by two edges do not
    // make empty bands.
    for (double v : vs)
      if (kept.empty() || v > kept.back() + 1e-10) kept.push_back(v);
    uint64_t faces = 0;
    std::vector<double> cross;
    // Written as b + 1 because size() - 1 would wrap round on an empty list.
    for (size_t b = 0; b + 1 < kept.size(); ++b) {
      const double mid = (kept[b] + kept[b + 1]) / 2;
      cross.clear();
      for (const PlaneSegment &s : pieces) {
        const double va = s.start.y, vb = s.end.y;
        // Level pieces fail both tests, so the division below never meets vb equal to va. A piece
        // from (0, 0) to (4, 2) with mid 0.5 crosses at x = 1.
        if ((va <= mid && mid < vb) || (vb <= mid && mid < va))
          cross.push_back((mid - va) * (s.end.x - s.start.x) / (vb - va) + s.start.x);
      }
      std::sort(cross.begin(), cross.end());
      // Sorted crossings pair up as entry and exit: a band through the outer boundary and one
      // island has 4 crossings and gives 2 faces.
      faces += cross.size() / 2;
    }
    benchmark::DoNotOptimize(faces);
  }
  entity_destroy(&h);
}

}  // namespace

BENCHMARK(BM_HatchPatternAnsi31)->Arg(1000)->Unit(benchmark::kMillisecond);
// The solid fill at growing boundary sizes, and the plain band scan it replaces.
BENCHMARK(BM_HatchSolid)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The sizes match those of BM_HatchSolid so that the times can be compared row by row.
BENCHMARK(BM_HatchSolidPlainScan)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
