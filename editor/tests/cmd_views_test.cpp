// View codes, the custom view table, zoom to extents, saved views, orbit and the polyline
// segment pick.
#include <gtest/gtest.h>

#include <cmath>

#include "cmd_support.h"
#include "model/views.h"
#include "view/view_commands.h"

using cmd_test::Doc;

// Covers the view from its code up to the document state. Angles are packed into an integer in
// hundredths of a degree and turned back into angles or axes, while free axes are interned under
// negative codes. The Views tests then change view_code, view_scale and the pan of a Doc through
// zoom, save, restore and orbit, and check them against the mapping screen = projected * scale +
// pan. The last test picks single segments from a polyline that belongs to no document.
TEST(ViewCode, EncodeDecodeTable)
{
    struct Case {
        double azimuth, elevation;
        double want_azimuth, want_elevation;
    } cases[] = {
        {0, 90, 0, 90},          // the packed plan view, not the preset 0
        {-90, 0, 270, 0},        // negative azimuth wraps
        {359.996, 10, 0, 10},    // hundredths that round to 36000 become 0
        {45, 120, 45, 90},       // elevation clamped
        {720.25, -100, 0.25, -90},
        {12.345, 33.335, 12.35, 33.34},  // halves away from zero
    };
    for (const Case &c : cases) {
        int32_t code = view_code_encode(c.azimuth, c.elevation);
        double a, e;
        view_code_decode(code, &a, &e);
        EXPECT_NEAR(a, c.want_azimuth, 1e-9) << c.azimuth;
        EXPECT_NEAR(e, c.want_elevation, 1e-9) << c.elevation;
    }
    EXPECT_EQ(view_code_encode(0, 90), 18004);
    // An angle that is not finite yields code 0, the plan preset, instead of a packed value.
    EXPECT_EQ(view_code_encode(NAN, 0), 0);
    EXPECT_EQ(view_code_encode(0, INFINITY), 0);
}

TEST(ViewCode, BasisOfPackedCodeMatchesThePreset)
{
    Vec3 r0, u0, d0, r, u, d;
    view_basis(1, &r0, &u0, &d0);
    // Packing rounds the elevation to 35.26, which turns the axes by about 0.0044 degrees or
    // 7.7e-5 radians. That is why the tolerance is 1e-4 here and not 1e-12.
    view_basis(view_code_encode(-45, 35.26438968275467), &r, &u, &d);
    EXPECT_NEAR(vec3_distance(r0, r), 0, 1e-4);
    EXPECT_NEAR(vec3_distance(u0, u), 0, 1e-4);
    Vec3 dir = view_direction(1);
    EXPECT_NEAR(vec3_distance(dir, d0), 0, 1e-12);
    EXPECT_NEAR(vec3_distance(view_direction(2), Vec3{0, -1, 0}), 0, 1e-12);
}

TEST(ViewCode, CustomViewsAreInternedAndDecoded)
{
    double s = std::sqrt(0.5);
    Vec3 right{s, s, 0}, up{0, 0, 1};
    int32_t a = view_custom_intern(right, up);
    // Axes that differ by only 5e-13 must share one code, or rounding noise would add a new table
    // entry for the same view.
    int32_t b = view_custom_intern(Vec3{s + 5e-13, s, 0}, up);
    EXPECT_LT(a, 0);
    EXPECT_EQ(a, b);
    Vec3 r, u, d;
    view_basis(a, &r, &u, &d);
    EXPECT_NEAR(vec3_distance(d, vec3_cross(right, up)), 0, 1e-12);
    double az, el;
    // Decoding takes custom codes too: the right axis lies 45 degrees round from X, and a vertical
    // up axis means elevation 0.
    view_code_decode(a, &az, &el);
    EXPECT_NEAR(az, 45, 1e-9);
    EXPECT_NEAR(el, 0, 1e-9);
}

TEST(Views, ZoomExtents)
{
    Doc f;
    // With nothing drawn there are no extents to fit, so a fixed scale and pan are used.
    view_zoom_extents(f.doc);
    EXPECT_EQ(f.doc->view_scale, 5);
    EXPECT_EQ(f.doc->pan_x, 70);
    EXPECT_EQ(f.doc->pan_y, 70);

    // A margin of 40 on each side leaves 1000 by 600 for the drawing. The smaller ratio wins so
    // that both directions fit, and the slack in y is split evenly, giving a pan of 90.
    f.doc->view_width = 1080;
    f.doc->view_height = 680;
    f.add_line(Vec3{0, 0, 0}, Vec3{100, 50, 0});
    view_zoom_extents(f.doc);
    EXPECT_NEAR(f.doc->view_scale, 10, 1e-9);  // min(1000 / 100, 600 / 50)
    EXPECT_NEAR(f.doc->pan_x, 40, 1e-9);
    EXPECT_NEAR(f.doc->pan_y, (680 - 500) / 2.0, 1e-9);
}

TEST(Views, SaveRestoreRoundTripAndRefusals)
{
    Doc f;
    f.doc->view_width = 800;
    f.doc->view_height = 600;
    f.doc->view_scale = 4;
    f.doc->pan_x = 100;
    f.doc->pan_y = -20;
    view_save(f.doc);
    ASSERT_TRUE(f.doc->drawing.saved_view.valid);
    // Scale, pan and code are all moved away first, so matching values afterwards can only come
    // from the restore.
    f.doc->view_scale = 1;
    f.doc->pan_x = f.doc->pan_y = 0;
    f.doc->view_code = 3;
    ASSERT_TRUE(view_restore(f.doc));
    EXPECT_EQ(f.doc->view_code, 0);  // plan axes restore the preset
    EXPECT_NEAR(f.doc->view_scale, 4, 1e-9);
    EXPECT_NEAR(f.doc->pan_x, 100, 1e-9);
    EXPECT_NEAR(f.doc->pan_y, -20, 1e-9);

    // A saved view without a positive size is not usable; the view stays as it was.
    for (double bad : {0.0, -1.0, (double)NAN}) {
        f.doc->drawing.saved_view.height = bad;
        EXPECT_FALSE(view_restore(f.doc)) << bad;
        EXPECT_NEAR(f.doc->view_scale, 4, 1e-9);
    }
    // 600 pixels at scale 4 span 150 units, a usable height again. Each field is repaired before
    // the next is spoiled, so every refusal below has a single cause.
    f.doc->drawing.saved_view.height = 150;
    f.doc->drawing.saved_view.aspect = 0;
    EXPECT_FALSE(view_restore(f.doc));
    f.doc->drawing.saved_view.aspect = 1;
    f.doc->drawing.saved_view.right = Vec3{0, 0, 0};
    EXPECT_FALSE(view_restore(f.doc));
    f.doc->drawing.saved_view.right = Vec3{1, 0, 0};
    f.doc->drawing.saved_view.target.x = NAN;
    EXPECT_FALSE(view_restore(f.doc));
    f.doc->drawing.saved_view.target.x = 0;
    EXPECT_TRUE(view_restore(f.doc));
    // The saved view is sound at this point; it is the window without width that makes the restore
    // fail.
    f.doc->view_width = 0;
    f.doc->drawing.saved_view.aspect = 1;
    EXPECT_FALSE(view_restore(f.doc));
}

TEST(Views, OrbitKeepsThePivotOnScreen)
{
    Doc f;
    f.doc->view_scale = 3;
    f.doc->pan_x = 50;
    f.doc->pan_y = 60;
    Vec3 pivot{10, 20, 5};
    Vec3 before = view_project(f.doc->view_code, pivot);
    // The pivot's place on screen before the orbit. Turning the view changes its projection, so
    // the pan has to make up the difference.
    double sx = before.x * 3 + 50, sy = before.y * 3 + 60;
    view_orbit(f.doc, 30, -40, pivot);
    EXPECT_GE(f.doc->view_code, 4);
    Vec3 after = view_project(f.doc->view_code, pivot);
    EXPECT_NEAR(after.x * 3 + f.doc->pan_x, sx, 1e-9);
    EXPECT_NEAR(after.y * 3 + f.doc->pan_y, sy, 1e-9);
    int32_t code = f.doc->view_code;
    // An angle that is not a number leaves the view code as it was.
    view_orbit(f.doc, NAN, 1, pivot);
    EXPECT_EQ(f.doc->view_code, code);
}

TEST(Views, PickToleranceAndExtentsCentre)
{
    Doc f;
    f.doc->options.pickbox = 3;
    f.doc->view_scale = 5;
    EXPECT_DOUBLE_EQ(view_pick_tolerance(f.doc), 1.0);
    Vec3 c = drawing_extents_center(&f.doc->drawing);
    EXPECT_EQ(c.x, 0);
    f.add_line(Vec3{2, 4, 0}, Vec3{10, 8, 6});
    c = drawing_extents_center(&f.doc->drawing);
    // The centre is halfway between the extremes on each axis: (2 + 10) / 2, (4 + 8) / 2 and (0 +
    // 6) / 2.
    EXPECT_NEAR(c.x, 6, 1e-9);
    EXPECT_NEAR(c.y, 6, 1e-9);
    EXPECT_NEAR(c.z, 3, 1e-9);
}

TEST(Views, PolylinePickSegment)
{
    EntityRecord rect = entity_init(ENTITY_POLYLINE, 2);
    entity_set_vertex_count(&rect, 4);
    rect.vertices[0] = Vertex4{0, 0, 0, 0};
    rect.vertices[1] = Vertex4{10, 0, 0, 0};
    rect.vertices[2] = Vertex4{10, 10, 0, 0};
    rect.vertices[3] = Vertex4{0, 10, 0, 0};
    // Closing adds a fourth side from (0,10) to (0,0), the one nearest to the first pick.
    rect.closed = 1;
    EntityRecord out;
    ASSERT_TRUE(polyline_pick_segment(&rect, 0, &out, Vec3{-0.1, 5, 0}));
    EXPECT_EQ(out.type, ENTITY_LINE);
    EXPECT_EQ(out.layer, 2);
    EXPECT_EQ(out.p0.y, 10);  // last vertex back to the first
    EXPECT_EQ(out.p1.y, 0);
    // The corner (10,0) lies on both the first and second sides.
    ASSERT_TRUE(polyline_pick_segment(&rect, 0, &out, Vec3{10, 0, 0}));  // tie: the earlier segment
    EXPECT_EQ(out.p0.x, 0);
    EXPECT_EQ(out.p1.x, 10);

    // The bulge in w is the tangent of a quarter of the arc's angle, so 1 means 180 degrees:
    // centre (5,0), radius 5, lowest point (5,-5). The arc stores its centre in p0.
    rect.vertices[0].w = 1;  // a half circle below the first side
    ASSERT_TRUE(polyline_pick_segment(&rect, 0, &out, Vec3{5, -5, 0}));
    EXPECT_EQ(out.type, ENTITY_ARC);
    EXPECT_NEAR(out.radius, 5, 1e-9);
    EXPECT_NEAR(out.p0.x, 5, 1e-9);

    // One vertex spans no segment, even with closed still set.
    entity_set_vertex_count(&rect, 1);
    EXPECT_FALSE(polyline_pick_segment(&rect, 0, &out, Vec3{0, 0, 0}));
    // The polyline was never appended to a drawing, so it has to be destroyed here.
    entity_destroy(&rect);
}
