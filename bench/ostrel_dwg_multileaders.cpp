// A drawing of 50,000 multileaders (a text label on two leader lines of three vertices each):
// its objects section written and read back through the object writer and reader (R2004 and
// R2018), beside the same drawing written and read as binary DXF, in MB/s.
#include "document/cad_document.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/tables.h"
#include "entities/multileader.h"

#include "ostrel_dwg_dxf_benchmarks.h"

#include <string>

using namespace ostrel;
using document::ACadVersion;
using Context = document::MultiLeaderObjectContextData;

namespace {

// Generates a drawing of labelled leaders and hands it to the shared DWG and DXF benchmarks.
// makeLeader() builds one entity with its context data, makeDocument() collects them under a
// single style, and document() keeps the result for the whole run. Registration happens while
// namespace-scope objects are initialised, so the benchmarks exist before main starts.
constexpr int kLeaders = 50000;

std::shared_ptr<entities::MultiLeader> makeLeader(int i, const std::shared_ptr<document::MultiLeaderStyle> &style)
{
    auto leader = std::make_shared<entities::MultiLeader>();
    leader->SetStyle(style);
    leader->SetContentType(document::LeaderContentType::MText);
    leader->SetPathType(document::MultiLeaderPathType::StraightLineSegments);
    // Lays the leaders out in rows of 250, 30 units apart. The integer division gives the row: i =
    // 251 lands at (30, 30).
    const double x = (i % 250) * 30.0, y = (i / 250) * 30.0;
    auto &c = *leader->ContextData();
    c.SetHasTextContents(true);
    // The escaped backslash leaves \P in the text, the MText paragraph break, so the label has two
    // lines.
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

// Passes the function document, not its result, so the drawing isn't built until a benchmark asks
// for it. The names go in the order DWG write, DWG read, DXF write, DXF read; argument 0 selects
// AC1018 and 1 selects AC1032.
[[maybe_unused]] const bool registered = ostrel_bench::registerDwgDxfBenchmarks(
    {"BM_DwgMultiLeaderWrite", "BM_DwgMultiLeaderRead", "BM_DxfWriteSameMultiLeaders", "BM_DxfReadSameMultiLeaders"},
    document, ACadVersion::AC1018, ACadVersion::AC1032);

} // namespace

BENCHMARK_MAIN();
