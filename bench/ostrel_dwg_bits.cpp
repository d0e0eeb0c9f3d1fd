// Throughput of the DWG bit reader and writer over 10 MB of mixed codes, starting one bit off
// the byte boundary so every byte read goes through the shifted path.
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

constexpr int64_t kTarget = 10 * 1024 * 1024;

// One group of mixed codes, the mix of an object record: flags, counts, coordinates, handles,
// a colour and a short text.
void WriteGroup(IDwgStreamWriter &w, int i)
{
    w.WriteBit(i & 1);
    w.WriteBitShort(static_cast<int16_t>(i % 300));
    w.WriteBitLong(i * 7919);
    w.WriteBitDouble(i * 0.25);
    w.Write3BitDouble(math::XYZ(i, 1.0, i * -0.5));
    w.Write2BitDoubleWithDefault(math::XY(i + 0.5, 2.0), math::XY(i, 2.0));
    w.WriteRawDouble(i * 1e-3);
    w.HandleReference(document::DwgReferenceType::SoftPointer, static_cast<uint64_t>(i) * 31);
    w.WriteCmColor(document::Color(static_cast<int16_t>(i % 256)));
    w.WriteVariableText("LAYER-12");
}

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
    static const Buffer buffer = [] {
        Buffer b;
        auto stream = std::make_shared<io::MemoryStream>();
        auto w = DwgStreamWriterBase::GetStreamWriter(document::ACadVersion::AC1018, stream, nullptr);
        w->WriteBit(true);
        while (w->PositionInBits() < kTarget * 8)
            WriteGroup(*w, b.groups++);
        w->WriteSpearShift();
        b.bytes = stream->ToArray();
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
            WriteGroup(*w, i);
        w->WriteSpearShift();
        benchmark::DoNotOptimize(stream->Length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_DwgBitWriter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
