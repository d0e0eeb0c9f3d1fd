// PDF plotting of a big layout: an A1 sheet of four viewports onto a 200,000-entity model (lines,
// circles, arcs, bulged polylines, texts, INSERTs of a small block) with a picture placed 50 times
// on the sheet, written to a file in a temporary folder; and an A1 sheet of one viewport onto the
// 500,000 LINEs of the read bench's ezdxf-made file.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor_dxf_fixture.h"
#include "files/dxf_reader.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/image.h"
#include "model/layouts.h"
#include "model/memory.h"
#include "output/pdf_plot.h"
#include "output/plot_style.h"

namespace {

// Times pdf_export on two sheets, each built once into a static Drawing and then exported
// repeatedly to the same path. One is synthetic: build_sheet makes the layout, has build_model
// fill model space, then adds viewports and pictures. The other reads a generated DXF file and
// adds a layout with one viewport. Both write into the folder from temp_folder, take the output
// size from the last file written, and normally delete that file at the end.
constexpr uint64_t kEntities = 200000;

// Makes the folder on the first call and returns the same one afterwards. mkdtemp overwrites the X
// characters in place, hence the writable array and not a literal.
std::string temp_folder()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/mirelkan-bench-pdf-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    return dir;
}

// A file that cannot be examined counts as 0 bytes, as when a benchmark was skipped and wrote
// nothing.
uint64_t file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

void build_model(Drawing *d, EntityList *model)
{
    int32_t layers[8];
    for (int k = 0; k < 8; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "L%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    const int32_t b = block_append(d, "MARK", Vec3{0, 0, 0});
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 0.5;
    entity_list_append(&d->blocks[b].entities, c);
    EntityRecord l = entity_init(ENTITY_LINE, 0);
    l.p0 = Vec3{-0.5, 0, 0};
    l.p1 = Vec3{0.5, 0, 0};
    entity_list_append(&d->blocks[b].entities, l);
    char text[32];
    for (uint64_t i = 0; i < kEntities; ++i) {
        const double x = (double)(i % 1000) * 3, y = (double)(i / 1000) * 3;
        EntityRecord e;
        // Of every eight entities two are lines, two INSERTs and one each a circle, arc, polyline
        // and text: 50,000 lines, 50,000 INSERTs and 25,000 of each other kind. The same remainder
        // picks the layer.
        switch (i % 8) {
        case 0:
        case 1:
            e = entity_init(ENTITY_LINE, layers[i % 8]);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 2, y + 1, 0};
            break;
        case 2:
            e = entity_init(ENTITY_CIRCLE, layers[i % 8]);
            e.p0 = Vec3{x, y, 0};
            e.radius = 1;
            break;
        case 3:
            e = entity_init(ENTITY_ARC, layers[i % 8]);
            e.p0 = Vec3{x, y, 0};
            e.radius = 1.2;
            e.start_angle = 0.3;
            e.sweep = 2;
            break;
        case 4:
            e = entity_init(ENTITY_POLYLINE, layers[i % 8]);
            entity_set_vertex_count(&e, 6);
            // A zigzag of six vertices 0.4 apart; only vertex 2 has a bulge, so each polyline
            // mixes straight pieces with one arc.
            for (int k = 0; k < 6; k++) e.vertices[k] = Vertex4{x + 0.4 * k, y + (k % 2) * 0.5, 0, k == 2 ? 0.4 : 0};
            break;
        case 5:
            e = entity_init(ENTITY_TEXT, layers[i % 8]);
            e.p0 = Vec3{x, y, 0};
            e.text_height = 1;
            std::snprintf(text, sizeof text, "T%llu", (unsigned long long)i);
            entity_set_text(&e, text);
            break;
        default:
            e = entity_init(ENTITY_INSERT, layers[i % 8]);
            entity_set_name(&e, "MARK");
            e.p0 = Vec3{x, y, 0};
            break;
        }
        entity_list_append(model, e);
    }
}

// The sheet: A1 landscape, four viewports (two of the whole model, two of a quarter), 50 pictures.
void build_sheet(Drawing *d)
{
    drawing_init(d);
    char msg[128];
    layout_create(d, "Sheet", msg, sizeof msg);
    // With the layout active, d->entities is the sheet's own list. That is why the model goes into
    // the block named by L.block_name, while viewports and pictures are appended to d->entities.
    // Layouts are numbered from 1 here but stored from 0.
    layout_activate(d, 1);
    LayoutRecord &L = d->layouts[0];
    L.paper_width = 841;
    L.paper_height = 594;
    build_model(d, &d->blocks[block_lookup(d, L.block_name)].entities);
    for (int k = 0; k < 4; k++) {
        EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
        // Centres fall at x 212 and 627 and y 151 and 441. With frames of 405 by 280 that leaves
        // gaps of 10 and keeps all four inside the 841 by 594 sheet.
        v.p0 = Vec3{212.0 + 415.0 * (k % 2), 151.0 + 290.0 * (k / 2), 0};
        v.side.edit()->vp_width = 405;
        v.side.edit()->vp_height = 280;
        v.side.edit()->view_direction = Vec3{0, 0, 1};
        // Numbering starts at 2 because DXF uses id 1 for the sheet's own viewport.
        v.side.edit()->vp_id = 2 + k;
        v.side.edit()->vp_status = 1;
        v.side.edit()->view_centre = Vec3{1500, 300, 0};
        // The frame's proportions set the width shown: 700 high takes in 1,012.5 across, 175 takes
        // in about 253.
        v.side.edit()->view_height = k < 2 ? 700 : 175;
        entity_list_append(&d->entities, v);
    }
    const std::string png = temp_folder() + "/logo.png";
    static unsigned char rgba[256 * 256 * 4];
    for (int i = 0; i < 256 * 256; ++i) {
        // Red follows the column and green the row: pixel 300 is column 44 of row 1.
        rgba[4 * i] = (unsigned char)(i % 256);
        rgba[4 * i + 1] = (unsigned char)(i / 256);
        rgba[4 * i + 2] = 128;
        rgba[4 * i + 3] = 255;
    }
    save_png(png.c_str(), 256, 256, rgba);
    for (int k = 0; k < 50; ++k) {
        EntityRecord e = entity_init(ENTITY_IMAGE, 0);
        e.p0 = Vec3{10.0 + 16 * k, 5, 0};
        e.p1 = Vec3{12, 0, 0};
        e.p2 = Vec3{0, 12, 0};
        // Each record gets its own copy of the path, since png ends with this function. All 50
        // copies name the same file.
        e.side.edit()->image_path = mem_strdup_checked(png.c_str());
        entity_list_append(&d->entities, e);
    }
}

void BM_PdfFourViewports(benchmark::State &state)
{
    static Drawing d;
    static bool built = false;
    if (!built) {
        // Texts are stroked with the shipped fonts (build/fonts beside build/bench).
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = 0;
            if (char *slash = std::strrchr(exe, '/')) slash[1] = 0;
            font_dir_set((std::string(exe) + "../").c_str());
        }
        build_sheet(&d);
        built = true;
    }
    if (!font_available("Standard.cxf")) state.SkipWithError("fonts/Standard.cxf is missing");
    PlotStyleTable styles;
    plot_style_defaults(&styles, 0);
    const std::string path = temp_folder() + "/sheet.pdf";
    char msg[512];
    for (auto _ : state) {
        if (!pdf_export(path.c_str(), &d, 1, &styles, msg, sizeof msg)) state.SkipWithError(msg);
    }
    const double bytes = (double)file_size(path);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["MB"] = bytes / 1e6;
    // This flag makes the library multiply by the iterations itself, so the value given is for one
    // export.
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["model entities/s"] =
        benchmark::Counter(4.0 * kEntities, benchmark::Counter::kIsIterationInvariantRate);
    // Linux reports ru_maxrss in KiB. It is the peak of the whole process so far, building the
    // drawing included.
    state.counters["peak RSS MB"] = (double)usage.ru_maxrss / 1024;
    unlink(path.c_str());
}
BENCHMARK(BM_PdfFourViewports)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PdfLines500k(benchmark::State &state)
{
    static Drawing d;
    static bool built = false;
    static std::string error;
    if (!built) {
        // Set before the attempt, so a failed file is not generated or read again; the static
        // error keeps the reason and makes every later call skip as well.
        built = true;
        drawing_init(&d);
        const std::string dxf = dxfbench::lines_500k_path();
        char msg[512] = "";
        if (dxf.empty() || !dxf_read_file(dxf.c_str(), &d, 0, msg, sizeof msg)) {
            error = dxf.empty() ? "cannot generate the DXF file (python3-ezdxf)" : msg;
        } else {
            layout_create(&d, "Sheet", msg, sizeof msg);
            // The file may bring layouts of its own, so the new sheet is addressed by the count
            // after creation and not by a fixed 1.
            const int index = d.layout_count;
            layout_activate(&d, index);
            LayoutRecord &L = d.layouts[index - 1];
            L.paper_width = 841;
            L.paper_height = 594;
            // The LINEs run from (0, 0) to about (250,010, 125,004).
            EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
            v.p0 = Vec3{420.5, 297, 0};
            v.side.edit()->vp_width = 800;
            v.side.edit()->vp_height = 560;
            v.side.edit()->view_direction = Vec3{0, 0, 1};
            v.side.edit()->vp_id = 2;
            v.side.edit()->vp_status = 1;
            // The middle of the LINEs' extent. A height of 130,000 leaves about 2,500 above and
            // below; the 800 by 560 frame then shows about 185,700 across.
            v.side.edit()->view_centre = Vec3{125005, 62502, 0};
            v.side.edit()->view_height = 130000;
            entity_list_append(&d.entities, v);
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlotStyleTable styles;
    plot_style_defaults(&styles, 0);
    const std::string path = temp_folder() + "/lines.pdf";
    char msg[512];
    for (auto _ : state) {
        if (!pdf_export(path.c_str(), &d, d.layout_count, &styles, msg, sizeof msg)) state.SkipWithError(msg);
    }
    state.counters["MB"] = (double)file_size(path) / 1e6;
    // Setting this environment variable, to any value, keeps the PDF for inspection.
    if (!std::getenv("MIRELKAN_BENCH_KEEP_PDF")) unlink(path.c_str());
}
BENCHMARK(BM_PdfLines500k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
