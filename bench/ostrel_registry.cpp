// Registry throughput: registering objects, looking them up by handle, renumbering.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "document/cad_document.h"

using namespace ostrel::document;

namespace {

// A minimal object that reports itself as a LINE but carries no geometry, so the timings show the
// work of the registry and not that of an entity.
class BenchObject : public CadObject {
public:
    std::string ObjectName() const override { return "LINE"; }
    ObjectType GetObjectType() const override { return ObjectType::LINE; }
    std::string SubclassMarker() const override { return "AcDbLine"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Line"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        // The copy constructor is private, which std::make_shared could not reach, hence the plain
        // new.
        return std::shared_ptr<BenchObject>(new BenchObject(*this));
    }
    BenchObject() = default;

private:
    BenchObject(const BenchObject &o) = default;
};

std::unique_ptr<CadDocument> newDocument()
{
    auto doc = std::make_unique<CadDocument>(false);
    doc->SetHeader(std::make_shared<CadHeader>());
    return doc;
}

// Creates the objects without a document; they belong to one only after AddCadObject.
std::vector<std::shared_ptr<CadObject>> makeObjects(size_t n)
{
    std::vector<std::shared_ptr<CadObject>> objs;
    objs.reserve(n);
    for (size_t i = 0; i < n; ++i) objs.push_back(std::make_shared<BenchObject>());
    return objs;
}

void BM_Register(benchmark::State &state)
{
    size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // A registered object cannot serve as a fresh one again, so each iteration needs a new
        // document and new objects. Building them is kept out of the measured time.
        state.PauseTiming();
        auto doc = newDocument();
        auto objs = makeObjects(n);
        state.ResumeTiming();
        for (auto &o : objs) doc->AddCadObject(o);
        benchmark::DoNotOptimize(doc->ObjectCount());
        // Teardown is untimed too. The document goes first, while objs still holds the objects,
        // and clearing the vector then drops these references.
        state.PauseTiming();
        doc.reset();
        objs.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_LookupByHandle(benchmark::State &state)
{
    size_t n = static_cast<size_t>(state.range(0));
    auto doc = newDocument();
    auto objs = makeObjects(n);
    for (auto &o : objs) doc->AddCadObject(o);
    std::vector<uint64_t> handles(n);
    // Handles are read after registration, since AddCadObject is what brings an object into the
    // document's numbering.
    for (size_t i = 0; i < n; ++i) handles[i] = objs[i]->Handle();
    // Shuffling keeps the lookups from walking the table in order, in contrast to
    // BM_LookupInHandleOrder. The fixed seed repeats the same order on each run of one build.
    std::shuffle(handles.begin(), handles.end(), std::mt19937_64(42));
    for (auto _ : state) {
        size_t found = 0;
        // The comparison binds tighter than +=, so this adds 1 for a hit and 0 for a miss.
        for (uint64_t h : handles) found += doc->GetCadObject(h) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_LookupInHandleOrder(benchmark::State &state)
{
    size_t n = static_cast<size_t>(state.range(0));
    auto doc = newDocument();
    auto objs = makeObjects(n);
    for (auto &o : objs) doc->AddCadObject(o);
    for (auto _ : state) {
        size_t found = 0;
        // Counts from 1 to n and does not ask the objects, so it relies on the document numbering
        // them from 1 without gaps. A miss would not stop the run; it would only lower found.
        for (uint64_t h = 1; h <= n; ++h) found += doc->GetCadObject(h) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_RestoreHandles(benchmark::State &state)
{
    size_t n = static_cast<size_t>(state.range(0));
    auto doc = newDocument();
    auto objs = makeObjects(n);
    for (auto &o : objs) doc->AddCadObject(o);
    // The same document is renumbered over and over, so later iterations start from the handles
    // left by the one before.
    for (auto _ : state) doc->RestoreHandles();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

} // namespace

// The two sizes, a thousand and a million, show how the cost per object grows with the registry.
BENCHMARK(BM_Register)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByHandle)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupInHandleOrder)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreHandles)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
