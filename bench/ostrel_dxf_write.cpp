// Writing a whole document of 1,000,000 entities (lines, circles, arcs and lightweight
// polylines on a few layers) as ASCII and as binary DXF, into a stream that only counts. Rates are
// of wall-clock time.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "io/stream.h"
#include "ostrel_counting_stream.h"

using namespace ostrel;

namespace {

// Also the item count per iteration, so the reported item rate is in entities.
constexpr int kEntities = 1000000;

// Builds the drawing from a fixed seed, so each run of the program writes the same entities. The
// index i alone decides kind, layer and colour, through remainders by 10, 5, 4 and 7.
std::shared_ptr<document::CadDocument> makeDocument()
{
    using namespace document;
    auto doc = std::make_shared<CadDocument>(ACadVersion::AC1032);
    auto layers = doc->Layers();
    std::shared_ptr<Layer> named[4];
    const char *names[] = {"Walls", "Doors", "Windows", "Dimensions"};
    for (int i = 0; i < 4; ++i) {
        named[i] = std::make_shared<Layer>(names[i]);
        // The layers join the document's table first, so the entities added later refer to layers
        // that are already there.
        layers->Add(named[i]);
    }
    auto model = doc->ModelSpace();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> c(-1e4, 1e4);
    for (int i = 0; i < kEntities; ++i) {
        std::shared_ptr<entities::Entity> e;
        // Each ten entities hold one circle, one arc, one polyline and seven lines, which makes
        // 700,000 lines and 100,000 of each other kind.
        switch (i % 10) {
        // A multiple of 10 is also a multiple of 5, so circles never get one of the named layers
        // below.
        case 0: {
            auto circle = std::make_shared<entities::Circle>();
            circle->SetCenter({c(random), c(random), 0});
            // The absolute value plus 1 keeps the radius between 1 and 10,001, never zero or
            // negative.
            circle->SetRadius(std::abs(c(random)) + 1);
            e = circle;
            break;
        }
        case 1: {
            auto arc = std::make_shared<entities::Arc>();
            arc->SetCenter({c(random), c(random), 0});
            arc->SetRadius(std::abs(c(random)) + 1);
            arc->SetStartAngle(0.3);
            arc->SetEndAngle(2.1);
            e = arc;
            break;
        }
        case 2: {
            auto poly = std::make_shared<entities::LwPolyline>();
            for (int k = 0; k < 6; ++k) poly->Vertices().emplace_back(math::XY{c(random), c(random)});
            e = poly;
            break;
        }
        default: {
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({c(random), c(random), 0});
            line->SetEndPoint({c(random), c(random), 0});
            e = line;
            break;
        }
        }
        // Set before the entity joins the document, which then binds the layer once.
        if (i % 5 != 0) e->SetLayer(named[i % 4]);
        // Every seventh entity gets a colour index from 1 to 200: i = 7 gives 8, and i = 399 gives
        // 200.
        if (i % 7 == 0) e->SetColor(Color(int16_t(1 + i % 200)));
        model->Entities().Add(e);
    }
    return doc;
}

const std::shared_ptr<document::CadDocument> &document()
{
    // One document serves both the ASCII and the binary benchmark, so they write the same drawing
    // and it is built once.
    static const std::shared_ptr<document::CadDocument> doc = makeDocument();
    return doc;
}

void writeDocument(benchmark::State &state, bool binary)
{
    // Fetched before the loop, which keeps the building of a million entities out of the timing.
    const auto &doc = document();
    int64_t bytes = 0;
    for (auto _ : state) {
        auto stream = std::make_shared<ostrel_bench::CountingStream>();
        dxf::DxfWriter::Write(stream, doc, binary);
        // Adds up over all iterations, so it goes to SetBytesProcessed as it is, while the MB
        // counter divides it back to the size of one file.
        bytes += stream->Length();
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * int64_t(kEntities));
    state.counters["MB"] = double(bytes) / double(state.iterations()) / 1e6;
}

void BM_WriteAscii(benchmark::State &state) { writeDocument(state, false); }
void BM_WriteBinary(benchmark::State &state) { writeDocument(state, true); }

} // namespace

// Three fixed iterations replace the library's own choice of count, which bounds the running time
// of such a large document.
BENCHMARK(BM_WriteAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
