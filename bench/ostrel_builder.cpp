// DXF document build throughput: templates filed by handle, then built into model space with
// their layers resolved by name.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cad_document.h"
#include "entities/line.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_entity_template.h"

using namespace ostrel;
using namespace ostrel::io;

namespace {

// Times how DxfDocumentBuilder turns n line templates into a document's entities. Each iteration
// makes a new document, builder and templates with the clock paused, since a build changes them,
// and then times filing the templates, listing them for model space and BuildDocument.
void BM_BuildModelSpace(benchmark::State &state)
{
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        document::CadDocument doc(false);
        doc.SetHeader(std::make_shared<document::CadHeader>());
        DxfDocumentBuilder builder(document::ACadVersion::AC1032, doc, {});
        std::vector<std::shared_ptr<CadEntityTemplateT<entities::Line>>> templates;
        templates.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            auto t = std::make_shared<CadEntityTemplateT<entities::Line>>();
            // Handles start at 0x100 and rise by one, so no two templates share one.
            t->CadObject->SetHandle(0x100 + i);
            std::string layer(1, 'L');
            layer += std::to_string(i % 16);
            t->LayerName = layer;
            templates.push_back(std::move(t));
        }
        state.ResumeTiming();
        for (const auto &t : templates) {
            builder.AddTemplate(t);
            // A raw pointer; templates keeps the object alive through the build.
            builder.ModelSpaceEntities.push_back(t.get());
        }
        builder.BuildDocument();
        benchmark::DoNotOptimize(doc.ObjectCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

} // namespace

BENCHMARK(BM_BuildModelSpace)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
