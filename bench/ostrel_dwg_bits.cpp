// Throughput of the DWG bit reader and writer over 10 MB of mixed codes, starting one bit off
// the byte boundary so every byte read goes through the shifted path.
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"
#include "ostrel_dwg_mixed_codes.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

// Times decoding and encoding of one shared run of mixed DWG codes. MixedCodes builds the bytes
// once and counts their groups; the reader then decodes that many groups, and the writer encodes
// as many into a new stream each iteration.
constexpr int64_t kTarget = 10 * 1024 * 1024;

// The codes carry no type marks, so the calls must follow the order and types in which the group
// was written; one read out of step would shift all later ones. Adding every value to sink keeps
// the reads from being optimized away.
void ReadGroup(IDwgStreamReader &r, double &sink)
{
    sink += r.ReadBit();
    sink += r.ReadBitShort();
    sink += r.ReadBitLong();
    sink += r.ReadBitDouble();
    sink += r.Read3BitDouble().Z;
    sink += r.Read2BitDoubleWithDefault(math::XY(0, 2.0)).X;
    sink += r.ReadDouble();
    sink += static_cast<double>(r.HandleReference());
    sink += r.ReadCmColor().Index();
    sink += static_cast<double>(r.ReadVariableText().size());
}

struct Buffer {
    std::vector<uint8_t> bytes;
    int groups = 0;
};

const Buffer &MixedCodes()
{
    // Built on first use, so call this before the timed loop.
    static const Buffer buffer = [] {
        Buffer b;
        b.bytes = bench::WriteMixedCodes(kTarget, b.groups);
        return b;
    }();
    return buffer;
}

void BM_DwgBitReader(benchmark::State &state)
{
    const Buffer &b = MixedCodes();
    for (auto _ : state) {
        auto r = DwgStreamReaderBase::GetStreamHandler(
            document::ACadVersion::AC1018, std::make_shared<io::MemoryStream>(b.bytes.data(), b.bytes.size()));
        // Takes the single leading bit, the counterpart of WriteBit(true) in the writer.
        double sink = r->ReadBit();
        for (int i = 0; i < b.groups; ++i)
            ReadGroup(*r, sink);
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_DwgBitReader)->Unit(benchmark::kMillisecond);

void BM_DwgBitWriter(benchmark::State &state)
{
    const Buffer &b = MixedCodes();
    for (auto _ : state) {
        auto stream = std::make_shared<io::MemoryStream>();
        auto w = DwgStreamWriterBase::GetStreamWriter(document::ACadVersion::AC1018, stream, nullptr);
        w->WriteBit(true);
        for (int i = 0; i < b.groups; ++i)
            bench::WriteGroup(*w, i);
        w->WriteSpearShift();
        benchmark::DoNotOptimize(stream->Length());
    }
    // The rate uses the shared buffer's size, as the same groups are written.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_DwgBitWriter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
