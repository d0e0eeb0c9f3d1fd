// Interface drawing into an off-screen SDL software renderer at 1280 x 800: 4,680 glyphs of
// interface text (60 lines of 78 characters) with the face fonts/UI.ttf and with the bitmap
// font, a dialog's worth of widgets (frame, 40 buttons, 20 fields, a scrollbar), and workspace
// frames over a 200,000-entity drawing: idle (the cached view copied) and dirty (re-rendered),
// and the file dialog listing 20,000 files; the library browser's thumbnail of that drawing
// (read from DXF, rendered, halved and stored in the cache) and a page of 12 cached tiles; one
// frame of the Primitives palette (12 meshes generated, measured and drawn isometric).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "dialogs/library_dialog.h"
#include "dialogs/page_setup.h"
#include "dialogs/primitives_dialog.h"
#include "files/dxf_save.h"
#include "model/memory.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "model/drawing.h"
#include "model/entity.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "view/canvas.h"
#include "view/screen_sink.h"

namespace {

// Measures the editor's drawing, dialog and library code by repeating one operation in each
// benchmark loop against an off-screen Application. A benchmark builds its Screen and test data
// before the loop, so that work stays out of the measured time, and releases them afterwards.
// Frame loops finish with SDL_RenderFlush, because SDL may batch render commands and the pixels
// would otherwise be drawn outside the iteration that asked for them. Teardown goes from the
// outside in: dialogs, then shell, then the screen with its renderer and document.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 800;

// Owns both pointers. The software renderer held in app draws straight into surface, so the
// surface has to outlive it.
struct Screen {
    Application *app;
    SDL_Surface *surface;
};

Screen screen_new()
{
    Screen s{};
    // Zeroed memory gives every field not set below a known start, such as an empty base_folder
    // when SDL reports no base path.
    s.app = (Application *)calloc(1, sizeof(Application));
    document_init(&s.app->active_document);
    s.app->window_width = kWidth;
    s.app->window_height = kHeight;
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    s.app->renderer = SDL_CreateSoftwareRenderer(s.surface);
    // The face is found beside the program's build tree (bench/..).
    char *base = SDL_GetBasePath();
    // SDL's base path ends with a separator, so "../" can follow it directly: /build/bench/
    // becomes /build/bench/../. The string belongs to the caller and goes back through SDL_free.
    if (base) {
        snprintf(s.app->base_folder, sizeof s.app->base_folder, "%s../", base);
        SDL_free(base);
    }
    return s;
}

void screen_free(Screen *s)
{
    // The text resources go while the renderer still exists, the renderer before the surface it
    // draws into, and the document before app, whose memory contains it.
    ui_text_release(s->app);
    SDL_DestroyRenderer(s->app->renderer);
    SDL_FreeSurface(s->surface);
    document_free(&s->app->active_document);
    free(s->app);
}

// Draws the same page with the face or with the bitmap font. The font state is reset without an
// Application, so it is shared by the whole process; resetting it at both ends keeps one
// benchmark's font from reaching the next.
void text_page(benchmark::State &state, bool face)
{
    ui_text_font_reset();
    char here[4096];
    if (!getcwd(here, sizeof here)) here[0] = 0;
    // For the bitmap run the working directory and base_folder both stop leading to the fonts
    // folder. The old directory is kept in here and restored at the end, since it too belongs to
    // the whole process.
    if (!face && chdir("/") != 0) state.SkipWithError("chdir");
    Screen s = screen_new();
    if (!face) s.app->base_folder[0] = 0;
    // Stops a run that would measure the wrong font. SkipWithError does not return from the
    // function: the loop below then runs no iterations, and the cleanup after it still happens.
    if (ui_text_face_loaded(s.app) != face) state.SkipWithError(face ? "fonts/UI.ttf not found" : "face loaded");
    char line[79];
    // Steps of 7 modulo 90 give 78 different characters between '!' and 'z', because 7 and 90
    // share no factor: i = 1 gives '(', and i = 13 wraps to 91 % 90 = 1, the double quote.
    for (int i = 0; i < 78; ++i) line[i] = (char)('!' + (i * 7) % 90);
    line[78] = 0;
    for (auto _ : state) {
        // Rows are 13 pixels apart, so the last starts at 8 + 13 * 59 = 775, still inside the 800
        // pixel height.
        for (int32_t r = 0; r < 60; ++r) ui_text(s.app, 8, 8 + 13 * r, line, 7);
        canvas_flush(s.app);
        SDL_RenderFlush(s.app->renderer);
    }
    state.counters["glyphs/s"] = benchmark::Counter(4680.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    screen_free(&s);
    if (here[0] && chdir(here) != 0) state.SkipWithError("chdir back");
    ui_text_font_reset();
}

void BM_TextFace(benchmark::State &state) { text_page(state, true); }
void BM_TextBitmap(benchmark::State &state) { text_page(state, false); }

void BM_DialogWidgets(benchmark::State &state)
{
    Screen s = screen_new();
    Application *app = s.app;
    app->dialog_id = 1;
    app->ui.dialog.typing = 1;
    // Fills the text that the loop draws. The loop reads fields 0 to 19, so kDialogFieldCount must
    // not fall below 20.
    for (int i = 0; i < kDialogFieldCount; ++i) snprintf(app->ui.dialog.fields[i], kDialogFieldSize, "Field %d", i);
    int32_t scroll = 0;
    for (auto _ : state) {
        ui_frame_begin(app);
        ui_dialog_frame(app, 90, 50, 1100, 700, "Layer Manager");
        // Eight columns and five rows: button 39 lands at x = 110 + 130 * 7 = 1020, y = 100 + 40 *
        // 4 = 260, and ends at x = 1140, inside the frame.
        for (int32_t i = 0; i < 40; ++i) ui_button(app, 110 + 130 * (i % 8), 100 + 40 * (i / 8), 120, "Button");
        for (int32_t i = 0; i < 20; ++i)
            ui_field_box(app, 110 + 260 * (i % 4), 320 + 34 * (i / 4), 240, 24, app->ui.dialog.fields[i], i == 0);
        // The scroll position lives outside the loop because the scrollbar takes its address and
        // may change it.
        ui_scrollbar(app, 1150, 100, 16, 500, &scroll, 1000, 20);
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
    }
    screen_free(&s);
}

// A 200,000-entity plan (lines, circles, arcs on 8 layers) in the 1280 x 800 workspace.
void build_plan(Drawing *d)
{
    int32_t layers[8];
    for (int k = 0; k < 8; k++) {
        char name[16];
        snprintf(name, sizeof name, "L%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    // Lays the entities on a grid of 500 columns and 400 rows, 4 units apart. Entity 1234 is a
    // circle (1234 % 3 = 1) on layer L2 (1234 % 8 = 2), with its cell at x = 936, y = 8.
    for (uint64_t i = 0; i < 200000; i++) {
        double x = (double)(i % 500) * 4, y = (double)(i / 500) * 4;
        EntityRecord e = entity_init(i % 3 == 1 ? ENTITY_CIRCLE : i % 3 == 2 ? ENTITY_ARC : ENTITY_LINE, layers[i % 8]);
        // All kinds get the same fields, whether they use them or not. A radius of 1.2 around an
        // offset of 1.5 covers 0.3 to 2.7, so no shape leaves its 4-unit cell.
        e.p0 = Vec3{x + 1.5, y + 1.5, 0};
        e.p1 = Vec3{x + 3, y + 2, 0};
        e.radius = 1.2;
        e.start_angle = 0.3;
        e.sweep = 2.5;
        entity_list_append(&d->entities, e);
    }
}

void shell_frames(benchmark::State &state, bool dirty)
{
    Screen s = screen_new();
    Application *app = s.app;
    Document *doc = &app->active_document;
    window_resized(app);
    build_plan(&doc->drawing);
    doc->view_scale = 0.6;
    doc->pan_x = 20;
    doc->pan_y = 20;
    for (int i = 0; i < 4; ++i) log_printf(doc, "Line %d of the message log", i);
    app->mouse_inside = 1;
    app->ui.shell.pointer_seen = 1;
    // The pointer stays at one place, so each frame is drawn for the same pointer position.
    app->mouse_x = 500;
    app->mouse_y = 300;
    // One frame before timing starts does the first rendering of the view, so the idle run
    // measures only frames that can copy it.
    shell_frame(app);
    for (auto _ : state) {
        // Set again before every frame, so no iteration can reuse the view rendered by the one
        // before.
        if (dirty) app->view_dirty = 1;
        shell_frame(app);
        SDL_RenderFlush(app->renderer);
    }
    // Shell and view are released while app and its renderer still exist; screen_free ends both.
    shell_release(app);
    screen_view_free(app);
    screen_free(&s);
}

// The file dialog listing a folder of 20,000 drawings (read, stat, filter, sort).
void BM_FileDialogList(benchmark::State &state)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/mirelkan-bench-list-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp");
        return;
    }
    char path[256];
    for (int i = 0; i < 20000; ++i) {
        // 7919 shares no factor with 20000, so each number from 0 to 19999 occurs once but out of
        // order (0, 7919, 15838, 3757), which leaves the sort real work to do.
        snprintf(path, sizeof path, "%s/plan-%05d.dxf", dir, (i * 7919) % 20000);
        FILE *f = fopen(path, "w");
        if (f) fclose(f);
    }
    Screen s = screen_new();
    Application *app = s.app;
    FileDialogState *fd = &app->ui.file_dialog;
    snprintf(fd->folder_path, sizeof fd->folder_path, "%s", dir);
    for (auto _ : state) {
        filedlg_refresh(app);
        // The entry count must equal kFileDialogListLimit, so a refresh that found too few files
        // ends the run with an error instead of reporting a fast time.
        if (fd->entry_count != kFileDialogListLimit) state.SkipWithError("the list is not full");
    }
    state.counters["entries/s"] = benchmark::Counter(20000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    shell_release(app);
    screen_free(&s);
    char cmd[300];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) state.SkipWithError("cleanup");
}

void BM_ShellIdleFrame(benchmark::State &state) { shell_frames(state, false); }
void BM_ShellDirtyFrame(benchmark::State &state) { shell_frames(state, true); }

// One frame of the Layer Manager over a drawing of 1,000 layers (list scrolled to the middle).
void BM_LayerManagerFrame(benchmark::State &state)
{
    Screen s = screen_new();
    Application *app = s.app;
    window_resized(app);
    // Adds 999 names, Layer 0001 to Layer 0999; the 1,000 reported below counts one more. The last
    // argument cycles through 1 to 255: i = 254 gives 255 and i = 255 gives 1 again.
    for (int i = 1; i < 1000; ++i) {
        char name[32];
        snprintf(name, sizeof name, "Layer %04d", i);
        layer_ensure(&app->active_document.drawing, name, 1 + i % 255);
    }
    layerdlg_open(app);
    layerdlg_select(app, 500);
    for (auto _ : state) {
        ui_frame_begin(app);
        dialog_draw(app);
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
    }
    state.counters["layers"] = 1000;
    dialogs_release(app);
    shell_release(app);
    screen_free(&s);
}

// Page Setup over a layout whose fitted viewport shows the 200,000-entity plan: a frame after a
// draft changed (the sheet preview is rendered again) or with the preview from its texture.
void page_setup_frames(benchmark::State &state, bool changed)
{
    Screen s = screen_new();
    Application *app = s.app;
    window_resized(app);
    build_plan(&app->active_document.drawing);
    // The order matters: the layout is made first, MVIEW FIT then gives it the viewport, and the
    // dialog opens over the result.
    command_line_execute(&app->active_document, "LAYOUT NEW A");
    command_line_execute(&app->active_document, "MVIEW FIT");
    pagesetup_open(app);
    int64_t n = 0;
    for (auto _ : state) {
        // Alternates the field between 5 and 6, so its text differs from the previous frame each
        // time and the preview cannot be reused.
        if (changed) std::snprintf(app->ui.dialog.fields[7], kDialogFieldSize, "%d", 5 + (int)(n++ % 2));
        ui_frame_begin(app);
        dialog_draw(app);
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
    }
    state.counters["model entities"] = 200000;
    dialogs_release(app);
    shell_release(app);
    screen_free(&s);
}

void BM_PageSetupPreviewRender(benchmark::State &state) { page_setup_frames(state, true); }
void BM_PageSetupCachedFrame(benchmark::State &state) { page_setup_frames(state, false); }

// One frame of Dimension Styles on each page, its sample dimension (a temporary drawing of one
// style and one entity) drawn through the render walk.
void BM_DimStylesFrame(benchmark::State &state)
{
    Screen s = screen_new();
    Application *app = s.app;
    window_resized(app);
    dimdlg_open(app);
    int32_t n = 0;
    for (auto _ : state) {
        // Page and preview kind advance together. As 4 and 7 share no factor, 28 frames pass
        // through every pairing.
        dialog_copies(app)->dims.page = n % 4;
        dialog_copies(app)->dims.preview_kind = n % 7;
        ++n;
        ui_frame_begin(app);
        dialog_draw(app);
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
    }
    dialogs_release(app);
    shell_release(app);
    screen_free(&s);
}

// One frame of the Primitives palette: each of the 12 tiles generates its mesh, measures its
// isometric extents and draws the fitted wireframe.
void BM_PrimitivesFrame(benchmark::State &state)
{
    Screen s = screen_new();
    Application *app = s.app;
    window_resized(app);
    primdlg_open(app);
    for (auto _ : state) {
        ui_frame_begin(app);
        dialog_draw(app);
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
    }
    // The palette's preview meshes are temporary, so the document must still be empty after the
    // frames.
    if (app->active_document.drawing.entities.count != 0) state.SkipWithError("a preview stayed in the drawing");
    state.counters["meshes/s"] = benchmark::Counter(12.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    dialogs_release(app);
    shell_release(app);
    screen_free(&s);
}

// A library root holding the 200,000-entity plan and 12 small drawings, its cache in the folder.
struct LibraryBench {
    char dir[64] = "/tmp/mirelkan-bench-library-XXXXXX";
    Screen s{};
    bool ok = false;
    LibraryBench()
    {
        if (!mkdtemp(dir)) return;
        char path[256], cache[128];
        snprintf(cache, sizeof cache, "%s/cache", dir);
        // Set before the screen and browser exist, so thumbnails are stored under the temporary
        // folder and removed with it, not in the user's own cache. The destructor unsets it.
        setenv("ZELPA_LIBRARY_CACHE", cache, 1);
        snprintf(path, sizeof path, "%s/big", dir);
        mkdir(path, 0700);
        snprintf(path, sizeof path, "%s/small", dir);
        mkdir(path, 0700);
        Drawing d;
        drawing_init(&d);
        build_plan(&d);
        char msg[256] = "";
        snprintf(path, sizeof path, "%s/big/plan.dxf", dir);
        ok = dxf_save_file(path, &d, 0, msg, sizeof msg);
        drawing_free(&d);
        drawing_init(&d);
        for (int i = 0; i < 40; ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p0 = Vec3{(double)i, 0, 0};
            e.p1 = Vec3{0, (double)i, 0};
            entity_list_append(&d.entities, e);
        }
        // The first failed save ends the loop and leaves ok false, which the benchmarks check
        // before they use the fixture.
        for (int i = 0; i < 12 && ok; ++i) {
            snprintf(path, sizeof path, "%s/small/part-%02d.dxf", dir, i);
            ok = dxf_save_file(path, &d, 0, msg, sizeof msg);
        }
        drawing_free(&d);
        // Made even when a save failed, because the destructor releases the screen in that case
        // too.
        s = screen_new();
        window_resized(s.app);
    }
    ~LibraryBench()
    {
        dialogs_release(s.app);
        shell_release(s.app);
        screen_free(&s);
        unsetenv("ZELPA_LIBRARY_CACHE");
        char cmd[128];
        snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
        if (system(cmd) != 0) fprintf(stderr, "cleanup of %s failed\n", dir);
    }
};

// A thumbnail rendered from the 200,000-entity drawing each time (its cache entry removed).
void BM_LibraryThumbnail(benchmark::State &state)
{
    LibraryBench lib;
    if (!lib.ok) return state.SkipWithError("fixture");
    Application *app = lib.s.app;
    char root[128];
    snprintf(root, sizeof root, "%s/big", lib.dir);
    library_open_folder(app, root);
    LibraryBrowser *b = library_browser(app);
    for (auto _ : state) {
        // Emptying the cache and resetting the tiles is untimed, so only the load of tile 0 is
        // measured. Both are needed: either a stored thumbnail or a loaded tile could spare the
        // rendering.
        state.PauseTiming();
        char cmd[160];
        snprintf(cmd, sizeof cmd, "rm -f '%s'/cache/*", lib.dir);
        if (system(cmd) != 0) state.SkipWithError("cache cleanup");
        library_reset_tiles(b);
        state.ResumeTiming();
        library_preview_load(app, 0);
        if (!b->tiles[0].present) state.SkipWithError(b->tiles[0].message);
    }
    state.counters["entities"] = 200000;
}

// A page of 12 tiles, every one read from the cache.
void BM_LibraryCachedPage(benchmark::State &state)
{
    LibraryBench lib;
    if (!lib.ok) return state.SkipWithError("fixture");
    Application *app = lib.s.app;
    char root[128];
    snprintf(root, sizeof root, "%s/small", lib.dir);
    library_open_folder(app, root);
    LibraryBrowser *b = library_browser(app);
    // The first pass renders the tiles and fills the new cache; the count taken after it is the
    // reference for the check below.
    for (int32_t n = 0; n < kLibraryTiles; ++n) library_preview_load(app, n);
    const int32_t rendered = b->previews_rendered;
    for (auto _ : state) {
        library_reset_tiles(b);
        for (int32_t n = 0; n < kLibraryTiles; ++n) library_preview_load(app, n);
    }
    // An unchanged count proves that the timed passes rendered nothing, and its equality with
    // kLibraryTiles that the first pass rendered one preview per tile.
    if (b->previews_rendered != rendered || rendered != kLibraryTiles) state.SkipWithError("tiles were rendered again");
    state.counters["tiles/s"] = benchmark::Counter(12.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_LibraryThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_LibraryCachedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_ShellIdleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_ShellDirtyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_FileDialogList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_TextFace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_TextBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_DialogWidgets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_LayerManagerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_DimStylesFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_PrimitivesFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_PageSetupPreviewRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_PageSetupCachedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);

int main(int argc, char **argv)
{
    // Must come before SDL_Init, which picks the video driver. The final 0 keeps a driver already
    // set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
