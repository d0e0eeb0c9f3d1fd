// Opening a 500,000-LINE drawing three ways: the ASCII DXF natively, and its binary DXF 2018 and
// DWG 2018 through the converter worker, side by side; the worker's conversion alone (start,
// library read, ASCII write and check, exit) and the native read of its output; and the whole
// program (start, open, exit) on each file, with its peak resident memory and that of its worker
// and its time over the ASCII open's; and the worker's start and end alone.
// The ASCII file is generated from an ezdxf-written template; the binary and DWG files are that
// file converted by the worker. The worker is the editor binary beside this program's folder
// (MIRELKAN_BINARY overrides it) with the conversion library it finds beside itself.
#include <benchmark/benchmark.h>

#include "editor_dxf_fixture.h"
#include "files/converter_worker.h"
#include "files/dxf_reader.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/fs.h"

#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Files {
    std::string exe, ascii, binary, dwg, converted, error;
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
    // Converted under a name of this process and renamed into place: benchmarks running at the
    // same time never read a file half written.
    char msg[kWorkerMessageSize] = "";
    char own[32];
    std::snprintf(own, sizeof own, ".%ld", (long)getpid());
    std::string part = out;
    part.insert(out.rfind('.'), own);
    std::remove(part.c_str());
    if (run_converter_worker(converter_own_path(), in.c_str(), part.c_str(), version, binary, 0, msg, sizeof msg) &&
        std::rename(part.c_str(), out.c_str()) == 0)
        return true;
    std::remove(part.c_str());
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
    f.exe = exe;
    f.ascii = dxfbench::lines_500k_path();
    if (f.ascii.empty()) {
        f.error = "cannot generate the DXF file (python3-ezdxf)";
        return f;
    }
    f.binary = "/tmp/mirelkan-bench-lines-500k-binary.dxf";
    f.dwg = "/tmp/mirelkan-bench-lines-500k.dwg";
    f.converted = "/tmp/mirelkan-bench-lines-500k-converted.dxf";
    if (!convert(f.ascii, f.binary, 1032, 1, &f.error) || !convert(f.ascii, f.dwg, 1032, 0, &f.error))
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

enum Kind { kAscii, kBinary, kDwg };

const std::string &path_of(const Files &f, Kind kind)
{
    return kind == kBinary ? f.binary : kind == kDwg ? f.dwg : f.ascii;
}

// Opens the file through the editor's dispatcher (the worker for the binary and DWG files).
void open(benchmark::State &state, Kind kind)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string &path = path_of(f, kind);
    uint64_t count = 0;
    if (!read_each(
            state,
            [&](Drawing *d, char *msg, size_t size) { return drawing_file_open(path.c_str(), d, 0, 0, msg, size); },
            &count))
        return;
    state.counters["file_MB"] = megabytes(path);
    state.counters["entities"] = (double)count;
}

void BM_OpenAscii(benchmark::State &state) { open(state, kAscii); }
void BM_OpenBinary(benchmark::State &state) { open(state, kBinary); }
void BM_OpenDwg(benchmark::State &state) { open(state, kDwg); }

// The mean wall-clock time of the program's ASCII open, which the binary and DWG opens after it
// are set beside (0 before it ran).
double program_ascii_ms;

// The program opening the file without a window and ending, run by /usr/bin/time: its peak is the
// largest resident set of the program and of its worker (a child of this process would count this
// process's own memory from before its exec).
void program_open(benchmark::State &state, Kind kind)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const char *time_tool = "/usr/bin/time";
    if (access(time_tool, X_OK) != 0) {
        state.SkipWithError("/usr/bin/time is missing");
        return;
    }
    const std::string &path = path_of(f, kind);
    const std::string report = "/tmp/mirelkan-bench-program-open-" + std::to_string(getpid()) + ".txt";
    long peak_kb = 0;
    double total_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char *argv[] = {(char *)time_tool,    (char *)"-f",         (char *)"%M",         (char *)"-o",
                        (char *)report.c_str(), (char *)f.exe.c_str(), (char *)"--headless", (char *)path.c_str(),
                        nullptr};
        pid_t pid = 0;
        int err = posix_spawn(&pid, time_tool, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        long kb = 0;
        FILE *r = nullptr;
        bool ok = !err && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                  (r = std::fopen(report.c_str(), "r")) != nullptr && std::fscanf(r, "%ld", &kb) == 1;
        if (r)
            std::fclose(r);
        if (!ok) {
            std::remove(report.c_str());
            state.SkipWithError(("the program did not open " + path).c_str());
            return;
        }
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peak_kb = kb > peak_kb ? kb : peak_kb;
    }
    const double mean_ms = total_ms / (double)state.iterations();
    if (kind == kAscii)
        program_ascii_ms = mean_ms;
    else if (program_ascii_ms > 0)
        state.counters["time_over_ascii"] = mean_ms / program_ascii_ms;
    std::remove(report.c_str());
    state.counters["file_MB"] = megabytes(path);
    state.counters["peak_MB"] = (double)peak_kb * 1024 / 1e6;
    state.counters["peak_over_ascii_file"] = (double)peak_kb * 1024 / 1e6 / megabytes(f.ascii);
}

void BM_ProgramOpenAscii(benchmark::State &state) { program_open(state, kAscii); }
void BM_ProgramOpenBinary(benchmark::State &state) { program_open(state, kBinary); }
void BM_ProgramOpenDwg(benchmark::State &state) { program_open(state, kDwg); }

// The worker's share: binary DXF or DWG to ASCII DXF, as the open asks for it, without the read.
void worker_conversion(benchmark::State &state, Kind kind)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    std::string error;
    for (auto _ : state)
        if (!convert(path_of(f, kind), f.converted, -1, 0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    state.counters["output_MB"] = megabytes(f.converted);
}

void BM_WorkerConversion(benchmark::State &state) { worker_conversion(state, kBinary); }
void BM_WorkerConversionDwg(benchmark::State &state) { worker_conversion(state, kDwg); }

// The worker's own start and end around a conversion: the program's start with its libraries,
// the library's load and the exit, on an input that is not there (the library refuses it at once).
void BM_WorkerStart(benchmark::State &state)
{
    Files &f = files();
    if (f.ascii.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string missing = "/tmp/mirelkan-bench-no-such-drawing-" + std::to_string(getpid()) + ".dwg";
    for (auto _ : state) {
        char msg[kWorkerMessageSize] = "";
        if (run_converter_worker(converter_own_path(), missing.c_str(), f.converted.c_str(), -1, 0, 0, msg, sizeof msg) ||
            !msg[0]) {
            state.SkipWithError("the worker did not refuse a missing input with a message");
            return;
        }
    }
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
BENCHMARK(BM_OpenDwg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProgramOpenAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProgramOpenBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProgramOpenDwg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WorkerStart)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_WorkerConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WorkerConversionDwg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadConverted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
