// The cursor-to-point pipeline and the references of command steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cmd_support.h"
#include "view/osnap.h"
#include "view/view_coords.h"

namespace {

// Follows a cursor position from pixels to the model point a command receives, and checks which
// rule wins: object snap, grid snap, ortho or none. Commands are either run or imitated by writing
// command_name, command_step and step_points into the document. The reference point that the
// current step or grip yields is the shared thread, as ortho, cursor angles and perpendicular snap
// start from it. Idle clicks pick objects, and a click with a pending window closes it.
struct App {
    std::unique_ptr<Application> owner = std::make_unique<Application>();
    Application *app = owner.get();
    Document *doc = &app->active_document;
    App()
    {
        document_init(doc);
        doc->view_code = 0;
        doc->view_scale = 10;
        doc->pan_x = 0;
        doc->pan_y = 0;
        doc->view_width = 800;
        doc->view_height = 600;
    }
    ~App() { document_free(doc); }
    Vec3 resolve(Vec3 world)
    {
        // The point is rounded to whole pixels on the way. With view_scale 10 the tests keep their
        // cursors to steps of 0.1 units, which come back within 1e-9.
        ScreenPoint s = model_to_screen(app, world);
        Vec3 out;
        cursor_resolve_point(&out, app, (int32_t)std::lround(s.x), (int32_t)std::lround(s.y));
        return out;
    }
};

void expect_point(Vec3 p, Vec3 q, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
    EXPECT_NEAR(p.z, q.z, tol);
}

TEST(CursorPoint, LineOrthoAndShift)
{
    App a;
    a.doc->osnap_on = 0;
    a.doc->ortho_on = 1;
    command_line_execute(a.doc, "LINE");
    command_point_input(a.doc, Vec3{0, 0, 0});
    ASSERT_EQ(a.doc->command_step, 1);
    Vec3 base;
    ASSERT_TRUE(command_base_point(a.doc, &base));
    expect_point(base, {0, 0, 0});
    EXPECT_FALSE(command_step_picks_object(a.app));
    // The X offset of 10 outweighs the Y offset of 3 from the base, so ortho drops Y. Holding
    // Shift then suspends ortho and keeps the 3.
    expect_point(a.resolve({10, 3, 0}), {10, 0, 0});
    a.app->shift_held = 1;
    expect_point(a.resolve({10, 3, 0}), {10, 3, 0});
}

TEST(CursorPoint, SnapBeatsGridAndOrtho)
{
    App a;
    a.doc->osnap_on = 1;
    a.doc->snap_modes = 255;
    a.doc->ortho_on = 1;
    a.doc->options.aperture = 10;
    // This switch is a global, not part of the document, so the test clears it at the end to keep
    // it out of later tests.
    snap_to_grid = 1;
    a.doc->options.snap_x = a.doc->options.snap_y = 5;
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p0 = Vec3{7.3, 3.1, 0};
    e.p1 = Vec3{20, 20, 0};
    entity_list_append(&a.doc->drawing.entities, e);
    command_line_execute(a.doc, "LINE");
    command_point_input(a.doc, Vec3{0, 0, 0});
    // The grid alone would give (5, 5). The end point, about 0.14 units from the cursor, wins, and
    // ortho does not bend it.
    expect_point(a.resolve({7.4, 3.0, 0}), {7.3, 3.1, 0});
    EXPECT_TRUE(a.app->osnap_result.found);
    EXPECT_EQ(a.app->osnap_result.kind, kSnapEnd);
    // Away from the line: grid snap, then ortho along X.
    a.doc->ortho_on = 0;
    // -12 / 5 is -2.4 and -8 / 5 is -1.6; both round to -2, so both coordinates land on -10.
    expect_point(a.resolve({-12, -8, 0}), {-10, -10, 0});
    EXPECT_FALSE(a.app->osnap_result.found);
    snap_to_grid = 0;
}

TEST(CursorPoint, IdleClicksPickObjects)
{
    App a;
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{10, 0, 0};
    entity_list_append(&a.doc->drawing.entities, e);
    Vec3 base;
    CommandReference ref;
    EXPECT_FALSE(command_reference(a.doc, &ref));
    EXPECT_FALSE(command_base_point(a.doc, &base));
    EXPECT_TRUE(command_step_picks_object(a.app));
    // The line's end (10, 0) lies about 0.14 units away, yet an object pick keeps the raw point.
    expect_point(a.resolve({10.1, 0.1, 0}), {10.1, 0.1, 0});
    EXPECT_FALSE(a.app->osnap_result.found);
}

TEST(StepReference, AnglesAboutTheBase)
{
    cmd_test::Doc d;
    Document *doc = d.doc;
    std::strcpy(doc->command_name, "TEXT");
    doc->command_step = 2;
    doc->step_points[0] = Vec3{5, 5, 0};
    double angle = 0;
    ASSERT_TRUE(command_cursor_angle(doc, &angle, Vec3{5, 9, 0}));
    EXPECT_NEAR(angle, 90, 1e-12);
    EXPECT_FALSE(command_cursor_angle(doc, &angle, Vec3{5, 5, 0}));

    std::strcpy(doc->command_name, "ARC");
    doc->command_substate = 2;
    doc->step_points[0] = Vec3{10, 0, 0};  // start
    doc->step_points[1] = Vec3{0, 0, 0};   // centre
    ASSERT_TRUE(command_cursor_angle(doc, &angle, Vec3{20, 0, 0}));
    EXPECT_NEAR(angle, 0, 1e-12);
    ASSERT_TRUE(command_cursor_angle(doc, &angle, Vec3{-5, 0, 0}));
    EXPECT_NEAR(angle, 180, 1e-12);
    // This check tells the centre from the start: measured from (10, 0) the angle would be about
    // 206.6. It also shows angles running on past 180 instead of turning negative.
    ASSERT_TRUE(command_cursor_angle(doc, &angle, Vec3{0, -5, 0}));
    EXPECT_NEAR(angle, 270, 1e-12);

    std::strcpy(doc->command_name, "ROTATE");
    doc->command_step = 1;
    doc->command_substate = 0;
    doc->reference_mode = 1;
    doc->reference_step = 3;
    CommandReference ref;
    EXPECT_FALSE(command_reference(doc, &ref));
}

TEST(StepReference, OsnapTypedOnTheCommandLine)
{
    cmd_test::Doc d;
    d.run("OSNAP END,MID");
    EXPECT_EQ(d.last_log(), "Object snap modes updated.");
    EXPECT_EQ(d.doc->snap_modes, 3u);
}

}  // namespace

namespace {

TEST(CursorPoint, SelectionWindowDirection)
{
    struct Row {
        Vec3 first, second;
        bool selected;
    } rows[] = {{{10, 10, 0}, {0, 0, 0}, true},    // right to left: crossing
                {{0, 0, 0}, {10, 10, 0}, false}};  // left to right: window
    for (const Row &r : rows) {
        App a;
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{-5, 5, 0};
        e.p1 = Vec3{5, 5, 0};
        entity_list_append(&a.doc->drawing.entities, e);
        // Marks the first corner as already given, so the click supplies the second. The line runs
        // from x -5 to 5 and only partly enters the 0..10 window, so crossing selects it and
        // window does not.
        a.doc->window_pending = 1;
        a.doc->window_corner = r.first;
        a.doc->selection_window_mode = 0;
        command_selection_click(a.app, r.second);
        EXPECT_EQ(a.doc->drawing.entities.items[0].selected != 0, r.selected) << r.first.x;
    }
}

TEST(CursorPoint, PaperSheetCorners)
{
    struct Row {
        // 1 keeps millimetres; 0 gives inches, 297 / 25.4 or about 11.69 wide.
        int32_t units;
        Vec3 corner;
    } rows[] = {{1, {297, 210, 0}}, {0, {297 / 25.4, 210 / 25.4, 0}}};
    for (const Row &r : rows) {
        App a;
        Drawing *d = &a.doc->drawing;
        if (d->layout_count < 1) d->layout_count = 1;
        // active_layout counts from 1, so this means layouts[0]. The test adds no entity, so the
        // corner has to come from the sheet itself.
        d->active_layout = 1;
        d->model_space_in_layout = 0;
        d->layouts[0].paper_width = 297;
        d->layouts[0].paper_height = 210;
        d->layouts[0].paper_units = r.units;
        OsnapResult res;
        ASSERT_TRUE(osnap_find(d, 0, nullptr, OSNAP_END, &res, 0.5, Vec3{r.corner.x - 0.2, r.corner.y + 0.1, 0}));
        expect_point(res.point, r.corner, 1e-12);
        d->model_space_in_layout = 1;
        EXPECT_FALSE(osnap_find(d, 0, nullptr, OSNAP_END, &res, 0.5, Vec3{r.corner.x - 0.2, r.corner.y + 0.1, 0}));
    }
}

}  // namespace

namespace {

TEST(CursorPoint, GripIsTheReference)
{
    App a;
    a.doc->osnap_on = 1;
    a.doc->snap_modes = OSNAP_PERP;
    a.doc->options.aperture = 5;
    EntityRecord dragged = entity_init(ENTITY_LINE, 0), target = dragged;
    dragged.p0 = Vec3{5, 0, 0};
    dragged.p1 = Vec3{5, -10, 0};
    target.p0 = Vec3{0, 5, 0};
    target.p1 = Vec3{10, 5, 0};
    entity_list_append(&a.doc->drawing.entities, dragged);
    entity_list_append(&a.doc->drawing.entities, target);
    expect_point(a.resolve({5.2, 5.1, 0}), {5.2, 5.1, 0}, 1e-9);  // idle: an object pick
    a.app->grip_edit_active = 1;
    a.app->grip_edit_entity = 0;
    a.app->grip_edit_number = 0;
    // Both ends of the dragged line have x 5, so the foot of the perpendicular on the target at y
    // 5 is (5, 5).
    expect_point(a.resolve({5.2, 5.1, 0}), {5, 5, 0});
    EXPECT_EQ(a.app->osnap_result.kind, kSnapPerp);
}

}  // namespace
