// Exploding an ANSI31-like pattern (45 degrees, 0.125 apart, no dashes) over boundaries of
// 1,000 edges: a star-shaped polygon of line edges, the same outline as one polyline edge, a
// ring of 1,000 arc edges, and a dashed two-family pattern over the polygon.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "entities/hatch.h"
#include "entities/line.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::XY;
using math::XYZ;
using Path = Hatch::BoundaryPath;

namespace {

// Doubles as the point count of the wavy outline, so a closed ring over it has as many edges as
// points.
constexpr int kEdges = 1000;
constexpr double kPi = 3.141592653589793;

// A wavy outline about the origin, radius 10 +- 1.
std::vector<XY> outline()
{
    std::vector<XY> points;
    // The radius goes through 25 full waves per turn, which is 40 points a wave, and stays between
    // 9 and 11. It never reaches zero, so the outline winds once around the origin without
    // crossing itself.
    for (int i = 0; i < kEdges; ++i) {
        const double a = 2 * kPi * i / kEdges;
        const double r = 10 + std::sin(a * 25);
        points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

std::shared_ptr<HatchPattern> ansi31(bool dashed)
{
    auto pattern = std::make_shared<HatchPattern>("ANSI31");
    HatchPattern::Line line;
    line.SetAngle(kPi / 4);
    // The offset is the line direction (1, 1)/sqrt(2) turned by 90 degrees and scaled to 0.125, so
    // neighbouring lines lie 0.125 apart with no shift along their length.
    line.SetOffset(XY(-0.125 / std::sqrt(2.0), 0.125 / std::sqrt(2.0)));
    // By the convention of hatch patterns a positive length is drawn, a negative one is a gap and
    // zero is a dot. One period is 0.5 + 0.125 + 0 + 0.125 = 0.75 long.
    if (dashed) line.DashLengths() = {0.5, -0.125, 0, -0.125};
    pattern->Lines().push_back(line);
    if (dashed) {
        // The copy keeps the dashes of the first family; only its angle and offset are replaced,
        // the offset again being perpendicular to the new direction and 0.125 long.
        HatchPattern::Line cross = line;
        cross.SetAngle(-kPi / 4);
        cross.SetOffset(XY(0.125 / std::sqrt(2.0), 0.125 / std::sqrt(2.0)));
        pattern->Lines().push_back(cross);
    }
    return pattern;
}

std::shared_ptr<Hatch> lineHatch(bool dashed)
{
    const auto points = outline();
    auto path = std::make_shared<Path>();
    // The modulo closes the ring: the edge for i = 999 runs from points[999] back to points[0].
    for (int i = 0; i < kEdges; ++i)
        path->AddEdge(std::make_shared<Path::Line>(points[i], points[(i + 1) % kEdges]));
    auto hatch = std::make_shared<Hatch>();
    hatch->SetPattern(ansi31(dashed));
    hatch->Paths().push_back(path);
    return hatch;
}

std::shared_ptr<Hatch> polylineHatch()
{
    std::vector<XYZ> vertices;
    for (const XY &p : outline()) vertices.emplace_back(p.X, p.Y, 0);
    auto path = std::make_shared<Path>();
    // The vertex list does not repeat its first point at the end.
    path->AddEdge(std::make_shared<Path::Polyline>(vertices, true));
    auto hatch = std::make_shared<Hatch>();
    hatch->SetPattern(ansi31(false));
    hatch->Paths().push_back(path);
    return hatch;
}

// 1,000 short arcs bulging outwards around a circle of radius 10.
std::shared_ptr<Hatch> arcHatch()
{
    auto path = std::make_shared<Path>();
    const double step = 2 * kPi / kEdges;
    for (int i = 0; i < kEdges; ++i) {
        const double a = step * i;
        Path::Arc arc;
        arc.Center = XY(0, 0);
        arc.Radius = 10;
        arc.StartAngle = a;
        // The last arc ends at 2 pi, not at 0, so the end angle stays above the start angle for
        // each arc.
        arc.EndAngle = a + step;
        arc.CounterClockWise = true;
        // The local arc dies at the end of the iteration, so the path is given a clone of its own.
        path->AddEdge(arc.Clone());
    }
    auto hatch = std::make_shared<Hatch>();
    hatch->SetPattern(ansi31(false));
    hatch->Paths().push_back(path);
    return hatch;
}

// The hatch is built by the caller before the loop, so its construction is not timed. The result
// vector is local to the loop body, so freeing it is part of the measured time.
void run(benchmark::State &state, const std::shared_ptr<Hatch> &hatch)
{
    size_t lines = 0;
    for (auto _ : state) {
        auto out = hatch->ExplodePattern();
        lines = out.size();
        benchmark::DoNotOptimize(out);
    }
    // Taken from the last iteration. A changed count between two runs means that their times cover
    // different work.
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_ExplodeLineEdges(benchmark::State &state) { run(state, lineHatch(false)); }
void BM_ExplodePolylineEdge(benchmark::State &state) { run(state, polylineHatch()); }
void BM_ExplodeArcEdges(benchmark::State &state) { run(state, arcHatch()); }
void BM_ExplodeDashedCross(benchmark::State &state) { run(state, lineHatch(true)); }

} // namespace

BENCHMARK(BM_ExplodeLineEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodePolylineEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeArcEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeDashedCross)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
