// Drawing coordinates to view pixels and back, the work plane and the sink's view fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/document.h"
#include "model/memory.h"
#include "model/views.h"
#include "view/view_coords.h"
#include "view/view_commands.h"

namespace {

// Checks the arithmetic that links drawing coordinates, view pixels and the work plane, with each
// expected number worked out by hand from scale, pan and view size. The early tests start from one
// plan view frame and change single fields, so a later assertion depends on the edits above it.
// The same formulas are then read through an Application, whose active document supplies the
// frame, and zoom to extents goes the other way, deriving scale and pan from what is drawn.
ViewFrame plan_view()
{
    ViewFrame v{};
    v.scale = 2;
    v.pan_x = 10;
    v.pan_y = 20;
    v.width = 800;
    v.height = 600;
    v.ucs_x_axis = Vec3{1, 0, 0};
    v.ucs_y_axis = Vec3{0, 1, 0};
    return v;
}

TEST(ViewCoords, ModelToScreenAndBack)
{
    ViewFrame v = plan_view();
    // x is 5 * 2 + 10 = 20. Rows grow downwards, so y is 656 - 20 - 7 * 2 = 622, where 656 is the
    // height of 600 plus 56. The z of 3 has no effect in plan and comes back as 0.
    ScreenPoint s = view_model_to_screen(&v, Vec3{5, 7, 3});
    EXPECT_FLOAT_EQ(s.x, 20);
    EXPECT_FLOAT_EQ(s.y, 622);
    Vec3 p = view_screen_to_model(&v, 20, 622);
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 7);
    EXPECT_DOUBLE_EQ(p.z, 0);
    v.pan_y = 0;
    EXPECT_FLOAT_EQ(view_model_to_screen(&v, Vec3{1, 0, 0}).y, 656);  // one row below the view
}

TEST(ViewCoords, WorkPlane)
{
    ViewFrame v = plan_view();
    Vec3 m = view_screen_to_model(&v, 100, 300);
    Vec3 w = view_screen_to_workplane(&v, 100, 300);
    EXPECT_DOUBLE_EQ(w.x, m.x);
    EXPECT_DOUBLE_EQ(w.y, m.y);
    EXPECT_DOUBLE_EQ(w.z, 0);
    v.ucs_origin = Vec3{0, 0, 5};
    // The plan line of sight runs along z, so raising the plane to 5 changes only z and leaves x
    // and y as they were.
    w = view_screen_to_workplane(&v, 100, 300);
    EXPECT_DOUBLE_EQ(w.x, m.x);
    EXPECT_DOUBLE_EQ(w.z, 5);
    // Front view with the world UCS: the line of sight is parallel to the plane.
    v.view_code = 2;
    v.ucs_origin = Vec3{0, 0, 0};
    Vec3 f = view_screen_to_model(&v, 100, 300);
    // A parallel line of sight gives no single crossing point, so the result falls back to the
    // plain screen_to_model point.
    Vec3 fw = view_screen_to_workplane(&v, 100, 300);
    EXPECT_DOUBLE_EQ(fw.x, f.x);
    EXPECT_DOUBLE_EQ(fw.y, f.y);
    EXPECT_DOUBLE_EQ(fw.z, f.z);
    // Isometric view onto the world plane lands on z = 0 and projects back to the pixel.
    v.view_code = 1;
    Vec3 iso = view_screen_to_workplane(&v, 100, 300);
    EXPECT_NEAR(iso.z, 0, 1e-9);
    ScreenPoint back = view_model_to_screen(&v, iso);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 300, 1e-3);
}

TEST(ViewCoords, SinkViewFields)
{
    ViewFrame v = plan_view();
    v.scale = 4;
    v.pan_x = -40;
    v.pan_y = 80;
    v.view_mode = 3;
    RenderSink sink{};
    sink.min_pixel_size = 0;
    // The box is the view's pixel area in drawing units: (0 + 40) / 4 = 10, (0 - 80) / 4 = -20,
    // (800 + 40) / 4 = 210 and (600 - 80) / 4 = 130.
    view_fill_render_sink(&v, &sink);
    EXPECT_EQ(sink.cull, 1);
    EXPECT_EQ(sink.view_box_test, 1);
    EXPECT_DOUBLE_EQ(sink.view_box[0], 10);
    EXPECT_DOUBLE_EQ(sink.view_box[1], -20);
    EXPECT_DOUBLE_EQ(sink.view_box[2], 210);
    EXPECT_DOUBLE_EQ(sink.view_box[3], 130);
    EXPECT_EQ(sink.shaded, 1);
    EXPECT_EQ(sink.min_pixel_size, 0);
    v.fast_draw = 1;
    v.view_mode = 2;
    view_fill_render_sink(&v, &sink);
    EXPECT_EQ(sink.shaded, 0);
    EXPECT_EQ(sink.min_pixel_size, 0.75);
    EXPECT_EQ(sink.reduce_pixel_tolerance, 2);
}

}  // namespace

namespace {

TEST(ViewCoords, ApplicationFormsReadTheActiveDocument)
{
    Application *app = (Application *)mem_calloc_checked(1, sizeof(Application));
    Document *doc = &app->active_document;
    doc->view_scale = 2;
    doc->pan_x = 10;
    doc->pan_y = 20;
    doc->view_width = 800;
    doc->view_height = 600;
    doc->view_mode = 4;
    ScreenPoint s = model_to_screen(app, Vec3{5, 7, 3});
    EXPECT_FLOAT_EQ(s.x, 20);
    EXPECT_FLOAT_EQ(s.y, 622);
    Vec3 p = screen_to_model(app, 20, 622);
    EXPECT_DOUBLE_EQ(p.y, 7);
    doc->ucs_x_axis = Vec3{1, 0, 0};
    doc->ucs_y_axis = Vec3{0, 1, 0};
    doc->ucs_origin = Vec3{0, 0, 5};
    // The axes had to be set first, because the zero-filled document has none to span a plane.
    EXPECT_DOUBLE_EQ(screen_to_workplane(app, 20, 622).z, 5);
    RenderSink sink{};
    app->orbit_active = 1;
    render_sink_from_view(app, &sink);
    EXPECT_EQ(sink.shaded, 1);
    EXPECT_EQ(sink.min_pixel_size, 0.75);
    EXPECT_DOUBLE_EQ(sink.view_box[2], 395);
    std::free(app);
}

TEST(ViewCoords, ZoomExtentsFitsTheDrawnBox)
{
    Document *doc = (Document *)mem_calloc_checked(1, sizeof(Document));
    document_init(doc);
    doc->view_width = 1050;
    doc->view_height = 650;
    view_zoom_extents(doc);  // empty drawing
    EXPECT_EQ(doc->view_scale, 5);
    EXPECT_EQ(doc->pan_x, 70);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.p0 = Vec3{10, 20, 0};
    entity_set_text(&text, "ABCD");  // box 9 x 2.5 from the walk
    entity_list_append(&doc->drawing.entities, text);
    view_zoom_extents(doc);
    // 40 pixels stay free on each side, so 1050 leaves 970 and 650 leaves 570. The width decides
    // here, 970 / 9 = 107.8 against 570 / 2.5 = 228, and the pans below centre the box.
    double scale = std::fmin(970 / 9.0, 570 / 2.5);
    EXPECT_DOUBLE_EQ(doc->view_scale, scale);
    EXPECT_DOUBLE_EQ(doc->pan_x, (1050 - 9 * scale) / 2 - 10 * scale);
    EXPECT_DOUBLE_EQ(doc->pan_y, (650 - 2.5 * scale) / 2 - 20 * scale);
    // This releases what the document owns but not the block itself, which came from
    // mem_calloc_checked and is freed separately.
    document_free(doc);
    std::free(doc);
}

}  // namespace
