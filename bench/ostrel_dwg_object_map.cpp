// The object map section of 1,000,000 handles, written and read (handles per second).
#include "dwg/dwg_handle_section.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

// Times serialising a large handle-to-position map and parsing it back. Map() generates the
// entries once from a fixed seed, and Written() turns them into section bytes in a new stream. The
// write benchmark repeats Written() in its loop, while the read benchmark calls it once beforehand
// and parses the same bytes each time.
const DwgHandleMap &Map()
{
    static const DwgHandleMap map = [] {
        DwgHandleMap m;
        std::mt19937 rng(1);
        uint64_t h = 0;
        int64_t position = 0;
        for (int i = 0; i < 1000000; ++i) {
            // Handles rise by 1 to 4 and positions by 40 to 239, so both increase strictly and no
            // handle occurs twice.
            h += 1 + rng() % 4;
            position += 40 + rng() % 200;
            m.Add(h, position);
        }
        return m;
    }();
    return map;
}

std::vector<uint8_t> Written()
{
    auto stream = std::make_shared<io::MemoryStream>();
    DwgHandleWriter(document::ACadVersion::AC1032, stream, Map()).Write(0);
    return stream->ToArray();
}

void BM_ObjectMapWrite(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Written().size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Map().size()));
}
BENCHMARK(BM_ObjectMapWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ObjectMapRead(benchmark::State &state)
{
    // The streams in the loop are given a pointer into this vector, so it is declared outside the
    // loop and left unchanged.
    const std::vector<uint8_t> bytes = Written();
    for (auto _ : state) {
        auto r = DwgStreamReaderBase::GetStreamHandler(document::ACadVersion::AC1032,
                                                       std::make_shared<io::MemoryStream>(bytes.data(), bytes.size()));
        DwgHandleReader reader(document::ACadVersion::AC1032, *r);
        benchmark::DoNotOptimize(reader.Read().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Map().size()));
}
BENCHMARK(BM_ObjectMapRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
