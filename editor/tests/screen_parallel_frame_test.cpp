// A 2D frame whose walk is spread over threads gives the same pixels as the walk on one thread:
// strokes of every kind, overlaps in list order, selection, dashes, hidden layers, and records
// the calling thread draws between them (fills, blocks, texts).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "files/parallel_run.h"
#include "model/linetypes.h"
#include "screen_support.h"
#include "view/view_commands.h"
#include "view/screen_sink.h"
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

// In a whole-pixel frame every grip square is centred on the pixel its point falls in on the
// anchored plane, for many grips (put in at once) and for a few (drawn one by one).
TEST(ScreenParallelFrame, GripsOnTheirAnchoredPixels)
{
    for (int count : {700, 40}) {
        ScreenFixture f(320, 240);
        f.app->screen.recorder = nullptr;
        Drawing *d = f.drawing();
        for (int i = 0; i < count; ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p0 = Vec3{(i % 25) * 12.13 + 0.37, (i / 25) * 8.71 + 0.29, 0};
            e.p1 = Vec3{e.p0.x + 5.9, e.p0.y + 1.3, 0};
            e.selected = 1;
            add(d, e);
        }
        // About a pixel a unit, off whole pixels: the ends three pixels from the middle grip.
        f.doc()->view_scale = 1.013;
        f.doc()->pan_x = 4.41;
        f.doc()->pan_y = 1.37;
        f.doc()->options.grips = 1;
        f.doc()->options.grip_size = 0;  // one pixel filled, ringed by the outline
        const std::vector<uint32_t> px = frame_pixels(f, FrameCase{"grips", true, false, false}, true);
        const int32_t w = f.surface->w;
        uint32_t fill = 0;
        size_t checked = 0;
        for (uint64_t i = 0; i < d->entities.count; ++i) {
            const EntityRecord &e = std::as_const(d->entities).items[i];
            // The ends, a few pixels from the middle grip and from other records.
            for (Vec3 p : {e.p0, e.p1}) {
                double ax, ay;
                f.app->screen.exact_raster = 1;
                view_anchor_frame(f.app);
                view_anchored_point(f.app, p, &ax, &ay);
                const int64_t x = view_anchored_pixel(ax) + f.app->screen.anchor_x;
                const int64_t y = view_anchored_pixel(ay) + f.app->screen.anchor_y;
                f.app->screen.exact_raster = 0;
                if (x < 2 || y < kViewTopRows + 2 || x >= w - 2 || y >= f.surface->h - 2) continue;
                const uint32_t v = px[(size_t)y * w + (size_t)x] & 0xFFFFFF;
                if (!fill) fill = v;
                EXPECT_EQ(v, fill) << count << " grips, record " << i;
                EXPECT_NE(v, px[(size_t)(y - 1) * w + (size_t)x] & 0xFFFFFF) << count << " grips, record " << i;
                ++checked;
            }
        }
        EXPECT_GT(checked, (size_t)count) << count;
        EXPECT_NE(fill, 0x090909u);
    }
}

// The shell's kept view is a target texture of RGBA pixels: the threads' pixels go straight back
// into it, and read back they are those the walk on one thread draws there.
TEST(ScreenParallelFrame, IntoATargetTextureAsOnOneThread)
{
    const unsigned before = parallel_set_limit(4);
    ScreenFixture f(320, 240);
    f.app->screen.recorder = nullptr;
    build_mixed(f.drawing());
    view_zoom_extents(f.doc());
    SDL_Texture *target = SDL_CreateTexture(f.app->renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET,
                                            f.surface->w, f.surface->h);
    ASSERT_NE(target, nullptr);
    auto frame = [&](bool threads) {
        SDL_SetRenderTarget(f.app->renderer, target);
        view_parallel_min_entities = threads ? 1 : UINT64_MAX;
        spatial_index_min_entities = 1;
        f.app->screen.exact_raster = 1;
        SDL_SetRenderDrawColor(f.app->renderer, 9, 9, 9, 255);
        SDL_RenderClear(f.app->renderer);
        view_render(f.app);
        canvas_flush(f.app);
        std::vector<uint32_t> out((size_t)f.surface->w * (size_t)f.surface->h);
        EXPECT_EQ(SDL_RenderReadPixels(f.app->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), f.surface->w * 4), 0);
        SDL_SetRenderTarget(f.app->renderer, nullptr);
        f.app->screen.exact_raster = 0;
        view_parallel_min_entities = 20000;
        spatial_index_min_entities = 2048;
        return out;
    };
    const std::vector<uint32_t> one = frame(false), many = frame(true);
    size_t differ = 0, drawn = 0;
    for (size_t k = 0; k < one.size(); ++k) {
        differ += one[k] != many[k];
        drawn += (one[k] & 0xFFFFFF) != 0x090909;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(drawn, 2000u);
    SDL_DestroyTexture(target);
    parallel_set_limit(before);
}

// Records a pixel or a few across, of every curve kind and a range of sizes.
void build_small(Drawing *d)
{
    for (int i = 0; i < 900; ++i) {
        const double x = (i % 30) * 7.3, y = (i / 30) * 5.9, s = 0.05 + 0.3 * (i % 11);
        EntityRecord e{};
        switch (i % 5) {
        case 0:
            e = entity_init(ENTITY_CIRCLE, 0);
            e.p0 = Vec3{x, y, 0};
            e.radius = s;
            break;
        case 1:
            e = entity_init(ENTITY_ARC, 0);
            e.p0 = Vec3{x, y, 0};
            e.radius = s;
            e.start_angle = 0.4 * (i % 7);
            e.sweep = 1 + 0.5 * (i % 9);
            break;
        case 2:
            e = entity_init(ENTITY_ELLIPSE, 0);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{s, 0.4 * s, 0};
            e.p2 = Vec3{-0.25 * s, 0.6 * s, 0};
            e.sweep = 6.283185307179586;
            break;
        case 3:
            e = entity_init(ENTITY_LINE, 0);
            e.p0 = Vec3{x, y, 0};
            e.p1 = Vec3{x + s, y + 0.5 * s, 0};
            break;
        default:
            e = entity_init(ENTITY_POLYLINE, 0);
            entity_set_vertex_count(&e, 3);
            e.vertices[0] = Vertex4{x, y, 0, 0.8};
            e.vertices[1] = Vertex4{x + s, y, 0, 0};
            e.vertices[2] = Vertex4{x + s, y + s, 0, 0};
            break;
        }
        e.colour = 1 + i % 4;
        add(d, e);
    }
}

// The level of detail keeps the picture of the full walk: most pixels equal, and every record
// the full walk shows still shows, within a pixel of where it was and nowhere else.
TEST(ScreenParallelFrame, LevelOfDetailLooksAsTheFullWalk)
{
    ScreenFixture f(320, 240);
    f.app->screen.recorder = nullptr;
    Drawing *d = f.drawing();
    build_small(d);
    view_zoom_extents(f.doc());
    f.doc()->view_scale *= 1.6;  // about 1.6 pixels a unit: records from 0.1 to 5 pixels
    const FrameCase whole{"whole pixels", true, false, false}, lines{"window lines", false, false, false};
    for (const FrameCase &c : {whole, lines}) {
        view_level_of_detail = false;
        const std::vector<uint32_t> full = frame_pixels(f, c, false);
        view_level_of_detail = true;
        const std::vector<uint32_t> lod = frame_pixels(f, c, false);
        size_t differ = 0, drawn = 0;
        for (size_t k = 0; k < full.size(); ++k) {
            differ += full[k] != lod[k];
            drawn += (full[k] & 0xFFFFFF) != 0x090909;
        }
        EXPECT_GT(drawn, 3000u) << c.name;
        EXPECT_LT(differ * 20, drawn) << c.name << ": fewer than 5 % of the drawn pixels differ";
    }
    // Record by record, alone in a drawing seen the same way.
    const int32_t w = f.surface->w;
    size_t shown = 0;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        ScreenFixture g(320, 240);
        g.app->screen.recorder = nullptr;
        g.doc()->view_scale = f.doc()->view_scale;
        g.doc()->pan_x = f.doc()->pan_x;
        g.doc()->pan_y = f.doc()->pan_y;
        entity_list_append(&g.drawing()->entities, entity_clone(&std::as_const(d->entities).items[i]));
        for (const FrameCase &c : {whole, lines}) {
            view_level_of_detail = false;
            const std::vector<uint32_t> full = frame_pixels(g, c, false);
            view_level_of_detail = true;
            const std::vector<uint32_t> lod = frame_pixels(g, c, false);
            // Every pixel of each within one pixel of a pixel of the same colour in the other.
            auto near = [&](const std::vector<uint32_t> &from, const std::vector<uint32_t> &to, size_t k) {
                const int32_t x = (int32_t)(k % w), y = (int32_t)(k / w);
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t X = x + dx, Y = y + dy;
                        if (X < 0 || Y < 0 || X >= w || Y >= g.surface->h) continue;
                        if ((to[(size_t)Y * w + X] & 0xFFFFFF) == (from[k] & 0xFFFFFF)) return true;
                    }
                return false;
            };
            size_t full_drawn = 0, lod_drawn = 0, stray = 0;
            for (size_t k = 0; k < full.size(); ++k) {
                const bool a = (full[k] & 0xFFFFFF) != 0x090909, b = (lod[k] & 0xFFFFFF) != 0x090909;
                full_drawn += a;
                lod_drawn += b;
                if ((a && !near(full, lod, k)) || (b && !near(lod, full, k))) ++stray;
            }
            shown += full_drawn > 0;
            EXPECT_EQ(full_drawn > 0, lod_drawn > 0) << c.name << ", record " << i;
            EXPECT_EQ(stray, 0u) << c.name << ", record " << i;
        }
    }
    EXPECT_GT(shown, 1500u);
}

}  // namespace
