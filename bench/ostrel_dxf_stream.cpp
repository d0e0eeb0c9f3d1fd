// DXF group streams: tokenizing a generated 100 MB ASCII file and its binary twin, and writing
// the same groups. The files are made in /tmp on first use and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "dxf/reader/dxf_stream_reader.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "ostrel_counting_stream.h"
#include "ostrel_dxf_files.h"

using namespace ostrel;
using namespace ostrel::dxf;
using document::DxfValue;

namespace {

// Decimal megabytes. The write benchmarks use a quarter of this, 25 MB.
constexpr int64_t kTargetBytes = 100 * 1000 * 1000;

// LINE records with handles, layers, colours and points; every tenth carries extended data
// with a caret in its text. Writes until the stream holds `target` bytes.
void writeLines(IDxfStreamWriter &w, const io::Stream &s, int64_t target)
{
    // The fixed seed makes every call produce the same sequence of records. Files of different
    // formats therefore begin with the same groups and differ only in how many records fit into
    // the target size.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("ENTITIES"));
    uint64_t handle = 0x100;
    const std::string layers[] = {"0", "Walls", "Doors", "Windows", "Dimensions"};
    for (int i = 0;; ++i) {
        // The length is tested only once per 1,024 records, after a flush so that buffered groups
        // are counted too. The stream can therefore pass the target by up to one such batch plus
        // the closing groups. A target of 0 stops before the first record.
        if (i % 1024 == 0) {
            w.Flush();
            if (s.Length() >= target) break;
        }
        w.Write(0, DxfValue("LINE"));
        w.Write(5, DxfValue(handle++));
        w.Write(330, DxfValue(uint64_t(0x1F)));
        w.Write(100, DxfValue("AcDbEntity"));
        w.Write(8, DxfValue(layers[i % 5]));
        w.Write(62, DxfValue(int16_t(i % 256)));
        w.Write(100, DxfValue("AcDbLine"));
        // Braces evaluate their elements from left to right, so x is drawn before y and the
        // sequence does not depend on the compiler, as it could with parentheses.
        w.Write(10, math::XYZ{coordinate(random), coordinate(random), 0.0});
        w.Write(11, math::XYZ{coordinate(random), coordinate(random), 0.0});
        if (i % 10 == 0) {
            w.Write(1001, DxfValue("KV_APP"));
            w.Write(1000, DxfValue("note ^ with caret"));
            w.Write(1040, DxfValue(coordinate(random)));
            w.Write(1071, DxfValue(int32_t(i)));
        }
    }
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("EOF"));
    w.Flush();
}

const ostrel_bench::DxfFilePair &files()
{
    // Both files are written on the first call. The benchmarks call this while passing the path to
    // tokenize, so generation is over before the timed loop starts.
    static const ostrel_bench::DxfFilePair f("ostrel_bench_stream", writeLines, kTargetBytes);
    return f;
}

// Reads every group and takes its value in its own type.
template <class Reader> void tokenize(benchmark::State &state, const std::string &path)
{
    int64_t bytes = 0, groups = 0;
    for (auto _ : state) {
        // Each pass opens the file again, since the previous one read it to the end; opening is
        // part of the measured time.
        auto s = std::make_shared<io::FileStream>(path, io::FileMode::Open, io::FileAccess::Read);
        bytes = s->Length();
        Reader r(s, io::Encoding::Default());
        // Every value feeds this sum, and the sum is handed to DoNotOptimize, so the conversions
        // cannot be removed as unused work.
        double sum = 0;
        groups = 0;
        for (;;) {
            r.ReadNext();
            ++groups;
            switch (r.GroupCodeValue()) {
            case document::GroupCodeValueType::Point3D:
            case document::GroupCodeValueType::Double:
            case document::GroupCodeValueType::ExtendedDataDouble: sum += r.ValueAsDouble(); break;
            case document::GroupCodeValueType::Handle:
            case document::GroupCodeValueType::ObjectId: sum += double(r.ValueAsHandle()); break;
            case document::GroupCodeValueType::Int16:
            case document::GroupCodeValueType::ExtendedDataInt32: sum += r.ValueAsInt(); break;
            default: {
                const std::string &t = r.ValueAsString();
                sum += double(t.size());
                // The only way out of the loop, so the input must end with an EOF group. The code
                // is tested as well because a text value could also read "EOF". A break here would
                // leave just the switch, hence the goto.
                if (r.Code() == 0 && t == "EOF") goto done;
            }
            }
        }
    done:
        benchmark::DoNotOptimize(sum);
    }
    // bytes holds the length of one file, so it is multiplied by the number of passes.
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
    state.counters["groups"] = double(groups);
}

void BM_TokenizeAscii100MB(benchmark::State &state) { tokenize<DxfTextReader>(state, files().ascii); }
// Without UseRealTime the rates of this file's benchmarks are based on CPU time.
BENCHMARK(BM_TokenizeAscii100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TokenizeBinary100MB(benchmark::State &state) { tokenize<DxfBinaryReader>(state, files().binary); }
BENCHMARK(BM_TokenizeBinary100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

template <class Writer> void write(benchmark::State &state)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        auto s = std::make_shared<ostrel_bench::CountingStream>();
        Writer w(s, io::Encoding::Default());
        // writeLines stops by the stream's length, so the counting stream has to report what has
        // been written even though the output goes to no file.
        writeLines(w, *s, kTargetBytes / 4);
        bytes = s->Length();
    }
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
}

void BM_WriteAscii25MB(benchmark::State &state) { write<DxfAsciiWriter>(state); }
BENCHMARK(BM_WriteAscii25MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteBinary25MB(benchmark::State &state) { write<DxfBinaryWriter>(state); }
BENCHMARK(BM_WriteBinary25MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
