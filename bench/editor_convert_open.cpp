// Opening a 500,000-LINE binary DXF 2018 through the converter worker against opening the ASCII
// DXF of the same drawing natively, and the two halves of the binary open: the worker's
// conversion alone (start, library read, ASCII write and check, exit) and the native read of its
// output. The ASCII file is generated from an ezdxf-written template; the binary one is that file
// converted by the worker. The worker is the editor binary beside this program's folder
// (MIRELKAN_BINARY overrides it) with the conversion library it finds beside itself.
#include <benchmark/benchmark.h>

#include "editor_dxf_fixture.h"
#include "files/converter_worker.h"
#include "files/dxf_reader.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/fs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Files {
    std::string ascii, binary, converted, error;
};

std::string worker_program()
{
    if (const char *env = std::getenv("MIRELKAN_BINARY"))
        return env;
    char self[kWorkerPathSize];
    if (!own_executable_path(nullptr, self, sizeof self))
        return "";
    std::string s = self;
    s = s.substr(0, s.rfind('/'));
    return s.substr(0, s.rfind('/')) + "/mirelkan";
}

bool convert(const std::string &in, const std::string &out, int version, int binary, std::string *error)
{
    char msg[kWorkerMessageSize] = "";
    std::remove(out.c_str());
    if (run_converter_worker(converter_own_path(), in.c_str(), out.c_str(), version, binary, 0, msg, sizeof msg))
        return true;
    *error = msg[0] ? msg : "the converter worker failed";
    return false;
}

Files &files()
{
    static Files f;
    if (!f.ascii.empty() || !f.error.empty())
        return f;
    const std::string exe = worker_program();
    struct stat st;
    if (exe.empty() || stat(exe.c_str(), &st) != 0) {
        f.error = "no editor binary for the worker at " + exe;
        return f;
    }
    converter_set_own_path(exe.c_str());
    f.ascii = dxfbench::lines_500k_path();
    if (f.ascii.empty()) {
        f.error = "cannot generate the DXF file (python3-ezdxf)";
        return f;
    }
    f.binary = "/tmp/mirelkan-bench-lines-500k-binary.dxf";
    f.converted = "/tmp/mirelkan-bench-lines-500k-converted.dxf";
    if (!convert(f.ascii, f.binary, 1032, 1, &f.error))
        f.ascii.clear();
    return f;
}

double megabytes(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (double)st.st_size / 1e6 : 0;
}

// Reads into a fresh drawing each iteration (its release untimed); false after a failed read,
// which ends the benchmark with the read's message.
template <class Read> bool read_each(benchmark::State &state, Read read, uint64_t *count)
{
    for (auto _ : state) {
        Drawing d;
        drawing_init(&d);
        char msg[1024] = "";
        bool ok = read(&d, msg, sizeof msg);
        *count = d.entities.count;
        state.PauseTiming();
        drawing_free(&d);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(msg);
            return false;
        }
    }
    return true;
}

// Opens the file through the editor's dispatcher (the worker for the binary file).
void open(benchmark::State &state, bool binary)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string &path = binary ? f.binary : f.ascii;
    uint64_t count = 0;
    if (!read_each(
            state,
            [&](Drawing *d, char *msg, size_t size) { return drawing_file_open(path.c_str(), d, 0, 0, msg, size); },
            &count))
        return;
    state.counters["file_MB"] = megabytes(path);
    state.counters["entities"] = (double)count;
}

void BM_OpenAscii(benchmark::State &state) { open(state, false); }
void BM_OpenBinary(benchmark::State &state) { open(state, true); }

// The worker's share: binary to ASCII DXF, as the binary open asks for it, without the read.
void BM_WorkerConversion(benchmark::State &state)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    std::string error;
    for (auto _ : state)
        if (!convert(f.binary, f.converted, -1, 0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    state.counters["output_MB"] = megabytes(f.converted);
}

// The editor's share: the native read of the worker's output.
void BM_ReadConverted(benchmark::State &state)
{
    Files &f = files();
    std::string error;
    if (f.ascii.empty() || (megabytes(f.converted) == 0 && !convert(f.binary, f.converted, -1, 0, &error))) {
        state.SkipWithError(f.ascii.empty() ? f.error.c_str() : error.c_str());
        return;
    }
    uint64_t count = 0;
    if (!read_each(
            state, [&](Drawing *d, char *msg, size_t size) { return dxf_read_file(f.converted.c_str(), d, 0, msg, size); },
            &count))
        return;
    state.counters["file_MB"] = megabytes(f.converted);
    state.counters["entities"] = (double)count;
}

} // namespace

BENCHMARK(BM_OpenAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WorkerConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadConverted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
