// The objects section of a document with 200,000 block records and 20,000 layers, written and
// read back through the object writer and reader (R2000 and R2018), beside the same document
// written and read as DXF: records per second and the process's peak memory.
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/encoding.h"

#include <benchmark/benchmark.h>

#include "ostrel_binary_dxf.h"

#include "ostrel_dwg_section_support.h"

#include <deque>

using namespace ostrel;
using document::ACadVersion;

namespace {

// Times writing and reading a document made up mainly of table entries, through the DWG object
// code and through binary DXF. document() builds it once, and small wrappers pass it to the shared
// support functions. The read benchmarks prepare their bytes before the timed loop, then count the
// block records and layers of the rebuilt document. DWG rates count the entries of the section's
// map, whereas DXF rates count the generated blocks and layers.
constexpr int kBlocks = 200000;
constexpr int kLayers = 20000;

std::shared_ptr<document::CadDocument> makeDocument()
{
    auto doc = std::make_shared<document::CadDocument>();
    for (int i = 0; i < kLayers; ++i) {
        auto layer = std::make_shared<document::Layer>("Layer " + std::to_string(i));
        // Colours cycle through 1 to 250: layer 249 gets 250 and layer 250 gets 1 again.
        layer->SetColor(document::Color(static_cast<int16_t>(1 + i % 250)));
        doc->Layers()->Add(layer);
    }
    for (int i = 0; i < kBlocks; ++i)
        doc->BlockRecords()->Add(std::make_shared<document::BlockRecord>("Block " + std::to_string(i)));
    return doc;
}

const std::shared_ptr<document::CadDocument> &document()
{
    static const std::shared_ptr<document::CadDocument> doc = makeDocument();
    return doc;
}

using ostrel_bench::peakMegabytes;

using ostrel_bench::Section;

Section writeSection(ACadVersion version) { return ostrel_bench::writeSection(*document(), version); }

void BM_DwgObjectsWrite(benchmark::State &state)
{
    const ACadVersion version = state.range(0) ? ACadVersion::AC1032 : ACadVersion::AC1015;
    size_t bytes = 0, records = 0;
    for (auto _ : state) {
        Section s = writeSection(version);
        bytes = s.Bytes.size();
        // Taken from the section's map, so it covers whatever the writer recorded there and need
        // not equal the 220,000 generated entries.
        records = s.Map.size();
    }
    state.SetLabel(dwg::VersionName(version));
    state.SetItemsProcessed(int64_t(records) * state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    // A process-wide peak never falls, so this figure includes the shared document and anything
    // larger that ran earlier in the same process. To compare the peaks of single benchmarks, run
    // each one in its own process.
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DwgObjectsWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DwgObjectsRead(benchmark::State &state)
{
    const ACadVersion version = state.range(0) ? ACadVersion::AC1032 : ACadVersion::AC1015;
    // Written once, outside the timing, and const, so each pass reads the same section.
    const Section s = writeSection(version);
    const auto &source = document();
    size_t records = 0;
    for (auto _ : state) {
        auto doc = ostrel_bench::readSection(s, *source, version, false);
        records = doc->BlockRecords()->Count() + doc->Layers()->Count();
        benchmark::DoNotOptimize(records);
    }
    state.SetLabel(dwg::VersionName(version));
    // The rate uses the number of map entries read, while records_built below counts only block
    // records and layers. The two figures can differ without anything having been lost.
    state.SetItemsProcessed(int64_t(s.Map.size()) * state.iterations());
    state.counters["records_built"] = double(records);
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DwgObjectsRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

std::vector<uint8_t> writeDxf() { return ostrel_bench::writeBinaryDxf(document(), ACadVersion::AC1032); }

void BM_DxfWriteSameTables(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = writeDxf().size();
    // The sum is 220,000 for each pass, widened to 64 bits before it is multiplied by the
    // iteration count. Since DWG items are counted differently, compare records per second across
    // the formats with that in mind.
    state.SetItemsProcessed(int64_t(kBlocks + kLayers) * state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DxfWriteSameTables)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DxfReadSameTables(benchmark::State &state)
{
    const std::vector<uint8_t> bytes = writeDxf();
    size_t records = 0;
    for (auto _ : state) {
        auto doc = ostrel_bench::readDxf(bytes);
        // Counting the rebuilt entries shows how much the reader produced; an incomplete read
        // would show up in records_built, not in the rate, which assumes the full 220,000.
        records = doc->BlockRecords()->Count() + doc->Layers()->Count();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(int64_t(kBlocks + kLayers) * state.iterations());
    state.counters["records_built"] = double(records);
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DxfReadSameTables)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
