// STL exchange: ASCII export of 1,000,000 triangles (a MESH grid) and import of a binary STL of
// 1,000,000 facets, both through the files in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/drawing.h"
#include "model/memory.h"
#include "output/exchange.h"

namespace {

// Measures STL writing and reading as whole file round trips, so opening, writing and removing
// files count in the times. Both benchmarks put their files in one temporary folder made on first
// use. The export reuses a drawing built once, while the import first writes its own input file if
// none is there and then reads it into a new drawing on each pass. Rates are worked out from
// kTriangles, not from what was read or written.
constexpr uint64_t kTriangles = 1000000;

std::string temp_folder()
{
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/mirelkan-bench-exchange-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    return dir;
}

uint64_t file_size(const std::string &path)
{
    struct stat st;
    // A missing file and an empty one both give 0, which the import takes as the sign to write its
    // input.
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

// 1,000,000 triangular 3DFACEs on a 1000 x 1000 grid.
void build_faces(Drawing *d)
{
    drawing_init(d);
    for (uint64_t i = 0; i < kTriangles; ++i) {
        // For i = 234567 this gives x = 567, y = 234 and z = 0.4.
        const double x = (double)(i % 1000), y = (double)(i / 1000), z = (double)(i % 7) * 0.1;
        EntityRecord e = entity_init(ENTITY_3DFACE, 0);
        entity_set_vertex_count(&e, 4);
        e.vertices[0] = Vertex4{x, y, z, 0};
        e.vertices[1] = Vertex4{x + 1, y, z, 0};
        e.vertices[2] = Vertex4{x, y + 1, z + 0.5, 0};
        // A 3DFACE has four corners; repeating the third one makes it a triangle.
        e.vertices[3] = e.vertices[2];
        entity_list_append(&d->entities, e);
    }
}

void BM_StlExport(benchmark::State &state)
{
    static Drawing d;
    static bool built = false;
    if (!built) {
        build_faces(&d);
        built = true;
    }
    const std::string path = temp_folder() + "/out.stl";
    char msg[256];
    for (auto _ : state) {
        unlink(path.c_str());
        if (!export_stl_svg(path.c_str(), &d, 0, msg, sizeof msg)) state.SkipWithError(msg);
    }
    // The size has to be read before the unlink below.
    const double bytes = (double)file_size(path);
    state.counters["MB"] = bytes / 1e6;
    // The library multiplies this by the iterations and divides by the time: 2 passes in 4 s give
    // 500,000 per second.
    state.counters["triangles/s"] = benchmark::Counter((double)kTriangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    unlink(path.c_str());
}
BENCHMARK(BM_StlExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_StlImportBinary(benchmark::State &state)
{
    const std::string path = temp_folder() + "/in.stl";
    if (!file_size(path)) {
        FILE *f = std::fopen(path.c_str(), "wb");
        char head[84] = "binary mesh";
        const uint32_t n = (uint32_t)kTriangles;
        std::memcpy(head + 80, &n, 4);
        std::fwrite(head, 1, 84, f);
        // A record is 12 bytes of normal, 36 of corners and 2 of attributes; only the corners are
        // filled, the rest stays zero.
        char rec[50] = {};
        for (uint32_t i = 0; i < n; ++i) {
            const float x = (float)(i % 1000), y = (float)(i / 1000);
            const float v[9] = {x, y, 0, x + 1, y, 0, x, y + 1, 1};
            std::memcpy(rec + 12, v, sizeof v);
            std::fwrite(rec, 1, 50, f);
        }
        std::fclose(f);
    }
    char msg[256];
    uint64_t faces = 0;
    for (auto _ : state) {
        Drawing d;
        drawing_init(&d);
        if (!import_stl_svg(path.c_str(), &d, msg, sizeof msg)) state.SkipWithError(msg);
        faces = d.entities.count;
        drawing_free(&d);
    }
    state.counters["faces"] = (double)faces;
    state.counters["facets/s"] = benchmark::Counter((double)kTriangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] =
        benchmark::Counter((double)file_size(path) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StlImportBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
