// 20,000 xrecords in 5,000 dictionaries: a whole DWG file written and read back (R2000 and
// R2018), beside the same drawing written and read as binary DXF; wall-clock time per file.
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/stream.h"

#include <benchmark/benchmark.h>

#include "ostrel_binary_dxf.h"
#include "ostrel_peak_memory.h"

using namespace ostrel;
using document::ACadVersion;

namespace {

// 5,000 dictionaries of 4 records give the 20,000 items that the benchmarks report per iteration.
constexpr int kDictionaries = 5000;
constexpr int kPerDictionary = 4;

// Builds a tree three levels deep: the root dictionary holds KV_DATA, which holds the "Room"
// dictionaries, which hold the xrecords. The read benchmarks look KV_DATA up by this name, so it
// has to match there.
std::shared_ptr<document::CadDocument> makeDocument()
{
    auto doc = std::make_shared<document::CadDocument>();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    auto data = std::make_shared<document::CadDictionary>("KV_DATA");
    root->Add(data);
    for (int d = 0; d < kDictionaries; ++d) {
        auto dictionary = std::make_shared<document::CadDictionary>("Room " + std::to_string(d));
        data->Add(dictionary);
        for (int x = 0; x < kPerDictionary; ++x) {
            auto record = std::make_shared<document::XRecord>("Item " + std::to_string(x));
            // The number runs through all records, so no two texts are equal: dictionary 2, record
            // 3 gives 2 * 4 + 3, "door 11". The record names, by contrast, repeat in every
            // dictionary as "Item 0" to "Item 3".
            record->CreateEntry(1, std::string("door " + std::to_string(d * kPerDictionary + x)));
            // Gives 0, 0.5, 1 and 1.5 within each dictionary.
            record->CreateEntry(40, 0.5 * x);
            record->CreateEntry(90, int32_t(d));
            record->CreateEntry(10, math::XYZ(d, x, 0));
            dictionary->Add(record);
        }
    }
    return doc;
}

const std::shared_ptr<document::CadDocument> &document()
{
    // Built on the first call and then shared by every benchmark in the process, so a change made
    // to it stays for the later ones.
    static const std::shared_ptr<document::CadDocument> doc = makeDocument();
    return doc;
}

using ostrel_bench::peakMegabytes;

ACadVersion versionOf(const benchmark::State &state)
{
    // Arg(0) selects AC1015 and Arg(1) selects AC1032.
    return state.range(0) ? ACadVersion::AC1032 : ACadVersion::AC1015;
}

std::vector<uint8_t> writeDwg(ACadVersion version)
{
    const auto &doc = document();
    // The document is shared between runs of both versions, so its version has to be set again on
    // every call; otherwise the file would take whichever version was set last.
    doc->Header()->SetVersion(version);
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    // Keeps the stream usable for ToArray() after the writer has finished.
    writer.Configuration().CloseStream = false;
    writer.Write();
    return out->ToArray();
}

std::vector<uint8_t> writeDxf(ACadVersion version) { return ostrel_bench::writeBinaryDxf(document(), version); }

void BM_XRecordsDwgWrite(benchmark::State &state)
{
    size_t bytes = 0;
    // Only the size is kept; the byte array itself is dropped on each pass.
    for (auto _ : state)
        bytes = writeDwg(versionOf(state)).size();
    state.SetLabel(dwg::VersionName(versionOf(state)));
    // Counts xrecords, not dictionaries or files: three iterations report 60,000 items.
    state.SetItemsProcessed(int64_t(kDictionaries * kPerDictionary) * state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_XRecordsDwgWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XRecordsDwgRead(benchmark::State &state)
{
    // The input is made once, before the loop, so neither building the document nor writing it
    // enters the reading time.
    const std::vector<uint8_t> bytes = writeDwg(versionOf(state));
    size_t dictionaries = 0;
    for (auto _ : state) {
        dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes));
        reader.Configuration().Failsafe = false;
        auto doc = reader.Read();
        auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
        // Counts the entries directly under KV_DATA, which is 5,000 after a complete read. It is
        // reported as a counter, so a read that loses dictionaries shows up in the results.
        dictionaries = root->GetEntry<document::CadDictionary>("KV_DATA")->Count();
        benchmark::DoNotOptimize(dictionaries);
    }
    state.SetLabel(dwg::VersionName(versionOf(state)));
    state.SetItemsProcessed(int64_t(kDictionaries * kPerDictionary) * state.iterations());
    state.counters["dictionaries"] = double(dictionaries);
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_XRecordsDwgRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XRecordsDxfWrite(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = writeDxf(versionOf(state)).size();
    state.SetLabel(dwg::VersionName(versionOf(state)));
    state.SetItemsProcessed(int64_t(kDictionaries * kPerDictionary) * state.iterations());
    // Decimal megabytes of the last file written, to set beside the same counter of the DWG rows.
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_XRecordsDxfWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XRecordsDxfRead(benchmark::State &state)
{
    // Mirrors the DWG read benchmark on the same document and versions, so the two rows differ in
    // format alone.
    const std::vector<uint8_t> bytes = writeDxf(versionOf(state));
    size_t dictionaries = 0;
    for (auto _ : state) {
        auto doc = ostrel_bench::readDxf(bytes);
        auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
        dictionaries = root->GetEntry<document::CadDictionary>("KV_DATA")->Count();
        benchmark::DoNotOptimize(dictionaries);
    }
    state.SetLabel(dwg::VersionName(versionOf(state)));
    state.SetItemsProcessed(int64_t(kDictionaries * kPerDictionary) * state.iterations());
    state.counters["dictionaries"] = double(dictionaries);
}
BENCHMARK(BM_XRecordsDxfRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
