// One screen frame of a 200,000-entity 2D drawing at 1280 x 800 into an off-screen SDL software
// renderer, and one CPU-rasterized 3D frame of a 100,000-triangle mesh (shaded without edges,
// and shade with depth-tested edges).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/document.h"
#include "dialogs/material_images.h"
#include "model/views.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"
#include "view/view_render.h"
#include "view/view_commands.h"
#include "view/spatial_index.h"
#include "ui/shell.h"
#include "app/startup.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 800;
constexpr uint64_t kEntities = 200000;
constexpr int32_t kMeshSide = 224;  // 2 x 223 x 224 ~ 100,000 triangles

// CPU time of every thread of the process so far, in milliseconds.
double process_cpu_ms()
{
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Frames' CPU time on all threads, per frame: what a machine with idle cores needs to spread.
struct CpuPerFrame {
    double start = process_cpu_ms();
    void report(benchmark::State &state)
    {
        if (state.iterations() > 0)
            state.counters["all_threads_cpu_ms"] = (process_cpu_ms() - start) / (double)state.iterations();
    }
};

struct Screen {
    Application *app;
    SDL_Surface *surface;
};

Screen screen_new()
{
    Screen s{};
    s.app = (Application *)calloc(1, sizeof(Application));
    document_init(&s.app->active_document);
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight + kViewTopRows, 32, SDL_PIXELFORMAT_ARGB8888);
    s.app->renderer = SDL_CreateSoftwareRenderer(s.surface);
    Document *doc = &s.app->active_document;
    doc->view_width = kWidth;
    doc->view_height = kHeight;
    doc->grid_on = 0;
    return s;
}

void screen_free(Screen *s)
{
    SDL_DestroyRenderer(s->app->renderer);
    SDL_FreeSurface(s->surface);
    screen_view_free(s->app);
    material_image_cache_free();
    document_free(&s->app->active_document);
    free(s->app);
}

void build_2d(Drawing *d)
{
    int32_t layers[8];
    for (int k = 0; k < 8; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "L%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    for (uint64_t i = 0; i < kEntities; i++) {
        double x = (double)(i % 500) * 4, y = (double)(i / 500) * 4;
        EntityRecord e;
        switch (i % 4) {
        case 0:
            e = entity_init(ENTITY_LINE, layers[i % 8]);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 3, y + 2, 0};
            break;
        case 1:
            e = entity_init(ENTITY_CIRCLE, layers[i % 8]);
            e.p0 = Vec3{x + 1.5, y + 1.5, 0};
            e.radius = 1.2;
            break;
        case 2:
            e = entity_init(ENTITY_ARC, layers[i % 8]);
            e.p0 = Vec3{x + 1.5, y + 1.5, 0};
            e.radius = 1.4;
            e.start_angle = 0.3;
            e.sweep = 2.5;
            break;
        default:
            e = entity_init(ENTITY_LINE, layers[i % 8]);
            e.p0 = Vec3{x, y + 3, 0};
            e.p1 = Vec3{x + 3, y, 0};
            e.colour = 7;
            break;
        }
        entity_list_append(&d->entities, e);
    }
}

// A frame zoomed in on 2 % of the drawing after a pan; arg 0 walks every record (the spatial
// index off), arg 1 asks the index for the records in view.
void BM_Screen2DFramePanned(benchmark::State &state)
{
    spatial_index_min_entities = state.range(0) ? 2048 : UINT64_MAX;
    state.SetLabel(state.range(0) ? "index" : "plain walk");
    Screen s = screen_new();
    Document *doc = &s.app->active_document;
    build_2d(&doc->drawing);
    view_zoom_extents(doc);
    doc->view_scale *= 7;
    double step = 40;
    for (auto _ : state) {
        // The view centred on the drawing's middle, moved by a few pixels each frame.
        doc->pan_x = kWidth / 2.0 - 1000 * doc->view_scale + step;
        doc->pan_y = kHeight / 2.0 - 800 * doc->view_scale;
        step = -step;
        view_render(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    state.counters["entities"] = (double)kEntities;
    screen_free(&s);
    spatial_index_min_entities = 2048;
}
BENCHMARK(BM_Screen2DFramePanned)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The workspace shell over the 200,000-entity drawing at full extents, its view 1280 x 800.
struct ShellScreen {
    Application *app;
    SDL_Surface *surface;
};

ShellScreen shell_screen_new()
{
    ShellScreen s{};
    s.app = (Application *)calloc(1, sizeof(Application));
    document_init(&s.app->active_document);
    s.app->open_menu = -1;
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight + kShellRows, 32, SDL_PIXELFORMAT_ARGB8888);
    s.app->renderer = SDL_CreateSoftwareRenderer(s.surface);
    window_resized(s.app);
    Document *doc = &s.app->active_document;
    doc->grid_on = 0;
    build_2d(&doc->drawing);
    view_zoom_extents(doc);
    s.app->mouse_inside = 1;
    s.app->ui.shell.pointer_seen = 1;
    s.app->mouse_x = 600;
    s.app->mouse_y = 400;
    s.app->view_dirty = 1;
    shell_frame(s.app);
    return s;
}

void shell_screen_free(ShellScreen *s)
{
    shell_release(s->app);
    SDL_DestroyRenderer(s->app->renderer);
    SDL_FreeSurface(s->surface);
    screen_view_free(s->app);
    material_image_cache_free();
    document_free(&s->app->active_document);
    free(s->app);
}

// A shell frame where only the crosshair moved: the view comes from its kept texture.
void BM_ShellFrameCrosshair(benchmark::State &state)
{
    ShellScreen s = shell_screen_new();
    int32_t step = 7;
    for (auto _ : state) {
        s.app->mouse_x += step;
        step = -step;
        shell_frame(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    state.counters["entities"] = (double)kEntities;
    shell_screen_free(&s);
}
BENCHMARK(BM_ShellFrameCrosshair)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shell frame after a middle-button drag moved the view by (23, 11) pixels, there and back.
// Arg 0 redraws the whole view (as every view change did before); arg 1 moves the kept view
// and draws only the uncovered strips.
void BM_ShellFrameAfterPan(benchmark::State &state)
{
    ShellScreen s = shell_screen_new();
    Document *doc = &s.app->active_document;
    state.SetLabel(state.range(0) ? "kept view moved" : "whole view redrawn");
    int32_t step = 1;
    uint64_t moves = s.app->ui.shell.view_moves;
    for (auto _ : state) {
        doc->pan_x += 23 * step;
        doc->pan_y -= 11 * step;
        step = -step;
        if (state.range(0)) s.app->ui.shell.view_panned = 1;
        else s.app->view_dirty = 1;
        shell_frame(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    state.counters["moved"] = (double)(s.app->ui.shell.view_moves - moves);
    state.counters["entities"] = (double)kEntities;
    shell_screen_free(&s);
}
BENCHMARK(BM_ShellFrameAfterPan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shell frame after one wheel notch at the view's middle, in and out by turns, from full
// extents: the whole view is drawn anew each time.
void BM_ShellFrameWheelZoom(benchmark::State &state)
{
    ShellScreen s = shell_screen_new();
    double notches = 1;
    CpuPerFrame cpu;
    for (auto _ : state) {
        view_zoom_at_cursor(s.app, kWidth / 2, kViewTopRows + kHeight / 2, notches);
        notches = -notches;
        shell_frame(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    cpu.report(state);
    state.counters["entities"] = (double)kEntities;
    shell_screen_free(&s);
}
BENCHMARK(BM_ShellFrameWheelZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

void build_mesh(Drawing *d)
{
    EntityRecord m = entity_init(ENTITY_MESH, 0);
    m.colour = 5;
    uint64_t cells = (uint64_t)(kMeshSide - 1) * (kMeshSide - 1);
    entity_set_vertex_count(&m, cells * 6);
    uint64_t k = 0;
    auto z = [](double x, double y) { return 10 * std::sin(x * 0.05) * std::cos(y * 0.05); };
    for (int32_t j = 0; j + 1 < kMeshSide; ++j) {
        for (int32_t i = 0; i + 1 < kMeshSide; ++i) {
            double x0 = i, y0 = j, x1 = i + 1, y1 = j + 1;
            const double v[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
            for (int t = 0; t < 6; ++t) m.vertices[k++] = Vertex4{v[t][0], v[t][1], z(v[t][0], v[t][1]), 1};
        }
    }
    entity_list_append(&d->entities, m);
}

// The whole drawing in view; the first arg 0 draws window lines, 1 whole-pixel lines as the
// window's kept view does; the second 0 walks on the calling thread alone, 1 on several.
void BM_Screen2DFrame(benchmark::State &state)
{
    Screen s = screen_new();
    build_2d(&s.app->active_document.drawing);
    view_zoom_extents(&s.app->active_document);
    state.SetLabel(std::string(state.range(0) ? "whole pixels" : "window lines") +
                   (state.range(1) ? ", threads" : ", one thread"));
    s.app->screen.exact_raster = state.range(0) ? 1 : 0;
    view_parallel_min_entities = state.range(1) ? 20000 : UINT64_MAX;
    CpuPerFrame cpu;
    for (auto _ : state) {
        view_render(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    cpu.report(state);
    s.app->screen.exact_raster = 0;
    view_parallel_min_entities = 20000;
    state.counters["entities"] = (double)kEntities;
    screen_free(&s);
}
BENCHMARK(BM_Screen2DFrame)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void mesh_frame(benchmark::State &state, int32_t mode)
{
    Screen s = screen_new();
    Document *doc = &s.app->active_document;
    build_mesh(&doc->drawing);
    doc->view_code = 1;
    doc->view_mode = mode;
    doc->options.gpu_surfaces = 0;
    view_zoom_extents(doc);
    for (auto _ : state) {
        view_render(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    state.counters["triangles"] = (double)(kMeshSide - 1) * (kMeshSide - 1) * 2;
    screen_free(&s);
}

void BM_ScreenShadedMeshFrame(benchmark::State &state)
{
    mesh_frame(state, 3);
}
BENCHMARK(BM_ScreenShadedMeshFrame)->Unit(benchmark::kMillisecond);

void BM_ScreenShadeMeshWithEdgesFrame(benchmark::State &state)
{
    mesh_frame(state, 2);
}
BENCHMARK(BM_ScreenShadeMeshWithEdgesFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
