// Drawing model costs on mixed drawings: whole-drawing copy, one undo-recorded edit, bytes per
// entity; and opening the 500,000-LINE 2018 DXF file: peak memory, bytes per LINE, MOVE ALL steps.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_dxf_fixture.h"
#include "files/dxf_reader.h"
#include "model/chunk_pool.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/selection_transform.h"

namespace {

// Fills a drawing with n entities of a realistic mix: lines, arcs, circles, polylines,
// texts, inserts and (optionally) kept SPLINE records with a sampled sub-entity.
void fill_mixed(Drawing *d, int64_t n, bool kept_splines)
{
    int32_t walls = layer_ensure(d, "WALLS", 1);
    int32_t b = block_append(d, "DOOR", Vec3{0, 0, 0});
    entity_list_append(&d->blocks[b].entities, entity_init(ENTITY_LINE, 0));
    for (int64_t i = 0; i < n; ++i) {
        double x = double(i % 1000), y = double(i / 1000);
        EntityRecord e;
        switch (kept_splines ? i % 8 : i % 7) {
        case 0:
        case 1:
        case 2:
            e = entity_init(ENTITY_LINE, walls);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 1, y + 1, 0};
            break;
        case 3:
            e = entity_init(ENTITY_ARC, 0);
            e.p0 = Vec3{x, y, 0};
            e.radius = 0.5;
            e.sweep = 1.5;
            break;
        case 4: {
            e = entity_init(ENTITY_POLYLINE, walls);
            entity_set_vertex_count(&e, 8);
            for (int k = 0; k < 8; ++k)
                e.vertices[k] = Vertex4{x + k * 0.1, y, 0, 0};
            break;
        }
        case 5:
            e = entity_init(ENTITY_TEXT, 0);
            e.p0 = Vec3{x, y, 0};
            char room[32];
            snprintf(room, sizeof room, "Room %lld", static_cast<long long>(i));
            entity_set_text(&e, room);
            break;
        case 6:
            e = entity_init(ENTITY_INSERT, 0);
            entity_set_name(&e, "DOOR");
            e.p0 = Vec3{x, y, 0};
            break;
        default: {
            e = entity_init(ENTITY_SPLINE, 0);
            entity_set_vertex_count(&e, 4);
            e.preserved = preserved_new("SPLINE");
            e.preserved->verbatim = 1;
            const char *groups[][2] = {{"0", "SPLINE"}, {"5", "1A"}, {"8", "0"}, {"70", "8"}, {"71", "3"},
                                       {"10", "0"}, {"20", "0"}, {"30", "0"}, {"10", "1"}, {"20", "1"},
                                       {"30", "0"}};
            for (auto &g : groups)
                dxf_groups_push(&e.preserved->groups, atoi(g[0]), g[1]);
            EntityRecord sampled = entity_init(ENTITY_POLYLINE, 0);
            entity_set_vertex_count(&sampled, 25);
            entity_list_append(&e.preserved->owned_entities, sampled);
            break;
        }
        }
        entity_list_append(&d->entities, e);
    }
}

// The heap's bytes in use and what the entity chunk pool maps beside it.
size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + chunk_pool_bytes();
}

void BM_DrawingClone(benchmark::State &state)
{
    size_t before = heap_in_use();
    Drawing *d = static_cast<Drawing *>(mem_calloc_checked(1, sizeof(Drawing)));
    drawing_init(d);
    fill_mixed(d, state.range(0), state.range(1) != 0);
    size_t model_bytes = heap_in_use() - before;
    for (auto _ : state) {
        Drawing *c = drawing_clone(d);
        benchmark::DoNotOptimize(c);
        drawing_release(c);
    }
    state.counters["entities"] = double(state.range(0));
    state.counters["record_bytes"] = double(sizeof(EntityRecord));
    state.counters["bytes_per_entity"] = double(model_bytes) / double(state.range(0));
    state.counters["entities_per_s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    drawing_release(d);
}

// One Form B edit with undo recording (the command path of adding one entity); the history
// is kept at its 32-step cap, so each step also releases the oldest snapshot.
void BM_UndoRecordedEdit(benchmark::State &state)
{
    Drawing live;
    drawing_init(&live);
    fill_mixed(&live, state.range(0), state.range(1) != 0);
    UndoHistory history{};
    uint64_t revision = 0;
    for (auto _ : state) {
        undo_record(&history, &live);
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{1, 1, 0};
        entity_list_append(&live.entities, e);
        drawing_check_hook(&live);
        live.change_stamp = ++revision;
    }
    state.counters["undo_snapshots"] = history.undo_count;
    undo_history_clear(&history);
    drawing_free(&live);
}

// Moving one entity of a large LINE drawing with undo recording: the time and the bytes each
// step adds to the history (the budget keeps the machine's memory in bounds).
void BM_UndoMoveOneLine(benchmark::State &state)
{
    Drawing live;
    drawing_init(&live);
    for (int64_t i = 0; i < state.range(0); ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{double(i % 1000), double(i / 1000), 0};
        e.p1 = Vec3{e.p0.x + 1, e.p0.y + 1, 0};
        entity_list_append(&live.entities, e);
    }
    UndoHistory history{};
    history.budget_bytes = uint64_t(600) << 20;
    uint64_t revision = 0, step = 0;
    size_t before = heap_in_use();
    for (auto _ : state) {
        undo_record(&history, &live);
        EntityRecord &e = live.entities.items[(step++ * 7919) % live.entities.count];
        e.p0.x += 1;
        e.p1.x += 1;
        live.change_stamp = ++revision;
    }
    state.counters["undo_snapshots"] = history.undo_count;
    state.counters["bytes_per_step"] = double(heap_in_use() - before) / double(history.undo_count ? history.undo_count : 1);
    state.counters["history_MB"] = double(undo_history_bytes(&history)) / 1048576.0;
    undo_history_clear(&history);
    drawing_free(&live);
}

// What a child process that opened the 500,000-LINE file measured.
struct OpenFigures {
    double seconds;        // reading the file
    double peak_MB;        // the child's peak resident memory while reading
    double heap_per_line;  // heap bytes the drawing holds per LINE after reading
    double move_seconds;   // 32 MOVE ALL steps recorded for undo
    double steps_kept;     // undo steps the budget kept of the 32
    double step_MB;        // history bytes per kept step
    double ok;
};

void open_in_child(const std::string &path, uint64_t budget_MB, OpenFigures *out)
{
    Drawing d;
    drawing_init(&d);
    char msg[512] = "";
    size_t before = heap_in_use();
    auto t0 = std::chrono::steady_clock::now();
    bool ok = dxf_read_file(path.c_str(), &d, 0, msg, sizeof msg);
    out->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    out->peak_MB = double(ru.ru_maxrss) / 1024.0;
    out->ok = ok && d.entities.count == 500000;
    if (!out->ok)
        return;
    out->heap_per_line = double(heap_in_use() - before) / double(d.entities.count);
    for (uint64_t i = 0; i < d.entities.count; ++i)
        d.entities.items[i].selected = 1;
    UndoHistory history{};
    history.budget_bytes = budget_MB << 20;
    t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 32; ++k) {
        undo_record(&history, &d);
        selection_transform(&d, false, xform_translation(Vec3{1, 0, 0}));
    }
    out->move_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out->steps_kept = history.undo_count;
    out->step_MB = double(undo_history_bytes(&history)) / 1048576.0 / (history.undo_count ? history.undo_count : 1);
}

// The environment variable that makes this program the child of BM_OpenLines500k:
// "fd:budget_MB:path", the figures written to fd.
constexpr char kOpenChildJob[] = "MIRELKAN_BENCH_OPEN_CHILD";

int run_open_child(const char *job)
{
    int fd = -1;
    unsigned long long budget = 0;
    int used = 0;
    if (std::sscanf(job, "%d:%llu:%n", &fd, &budget, &used) != 2 || used == 0)
        return 2;
    OpenFigures mine{};
    open_in_child(job + used, budget, &mine);
    ssize_t n = write(fd, &mine, sizeof mine);
    return n == ssize_t(sizeof mine) ? 0 : 1;
}

// Opening the file in a child process of its own, so that its peak memory is the reader's alone;
// then 32 MOVE ALL steps under a history budget.
void BM_OpenLines500k(benchmark::State &state)
{
    const std::string path = dxfbench::lines_500k_path();
    if (path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    OpenFigures f{};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            // A fresh image of this program, so that nothing of this process counts in its peak.
            close(fds[0]);
            char job[4200];
            std::snprintf(job, sizeof job, "%d:%llu:%s", fds[1], (unsigned long long)state.range(0), path.c_str());
            setenv(kOpenChildJob, job, 1);
            execl("/proc/self/exe", "bench_editor_model", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        ssize_t n = pid > 0 ? read(fds[0], &f, sizeof f) : -1;
        close(fds[0]);
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
        if (n != ssize_t(sizeof f) || !f.ok) {
            state.SkipWithError("the child could not open the file");
            return;
        }
        state.SetIterationTime(f.seconds);
    }
    state.counters["peak_RSS_MB"] = f.peak_MB;
    state.counters["heap_B_per_line"] = f.heap_per_line;
    state.counters["move32_s"] = f.move_seconds;
    state.counters["steps_kept"] = f.steps_kept;
    state.counters["MB_per_step"] = f.step_MB;
}

} // namespace

// Second argument: 1 = one entity in eight is a kept SPLINE with a sampled sub-entity list.
BENCHMARK(BM_DrawingClone)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"entities", "kept_splines"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRecordedEdit)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"entities", "kept_splines"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

BENCHMARK(BM_UndoMoveOneLine)->Arg(500000)->ArgName("lines")->Unit(benchmark::kMillisecond)->Iterations(8);

// Argument: the history budget in MB (a quarter of a 16 GB machine, and 1 GB).
BENCHMARK(BM_OpenLines500k)->Arg(4096)->Arg(1024)->ArgName("budget_MB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (const char *job = std::getenv(kOpenChildJob))
        return run_open_child(job);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
