// DXF maps per record: the copy the reader asks for at every record, the lookups of its codes,
// and a first build for comparison.
#include <benchmark/benchmark.h>

#include "document/dxf_descriptors.h"
#include "document/dxf_map.h"
#include "entities/line.h"

using namespace ostrel::document;

namespace {

const int32_t kLineCodes[] = {5,  330, 8,  62, 420, 370, 10, 20,
                              30, 11,  21, 31, 210, 220, 230, 39};

// The map of one LINE record, as the reader asks for it.
void BM_DxfMapCreateLine(benchmark::State &state)
{
    DxfMap::Create<ostrel::entities::Line>();
    for (auto _ : state) {
        DxfMap map = DxfMap::Create<ostrel::entities::Line>();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_DxfMapCreateLine)->ThreadRange(1, 8);

void BM_DxfMapCreateDimensionStyle(benchmark::State &state)
{
    DxfMap::Create(DimensionStyleDescriptor());
    for (auto _ : state) {
        DxfMap map = DxfMap::Create(DimensionStyleDescriptor());
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_DxfMapCreateDimensionStyle);

void BM_DxfClassMapCreateLine(benchmark::State &state)
{
    DxfClassMap::Create<ostrel::entities::Line>();
    for (auto _ : state) {
        DxfClassMap map = DxfClassMap::Create<ostrel::entities::Line>();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_DxfClassMapCreateLine);

// One record read: the map, then each of its codes looked up in its marker and assigned.
void BM_DxfMapReadLineRecord(benchmark::State &state)
{
    ostrel::entities::Line line;
    CadObject &object = line;
    for (auto _ : state) {
        DxfMap map = DxfMap::Create<ostrel::entities::Line>();
        const DxfClassMap *entity = map.FindSubClass("AcDbEntity");
        const DxfClassMap *own = map.FindSubClass("AcDbLine");
        for (int32_t code : kLineCodes) {
            const DxfProperty *p = map.DxfProperties().Find(code);
            if (!p) p = entity->DxfProperties().Find(code);
            if (!p) p = own->DxfProperties().Find(code);
            if (p && ((code >= 10 && code <= 39) || (code >= 210 && code <= 230))) p->SetValue(code, object, DxfValue(1.0));
        }
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_DxfMapReadLineRecord);

// Building from the descriptors (what a copy avoids).
void BM_DxfMapBuildLine(benchmark::State &state)
{
    for (auto _ : state) {
        DxfMap::ClearCache();
        DxfMap map = DxfMap::Create<ostrel::entities::Line>();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_DxfMapBuildLine);

} // namespace

BENCHMARK_MAIN();
