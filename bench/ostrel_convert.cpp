// Converting a 500,000-line ASCII DXF 2018 drawing to binary DXF 2018 and the binary file back
// to ASCII, through the conversion driver the exports call (read, complete, write, check, move);
// and the check and rewrite of the written file alone, in both forms, also of a file written as
// the conversion writes it (which the check leaves as it is); the read alone of both files; and
// the same drawing from
// DXF to DWG 2018 and back (read, write), and the DWG to ASCII and binary DXF through the
// driver. Rates are of wall-clock time. OSTREL_BENCH_CONVERT_LINES
// sets another count of lines (for profiling on a smaller drawing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "dxf/writer/dxf_writer_configuration.h"
#include "entities/line.h"
#include "exports/binary_dxf_repair.h"
#include "exports/conversion_core.h"

using namespace ostrel;

namespace {

const int kLines = [] {
    const char *text = std::getenv("OSTREL_BENCH_CONVERT_LINES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 500000;
}();

struct Files {
    std::string dir, ascii, binary, back;
    std::shared_ptr<document::CadDocument> doc;
    Files()
    {
        char name[] = "/tmp/ostrel_convert_bench_XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
        ascii = dir + "/lines.dxf";
        binary = dir + "/lines_binary.dxf";
        back = dir + "/lines_back.dxf";
        doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
        auto model = doc->ModelSpace();
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> c(-1e4, 1e4);
        for (int i = 0; i < kLines; ++i) {
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({c(random), c(random), 0});
            line->SetEndPoint({c(random), c(random), 0});
            model->Entities().Add(line);
        }
        dxf::DxfWriter::Write(ascii, doc, false);
    }
    ~Files() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Files &files()
{
    static Files f;
    return f;
}

double megabytes(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? (double)st.st_size / 1e6 : 0;
}

void convert(benchmark::State &state, const std::string &in, const std::string &out, bool binary)
{
    char reply[2048];
    for (auto _ : state) {
        if (exports::Exports::ConvertCore(in.c_str(), out.c_str(), reply, sizeof reply, 1032, binary, 0) != 0) {
            state.SkipWithError(reply);
            return;
        }
    }
    state.counters["input_MB"] = megabytes(in);
    state.counters["output_MB"] = megabytes(out);
    state.counters["MB/s"] = benchmark::Counter(megabytes(in) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_AsciiToBinary(benchmark::State &state) { convert(state, files().ascii, files().binary, true); }

void BM_BinaryToAscii(benchmark::State &state)
{
    char reply[2048];
    if (exports::Exports::ConvertCore(files().ascii.c_str(), files().binary.c_str(), reply, sizeof reply, 1032, true,
                                      0) != 0) {
        state.SkipWithError(reply);
        return;
    }
    convert(state, files().binary, files().back, false);
}

// The first call rewrites the file (its code lines padded, its code page named otherwise), the
// others find it in normal form; `plain`: written as the conversion writes it, never rewritten.
void repair(benchmark::State &state, bool binary, bool plain = false)
{
    const std::string path = files().dir + (binary ? "/repair_binary" : "/repair_ascii") + (plain ? "_plain.dxf" : ".dxf");
    dxf::DxfWriterConfiguration configuration;
    configuration.PadGroupCodes = !plain;
    const std::string codePage = files().doc->Header()->CodePage();
    if (plain) files().doc->Header()->SetCodePage("UTF-8");
    dxf::DxfWriter::Write(path, files().doc, binary, &configuration);
    files().doc->Header()->SetCodePage(codePage);
    for (auto _ : state) exports::BinaryDxfRepair::Normalize(path, *files().doc, binary);
    state.counters["bytes/s"] = benchmark::Counter(megabytes(path) * 1e6 * state.iterations(), benchmark::Counter::kIsRate,
                                                benchmark::Counter::kIs1000);
    state.counters["file_MB"] = megabytes(path);
}

void BM_RepairAscii(benchmark::State &state) { repair(state, false); }
void BM_RepairBinary(benchmark::State &state) { repair(state, true); }
void BM_RepairAsciiAsConverted(benchmark::State &state) { repair(state, false, true); }
void BM_RepairBinaryAsConverted(benchmark::State &state) { repair(state, true, true); }

// The reader alone on the drawing's ASCII and binary files: the document built, nothing written.
void readDxf(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        dxf::DxfReaderConfiguration configuration;
        configuration.Failsafe = false;
        auto doc = dxf::DxfReader::Read(path, &configuration);
        if (doc->ModelSpace()->Entities().Count() != size_t(kLines)) {
            state.SkipWithError("the DXF did not give every line back");
            return;
        }
    }
    state.counters["input_MB"] = megabytes(path);
    state.counters["lines/s"] = benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ReadAscii(benchmark::State &state) { readDxf(state, files().ascii); }

void BM_ReadBinary(benchmark::State &state)
{
    char reply[2048];
    if (exports::Exports::ConvertCore(files().ascii.c_str(), files().binary.c_str(), reply, sizeof reply, 1032, true,
                                      0) != 0) {
        state.SkipWithError(reply);
        return;
    }
    readDxf(state, files().binary);
}

// DXF read, DWG written: the conversion's two halves without the DXF check of the driver.
void BM_DxfToDwg(benchmark::State &state)
{
    const std::string out = files().dir + "/lines.dwg";
    for (auto _ : state) {
        std::remove(out.c_str());
        dxf::DxfReaderConfiguration configuration;
        configuration.Failsafe = false;
        auto doc = dxf::DxfReader::Read(files().ascii, &configuration);
        doc->Header()->SetVersion(document::ACadVersion::AC1032);
        dwg::DwgWriter::Write(out, doc);
    }
    state.counters["input_MB"] = megabytes(files().ascii);
    state.counters["output_MB"] = megabytes(out);
    state.counters["MB/s"] = benchmark::Counter(megabytes(files().ascii) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DwgToDxf(benchmark::State &state)
{
    const std::string in = files().dir + "/lines_source.dwg";
    const std::string out = files().dir + "/lines_from_dwg.dxf";
    std::remove(in.c_str());
    dwg::DwgWriter::Write(in, files().doc);
    for (auto _ : state) {
        std::remove(out.c_str());
        auto doc = dwg::CreateDwgFileReader(in, nullptr)->Read();
        if (doc->ModelSpace()->Entities().Count() != size_t(kLines)) {
            state.SkipWithError("the DWG did not give every line back");
            return;
        }
        dxf::DxfWriter::Write(out, doc, false);
    }
    state.counters["input_MB"] = megabytes(in);
    state.counters["output_MB"] = megabytes(out);
    state.counters["MB/s"] = benchmark::Counter(megabytes(in) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
}

// The DWG of the same drawing converted to ASCII and to binary DXF through the conversion
// driver, beside BM_BinaryToAscii: read, complete, write, check, move. Like the binary source,
// it is made from the ASCII file by the driver, so it carries the same header (its extents).
const std::string &dwgSource()
{
    static const std::string path = [] {
        const std::string in = files().dir + "/lines_convert.dwg";
        std::remove(in.c_str());
        char reply[2048];
        if (exports::Exports::ConvertCore(files().ascii.c_str(), in.c_str(), reply, sizeof reply, 1032, false, 0) != 0)
            return std::string();
        return in;
    }();
    return path;
}

void BM_DwgToAsciiConversion(benchmark::State &state)
{
    convert(state, dwgSource(), files().dir + "/lines_dwg_ascii.dxf", false);
}

void BM_DwgToBinaryConversion(benchmark::State &state)
{
    convert(state, dwgSource(), files().dir + "/lines_dwg_binary.dxf", true);
}

} // namespace

BENCHMARK(BM_RepairAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RepairBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RepairAsciiAsConverted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RepairBinaryAsConverted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AsciiToBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BinaryToAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DxfToDwg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DwgToDxf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DwgToAsciiConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DwgToBinaryConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
