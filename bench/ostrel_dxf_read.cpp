// Reading a generated 100 MB DXF file into a document, ASCII and its binary twin: a header, a
// layer table and lines, circles, arcs and points (every tenth line with extended data); and the
// ASCII file's drawing in binary. The
// counters give the entities read, their rate and the peak resident memory of the process after
// the read.
// A last row reads a file of one long text and one solid, each in 20,000 pieces.
// The files are made in /tmp on first use and removed at exit. Rates are of wall-clock time.
#include <benchmark/benchmark.h>

#include "ostrel_peak_memory.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/tables.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "ostrel_dxf_files.h"

using namespace ostrel;
using namespace ostrel::dxf;
using document::DxfValue;

namespace {

// 100 MB unless OSTREL_BENCH_READ_MB asks for another size.
int64_t targetBytes()
{
    const char *mb = std::getenv("OSTREL_BENCH_READ_MB");
    int64_t n = mb ? std::atoll(mb) : 0;
    return (n > 0 ? n : 100) * 1000 * 1000;
}

// The entities of the first file written (the ASCII one), and, while the binary file of the
// same drawing is written, the number of entities it stops at instead of a size.
size_t asciiEntities = 0;
size_t entityLimit = 0;

// The groups each file opens with: a header naming its version.
void beginHeader(IDxfStreamWriter &w)
{
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("HEADER"));
    w.Write(9, DxfValue("$ACADVER"));
    w.Write(1, DxfValue("AC1015"));
}

// An entity's first groups: its name, handle and layer.
void beginEntity(IDxfStreamWriter &w, const char *name, uint64_t handle, const std::string &layer)
{
    w.Write(0, DxfValue(name));
    w.Write(5, DxfValue(handle));
    w.Write(100, DxfValue("AcDbEntity"));
    w.Write(8, DxfValue(layer));
}

void writeFile(IDxfStreamWriter &w, const io::Stream &s, int64_t target)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    const std::string layers[] = {"0", "Walls", "Doors", "Windows", "Dimensions"};
    beginHeader(w);
    w.Write(9, DxfValue("$HANDSEED"));
    w.Write(5, DxfValue(uint64_t(0xFFFFFFF)));
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("TABLES"));
    w.Write(0, DxfValue("TABLE"));
    w.Write(2, DxfValue("LAYER"));
    w.Write(5, DxfValue(uint64_t(2)));
    w.Write(100, DxfValue("AcDbSymbolTable"));
    w.Write(70, DxfValue(int16_t(5)));
    for (int i = 0; i < 5; ++i) {
        w.Write(0, DxfValue("LAYER"));
        w.Write(5, DxfValue(uint64_t(0x10 + i)));
        w.Write(330, DxfValue(uint64_t(2)));
        w.Write(100, DxfValue("AcDbSymbolTableRecord"));
        w.Write(100, DxfValue("AcDbLayerTableRecord"));
        w.Write(2, DxfValue(layers[i]));
        w.Write(70, DxfValue(int16_t(0)));
        w.Write(62, DxfValue(int16_t(i + 1)));
    }
    w.Write(0, DxfValue("ENDTAB"));
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("ENTITIES"));
    uint64_t handle = 0x100;
    int i = 0;
    for (;; ++i) {
        if (i % 1024 == 0) {
            w.Flush();
            if (entityLimit ? size_t(i) >= entityLimit : s.Length() >= target) break;
        }
        const int kind = i % 8;
        const char *name = kind < 5 ? "LINE" : kind == 5 ? "CIRCLE" : kind == 6 ? "ARC" : "POINT";
        const char *marker = kind < 5 ? "AcDbLine" : kind == 7 ? "AcDbPoint" : "AcDbCircle";
        beginEntity(w, name, handle++, layers[i % 5]);
        w.Write(62, DxfValue(int16_t(i % 256)));
        w.Write(100, DxfValue(marker));
        w.Write(10, math::XYZ{coordinate(random), coordinate(random), 0.0});
        if (kind < 5) w.Write(11, math::XYZ{coordinate(random), coordinate(random), 0.0});
        if (kind == 5 || kind == 6) w.Write(40, DxfValue(10.5 + coordinate(random) * 1e-3));
        if (kind == 6) {
            w.Write(100, DxfValue("AcDbArc"));
            w.Write(50, DxfValue(30.0));
            w.Write(51, DxfValue(120.0));
        }
        if (i % 10 == 0) {
            w.Write(1001, DxfValue("ACAD"));
            w.Write(1000, DxfValue("note"));
            w.Write(1040, DxfValue(coordinate(random)));
            w.Write(1071, DxfValue(int32_t(i)));
        }
    }
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("EOF"));
    w.Flush();
    if (!asciiEntities) asciiEntities = size_t(i);
}

const ostrel_bench::DxfFilePair &files()
{
    static const ostrel_bench::DxfFilePair f("ostrel_bench_read", writeFile, targetBytes());
    return f;
}

// The drawing of the ASCII file written in binary (fewer bytes than the 100 MB binary file):
// the two readers on the same entities.
std::string writeSameDrawingBinary()
{
    files();
    const std::string path = "/tmp/ostrel_bench_read_" + std::to_string(getpid()) + "_same_bin.dxf";
    auto s = std::make_shared<io::FileStream>(path, io::FileMode::Create, io::FileAccess::Write);
    DxfBinaryWriter w(s, io::Encoding::Default());
    entityLimit = asciiEntities;
    writeFile(w, *s, 0);
    entityLimit = 0;
    return path;
}

const std::string &sameDrawingBinary()
{
    struct File {
        std::string path;
        ~File() { std::remove(path.c_str()); }
    };
    static const File f{writeSameDrawingBinary()};
    return f.path;
}

// One multiline text of 20,000 pieces of 250 characters and one solid of 20,000 lines of
// modeller data: long values read in pieces, as other programs write them.
void writeLongValues(IDxfStreamWriter &w, const io::Stream &, int64_t)
{
    constexpr int kPieces = 20000;
    const std::string piece(250, 'x');
    beginHeader(w);
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("ENTITIES"));
    beginEntity(w, "MTEXT", 0x100, "0");
    w.Write(100, DxfValue("AcDbMText"));
    w.Write(10, math::XYZ{0.0, 0.0, 0.0});
    w.Write(40, DxfValue(2.5));
    for (int i = 1; i < kPieces; ++i) w.Write(3, DxfValue(piece));
    w.Write(1, DxfValue(piece));
    beginEntity(w, "3DSOLID", 0x101, "0");
    w.Write(100, DxfValue("AcDbModelerGeometry"));
    w.Write(70, DxfValue(int16_t(1)));
    const std::string tail = " 0 1 0 " + piece.substr(0, 60);
    for (int i = 0; i < kPieces; ++i) w.Write(1, DxfValue("400 " + std::to_string(i) + tail));
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("EOF"));
    w.Flush();
}

const ostrel_bench::DxfFilePair &longValues()
{
    static const ostrel_bench::DxfFilePair f("ostrel_bench_read_long", writeLongValues, 0);
    return f;
}

using ostrel_bench::peakMegabytes;

void read(benchmark::State &state, const std::string &path)
{
    int64_t bytes = 0;
    size_t entities = 0;
    for (auto _ : state) {
        {
            io::FileStream probe(path, io::FileMode::Open, io::FileAccess::Read);
            bytes = probe.Length();
        }
        DxfReaderConfiguration configuration;
        configuration.Failsafe = false;
        auto doc = DxfReader::Read(path, &configuration);
        std::shared_ptr<document::BlockRecord> modelSpace;
        doc->BlockRecords()->TryGetValue("*Model_Space", modelSpace);
        entities = modelSpace ? modelSpace->Entities().Count() : 0;
        benchmark::DoNotOptimize(entities);
    }
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
    state.counters["entities"] = double(entities);
    // The two files hold different numbers of entities (binary groups are shorter): the rate of
    // entities compares the readers on the same drawing.
    state.counters["entities/s"] =
        benchmark::Counter(double(entities) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

void BM_ReadAscii100MB(benchmark::State &state) { read(state, files().ascii); }
BENCHMARK(BM_ReadAscii100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ReadBinary100MB(benchmark::State &state) { read(state, files().binary); }
BENCHMARK(BM_ReadBinary100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ReadBinarySameDrawing(benchmark::State &state) { read(state, sameDrawingBinary()); }
BENCHMARK(BM_ReadBinarySameDrawing)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ReadLongValues(benchmark::State &state) { read(state, longValues().ascii); }
BENCHMARK(BM_ReadLongValues)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
