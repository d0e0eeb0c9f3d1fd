// Screen sinks and view primitives: contrast and highlight colours, grid plans, lineweights,
// clipping, dashed lines, crosshair, fast-draw skips and the 3D depth test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/layout_record.h"
#include "screen_support.h"
#include "view/cpu_raster.h"
#include "view/view_render.h"

namespace {

// Goes on layer 0, and every field not set here, such as lineweight and selected, keeps the value
// entity_init gives it. Tests that need those set them on the returned record before appending it.
EntityRecord line(Vec3 a, Vec3 b, int32_t colour)
{
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p0 = a;
    e.p1 = b;
    e.colour = colour;
    return e;
}

// Returns copies in the order they were recorded, so a test can index the result to tell the first
// line from the second. The copies also stay valid if the recorder is cleared afterwards.
std::vector<CanvasOp> ops_of(const ScreenFixture &f, CanvasOpKind kind)
{
    std::vector<CanvasOp> out;
    for (size_t i = 0; i < f.rec.count; ++i)
        if (f.rec.ops[i].kind == kind) out.push_back(f.rec.ops[i]);
    return out;
}

// Switches the drawing from model space to a single 297 x 210 sheet. The record is zeroed first,
// so the margins are 0 and fields not named here do not carry over from earlier use.
void use_layout(ScreenFixture &f, double factor, uint8_t lineweights)
{
    Drawing *d = f.drawing();
    d->layout_count = 1;
    memset(&d->layouts[0], 0, sizeof d->layouts[0]);
    d->layouts[0].paper_units = 1;
    d->layouts[0].paper_width = 297;
    d->layouts[0].paper_height = 210;
    d->layouts[0].display_lineweights = lineweights;
    d->layouts[0].display_lineweight_factor = factor;
    // The active layout counts from 1: the value 1 selects layouts[0].
    d->active_layout = 1;
}

}  // namespace

// Draws the same colour 7 line four times. Unselected, it turns black on white and white on dark
// grey; selected, it is cyan on both, so highlighting takes precedence over contrast.
TEST(ScreenSinks, ContrastAndHighlightColours)
{
    struct Case {
        int32_t background;
        uint8_t selected;
        int32_t expected;
    } cases[] = {
        {0xFFFFFF, 0, 0x000000},
        {0x202020, 0, 0xFFFFFF},
        {0xFFFFFF, 1, 0x00FFFF},
        {0x202020, 1, 0x00FFFF},
    };
    for (const Case &c : cases) {
        // A new fixture for each case starts with no entities and no recorded operations, which
        // the count of exactly one line below relies on.
        ScreenFixture f(200, 100);
        f.doc()->options.model_background = c.background;
        EntityRecord e = line(Vec3{10, 50, 0}, Vec3{190, 50, 0}, 7);
        e.selected = c.selected;
        entity_list_append(&f.drawing()->entities, e);
        view_render(f.app);
        std::vector<CanvasOp> lines = ops_of(f, CANVAS_LINE);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(op_rgb(lines[0]), c.expected) << std::hex << c.background;
        // Drawing y runs up and screen rows run down, so y 50 in a view 100 high lies on row 100 +
        // 56 - 50 = 106. Row 60, probed next, is inside the view but off the line and must show
        // the background.
        EXPECT_EQ(f.pixel(60, 100 + kViewTopRows - 50), c.expected);
        EXPECT_EQ(f.pixel(100, 60), c.background);
        // Step 14: no clip, no view rendering, thin lines.
        EXPECT_FALSE(f.app->screen.clip_on);
        EXPECT_EQ(f.app->screen.view_render_active, 0);
        EXPECT_EQ(f.app->screen.lineweight_pixels, 0);
    }
}

TEST(ScreenSinks, ContrastOutsideTheViewRenderer)
{
    ScreenFixture f(200, 100, false);
    f.doc()->options.model_background = 0xFFFFFF;
    // A shell line stays white; a filled ghost triangle turns black.
    view_draw_segment(f.app, 7, Vec3{0, 10, 0}, Vec3{50, 10, 0});
    // Called directly, without view_render, so no frame is active. The triangle sink applies the
    // contrast rule even then, while the segment above keeps the plain white of colour 7.
    screen_sink_triangle(7, 0, f.app, Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0});
    ASSERT_EQ(f.rec.count, 2u);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0xFFFFFF);
    EXPECT_EQ(op_rgb(f.rec.ops[1]), 0x000000);
}

// Adaptive spacing is expected to grow until points are 100 pixels apart: 10 units become 100 at 1
// pixel per unit, and 1 unit becomes 10000 at 0.01. Without it the spacing is kept, and the grid
// is refused when points are too dense or too many.
TEST(ScreenSinks, GridPlans)
{
    struct Case {
        int32_t w, h;
        double scale, spacing;
        uint8_t adaptive;
        int32_t view_code;
        bool shown;
        double spacing_after;
    } cases[] = {
        {800, 600, 1, 10, 1, 0, true, 100},
        {800, 600, 1, 10, 0, 0, true, 10},
        {800, 600, 1, 1, 0, 0, false, 0},        // under 2 pixels apart
        {2560, 1600, 2, 1, 0, 0, false, 0},      // 1282 x 802 points
        {800, 600, 1, 10, 0, 1, false, 0},       // isometric view
        {800, 600, 0.01, 1, 1, 0, true, 10000},  // 0.01 px grows to 100 px
    };
    for (const Case &c : cases) {
        ScreenFixture f(c.w, c.h, false);
        Document *doc = f.doc();
        doc->grid_on = 1;
        doc->view_scale = c.scale;
        doc->grid_spacing = c.spacing;
        // The spacing is held in two places, grid_spacing for x and options.grid_y for y. Both
        // must be set, or the two plan spacings checked below could differ.
        doc->options.grid_y = c.spacing;
        doc->options.adaptive_grid = c.adaptive;
        doc->view_code = c.view_code;
        GridPlan plan;
        ASSERT_EQ(view_grid_plan(f.app, &plan), c.shown) << c.spacing << " " << c.w;
        // The plan is read only when one was made; it starts uninitialised, and the 0 in the
        // refused cases is just a filler.
        if (c.shown) {
            EXPECT_DOUBLE_EQ(plan.spacing_x, c.spacing_after);
            EXPECT_DOUBLE_EQ(plan.spacing_y, c.spacing_after);
        }
    }
    // Drawn grid points 10 pixels apart in grey.
    ScreenFixture f(100, 50, false);
    f.doc()->grid_on = 1;
    f.doc()->grid_spacing = f.doc()->options.grid_y = 10;
    // With adaptive spacing on, these 10 units would grow to 100, as in the first case above, and
    // the point count would change.
    f.doc()->options.adaptive_grid = 0;
    view_render(f.app);
    std::vector<CanvasOp> pts = ops_of(f, CANVAS_POINT);
    // Each direction has the view size over the spacing, plus 2: 100 / 10 + 2 = 12 columns and 50
    // / 10 + 2 = 7 rows. The 1282 x 802 of the refused case follows the same rule.
    ASSERT_EQ(pts.size(), 12u * 7u);
    EXPECT_EQ(op_rgb(pts[0]), 0x808080);
    EXPECT_FLOAT_EQ(pts[1].x0 - pts[0].x0, 10);
}

TEST(ScreenSinks, LineweightsInLayouts)
{
    ScreenFixture f(400, 300, false);
    // Model space: always thin.
    f.app->screen.pixels_per_paper_mm = 4;
    // 0.5 mm at 4 pixels per millimetre would be 2 pixels in a layout. In model space the result
    // is 0, which stands for a thin line.
    screen_sink_lineweight(7, f.app, 0.5);
    EXPECT_EQ(f.app->screen.lineweight_pixels, 0);
    use_layout(f, 1, 1);
    f.app->screen.pixels_per_paper_mm = 4;
    struct Case {
        double mm, pixels;
    } cases[] = {{0.5, 2}, {0.1, 1}, {50, 128}, {0, 1}};
    for (const Case &c : cases) {
        screen_sink_lineweight(7, f.app, c.mm);
        EXPECT_DOUBLE_EQ(f.app->screen.lineweight_pixels, c.pixels) << c.mm;
    }
    // Display lineweights off: thin.
    f.drawing()->layouts[0].display_lineweights = 0;
    // The last case left the width at 1, so reading 0 afterwards shows that the call resets the
    // width and does not merely leave it alone.
    screen_sink_lineweight(7, f.app, 0.5);
    EXPECT_EQ(f.app->screen.lineweight_pixels, 0);
    // A 2-pixel line is two parallel lines half a pixel either side of the centre.
    f.app->screen.view_render_active = 1;
    // view_render normally manages this state. The test sets it by hand to draw one wide segment
    // without the sheet and the rest of a frame.
    f.app->screen.lineweight_pixels = 2;
    view_draw_segment(f.app, 1, Vec3{10, 100, 0}, Vec3{110, 100, 0});
    std::vector<CanvasOp> lines = ops_of(f, CANVAS_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[1].y0 - lines[0].y0, 1);
    EXPECT_FLOAT_EQ(lines[0].x0, 10);
}

TEST(ScreenSinks, LineweightThroughTheViewRenderer)
{
    ScreenFixture f(400, 300, false);
    use_layout(f, 1, 1);
    f.doc()->view_scale = 4;  // 4 pixels per paper millimetre
    EntityRecord e = line(Vec3{10, 10, 0}, Vec3{60, 10, 0}, 1);
    // Entity lineweights are in hundredths of a millimetre: 50 is 0.5 mm, and at 4 pixels per
    // millimetre that is 2 pixels, hence two parallel red lines.
    e.lineweight = 50;  // 0.5 mm
    entity_list_append(&f.drawing()->entities, e);
    view_render(f.app);
    size_t red = 0;
    // The sheet's paper edges are recorded as lines too, so the entity's own lines are picked out
    // by colour.
    for (const CanvasOp &op : ops_of(f, CANVAS_LINE)) red += op_rgb(op) == 0xFF0000;
    EXPECT_EQ(red, 2u);
    EXPECT_EQ(f.app->screen.lineweight_pixels, 0);
}

// With a view 100 high, drawing y lands on row 156 - y. The first segment falls on rows 36 and 26,
// both above the view; the second runs from row 106 to row 6 and is cut at 56.
TEST(ScreenSinks, ClippingAtTheViewEdges)
{
    ScreenFixture f(200, 100, false);
    // Entirely above the view (rows under 56): nothing.
    view_draw_segment(f.app, 1, Vec3{10, 120, 0}, Vec3{100, 130, 0});
    EXPECT_EQ(f.rec.count, 0u);
    // Crossing the top edge: cut at row 56.
    view_draw_segment(f.app, 1, Vec3{50, 50, 0}, Vec3{50, 150, 0});
    ASSERT_EQ(f.rec.count, 1u);
    // Taking the minimum and maximum keeps the check independent of which end of the clipped
    // segment is recorded first.
    EXPECT_FLOAT_EQ(std::fmin(f.rec.ops[0].y0, f.rec.ops[0].y1), 56);
    EXPECT_FLOAT_EQ(std::fmax(f.rec.ops[0].y0, f.rec.ops[0].y1), 106);
}

TEST(ScreenSinks, DashedTrackingLine)
{
    ScreenFixture f(200, 100, false);
    view_draw_dashed_line(f.app, Vec3{20, 50, 0}, Vec3{33, 50, 0});
    ASSERT_EQ(f.rec.count, 3u);
    // Dashes are 2 pixels long and start every 6. Over 13 pixels that gives 20 to 22, 26 to 28,
    // and a last one from 32 cut short at the line's end, 33.
    const float starts[3] = {20, 26, 32}, ends[3] = {22, 28, 33};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(f.rec.ops[i].x0, starts[i]);
        EXPECT_FLOAT_EQ(f.rec.ops[i].x1, ends[i]);
        EXPECT_EQ(op_rgb(f.rec.ops[i]), 0x808080);
    }
    f.clear();
    // A line of half a pixel produces no dash at all, not even a shortened one.
    view_draw_dashed_line(f.app, Vec3{20, 50, 0}, Vec3{20.5, 50, 0});
    EXPECT_EQ(f.rec.count, 0u);
}

TEST(ScreenSinks, Crosshair)
{
    ScreenFixture f(1000, 600, false);
    f.doc()->options.crosshair = 5;
    view_draw_crosshair(f.app, false, 500, 300);
    ASSERT_EQ(f.rec.count, 2u);
    // The size is a percentage of the view width for both lines: 5% of 1000 is 50 pixels, 25 to
    // each side of the cursor. The vertical line uses the same 25, although the view is only 600
    // high.
    EXPECT_FLOAT_EQ(f.rec.ops[0].x0, 475);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x1, 525);
    EXPECT_FLOAT_EQ(f.rec.ops[1].y0, 325);  // screen y runs down
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0xFFFFFF);
    f.clear();
    f.doc()->options.crosshair = 100;
    f.doc()->options.pickbox = 5;
    // At size 100 each arm is as long as the view's diagonal, about 1166 pixels, so it spans the
    // view even from this top left corner. With the pickbox shown, the two lines become four arms
    // around a gap.
    view_draw_crosshair(f.app, true, 0, 56);
    ASSERT_EQ(f.rec.count, 4u);
    EXPECT_NEAR(f.rec.ops[1].x1, std::hypot(1000.0, 600.0), 1e-3);  // reaches every corner
    EXPECT_FLOAT_EQ(f.rec.ops[0].x1, -5);  // the gap ends at the pickbox edge
    EXPECT_FLOAT_EQ(f.rec.ops[1].x0, 5);
}

TEST(ScreenSinks, SelectionBox)
{
    // Both boxes cover columns 10..29 and rows 60..69 with a translucent fill; the outline runs on
    // the box's edges, the crossing one in 4-pixel dashes every 8 pixels (so its right and bottom
    // edges, at x + w and y + h, lie outside the fill).
    auto near = [](int32_t got, int32_t want) {
        // Channels are compared one by one with a tolerance of 2, which absorbs rounding in the
        // blend. Comparing the packed values would let a small difference in red outweigh
        // everything else.
        for (int shift : {0, 8, 16})
            if (std::abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    {
        ScreenFixture f(200, 100);
        view_draw_selection_box(f.app, 10, 60, 20, 10, false);
        std::vector<CanvasOp> fills = ops_of(f, CANVAS_FILL_RECT), outlines = ops_of(f, CANVAS_RECT_OUTLINE);
        ASSERT_EQ(fills.size(), 1u);
        ASSERT_EQ(outlines.size(), 1u);
        for (const CanvasOp &op : {fills[0], outlines[0]}) {
            EXPECT_EQ(op.x0, 10);
            EXPECT_EQ(op.y0, 60);
            EXPECT_EQ(op.w, 20);
            EXPECT_EQ(op.h, 10);
        }
        EXPECT_EQ(op_rgb(fills[0]), 0x0050FF);
        EXPECT_EQ(fills[0].a, 77);
        EXPECT_EQ(ops_of(f, CANVAS_LINE).size(), 0u);
        // Alpha 77 is about 0.302 of full. Over black, green 80 becomes 24 (0x18) and blue 255
        // becomes 77 (0x4D).
        EXPECT_TRUE(near(f.pixel(20, 65), 0x00184D)) << std::hex << f.pixel(20, 65);
        EXPECT_EQ(f.pixel(9, 65), 0);
        EXPECT_EQ(f.pixel(20, 71), 0);
    }
    {
        ScreenFixture f(200, 100);
        view_draw_selection_box(f.app, 10, 60, 20, 10, true);
        std::vector<CanvasOp> fills = ops_of(f, CANVAS_FILL_RECT);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(op_rgb(fills[0]), 0x00FF00);
        EXPECT_EQ(fills[0].a, 77);
        // 3 dashes per horizontal edge pair (0, 8, 16) and 2 per vertical pair (0, 8).
        EXPECT_EQ(f.count(CANVAS_LINE), 3u * 2 + 2u * 2);
        EXPECT_EQ(ops_of(f, CANVAS_RECT_OUTLINE).size(), 0u);
        const int32_t fill = 0x004D00, dash = 0x00FF00;
        // Along the top edge the dashes run 10 to 14, 18 to 22 and 26 to 30, ends included, so x
        // 14 is dash and x 16 shows the fill. Down the sides they cover rows 60 to 64 and 68 to
        // 70. Gaps on the right and bottom edges show black, because the fill stops before them.
        struct Probe {
            int32_t x, y, want;
        } probes[] = {
            {12, 60, dash}, {14, 60, dash}, {16, 60, fill}, {18, 60, dash}, {24, 60, fill}, {28, 60, dash},
            {12, 70, dash}, {16, 70, 0},    {10, 62, dash}, {10, 66, fill}, {10, 69, dash}, {30, 62, dash},
            {30, 66, 0},    {30, 70, dash}, {20, 65, fill}, {9, 65, 0},     {31, 62, 0},
        };
        for (const Probe &p : probes)
            EXPECT_TRUE(near(f.pixel(p.x, p.y), p.want)) << p.x << "," << p.y << ": " << std::hex << f.pixel(p.x, p.y);
    }
}

TEST(ScreenSinks, FastDrawSkipsSubPixelSegments)
{
    ScreenFixture f(200, 100, false);
    f.app->pan_active = 1;
    screen_sink_segment(1, 0, 0, f.app, Vec3{10, 10, 0}, Vec3{10.4, 10, 0});
    EXPECT_EQ(f.rec.count, 0u);
    // The second argument marks the segment as selected: it is drawn in the highlight cyan and is
    // kept during a pan although it is just 0.4 pixels long.
    screen_sink_segment(1, 1, 0, f.app, Vec3{10, 10, 0}, Vec3{10.4, 10, 0});
    ASSERT_EQ(f.rec.count, 1u);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0x00FFFF);
    f.app->pan_active = 0;
    screen_sink_segment(1, 0, 0, f.app, Vec3{10, 10, 0}, Vec3{10.4, 10, 0});
    // The recorder was not cleared, so 2 means the selected segment from before plus this one,
    // drawn now that panning is off.
    EXPECT_EQ(f.rec.count, 2u);
}

TEST(ScreenSinks, ViewportClipAndRestore)
{
    ScreenFixture f(400, 300, false);
    EntityRecord vp = entity_init(ENTITY_VIEWPORT, 0);
    // The frame sits around the viewport's paper-space centre, whatever model point it views.
    vp.p0 = Vec3{100, 100, 0};
    // A model point far from the frame makes the clip miss the expected rectangle if it were
    // computed from view_centre instead of p0.
    vp.side.edit()->view_centre = Vec3{-3000, 4000, 0};
    vp.side.edit()->vp_width = 100;
    vp.side.edit()->vp_height = 50;
    Xform id;
    xform_identity(&id);
    screen_sink_viewport_clip(&vp, f.app, id);
    CanvasRect r;
    ASSERT_TRUE(canvas_clip_get(f.app, &r));
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.w, 100);
    // The frame covers drawing y 75 to 125. Its top edge, 125, is the smaller screen row: 356 -
    // 125 = 231.
    EXPECT_EQ(r.y, 300 + 56 - 125);
    EXPECT_EQ(r.h, 50);
    screen_sink_clip_restore(f.app);
    EXPECT_FALSE(canvas_clip_get(f.app, &r));
    // Nested inside an existing clip: the intersection, then the outer clip comes back.
    CanvasRect outer{0, 56, 80, 300};
    canvas_clip_set(f.app, &outer);
    screen_sink_viewport_clip(&vp, f.app, id);
    ASSERT_TRUE(canvas_clip_get(f.app, &r));
    EXPECT_EQ(r.x, 50);
    // The viewport covers columns 50 to 149 and the outer clip 0 to 79, which leaves 50 to 79, or
    // 30 columns.
    EXPECT_EQ(r.w, 30);
    screen_sink_clip_restore(f.app);
    ASSERT_TRUE(canvas_clip_get(f.app, &r));
    EXPECT_EQ(r.w, 80);
    // A viewport off the view clips everything away.
    vp.p0 = Vec3{-500, 100, 0};
    vp.side.edit()->view_centre = Vec3{100, 100, 0};
    screen_sink_viewport_clip(&vp, f.app, id);
    ASSERT_TRUE(canvas_clip_get(f.app, &r));
    // The clip must stay set with zero width. Dropping it as empty would let the viewport's
    // contents paint over the whole view.
    EXPECT_EQ(r.w, 0);
    // This record was never appended to an entity list, so the test has to release it itself.
    entity_destroy(&vp);
}

TEST(ScreenSinks, DepthTestedLinesIn3D)
{
    ScreenFixture f(100, 80, false);
    f.doc()->view_mode = 2;
    // The depth buffer must be prepared before it is written below. It has one value per view
    // pixel, row by row from the top, and in the plan view a larger z is nearer.
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    // A surface at z = 5 over the left half.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 50; ++x) f.app->screen.z_buffer[y * 100 + x] = 5;
    view_draw_segment(f.app, 1, Vec3{10, 40, 0}, Vec3{89, 40, 0});   // behind on the left
    canvas_flush(f.app);
    ASSERT_EQ(f.rec.count, 1u);  // one run of visible pixels: columns 50..89
    EXPECT_EQ(f.rec.ops[0].kind, CANVAS_LINE);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x0, 50);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x1, 89);
    f.clear();
    view_draw_segment(f.app, 1, Vec3{10, 40, 6}, Vec3{89, 40, 6});   // in front
    ASSERT_EQ(f.rec.count, 1u);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x0, 10);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x1, 89);
    // Hidden in the middle: two runs.
    f.clear();
    // Drawing y 40 in a view 80 high is row 40 of the buffer. Depth 9 beats the line's 6 in
    // columns 30 to 39, which splits it into 10 to 29 and 40 to 89.
    for (int32_t x = 30; x < 40; ++x) f.app->screen.z_buffer[40 * 100 + x] = 9;
    view_draw_segment(f.app, 1, Vec3{10, 40, 6}, Vec3{89, 40, 6});
    ASSERT_EQ(f.rec.count, 2u);
    EXPECT_FLOAT_EQ(f.rec.ops[0].x1, 29);
    EXPECT_FLOAT_EQ(f.rec.ops[1].x0, 40);
    // A wide line plots its covered pixels.
    f.clear();
    f.app->screen.view_render_active = 1;
    f.app->screen.lineweight_pixels = 2;
    view_draw_segment(f.app, 1, Vec3{60, 20, 6}, Vec3{69, 20, 6});
    canvas_flush(f.app);
    // 10 columns, 60 to 69, times a width of 2 pixels.
    EXPECT_EQ(f.count(CANVAS_POINT), 20u);
}

TEST(ScreenSinks, DepthTestNeverReadsABufferOfAnotherSize)
{
    ScreenFixture f(100, 80, false);
    f.doc()->view_mode = 2;
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    // The view grows; the buffers still have the old size.
    f.doc()->view_width = 400;
    f.doc()->view_height = 300;
    // The buffer holds 100 x 80 values, while this line crosses a 400 x 300 view. The depth test
    // is skipped on the mismatch and the segment is recorded as one ordinary line.
    view_draw_segment(f.app, 1, Vec3{10, 10, 0}, Vec3{390, 290, 0});
    canvas_flush(f.app);
    EXPECT_EQ(f.count(CANVAS_POINT), 0u);
    EXPECT_EQ(f.count(CANVAS_LINE), 1u);
    // A new frame marks old buffers stale before anything is drawn.
    f.doc()->view_width = 100;
    f.doc()->view_height = 80;
    // Set by hand so that the 0 checked afterwards has to come from view_render.
    f.app->screen.z_buffer_live = 1;
    view_render(f.app);
    EXPECT_EQ(f.app->screen.z_buffer_live, 0);
}
