// Reading DWG files: the part drawing mechanical_example-imperial.dwg of the shared samples (a
// 2010 file by a commercial CAD program, 88 entities and their styles and objects) and a
// 300,000-line 2018 drawing written by our writer, each read whole into a document. Rates are of
// wall-clock time. The outside reader's time on the same files: node bench/tools/outside_dwg_read.mjs
// (OSTREL_BENCH_KEEP_DWG=path keeps the lines file for it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

constexpr int kLines = 300000;

// ../shared/dwg-samples beside the project's root, or beside the nearest ancestor.
std::string Sample(const char *name)
{
    for (fs::path at = fs::path(OSTREL_SOURCE_DIR).parent_path();; at = at.parent_path()) {
        if (fs::exists(at / "shared" / "dwg-samples" / name)) return (at / "shared" / "dwg-samples" / name).string();
        if (at == at.root_path()) return {};
    }
}

struct LinesFile {
    std::string dir, path;
    LinesFile()
    {
        char name[] = "/tmp/ostrel_dwg_read_bench_XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
        path = dir + "/lines.dwg";
        auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> c(-1e4, 1e4);
        for (int i = 0; i < kLines; ++i) {
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({c(random), c(random), 0});
            line->SetEndPoint({c(random), c(random), 0});
            doc->ModelSpace()->Entities().Add(line);
        }
        dwg::DwgWriter::Write(path, doc);
        if (const char *keep = std::getenv("OSTREL_BENCH_KEEP_DWG")) fs::copy_file(path, keep, fs::copy_options::overwrite_existing);
    }
    ~LinesFile() { fs::remove_all(dir); }
};

void Read(benchmark::State &state, const std::string &path, size_t entities)
{
    if (path.empty()) {
        state.SkipWithError("the DWG file is missing (../shared/dwg-samples)");
        return;
    }
    for (auto _ : state) {
        auto doc = dwg::CreateDwgFileReader(path, nullptr)->Read();
        if (doc->ModelSpace()->Entities().Count() != entities) state.SkipWithError("unexpected entity count");
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes/s"] =
        benchmark::Counter(double(fs::file_size(path)) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["entities/s"] = benchmark::Counter(double(entities) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ReadMechanicalExample(benchmark::State &state)
{
    Read(state, Sample("mechanical_example-imperial.dwg"), 88);
}

void BM_ReadLines2018(benchmark::State &state)
{
    static LinesFile file;
    Read(state, file.path, kLines);
}

} // namespace

BENCHMARK(BM_ReadMechanicalExample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLines2018)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
