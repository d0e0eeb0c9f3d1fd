// R2004 LZ77 compression and decompression of a 100 MiB bit-coded section (the mixed codes of
// the bit benchmark), page by page as the container writes it; MB/s of the section and ratio.
#include "dwg/dwg_lz77.h"
#include "ostrel_dwg_mixed_codes.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

// Cuts one section held in memory into pages, compresses every page separately and expands them
// again, with a benchmark for each direction. Section() makes the input once, and CompressPages()
// turns it into a list of compressed pages. The first benchmark times that call; the second makes
// it once before its loop and times only the expansion. Both rates count uncompressed bytes.
constexpr int64_t kTarget = 100 * 1024 * 1024;
constexpr size_t kPage = 0x7400;

const std::vector<uint8_t> &Section()
{
    static const std::vector<uint8_t> section = [] {
        int groups = 0;
        auto b = bench::WriteMixedCodes(kTarget, groups);
        // The generator stops at or beyond the target, so this trims the excess. The last group
        // may be cut short, which is harmless here because nothing decodes the codes.
        b.resize(static_cast<size_t>(kTarget));
        return b;
    }();
    return section;
}

std::vector<std::vector<uint8_t>> CompressPages(const std::vector<uint8_t> &s)
{
    DwgLZ77AC18Compressor c;
    std::vector<std::vector<uint8_t>> pages;
    for (size_t at = 0; at < s.size(); at += kPage) {
        pages.emplace_back();
        // The last page takes what is left: 104,857,600 bytes make 3,531 full pages of 29,696 and
        // one of 1,024.
        c.CompressBytes(s.data() + at, std::min(kPage, s.size() - at), pages.back());
    }
    return pages;
}

void BM_Lz77AC18Compress(benchmark::State &state)
{
    const auto &s = Section();
    size_t compressed = 0;
    for (auto _ : state) {
        // Starts again in each pass, so the ratio describes one pass and not the sum of them.
        compressed = 0;
        for (const auto &p : CompressPages(s))
            compressed += p.size();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
    state.counters["ratio"] = static_cast<double>(s.size()) / static_cast<double>(compressed);
}
BENCHMARK(BM_Lz77AC18Compress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Lz77AC18Decompress(benchmark::State &state)
{
    const auto &s = Section();
    const auto pages = CompressPages(s);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        size_t total = 0;
        for (const auto &p : pages) {
            out.clear();
            DwgLZ77AC18Decompressor::DecompressBytes(p.data(), p.size(), out, kPage);
            total += out.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_Lz77AC18Decompress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
