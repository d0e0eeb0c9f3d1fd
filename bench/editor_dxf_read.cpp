// DXF reading throughput: a 500,000-LINE 2018 file (about 60 MB) and a 200,000-entity mixed
// one, generated into /tmp from an ezdxf-written template, read by the group reader alone
// and by the whole reader; python3-ezdxf's readfile of the same files gives the ratio. A row per
// size from 50,000 to 2,000,000 LINEs gives the cost of a LINE: wall and CPU time and the read's
// own peak memory.
#include <benchmark/benchmark.h>

#include "editor_dxf_fixture.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_reader.h"
#include "model/drawing.h"

#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace dxfbench;

// An empty path means the file is not made yet or could not be made; a negative ezdxf_seconds
// means there is no ezdxf time to compare with.
struct Fixture {
    std::string path;
    size_t bytes = 0;
    int entities = 0;
    double ezdxf_seconds = -1;
};

// The clock runs inside Python around readfile alone, so interpreter start and the ezdxf import
// are not counted. When Python or ezdxf fails, nothing is printed, the scan finds no number and
// the result is -1.
double ezdxf_read_seconds(const std::string &path)
{
    std::string cmd = "/usr/bin/python3 -c \"import sys, time, ezdxf\nt = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
                      "print(time.perf_counter() - t)\" '" + path + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    double s = -1;
    if (p) {
        if (std::fscanf(p, "%lf", &s) != 1)
            s = -1;
        pclose(p);
    }
    return s;
}

Fixture &fixture(bool mixed)
{
    // Each of the two files is made on first use and then shared by the group reader and whole
    // reader benchmarks. After a failure the path stays empty, so the next call tries again.
    static Fixture lines, mix;
    Fixture &f = mixed ? mix : lines;
    if (f.path.empty()) {
        f.path = mixed ? "/tmp/mirelkan-bench-mixed-200k.dxf" : "/tmp/mirelkan-bench-lines-500k.dxf";
        f.entities = mixed ? 200000 : 500000;
        if (!make_file(f.path, f.entities, mixed))
            f.path = "";
        struct stat st;
        if (!f.path.empty() && stat(f.path.c_str(), &st) == 0)
            f.bytes = (size_t)st.st_size;
        // The variable only has to exist; its value is not looked at. Skipping this saves a slow
        // Python read of the whole file.
        if (!f.path.empty() && !std::getenv("MIRELKAN_BENCH_NO_EZDXF"))
            f.ezdxf_seconds = ezdxf_read_seconds(f.path);
    }
    return f;
}

void read_whole(benchmark::State &state, bool mixed)
{
    Fixture &f = fixture(mixed);
    if (f.path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    // Sums the time of dxf_read_file alone. The rate and the ezdxf ratio are computed from it, not
    // from the framework's time, which also takes in drawing_init.
    double total = 0;
    size_t read_entities = 0;
    for (auto _ : state) {
        Drawing d;
        drawing_init(&d);
        char msg[512] = "";
        auto t0 = std::chrono::steady_clock::now();
        bool ok = dxf_read_file(f.path.c_str(), &d, 0, msg, sizeof msg);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError(msg);
            break;
        }
        read_entities = d.entities.count;
        // Freeing a large drawing takes time of its own, so it is kept out of the reported read
        // time.
        state.PauseTiming();
        drawing_free(&d);
        state.ResumeTiming();
    }
    double per = total / (double)state.iterations();
    state.SetBytesProcessed((int64_t)(f.bytes * state.iterations()));
    state.SetItemsProcessed((int64_t)(read_entities * state.iterations()));
    state.counters["MB_per_s"] = (double)f.bytes / 1e6 / per;
    state.counters["entities"] = (double)read_entities;
    struct rusage ru;
    // On Linux ru_maxrss is in KiB and is the peak of the whole process so far, so it includes
    // generating the file and any benchmark run earlier. The per-size rows measure the read's own
    // peak instead.
    if (getrusage(RUSAGE_SELF, &ru) == 0)
        state.counters["peak_RSS_MB"] = (double)ru.ru_maxrss / 1024.0;
    // Left out when ezdxf was not timed. A ratio above 1 means ezdxf is slower: 10 s against a
    // mean of 0.5 s gives 20.
    if (f.ezdxf_seconds > 0) {
        state.counters["ezdxf_s"] = f.ezdxf_seconds;
        state.counters["ezdxf_over_ours"] = f.ezdxf_seconds / per;
    }
}

void group_reader_only(benchmark::State &state, bool mixed)
{
    Fixture &f = fixture(mixed);
    if (f.path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    for (auto _ : state) {
        FILE *file = std::fopen(f.path.c_str(), "rb");
        // Zeroed first, because the table is read and freed below even when the file did not open
        // and the group reader never ran.
        DxfGroupTable t{};
        char msg[256] = "";
        bool ok = file && dxf_read_groups(file, &t, msg, sizeof msg);
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(t.count);
        state.PauseTiming();
        dxf_group_table_free(&t);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(msg);
            break;
        }
    }
    state.SetBytesProcessed((int64_t)(f.bytes * state.iterations()));
}

// The resident set in bytes: its peak since the last reset (VmHWM) or now (VmRSS).
uint64_t resident_bytes(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    // The colon test makes the whole field name match, not just its beginning. strtoull skips the
    // blanks before the number and stops at the unit, so "VmRSS:  2048 kB" gives 2048 * 1024 =
    // 2,097,152 bytes. A field that is not found gives 0.
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::strtoull(line + n + 1, nullptr, 10);
    std::fclose(f);
    return (uint64_t)kb * 1024;
}

// Starts the peak resident set again from the current one.
void reset_peak()
{
    // Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size. Without it,
    // the peak of an earlier, larger run would hide that of a smaller one.
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double cpu_seconds()
{
    // User plus system time of all threads in the process, so it can exceed the wall time if work
    // runs in parallel.
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0)
        return 0;
    return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec * 1e-6;
}

void BM_DxfRead_LinesPerSize(benchmark::State &state)
{
    const int n = (int)state.range(0);
    // Keyed by the number of LINEs and kept between calls, so a size run again reuses its file.
    // Map references stay valid when other sizes are added.
    static std::map<int, Fixture> files;
    Fixture &f = files[n];
    if (f.path.empty()) {
        f.path = "/tmp/mirelkan-bench-lines-" + std::to_string(n) + ".dxf";
        f.entities = n;
        if (!make_file(f.path, n, false))
            f.path = "";
        struct stat st;
        if (!f.path.empty() && stat(f.path.c_str(), &st) == 0)
            f.bytes = (size_t)st.st_size;
    }
    if (f.path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    double wall = 0, cpu = 0;
    uint64_t peak = 0;
    for (auto _ : state) {
        Drawing d;
        drawing_init(&d);
        char msg[512] = "";
        // The order matters: reset the peak, note the current size, read, then take the peak
        // before the drawing is freed. The difference is what the read added on top of memory
        // already held.
        reset_peak();
        const uint64_t before = resident_bytes("VmRSS");
        const double c0 = cpu_seconds();
        auto t0 = std::chrono::steady_clock::now();
        bool ok = dxf_read_file(f.path.c_str(), &d, 0, msg, sizeof msg);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += cpu_seconds() - c0;
        const uint64_t high = resident_bytes("VmHWM");
        // The sizes are unsigned, so the first test keeps a peak below the starting size, or an
        // unreadable one given as 0, from wrapping to a huge number. The largest of the runs is
        // kept.
        if (high > before && high - before > peak)
            peak = high - before;
        // The figures below are divided by n, so they mean something only if each LINE of the file
        // became one entity.
        if (!ok || d.entities.count != (uint64_t)n) {
            state.SkipWithError(ok ? "wrong entity count" : msg);
            drawing_free(&d);
            break;
        }
        state.PauseTiming();
        drawing_free(&d);
        state.ResumeTiming();
    }
    const double runs = (double)state.iterations();
    state.SetItemsProcessed((int64_t)n * state.iterations());
    state.counters["file_MB"] = (double)f.bytes / 1e6;
    // Seconds over all runs become nanoseconds per LINE: 1.5 s over 3 runs of 500,000 LINEs is 0.5
    // s a run, or 1000 ns each.
    state.counters["wall_ns_per_LINE"] = wall / runs / n * 1e9;
    state.counters["cpu_ns_per_LINE"] = cpu / runs / n * 1e9;
    state.counters["peak_B_per_LINE"] = (double)peak / n;
    state.counters["peak_over_file"] = f.bytes ? (double)peak / (double)f.bytes : 0;
}

void BM_DxfRead_Lines500k(benchmark::State &s) { read_whole(s, false); }
void BM_DxfRead_Mixed200k(benchmark::State &s) { read_whole(s, true); }
void BM_DxfGroups_Lines500k(benchmark::State &s) { group_reader_only(s, false); }
void BM_DxfGroups_Mixed200k(benchmark::State &s) { group_reader_only(s, true); }

} // namespace

BENCHMARK(BM_DxfGroups_Lines500k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DxfRead_Lines500k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfGroups_Mixed200k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DxfRead_Mixed200k)->Unit(benchmark::kMillisecond)->Iterations(3);
// Each Arg becomes a row of its own and reaches the function as state.range(0). Comparing the rows
// shows whether the cost of a LINE stays level as the file grows.
BENCHMARK(BM_DxfRead_LinesPerSize)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(500000)
    ->Arg(2000000)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
