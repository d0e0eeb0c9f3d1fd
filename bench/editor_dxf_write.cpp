// DXF saving throughput: a 500,000-LINE drawing written end to end (intermediate groups,
// finalising, down-converting where asked, validation of the staged file read back, rename),
// reported as megabytes of the saved file per second.
#include <benchmark/benchmark.h>

#include "files/dxf_save.h"
#include "model/drawing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLines = 500000;

Drawing *line_drawing()
{
    static Drawing *d = nullptr;
    if (d)
        return d;
    d = (Drawing *)std::calloc(1, sizeof(Drawing));
    drawing_init(d);
    int32_t walls = layer_ensure(d, "WALLS", 3);
    for (int i = 0; i < kLines; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, i % 2 ? walls : 0);
        double x = (i % 1000) * 12.345678, y = (i / 1000) * 7.654321;
        e.p0 = Vec3{x, y, 0};
        e.p1 = Vec3{x + 10.123456, y + 3.5, 0};
        entity_list_append(&d->entities, e);
    }
    return d;
}

void BM_SaveLines(benchmark::State &state)
{
    int version = (int)state.range(0);
    Drawing *d = line_drawing();
    std::string path = "/tmp/mirelkan-bench-write-" + std::to_string(getpid()) + ".dxf";
    char msg[512];
    double bytes = 0;
    for (auto _ : state) {
        if (!dxf_save_file(path.c_str(), d, version, msg, sizeof msg)) {
            state.SkipWithError(msg);
            break;
        }
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            bytes = (double)st.st_size;
    }
    std::remove(path.c_str());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * (double)state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SaveLines)->Arg(1032)->Arg(1015)->Arg(1009)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
