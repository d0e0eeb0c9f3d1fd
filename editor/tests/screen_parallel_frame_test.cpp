// A 2D frame whose walk is spread over threads gives the same pixels as the walk on one thread:
// strokes of every kind, overlaps in list order, selection, dashes, hidden layers, and records
// the calling thread draws between them (fills, blocks, texts).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/parallel_run.h"
#include "model/linetypes.h"
#include "screen_support.h"
#include "view/view_commands.h"
#include "view/spatial_index.h"
#include "view/view_render.h"

namespace {

void add(Drawing *d, EntityRecord e)
{
    entity_list_append(&d->entities, e);
}

// Overlapping records of many kinds and colours, so that the order decides shared pixels.
void build_mixed(Drawing *d)
{
    const int32_t red = layer_ensure(d, "RED", 1), dashed = layer_ensure(d, "DASHED", 3);
    const int32_t hidden = layer_ensure(d, "HIDDEN", 4);
    d->layers[hidden].on = 0;
    linetypes_standard(d);
    LinetypeRecord dash{};
    std::snprintf(dash.name, sizeof dash.name, "%s", "FRAMEDASH");
    dash.dashes[0] = 3;
    dash.dashes[1] = -2;
    dash.dash_count = 2;
    ASSERT_TRUE(linetype_set(d, &dash));
    std::snprintf(d->layers[dashed].linetype, sizeof d->layers[dashed].linetype, "%s", "FRAMEDASH");
    int32_t b = block_append(d, "MARK", Vec3{0, 0, 0});
    EntityRecord in_block = entity_init(ENTITY_LINE, 0);
    in_block.p0 = Vec3{-2, -2, 0};
    in_block.p1 = Vec3{2, 2, 0};
    entity_list_append(&d->blocks[b].entities, in_block);
    for (int i = 0; i < 600; ++i) {
        const double x = (i % 30) * 7.0, y = (i / 30) * 6.0;
        const int32_t layer = i % 7 == 0 ? dashed : i % 11 == 0 ? hidden : i % 2 ? red : 0;
        EntityRecord e{};
        switch (i % 6) {
        case 0:
            e = entity_init(ENTITY_LINE, layer);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + 14, y + 9, 0};
            break;
        case 1:
            e = entity_init(ENTITY_CIRCLE, layer);
            e.p0 = Vec3{x + 3, y + 3, 0};
            e.radius = 1 + (i % 5) * 2.5;
            break;
        case 2:
            e = entity_init(ENTITY_ARC, layer);
            e.p0 = Vec3{x, y + 2, 0};
            e.radius = 6;
            e.start_angle = 0.2 * (i % 9);
            e.sweep = 2.5;
            break;
        case 3:
            e = entity_init(ENTITY_POLYLINE, layer);
            entity_set_vertex_count(&e, 3);
            e.vertices[0] = Vertex4{x, y, 0, 0};
            e.vertices[1] = Vertex4{x + 5, y + 8, 0, i % 4 ? 0.0 : 0.6};
            e.vertices[2] = Vertex4{x + 11, y, 0, 0};
            break;
        case 4:
            if (i % 4 == 0) {
                // A filled SOLID and an INSERT: drawn on the calling thread between the strokes.
                e = entity_init(ENTITY_3DFACE, layer);
                entity_set_name(&e, "SOLID");
                entity_set_vertex_count(&e, 4);
                e.vertices[0] = Vertex4{x, y, 0, 1};
                e.vertices[1] = Vertex4{x + 6, y, 0, 1};
                e.vertices[2] = Vertex4{x + 6, y + 5, 0, 1};
                e.vertices[3] = Vertex4{x, y + 5, 0, 1};
            } else {
                e = entity_init(ENTITY_INSERT, layer);
                entity_set_name(&e, "MARK");
                e.p0 = Vec3{x + 2, y + 2, 0};
            }
            break;
        default:
            e = entity_init(i % 12 == 5 ? ENTITY_TEXT : ENTITY_POINT, layer);
            e.p0 = Vec3{x + 1, y + 4, 0};
            if (e.type == ENTITY_TEXT) {
                e.text_height = 3;
                entity_set_text(&e, "Ab");
            }
            break;
        }
        e.colour = i % 3 == 0 ? 1 + i % 200 : e.colour;
        e.selected = i % 13 == 0 ? 1 : 0;
        add(d, e);
    }
}

struct FrameCase {
    const char *name;
    bool exact;   // whole-pixel drawing, as the window's kept view
    bool panning; // short strokes left out while panning
    bool strip;   // only a strip of the view, as after a pan of the kept view
};

std::vector<uint32_t> frame_pixels(ScreenFixture &f, const FrameCase &c, bool threads)
{
    Application *app = f.app;
    view_parallel_min_entities = threads ? 1 : UINT64_MAX;
    spatial_index_min_entities = 1;  // the threads serve drawings the index knows free of analysis
    app->screen.exact_raster = c.exact ? 1 : 0;
    app->pan_active = c.panning ? 1 : 0;
    app->screen.strip_on = c.strip ? 1 : 0;
    app->screen.strip = CanvasRect{37, kViewTopRows + 21, 90, 130};
    SDL_SetRenderDrawColor(app->renderer, 9, 9, 9, 255);
    SDL_RenderClear(app->renderer);
    view_render(app);
    canvas_flush(app);
    SDL_RenderFlush(app->renderer);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < f.surface->h; ++y) {
        const uint32_t *row = (const uint32_t *)((const uint8_t *)f.surface->pixels + (size_t)y * f.surface->pitch);
        out.insert(out.end(), row, row + f.surface->w);
    }
    app->screen.exact_raster = 0;
    app->pan_active = 0;
    app->screen.strip_on = 0;
    view_parallel_min_entities = 20000;
    spatial_index_min_entities = 2048;
    return out;
}

TEST(ScreenParallelFrame, SamePixelsAsOneThread)
{
    const unsigned before = parallel_set_limit(4);
    ScreenFixture f(320, 240);
    f.app->screen.recorder = nullptr;
    build_mixed(f.drawing());
    view_zoom_extents(f.doc());
    f.doc()->view_scale *= 1.3;  // some records beyond the view's edges
    const FrameCase cases[] = {
        {"window lines", false, false, false},
        {"whole pixels", true, false, false},
        {"whole pixels while panning", true, true, false},
        {"whole-pixel strip", true, false, true},
        {"window lines while panning", false, true, false},
    };
    for (const FrameCase &c : cases) {
        const std::vector<uint32_t> one = frame_pixels(f, c, false);
        const std::vector<uint32_t> many = frame_pixels(f, c, true);
        ASSERT_EQ(one.size(), many.size()) << c.name;
        size_t differ = 0, first = 0, drawn = 0;
        for (size_t k = 0; k < one.size(); ++k) {
            drawn += (one[k] & 0xFFFFFF) != 0x090909;
            if (one[k] != many[k] && differ++ == 0) first = k;
        }
        EXPECT_EQ(differ, 0u) << c.name << ": first at x " << first % f.surface->w << ", y " << first / f.surface->w;
        EXPECT_GT(drawn, 2000u) << c.name;
    }
    parallel_set_limit(before);
}

// Only strokes: every pixel comes from the threads' runs, put over the frame's background in one
// piece, and the grid drawn before them stays where no stroke covers it.
TEST(ScreenParallelFrame, StrokesOnlyKeepTheGridBelow)
{
    const unsigned before = parallel_set_limit(3);
    ScreenFixture f(200, 150);
    f.app->screen.recorder = nullptr;
    Drawing *d = f.drawing();
    for (int i = 0; i < 400; ++i) {
        EntityRecord e = entity_init(i % 2 ? ENTITY_CIRCLE : ENTITY_LINE, 0);
        e.p0 = Vec3{(i % 20) * 10.0, (i / 20) * 7.0, 0};
        e.p1 = Vec3{e.p0.x + 8, e.p0.y + 3, 0};
        e.radius = 2.5;
        e.colour = 1 + i % 9;
        add(d, e);
    }
    view_zoom_extents(f.doc());
    f.doc()->grid_on = 1;
    f.doc()->grid_spacing = 10;
    const FrameCase c{"strokes", true, false, false};
    EXPECT_EQ(frame_pixels(f, c, false), frame_pixels(f, c, true));
    parallel_set_limit(before);
}

// Thousands of selected records: the grips are put in the view's pixels at once, and the frame
// (strokes on threads, grips on bands of rows) is the one drawn call by call with a recorder.
TEST(ScreenParallelFrame, ManyGripsAsDrawnOneByOne)
{
    const unsigned before = parallel_set_limit(4);
    ScreenFixture f(300, 200);
    Drawing *d = f.drawing();
    for (int i = 0; i < 3000; ++i) {
        EntityRecord e = entity_init(i % 3 ? ENTITY_LINE : ENTITY_CIRCLE, 0);
        e.p0 = Vec3{(i % 60) * 5.0, (i / 60) * 4.0, 0};
        e.p1 = Vec3{e.p0.x + 3 + i % 4, e.p0.y + 2, 0};
        e.radius = 1.5;
        e.selected = i % 7 ? 1 : 0;
        e.colour = 1 + i % 6;
        add(d, e);
    }
    view_zoom_extents(f.doc());
    f.doc()->options.grips = 1;
    for (int32_t grip : {1, 3}) {
        f.doc()->options.grip_size = grip;
        for (const FrameCase &c : {FrameCase{"grips", true, false, false}, FrameCase{"grips in a strip", true, false, true},
                                   FrameCase{"grips, window lines", false, false, false}}) {
            f.app->screen.recorder = &f.rec;
            const std::vector<uint32_t> one = frame_pixels(f, c, true);
            f.clear();
            f.app->screen.recorder = nullptr;
            const std::vector<uint32_t> many = frame_pixels(f, c, true);
            size_t differ = 0;
            for (size_t k = 0; k < one.size(); ++k) differ += one[k] != many[k];
            EXPECT_EQ(differ, 0u) << c.name << ", grip size " << grip;
        }
    }
    parallel_set_limit(before);
}

}  // namespace
