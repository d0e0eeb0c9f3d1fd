// Writing a drawing of 500,000 LINEs (OSTREL_BENCH_LINES to change) to a whole DWG 2018 file,
// side by side with writing it to binary and ASCII DXF 2018: lines per second of each.
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "io/stream.h"

#include <benchmark/benchmark.h>

#include "ostrel_binary_dxf.h"

#include <cstdlib>

using namespace ostrel;
using document::ACadVersion;

namespace {

// Builds one drawing of line entities and times saving it to memory in three forms. document()
// makes the drawing on its first call, ahead of the caller's timed loop, and the three benchmarks
// share it. Because the drawing is shared, the DWG and ASCII loops set the header version before
// every write and don't depend on what an earlier benchmark left there. The rates come from
// kLines, not from the output size.
const int kLines = [] {
    const char *n = std::getenv("OSTREL_BENCH_LINES");
    // atoi gives 0 for text that doesn't start with a number, so an unset variable, "abc", "0" and
    // "-5" all fall back to 500000, while "2000" gives 2000.
    return n && std::atoi(n) > 0 ? std::atoi(n) : 500000;
}();

std::shared_ptr<document::CadDocument> makeDocument()
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    std::shared_ptr<document::Layer> layers[4];
    for (int i = 0; i < 4; ++i) {
        std::string name = "L";
        name += std::to_string(i);
        layers[i] = std::make_shared<document::Layer>(name);
        doc->Layers()->Add(layers[i]);
    }
    auto &entities = doc->ModelSpace()->Entities();
    for (int i = 0; i < kLines; ++i) {
        // The different periods keep the coordinates from repeating together. For i = 1000 the
        // line runs from (500, 0, 0) to (503, 1.5, 6).
        auto line = std::make_shared<entities::Line>(math::XYZ(i * 0.5, i % 1000 * 0.25, 0),
                                                     math::XYZ(i * 0.5 + 3, i % 997 * 0.5, i % 7));
        line->SetLayer(layers[i % 4]);
        entities.Add(line);
    }
    return doc;
}

const std::shared_ptr<document::CadDocument> &document()
{
    static const std::shared_ptr<document::CadDocument> doc = makeDocument();
    return doc;
}

void BM_LinesToDwg2018(benchmark::State &state)
{
    const auto &doc = document();
    size_t bytes = 0;
    for (auto _ : state) {
        doc->Header()->SetVersion(ACadVersion::AC1032);
        auto stream = std::make_shared<io::MemoryStream>();
        dwg::DwgWriter writer(stream, doc);
        writer.Write();
        // ToArray runs inside the timed loop, so its cost is part of the rate, as it is in the
        // ASCII benchmark.
        bytes = stream->ToArray().size();
    }
    // kIsRate divides the total by the elapsed time: three passes over 500,000 lines in 6 seconds
    // give 250,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LinesToDwg2018)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LinesToBinaryDxf2018(benchmark::State &state)
{
    const auto &doc = document();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = ostrel_bench::writeBinaryDxf(doc, ACadVersion::AC1032).size();
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LinesToBinaryDxf2018)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LinesToAsciiDxf2018(benchmark::State &state)
{
    const auto &doc = document();
    size_t bytes = 0;
    for (auto _ : state) {
        doc->Header()->SetVersion(ACadVersion::AC1032);
        auto stream = std::make_shared<io::MemoryStream>();
        dxf::DxfWriter::Write(stream, doc, false);
        bytes = stream->ToArray().size();
    }
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LinesToAsciiDxf2018)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
