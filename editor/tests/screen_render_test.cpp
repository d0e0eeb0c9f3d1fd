// The view renderer: painting only the view, fill passes under outlines, the layout sheet,
// the UCS icon and the 3D composite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/layout_record.h"
#include "screen_support.h"
#include "view/view_render.h"
#include "ops/grips.h"
#include "ui/ui_draw.h"
#include "view/canvas.h"
#include "view/view_coords.h"

namespace {

EntityRecord face(const char *marker)
{
    EntityRecord e = entity_init(ENTITY_3DFACE, 0);
    entity_set_name(&e, marker);
    e.colour = 1;
    entity_set_vertex_count(&e, 4);
    const double v[4][2] = {{10, 10}, {60, 10}, {60, 40}, {10, 40}};
    for (int i = 0; i < 4; ++i) e.vertices[i] = Vertex4{v[i][0], v[i][1], 0, 1};
    return e;
}

}  // namespace

TEST(ScreenRender, PaintsTheWholeViewAndNothingElse)
{
    ScreenFixture f(120, 80);
    // The shell's band and a stripe below the view keep their colour.
    canvas_set_colour(f.app, 255, 0, 255, 255);
    canvas_fill_rect(f.app, 0, 0, 120, 136);
    f.doc()->options.model_background = 0x336699;
    f.doc()->axes_on = 1;
    EntityRecord far = entity_init(ENTITY_LINE, 0);
    far.p0 = Vec3{-100, -100, 0};
    far.p1 = Vec3{500, 500, 0};
    entity_list_append(&f.drawing()->entities, far);
    view_render(f.app);
    EXPECT_EQ(f.pixel(0, 0), 0xFF00FF);
    EXPECT_EQ(f.pixel(119, 55), 0xFF00FF);
    EXPECT_EQ(f.pixel(119, 56), 0x336699);
    EXPECT_EQ(f.pixel(0, 135), 0x336699);
    for (int32_t x = 0; x < 120; ++x) EXPECT_NE(f.pixel(x, 55), 0xFFFFFF);
}

TEST(ScreenRender, SolidFillsLieUnderTheirOwnOutlines)
{
    ScreenFixture f(100, 60, false);
    entity_list_append(&f.drawing()->entities, face("SOLID"));
    view_render(f.app);
    size_t first_triangle = f.rec.count, first_line = f.rec.count;
    for (size_t i = f.rec.count; i-- > 0;) {
        if (f.rec.ops[i].kind == CANVAS_TRIANGLE) first_triangle = i;
        if (f.rec.ops[i].kind == CANVAS_LINE) first_line = i;
    }
    ASSERT_LT(first_triangle, f.rec.count);
    ASSERT_LT(first_line, f.rec.count);
    EXPECT_LT(first_triangle, first_line);
    EXPECT_EQ(f.count(CANVAS_TRIANGLE), 2u);
    // A plain 3DFACE in the 2D view: edges only.
    ScreenFixture g(100, 60, false);
    entity_list_append(&g.drawing()->entities, face(""));
    view_render(g.app);
    EXPECT_EQ(g.count(CANVAS_TRIANGLE), 0u);
    EXPECT_EQ(g.count(CANVAS_LINE), 4u);
}

TEST(ScreenRender, LayoutSheetInInches)
{
    ScreenFixture f(400, 300, false);
    Drawing *d = f.drawing();
    d->layout_count = 1;
    LayoutRecord &l = d->layouts[0];
    memset(&l, 0, sizeof l);
    l.paper_units = 0;
    l.paper_width = 297;
    l.paper_height = 210;
    l.margin_left = l.margin_right = l.margin_top = l.margin_bottom = 5;
    d->active_layout = 1;
    f.doc()->options.layout_background = 0xEEEEEE;
    f.doc()->view_scale = 10;
    view_render(f.app);
    // Background grey 112, the sheet in layout_background over 11.69 x 8.27 units.
    ASSERT_GE(f.rec.count, 3u);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0x707070);
    ASSERT_EQ(f.rec.ops[1].kind, CANVAS_TRIANGLE);
    EXPECT_EQ(op_rgb(f.rec.ops[1]), 0xEEEEEE);
    EXPECT_NEAR(f.rec.ops[1].x1, 116.93, 0.01);
    EXPECT_NEAR(356 - f.rec.ops[1].y2, 82.68, 0.01);
    // Four grey paper edges, then 16 dashes per margin edge starting 0.197 units in.
    size_t grey = 0;
    for (size_t i = 0; i < f.rec.count; ++i)
        grey += f.rec.ops[i].kind == CANVAS_LINE && op_rgb(f.rec.ops[i]) == 0x808080;
    EXPECT_EQ(grey, 4u + 64u);
    EXPECT_NEAR(f.rec.ops[7].x0, 1.9685, 0.001);
}

TEST(ScreenRender, UcsIconPlacement)
{
    ScreenFixture f(400, 300, false);
    f.doc()->axes_on = 1;
    // The origin 50 pixels from the left edge: the icon moves to (70, H - 9).
    f.doc()->pan_x = 50;
    f.doc()->pan_y = 100;
    view_render(f.app);
    bool square = false;
    for (size_t i = 0; i < f.rec.count; ++i) {
        const CanvasOp &o = f.rec.ops[i];
        if (o.kind == CANVAS_RECT_OUTLINE && o.w == 7 && o.h == 7) {
            square = true;
            EXPECT_EQ(o.x0, 67);          // Z seen end-on in the plan view
            EXPECT_EQ(o.y0, 300 - 9 - 3);
            EXPECT_EQ(op_rgb(o), 0x00FFFF);
        }
    }
    EXPECT_TRUE(square);
    bool x_axis = false;
    for (size_t i = 0; i < f.rec.count; ++i) {
        const CanvasOp &o = f.rec.ops[i];
        if (o.kind == CANVAS_LINE && op_rgb(o) == 0xFF0000 && o.x0 == 70) {
            x_axis = true;
            EXPECT_FLOAT_EQ(o.x1, 120);
        }
    }
    EXPECT_TRUE(x_axis);
    // Well inside the view the icon sits at the origin.
    f.clear();
    f.doc()->pan_x = 200;
    view_render(f.app);
    bool at_origin = false;
    for (size_t i = 0; i < f.rec.count; ++i) {
        const CanvasOp &o = f.rec.ops[i];
        if (o.kind == CANVAS_RECT_OUTLINE && o.w == 7) at_origin = o.x0 == 197 && o.y0 == 356 - 100 - 3;
    }
    EXPECT_TRUE(at_origin);
}

TEST(ScreenRender, ShadedFrameCompositesSurfacesUnderEdges)
{
    ScreenFixture f(100, 60);
    f.doc()->options.model_background = 0;
    f.doc()->view_mode = 2;
    entity_list_append(&f.drawing()->entities, face(""));
    view_render(f.app);
    ASSERT_EQ(f.count(CANVAS_IMAGE), 1u);
    EXPECT_EQ(f.count(CANVAS_LINE), 4u);  // the edges, depth-tested on top
    // Inside the face: its lit red; outside: the background shows through.
    int32_t inside = f.pixel(30, 116 - 25);
    EXPECT_EQ(inside & 0x00FFFF, 0);
    EXPECT_GT(inside >> 16, 150);
    EXPECT_EQ(f.pixel(90, 60), 0x000000);
    // SHADED: faces add no edges.
    f.clear();
    f.doc()->view_mode = 3;
    view_render(f.app);
    EXPECT_EQ(f.count(CANVAS_LINE), 0u);
    EXPECT_EQ(f.app->screen.z_buffer_live, 0);
}

TEST(ScreenRender, GripsOfSelectedEntities)
{
    ScreenFixture f(200, 100, false);
    f.doc()->options.grips = 1;
    f.doc()->options.grip_size = 3;
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p0 = Vec3{20, 50, 0};
    e.p1 = Vec3{120, 50, 0};
    e.selected = 1;
    entity_list_append(&f.drawing()->entities, e);
    view_render(f.app);
    size_t fills = 0, outlines = 0;
    for (size_t i = 0; i < f.rec.count; ++i) {
        const CanvasOp &o = f.rec.ops[i];
        if (o.kind == CANVAS_FILL_RECT && o.w == 7) {
            ++fills;
            EXPECT_EQ(o.y0, 156 - 50 - 3);
        }
        outlines += o.kind == CANVAS_RECT_OUTLINE && o.w == 9;
    }
    EXPECT_GE(fills, 2u);  // at least both ends
    EXPECT_EQ(outlines, fills);
    // A locked layer shows no grips.
    f.clear();
    f.drawing()->layers[0].locked = 1;
    view_render(f.app);
    for (size_t i = 0; i < f.rec.count; ++i) EXPECT_FALSE(f.rec.ops[i].kind == CANVAS_FILL_RECT && f.rec.ops[i].w == 7);
}

// Grips on one pixel are drawn once, the last of them: the picture is the one every grip drawn in
// turn gives, also where squares one pixel apart overlap and at the edge of the view.
TEST(ScreenRender, GripsSharingPixelsPaintAsAllOfThem)
{
    const Vec3 ends[][2] = {{{10, 20, 0}, {30, 20, 0}}, {{11, 20, 0}, {31, 21, 0}}, {{10, 20, 0}, {30, 20, 0}},
                            {{0, 5, 0}, {500, 500, 0}},  {{12, 22, 0}, {30, 20, 0}}, {{11, 20, 0}, {40, 30, 0}}};
    auto fill = [&](ScreenFixture &f, bool grips) {
        f.doc()->options.grips = grips;
        f.doc()->options.grip_size = 3;
        for (const auto &p : ends) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p0 = p[0];
            e.p1 = p[1];
            e.selected = 1;
            entity_list_append(&f.drawing()->entities, e);
        }
        view_render(f.app);
    };
    ScreenFixture ours(60, 40), every(60, 40);
    fill(ours, true);
    fill(every, false);
    CanvasRect view{0, kViewTopRows, 60, 40};
    canvas_clip_set(every.app, &view);
    Vec3 pts[kGripLimit];
    size_t drawn = 0;
    for (uint64_t i = 0; i < every.drawing()->entities.count; ++i) {
        const uint64_t n = entity_grip_points(every.drawing(), &every.drawing()->entities.items[i], pts, kGripLimit);
        for (uint64_t k = 0; k < n; ++k, ++drawn) {
            const ScreenPoint p = model_to_screen(every.app, pts[k]);
            const int32_t x = (int32_t)p.x, y = (int32_t)p.y;
            ui_rect_fill(every.app, x - 3, y - 3, 7, 7, 150);
            ui_rect_outline(every.app, x - 4, y - 4, 9, 9, 4);
        }
    }
    canvas_clip_set(every.app, nullptr);
    size_t fills = 0;
    for (size_t i = 0; i < ours.rec.count; ++i) fills += ours.rec.ops[i].kind == CANVAS_FILL_RECT && ours.rec.ops[i].w == 7;
    EXPECT_LT(fills, drawn - 2);
    EXPECT_GE(fills, 6u);
    for (int32_t y = 0; y < 40 + kViewTopRows; ++y)
        for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(ours.pixel(x, y), every.pixel(x, y)) << x << "," << y;
}

// In a plan frame a curve that fits within a pixel is one dot at the middle of its box, in its
// colour; larger ones are stroked.
TEST(ScreenRender, CurvesBelowAPixelAreDots)
{
    ScreenFixture f(100, 100, false);
    EntityRecord tiny = entity_init(ENTITY_LINE, 0);
    tiny.p0 = Vec3{10, 10, 0};
    tiny.p1 = Vec3{10.4, 10.3, 0};
    tiny.colour = 1;
    entity_list_append(&f.drawing()->entities, tiny);
    EntityRecord ring = entity_init(ENTITY_CIRCLE, 0);
    ring.p0 = Vec3{50, 50, 0};
    ring.radius = 0.3;
    ring.colour = 3;
    entity_list_append(&f.drawing()->entities, ring);
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p0 = Vec3{20, 20, 0};
    line.p1 = Vec3{30, 20, 0};
    entity_list_append(&f.drawing()->entities, line);
    view_render(f.app);
    std::vector<CanvasOp> dots;
    for (size_t i = 0; i < f.rec.count; ++i)
        if (f.rec.ops[i].kind == CANVAS_POINT) dots.push_back(f.rec.ops[i]);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[0].x0, 10.2, 1e-4);
    EXPECT_NEAR(dots[0].y0, 156 - 10.15, 1e-4);
    EXPECT_EQ(dots[0].r, 255);
    EXPECT_EQ(dots[0].g, 0);
    EXPECT_NEAR(dots[1].x0, 50, 1e-4);
    EXPECT_EQ(dots[1].g, 255);
    EXPECT_EQ(f.count(CANVAS_LINE), 1u);
    // Zoomed in fourfold the small line spans more than a pixel and is stroked.
    f.clear();
    f.doc()->view_scale = 4;
    view_render(f.app);
    EXPECT_EQ(f.count(CANVAS_POINT), 0u);
    EXPECT_EQ(f.count(CANVAS_LINE), 2u);
}
