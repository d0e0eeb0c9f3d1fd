// A drawing of 50,000 multileaders (a text label on two leader lines of three vertices each):
// its objects section written and read back through the object writer and reader (R2004 and
// R2018), beside the same drawing written and read as binary DXF, in MB/s.
#include "document/cad_document.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/multileader.h"
#include "io/encoding.h"

#include <benchmark/benchmark.h>

#include "ostrel_binary_dxf.h"

#include "ostrel_dwg_section_support.h"

#include <string>

using namespace ostrel;
using document::ACadVersion;
using Context = document::MultiLeaderObjectContextData;

namespace {

constexpr int kLeaders = 50000;

std::shared_ptr<entities::MultiLeader> makeLeader(int i, const std::shared_ptr<document::MultiLeaderStyle> &style)
{
    auto leader = std::make_shared<entities::MultiLeader>();
    leader->SetStyle(style);
    leader->SetContentType(document::LeaderContentType::MText);
    leader->SetPathType(document::MultiLeaderPathType::StraightLineSegments);
    const double x = (i % 250) * 30.0, y = (i / 250) * 30.0;
    auto &c = *leader->ContextData();
    c.SetHasTextContents(true);
    c.SetTextLabel("Item " + std::to_string(i) + "\\PSee detail");
    c.SetTextLocation({x + 5, y + 5, 0});
    c.SetContentBasePoint({x + 5, y + 5, 0});
    c.SetTextHeight(0.25);
    c.SetBasePoint({x, y, 0});
    auto root = std::make_shared<Context::LeaderRoot>();
    root->ConnectionPoint = {x + 4.8, y + 5, 0};
    root->Direction = {1, 0, 0};
    root->LandingDistance = 0.36;
    for (int l = 0; l < 2; ++l) {
        auto line = std::make_shared<Context::LeaderLine>();
        line->Points = {{x - l, y - 2, 0}, {x + 1, y + l, 0}, {x + 4, y + 5, 0}};
        line->Index = l;
        root->Lines.push_back(line);
    }
    c.LeaderRoots().push_back(root);
    return leader;
}

std::shared_ptr<document::CadDocument> makeDocument()
{
    auto doc = std::make_shared<document::CadDocument>();
    auto style = std::make_shared<document::MultiLeaderStyle>("Callout");
    doc->MLeaderStyles()->Add(style);
    auto &model = doc->ModelSpace()->Entities();
    for (int i = 0; i < kLeaders; ++i)
        model.Add(makeLeader(i, style));
    doc->UpdateDxfClasses(false);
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

ACadVersion versionOf(const benchmark::State &state)
{
    return state.range(0) ? ACadVersion::AC1032 : ACadVersion::AC1018;
}

void BM_DwgMultiLeaderWrite(benchmark::State &state)
{
    const ACadVersion version = versionOf(state);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = writeSection(version).Bytes.size();
    state.SetLabel(dwg::VersionName(version));
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DwgMultiLeaderWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DwgMultiLeaderRead(benchmark::State &state)
{
    const ACadVersion version = versionOf(state);
    const Section s = writeSection(version);
    const auto &source = document();
    size_t entities = 0;
    for (auto _ : state) {
        auto doc = ostrel_bench::readSection(s, *source, version, true);
        entities = doc->ModelSpace()->Entities().Count();
        benchmark::DoNotOptimize(entities);
    }
    state.SetLabel(dwg::VersionName(version));
    state.SetBytesProcessed(int64_t(s.Bytes.size()) * state.iterations());
    state.counters["entities_built"] = double(entities);
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DwgMultiLeaderRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

std::vector<uint8_t> writeDxf() { return ostrel_bench::writeBinaryDxf(document(), ACadVersion::AC1032); }

void BM_DxfWriteSameMultiLeaders(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = writeDxf().size();
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DxfWriteSameMultiLeaders)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_DxfReadSameMultiLeaders(benchmark::State &state)
{
    const std::vector<uint8_t> bytes = writeDxf();
    size_t entities = 0;
    for (auto _ : state) {
        auto doc = ostrel_bench::readDxf(bytes);
        entities = doc->ModelSpace()->Entities().Count();
        benchmark::DoNotOptimize(entities);
    }
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
    state.counters["entities_built"] = double(entities);
    state.counters["peak_rss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DxfReadSameMultiLeaders)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
