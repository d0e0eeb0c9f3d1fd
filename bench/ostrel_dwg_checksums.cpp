// Throughput of the DWG check values over 100 MB (the record CRC also in 40-byte calls), beside
// zlib's crc32 and adler32 in the same run, and of the merged record writer (records per second).
#include "dwg/crc.h"
#include "dwg/dwg_merged_stream_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

// Runs several check-value routines over one shared buffer of pseudo-random bytes, and times a
// merged record writer on small made-up records. Data() fills the buffer on its first call and
// hands out a const reference, so the checksum benchmarks read the same input and their byte rates
// can be compared. They call it before their timed loops, which keeps the filling out of the
// results. The writer benchmark doesn't touch the buffer: it takes a format version from its
// argument and counts records instead of bytes.
constexpr size_t kSize = 100 * 1000 * 1000;

const std::vector<uint8_t> &Data()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kSize);
        // The fixed seed gives the same bytes in every run, so results from different runs measure
        // the same input.
        std::mt19937 rng(1);
        for (size_t i = 0; i < d.size(); i += 4) {
            const uint32_t v = rng();
            // Stores the low byte first whatever the host's byte order: 0x04030201 becomes 01 02
            // 03 04. The second test stops the last word at the end of the buffer if kSize is ever
            // not a multiple of 4.
            for (size_t k = 0; k < 4 && i + k < d.size(); ++k)
                d[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        return d;
    }();
    return data;
}

void BM_Crc16(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC::ApplyCrc8(0xC0C1, d.data(), d.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The record CRC as the object writer takes it: one call per record of 40 bytes.
void BM_Crc16Records(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        uint32_t sum = 0;
        // Makes 2,500,000 calls, each starting again from the same seed, so the cost of starting a
        // call weighs far more than in the single long run above. A tail shorter than 40 bytes
        // would be left out; this size has none.
        for (size_t at = 0; at + 40 <= d.size(); at += 40)
            sum += CRC::ApplyCrc8(0xC0C1, d.data() + at, 40);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_Crc16Records)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Crc32(benchmark::State &state)
{
    const auto &d = Data();
    // The register is seeded with all ones and inverted at the end by the caller, two steps that
    // zlib's crc32 does internally.
    for (auto _ : state)
        benchmark::DoNotOptimize(~CRC::ApplyCrc32Register(~0u, d.data(), d.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ZlibCrc32(benchmark::State &state)
{
    const auto &d = Data();
    // zlib takes the length as uInt, so kSize has to stay within that type's range or the cast
    // would shorten the run while the rate still counted the full size.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, d.data(), static_cast<uInt>(d.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PageChecksum(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(DwgCheckSumCalculator::Calculate(1, d.data(), 0, d.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_PageChecksum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ZlibAdler32(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(adler32(1, d.data(), static_cast<uInt>(d.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_ZlibAdler32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One LINE-like record per iteration: common data, geometry, a text and three handles.
void BM_MergedWriterRecords(benchmark::State &state)
{
    const auto version = static_cast<document::ACadVersion>(state.range(0));
    auto stream = std::make_shared<io::MemoryStream>();
    // One writer and one stream serve all iterations, so creating them isn't timed.
    auto w = DwgStreamWriterBase::GetMergedWriter(version, stream, io::TextEncoding::Windows1252());
    int64_t i = 0;
    for (auto _ : state) {
        w->ResetStream();
        w->WriteObjectType(int16_t(19));
        w->SavePositonForSize();
        w->HandleReference(static_cast<uint64_t>(0x100 + i));
        w->WriteBitShort(0);
        // The index runs from 1 to 255 and wraps: i = 254 gives 255 and i = 255 gives 1. The cast
        // to int16_t therefore can't overflow, however many iterations run.
        w->WriteEnColor(document::Color(static_cast<int16_t>(i % 255 + 1)), document::Transparency::ByLayer);
        w->WriteBitDouble(1.0);
        w->Write3BitDouble(math::XYZ(static_cast<double>(i), 2.0, 0.0));
        w->Write3BitDouble(math::XYZ(static_cast<double>(i) + 5.0, 7.0, 0.0));
        w->WriteVariableText("0");
        w->HandleReference(document::DwgReferenceType::SoftPointer, uint64_t(0x1F));
        w->HandleReference(document::DwgReferenceType::HardPointer, uint64_t(0x10));
        w->HandleReference(document::DwgReferenceType::HardPointer, uint64_t(0x15));
        w->WriteSpearShift();
        benchmark::DoNotOptimize(stream->Length());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergedWriterRecords)
    ->Arg(static_cast<int>(document::ACadVersion::AC1015))
    ->Arg(static_cast<int>(document::ACadVersion::AC1032))
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
