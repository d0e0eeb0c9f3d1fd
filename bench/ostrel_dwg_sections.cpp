// The default document written as DWG of each writable version and read back down to its
// sections (header, summary, classes, object map); the objects step is left empty here.
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"

#include <benchmark/benchmark.h>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;

namespace {

// Empties the objects step by overriding it, so the handle map passed in gains nothing here, while
// the rest of Write() runs as inherited.
class SectionsWriter : public DwgWriter {
public:
    using DwgWriter::DwgWriter;

protected:
    void writeObjects(std::shared_ptr<io::MemoryStream>, dwg::DwgHandleMap &) override {}
};

class SectionsReader : public DwgReader {
public:
    using DwgReader::DwgReader;
    // Steps through header, summary, classes and object map in turn, stopping before any document
    // is built.
    size_t ReadSections()
    {
        auto header = ReadHeader();
        auto summary = ReadSummaryInfo();
        readClasses();
        // Folds the map size, the handle seed and the title length into one number, so the caller
        // has a single result to keep alive.
        return readHandles().Size() + static_cast<size_t>(header->HandleSeed()) + summary->Title.size();
    }
};

// Benchmarks index this array with state.range(0). DenseRange(0, 5) includes both ends, so it
// covers these six entries; a change in length needs the same change in both ranges.
const ACadVersion kVersions[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

std::shared_ptr<document::CadDocument> DocumentOf(ACadVersion v)
{
    auto doc = std::make_shared<document::CadDocument>();
    doc->Header()->SetVersion(v);
    return doc;
}

std::vector<uint8_t> Write(const std::shared_ptr<document::CadDocument> &doc)
{
    auto out = std::make_shared<io::MemoryStream>();
    SectionsWriter writer(out, doc);
    // The stream is still needed once Write() returns, because ToArray() reads the result from it.
    writer.Configuration().CloseStream = false;
    writer.Write();
    return out->ToArray();
}

void BM_DefaultDocumentWrite(benchmark::State &state)
{
    const ACadVersion v = kVersions[state.range(0)];
    const auto doc = DocumentOf(v);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = Write(doc).size();
    state.SetLabel(VersionName(v) + ", " + std::to_string(bytes) + " bytes");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DefaultDocumentWrite)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DefaultDocumentRead(benchmark::State &state)
{
    const ACadVersion v = kVersions[state.range(0)];
    // Written ahead of the loop, so the timing covers reading alone.
    const std::vector<uint8_t> file = Write(DocumentOf(v));
    for (auto _ : state) {
        SectionsReader reader(std::make_shared<io::MemoryStream>(file.data(), file.size()));
        benchmark::DoNotOptimize(reader.ReadSections());
    }
    state.SetLabel(VersionName(v));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DefaultDocumentRead)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
