// A drawing of 100,000 hatches (one boundary of 10 line and arc edges each) and 10,000 clipped
// images: its objects section written and read back through the object writer and reader
// (R2000 and R2018), beside the same drawing written and read as binary DXF, in MB/s.
#include "document/cad_document.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "entities/hatch.h"
#include "entities/raster_image.h"

#include "ostrel_dwg_dxf_benchmarks.h"

#include <cmath>
#include <deque>
#include <numbers>

using namespace ostrel;
using document::ACadVersion;
using Path = entities::HatchBoundaryPath;

namespace {

constexpr int kHatches = 100000;
constexpr int kImages = 10000;

std::shared_ptr<entities::Hatch> makeHatch(int i)
{
    auto hatch = std::make_shared<entities::Hatch>();
    hatch->SetIsSolid(true);
    auto path = std::make_shared<Path>();
    const double x = (i % 300) * 20.0, y = (i / 300) * 20.0;
    // Five sides of a decagon as lines, five as arcs, closing the loop.
    for (int e = 0; e < 10; ++e) {
        const double a0 = e * std::numbers::pi / 5, a1 = (e + 1) * std::numbers::pi / 5;
        if (e % 2 == 0) {
            path->AddEdge(std::make_shared<Path::Line>(math::XY{x + 5 * std::cos(a0), y + 5 * std::sin(a0)},
                                                       math::XY{x + 5 * std::cos(a1), y + 5 * std::sin(a1)}));
        } else {
            auto arc = std::make_shared<Path::Arc>();
            arc->Center = {x, y};
            arc->Radius = 5;
            arc->StartAngle = a0;
            arc->EndAngle = a1;
            arc->CounterClockWise = true;
            path->AddEdge(arc);
        }
    }
    path->SetFlags(entities::BoundaryPathFlags(1));
    hatch->Paths().push_back(path);
    hatch->SeedPoints().push_back({x, y});
    return hatch;
}

std::shared_ptr<document::CadDocument> makeDocument()
{
    auto doc = std::make_shared<document::CadDocument>();
    auto &model = doc->ModelSpace()->Entities();
    for (int i = 0; i < kHatches; ++i)
        model.Add(makeHatch(i));
    auto definition = std::make_shared<document::ImageDefinition>("photo");
    definition->SetFileName(std::string("photo.png"));
    for (int i = 0; i < kImages; ++i) {
        auto image = std::make_shared<entities::RasterImage>();
        image->SetInsertPoint({double(i), 0, 0});
        image->SetUVector({0.01, 0, 0});
        image->SetVVector({0, 0.01, 0});
        image->SetSize({640, 480});
        image->SetClipBoundaryVertices({{10, 10}, {600, 10}, {600, 400}, {10, 400}});
        image->SetDefinition(definition);
        image->SetDefinitionReactor(std::make_shared<document::ImageDefinitionReactor>(image));
        model.Add(image);
    }
    doc->UpdateDxfClasses(false);
    return doc;
}

const std::shared_ptr<document::CadDocument> &document()
{
    static const std::shared_ptr<document::CadDocument> doc = makeDocument();
    return doc;
}

[[maybe_unused]] const bool registered = ostrel_bench::registerDwgDxfBenchmarks(
    {"BM_DwgComplexWrite", "BM_DwgComplexRead", "BM_DxfWriteSameDrawing", "BM_DxfReadSameDrawing"},
    document, ACadVersion::AC1015, ACadVersion::AC1032);

} // namespace

BENCHMARK_MAIN();
