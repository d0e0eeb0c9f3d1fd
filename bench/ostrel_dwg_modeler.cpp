// 10,000 3D solids of 20 kB SAT each: the whole DWG file written and read (AC1015 with the data
// in the records, AC1032 with it in the data-storage section), beside the same drawing as
// binary DXF 2018. MB/s count the ACIS data (200 MB).
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/modeler_geometry.h"
#include "io/stream.h"

#include <benchmark/benchmark.h>

#include "ostrel_binary_dxf.h"
#include "ostrel_peak_memory.h"

#include <string>

using namespace ostrel;
using document::ACadVersion;

namespace {

// Fills a drawing with solids that carry generated SAT text and times whole-file writing and
// reading, in two DWG versions and in binary DXF. document() builds the drawing once and the
// benchmarks share it, with writeDwg() setting the header version before each DWG write. The read
// benchmarks prepare their input file before the timed loop. Rates are based on kAcisBytes, while
// the size of the written file is reported separately.
constexpr int kSolids = 10000;
constexpr size_t kSatBytes = 20000;

// Builds a text of exactly kSatBytes bytes: a header, as many point lines as fit, padding, then
// the end marker. The index i goes into the coordinates, so the solids don't all carry identical
// data.
std::vector<uint8_t> makeSat(int i)
{
    std::string sat = "700 0 1 0\n@6 Ostrel @12 ACIS 700 NT @24 Mon Dec 28 10:00:00 2026\n"
                      "1 9.9999999999999995e-07 1e-10\nbody $-1 -1 $-1 $1 $-1 $-1 #\n";
    // The margin of 120 covers the longest line, about 45 bytes, plus the end marker. A text of
    // 19,879 bytes still gets one more line and one of 19,880 gets none, so the text stays below
    // the 19,983 bytes it is padded to next. A longer line format needs a larger margin, or the
    // resize would cut into the last line.
    for (int n = 0; sat.size() + 120 < kSatBytes; ++n)
        sat += "point $-1 -1 $-1 " + std::to_string(i * 0.5 + n) + " " + std::to_string(n * 0.25) + " " +
               std::to_string(i % 97) + " #\n";
    // The marker is 17 bytes with its newline, so padding to 19,983 brings the total to 20,000.
    // Change the two together.
    sat.resize(kSatBytes - 17, ' ');
    sat += "End-of-ACIS-data\n";
    return {sat.begin(), sat.end()};
}

const std::shared_ptr<document::CadDocument> &document()
{
    static const std::shared_ptr<document::CadDocument> doc = [] {
        auto d = std::make_shared<document::CadDocument>();
        for (int i = 0; i < kSolids; ++i) {
            auto solid = std::make_shared<entities::Solid3D>();
            solid->SetAcisData(makeSat(i));
            d->ModelSpace()->Entities().Add(solid);
        }
        return d;
    }();
    return doc;
}

// Needs a benchmark registered with Arg: 0 picks AC1015 and 1 picks AC1032. The DXF benchmarks
// have no argument and don't call it.
ACadVersion versionOf(const benchmark::State &state)
{
    return state.range(0) ? ACadVersion::AC1032 : ACadVersion::AC1015;
}

std::vector<uint8_t> writeDwg(ACadVersion version)
{
    document()->Header()->SetVersion(version);
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, document());
    // The stream is still needed after Write, for ToArray, so the writer is told to leave it open.
    writer.Configuration().CloseStream = false;
    writer.Write();
    return out->ToArray();
}

// 200,000,000 bytes for each pass. Using this figure in place of the file size keeps the rates
// comparable between formats that wrap the same data differently.
constexpr int64_t kAcisBytes = int64_t(kSolids) * int64_t(kSatBytes);

void BM_DwgSolidsWrite(benchmark::State &state)
{
    const ACadVersion version = versionOf(state);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = writeDwg(version).size();
    state.SetLabel(dwg::VersionName(version));
    state.SetBytesProcessed(kAcisBytes * state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = ostrel_bench::peakMegabytes();
}
BENCHMARK(BM_DwgSolidsWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DwgSolidsRead(benchmark::State &state)
{
    const ACadVersion version = versionOf(state);
    const std::vector<uint8_t> bytes = writeDwg(version);
    size_t withData = 0;
    for (auto _ : state) {
        // A new stream for each pass lets the reader start from the beginning of the file.
        dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes));
        reader.Configuration().Failsafe = false;
        auto doc = reader.Read();
        withData = 0;
        // Counts only entities that are modeler geometry and came back with data, so a complete
        // read reports 10,000. A lower figure means the time covers less work than the rate
        // claims.
        for (const auto &e : doc->ModelSpace()->Entities().Items())
            if (auto *g = dynamic_cast<const entities::ModelerGeometry *>(e.get()); g && g->AcisData()) ++withData;
        benchmark::DoNotOptimize(withData);
    }
    state.SetLabel(dwg::VersionName(version));
    state.SetBytesProcessed(kAcisBytes * state.iterations());
    state.counters["solids_with_data"] = double(withData);
    state.counters["peak_rss_MB"] = ostrel_bench::peakMegabytes();
}
BENCHMARK(BM_DwgSolidsRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DxfSolidsWrite(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = ostrel_bench::writeBinaryDxf(document(), ACadVersion::AC1032).size();
    state.SetBytesProcessed(kAcisBytes * state.iterations());
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_DxfSolidsWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DxfSolidsRead(benchmark::State &state)
{
    const std::vector<uint8_t> bytes = ostrel_bench::writeBinaryDxf(document(), ACadVersion::AC1032);
    for (auto _ : state) {
        auto doc = ostrel_bench::readDxf(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(kAcisBytes * state.iterations());
}
BENCHMARK(BM_DxfSolidsRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
