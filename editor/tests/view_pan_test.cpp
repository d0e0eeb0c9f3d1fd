// A pan by whole pixels moves the shell's kept view and draws only the uncovered strips: the
// window must then hold exactly the pixels of a full redraw of the panned view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/document.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/layouts.h"
#include "ui/shell.h"
#include "ui_support.h"
#include "view/spatial_index.h"
#include "view/view_coords.h"

namespace {

std::vector<uint32_t> window_pixels(UiFixture &f)
{
    canvas_flush(f.app);
    SDL_RenderFlush(f.app->renderer);
    std::vector<uint32_t> px((size_t)f.surface->w * (size_t)f.surface->h);
    for (int32_t y = 0; y < f.surface->h; ++y)
        memcpy(&px[(size_t)y * (size_t)f.surface->w], (const uint8_t *)f.surface->pixels + (size_t)y * f.surface->pitch,
               (size_t)f.surface->w * 4);
    return px;
}

// Lines, circles, arcs, bulged polylines, texts and rays over more than the view, so that the
// spatial index serves the frames and many records cross the view's edges.
void build_mixed(Drawing *d, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(-100, 700), y(-100, 450), r(0.5, 40), a(0, 6.283);
    int32_t layers[4];
    for (int k = 0; k < 4; ++k) {
        char name[8];
        snprintf(name, sizeof name, "P%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    for (int i = 0; i < 4000; ++i) {
        int32_t layer = layers[i % 4];
        EntityRecord e;
        switch (i % 6) {
        case 0:
            e = entity_init(ENTITY_LINE, layer);
            e.p0 = Vec3{x(rng), y(rng), 0};
            e.p1 = Vec3{x(rng), y(rng), 0};
            break;
        case 1:
            e = entity_init(ENTITY_CIRCLE, layer);
            e.p0 = Vec3{x(rng), y(rng), 0};
            e.radius = r(rng);
            break;
        case 2:
            e = entity_init(ENTITY_ARC, layer);
            e.p0 = Vec3{x(rng), y(rng), 0};
            e.radius = r(rng);
            e.start_angle = a(rng);
            e.sweep = a(rng);
            break;
        case 3: {
            e = entity_init(ENTITY_POLYLINE, layer);
            entity_set_vertex_count(&e, 4);
            double x0 = x(rng), y0 = y(rng);
            for (int k = 0; k < 4; ++k) e.vertices[k] = Vertex4{x0 + 7 * k, y0 + (k % 2) * 5, 0, k == 1 ? 0.6 : 0};
            break;
        }
        case 4:
            e = entity_init(ENTITY_TEXT, layer);
            e.p0 = Vec3{x(rng), y(rng), 0};
            e.text_height = 2 + r(rng) / 8;
            e.rotation = a(rng);
            entity_set_text(&e, "Pan 42");
            break;
        default:
            e = entity_init(i % 600 == 5 ? ENTITY_RAY : ENTITY_LINE, layer);
            e.p0 = Vec3{x(rng), y(rng), 0};
            e.p1 = e.type == ENTITY_RAY ? Vec3{std::cos(a(rng)), std::sin(a(rng)), 0} : Vec3{x(rng), y(rng), 0};
            break;
        }
        entity_list_append(&d->entities, e);
    }
}

// Small drag steps, both ways on both axes, and one step past half the view: after each the
// moved view holds the pixels of a full redraw, and only the small steps move it.
void expect_pans_match(UiFixture &f, const char *drawing)
{
    Application *app = f.app;
    Document *doc = &app->active_document;
    const int32_t steps[][2] = {{3, 0}, {0, -5}, {-17, 9}, {40, 31}, {-1, -1}, {120, -60}, {-300, 0}, {2, 200}};
    uint64_t moves = app->ui.shell.view_moves;
    for (const auto &s : steps) {
        app->pan_active = 1;
        doc->pan_x += s[0];
        doc->pan_y -= s[1];
        app->ui.shell.view_panned = 1;
        shell_frame(app);
        std::vector<uint32_t> moved = window_pixels(f);
        bool was_moved = app->ui.shell.view_moves > moves;
        moves = app->ui.shell.view_moves;
        // The reference: the same view drawn whole (with fast drawing when the drag redrew it whole).
        app->pan_active = was_moved ? 0 : 1;
        app->view_dirty = 1;
        shell_frame(app);
        std::vector<uint32_t> full = window_pixels(f);
        app->pan_active = 0;
        app->view_dirty = 1;
        shell_frame(app);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < full.size(); ++i)
            if (moved[i] != full[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << drawing << " step " << s[0] << "," << s[1] << ": first difference at x "
                              << first % (size_t)f.surface->w << " y " << first / (size_t)f.surface->w;
        bool small = 2 * std::abs(s[0]) < doc->view_width && 2 * std::abs(s[1]) < doc->view_height;
        EXPECT_EQ(was_moved, small) << drawing << " step " << s[0] << "," << s[1];
        moves = app->ui.shell.view_moves;
    }
}

}  // namespace

TEST(ViewPan, MovedViewMatchesAFullRedraw)
{
    font_dir_set(MIRELKAN_BUILD_DIR "/");
    UiFixture f(900, 600);
    window_resized(f.app);
    Application *app = f.app;
    Document *doc = &app->active_document;
    build_mixed(&doc->drawing, 7);
    doc->grid_on = 1;
    doc->view_scale = 1.7;
    doc->pan_x = 30.37;
    doc->pan_y = 12.81;
    app->view_dirty = 1;
    shell_frame(app);
    ASSERT_EQ(app->ui.shell.view_movable, 1) << "a plain 2D frame is kept as a movable view";

    expect_pans_match(f, "lines");
    EXPECT_GT(spatial_index_stats().builds, 0u) << "the frames ask the spatial index";

    // Fills (SOLIDs of three and four corners), pictures and wipeouts are placed in whole pixels
    // too, many of them across the view's edges.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> fx(-100, 700), fy(-100, 450), side(2, 90);
    for (int i = 0; i < 60; ++i) {
        EntityRecord solid = entity_init(ENTITY_3DFACE, 0);
        entity_set_name(&solid, "SOLID");
        solid.colour = 1 + i % 7;
        uint64_t n = i % 3 == 0 ? 3 : 4;
        entity_set_vertex_count(&solid, n);
        double x0 = fx(rng), y0 = fy(rng);
        for (uint64_t k = 0; k < n; ++k) solid.vertices[k] = Vertex4{x0 + side(rng) * (k == 1 || k == 2), y0 + side(rng) * (k >= 2), 0, 1};
        entity_list_append(&doc->drawing.entities, solid);
    }
    // Pictures (turned and stretched, one with a hole of transparency at the edges the bilinear
    // sampling leaves) and wipeouts.
    for (int i = 0; i < 8; ++i) {
        EntityRecord img = entity_init(ENTITY_IMAGE, 0);
        img.p0 = Vec3{fx(rng), fy(rng), 0};
        double a = 0.4 * i, len = side(rng);
        img.p1 = Vec3{len * std::cos(a), len * std::sin(a), 0};
        img.p2 = Vec3{-0.6 * len * std::sin(a), 0.6 * len * std::cos(a), 0};
        img.side.edit()->image_path = mem_strdup_checked(i % 2 ? MIRELKAN_BUILD_DIR "/materials/basalt.png" : MIRELKAN_BUILD_DIR "/materials/asphalt.png");
        entity_list_append(&doc->drawing.entities, img);
        EntityRecord wipe = entity_init(ENTITY_WIPEOUT, 0);
        entity_set_vertex_count(&wipe, 5);
        double x0 = fx(rng), y0 = fy(rng);
        const double k[5][2] = {{0, 0}, {1, 0.2}, {0.8, 1}, {0.3, 0.6}, {0, 1}};
        double size = side(rng);
        for (int j = 0; j < 5; ++j) wipe.vertices[j] = Vertex4{x0 + size * k[j][0], y0 + size * k[j][1], 0, 0};
        entity_list_append(&doc->drawing.entities, wipe);
    }
    doc->drawing.change_stamp++;
    app->view_dirty = 1;
    shell_frame(app);
    EXPECT_EQ(app->ui.shell.view_movable, 1) << "a frame with fills, pictures and wipeouts is kept as a movable view";
    expect_pans_match(f, "fills");
    shell_release(app);
    font_dir_set("");
}

// A layout: the sheet, its viewports' clips onto model space and the strokes inside them are
// stepped in whole pixels, so a pan moves the kept view there too.
TEST(ViewPan, LayoutWithViewportsMovesAsAFullRedraw)
{
    font_dir_set(MIRELKAN_BUILD_DIR "/");
    UiFixture f(900, 600);
    window_resized(f.app);
    Application *app = f.app;
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    build_mixed(d, 11);
    char msg[128];
    ASSERT_TRUE(layout_create(d, "Sheet", msg, sizeof msg)) << msg;
    ASSERT_TRUE(layout_activate(d, 1));
    for (int k = 0; k < 3; k++) {
        EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
        v.p0 = Vec3{60.0 + 95.0 * k, 80.0 + 40.0 * (k % 2), 0};
        v.side.edit()->vp_width = 90;
        v.side.edit()->vp_height = 70;
        v.side.edit()->view_direction = Vec3{0, 0, 1};
        v.side.edit()->vp_id = 2 + k;
        v.side.edit()->vp_status = 1;
        v.side.edit()->view_centre = Vec3{300.0 - 100 * k, 170, 0};
        v.side.edit()->view_height = 120.0 + 150 * k;
        entity_list_append(&d->entities, v);
    }
    d->change_stamp++;
    doc->view_scale = 2.3;
    doc->pan_x = -40.61;
    doc->pan_y = -25.27;
    app->view_dirty = 1;
    shell_frame(app);
    ASSERT_EQ(app->ui.shell.view_movable, 1) << "a layout frame is kept as a movable view";
    expect_pans_match(f, "layout");
    shell_release(app);
    font_dir_set("");
}
