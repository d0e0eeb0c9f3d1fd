// Spline evaluation: single points and polygonal approximations of degree 3 and degree 10 curves,
// and the interpolation of fit points.
#include "entities/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace ostrel;
using namespace ostrel::entities;
using math::XYZ;

namespace {

// The weights cycle through 1, 1.25, 1.5 and 1.75, so the curve is truly rational and the weights
// cannot cancel out. For i = 5 the point has x = 5 and z = 1, with weight 1.25.
std::shared_ptr<Spline> Curve(int degree, int points)
{
    auto s = std::make_shared<Spline>();
    s->SetDegree(degree);
    for (int i = 0; i < points; ++i) {
        s->ControlPoints().push_back(XYZ(i, std::sin(i * 0.7) * 3, (i % 3) * 0.5));
        s->Weights().push_back(1.0 + (i % 4) * 0.25);
    }
    return s;
}

void BM_SplinePoint(benchmark::State &state)
{
    const auto s = Curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->PointOnSpline(t));
        // The parameter moves on in each iteration so that different spans are evaluated, and
        // returns to 0 once it passes 1.
        t += 0.001;
        if (t > 1) t = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
// The pairs are degree and number of control points. A curve of degree 10 needs at least 11
// control points, so 12 is close to the minimum.
BENCHMARK(BM_SplinePoint)->Args({3, 12})->Args({10, 12})->Args({3, 200})->Args({10, 200});

void BM_SplinePolygon(benchmark::State &state)
{
    const auto s = Curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(s->PolygonalVertexes(256));
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SplinePolygon)->Args({3, 12})->Args({10, 12})->Args({3, 200})->Args({10, 200});

void BM_SplineBasis(benchmark::State &state)
{
    const int p = static_cast<int>(state.range(0));
    // The first argument exceeds the degree by 8 for both degrees, and u below sweeps from 0 to 8
    // to match.
    const auto knots = SplineMath::CreateKnotVector(p + 8, p, false);
    double u = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplineMath::ComputeNurb(knots, 4, p, u));
        u += 0.003;
        if (u > 8) u = 0;
    }
}
BENCHMARK(BM_SplineBasis)->Arg(3)->Arg(10);

void BM_SplineFromFitPoints(benchmark::State &state)
{
    auto s = std::make_shared<Spline>();
    // The fit points are filled in once, outside the timing; the loop refits the same spline each
    // time.
    for (int i = 0; i < state.range(0); ++i)
        s->FitPoints().push_back(XYZ(i, std::sin(i * 0.5) * 2, 0));
    for (auto _ : state) benchmark::DoNotOptimize(s->UpdateFromFitPoints(0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplineFromFitPoints)->Arg(10)->Arg(200);

} // namespace

BENCHMARK_MAIN();
