// SELECT ALL, ERASE of everything and its UNDO, typed as a user types them, on the 500,000 LINEs
// of the read bench's ezdxf-made file opened as a document; and the screen frame that follows
// each, the whole drawing in view, at 1280 x 800 into an off-screen SDL software renderer (arg 0
// with window lines, arg 1 with whole-pixel lines as the window's kept view).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/document.h"
#include "app/document_files.h"
#include "editor_dxf_fixture.h"
#include "view/screen_sink.h"
#include "view/view_commands.h"
#include "view/view_coords.h"
#include "view/view_render.h"

namespace {

struct Session {
    Application *app = nullptr;
    SDL_Surface *surface = nullptr;
    std::string error;
};

Session &session()
{
    static Session s;
    if (s.app || !s.error.empty()) return s;
    const std::string path = dxfbench::lines_500k_path();
    if (path.empty()) {
        s.error = "cannot generate the DXF file (python3-ezdxf)";
        return s;
    }
    s.app = (Application *)calloc(1, sizeof(Application));
    Document *doc = &s.app->active_document;
    document_init(doc);
    if (!document_open(doc, path.c_str(), 1, 0) || doc->drawing.entities.count != 500000) {
        s.error = "cannot open " + path;
        return s;
    }
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 800 + kViewTopRows, 32, SDL_PIXELFORMAT_ARGB8888);
    s.app->renderer = SDL_CreateSoftwareRenderer(s.surface);
    doc->view_width = 1280;
    doc->view_height = 800;
    doc->grid_on = 0;
    view_zoom_extents(doc);
    return s;
}

// CPU time of every thread of the process so far, in seconds.
double process_cpu_seconds()
{
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
    return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One round: SELECT ALL, ERASE (of the selection), UNDO; each timed with and without its frame.
void BM_SelectEraseUndo(benchmark::State &state)
{
    Session &s = session();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    Document *doc = &s.app->active_document;
    state.SetLabel(state.range(0) ? "whole pixels" : "window lines");
    s.app->screen.exact_raster = state.range(0) ? 1 : 0;
    double select = 0, erase = 0, undo = 0, frame_selected = 0, frame_erased = 0, frame_undone = 0;
    double frames_cpu = 0;  // all threads, the three frames of each round
    auto frame = [&](double *total) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = process_cpu_seconds();
        view_render(s.app);
        SDL_RenderFlush(s.app->renderer);
        *total += seconds_since(t0);
        frames_cpu += process_cpu_seconds() - c0;
    };
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        command_line_execute(doc, "SELECT");
        command_line_execute(doc, "ALL");
        command_enter_checked(doc);
        select += seconds_since(t0);
        frame(&frame_selected);
        t0 = std::chrono::steady_clock::now();
        command_line_execute(doc, "ERASE");
        erase += seconds_since(t0);
        frame(&frame_erased);
        if (doc->drawing.entities.count != 0) state.SkipWithError("ERASE left entities");
        t0 = std::chrono::steady_clock::now();
        command_line_execute(doc, "UNDO");
        undo += seconds_since(t0);
        frame(&frame_undone);
        if (doc->drawing.entities.count != 500000) state.SkipWithError("UNDO did not bring the entities back");
    }
    s.app->screen.exact_raster = 0;
    const double n = (double)state.iterations();
    state.counters["select_ms"] = select / n * 1e3;
    state.counters["erase_ms"] = erase / n * 1e3;
    state.counters["undo_ms"] = undo / n * 1e3;
    state.counters["frame_selected_ms"] = frame_selected / n * 1e3;
    state.counters["frame_erased_ms"] = frame_erased / n * 1e3;
    state.counters["frame_undone_ms"] = frame_undone / n * 1e3;
    state.counters["frames_all_threads_cpu_ms"] = frames_cpu / n * 1e3;
}
BENCHMARK(BM_SelectEraseUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
