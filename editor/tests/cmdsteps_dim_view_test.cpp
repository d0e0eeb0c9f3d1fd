// Point steps of the linear dimensions, DIST, the 3D primitives, UCS by three points and the
// zoom window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmd_support.h"

using cmd_test::Doc;

namespace {

// Walks multi-step commands through clicked points and typed values, and judges them by
// command_step, the prompt, the log and the entities they append. An empty command_name shows that
// a command has ended, while an unchanged command_step shows that a refused point may be given
// again. The helper returns the newest entity and needs a list that is not empty, so the tests
// assert the count before calling it.
const EntityRecord &last(const Doc &f) { return f.doc->drawing.entities.items[f.doc->drawing.entities.count - 1]; }

}  // namespace

TEST(CmdStepsDimension, LinearOrientationRule)
{
    // Without an option, the side on which the dimension line is placed decides. (5,20) lies above
    // the origins and gives a horizontal dimension, (30,2.5) lies beside them and gives a vertical
    // one. (12,9.5) is 2 beyond in x but 4.5 beyond in y, so it is horizontal. H and V override
    // this, except that origins with equal x stay vertical even under H, since their horizontal
    // length is zero.
    struct Case {
        double x1, y1, lx, ly;
        const char *option;
        double dx, dy;
    } cases[] = {
        {10, 5, 5, 20, nullptr, 1, 0},   {10, 5, 30, 2.5, nullptr, 0, 1}, {10, 5, 12, 9.5, nullptr, 1, 0},
        {0, 5, 5, 20, nullptr, 0, 1},    {0, 5, 30, 2.5, nullptr, 0, 1},  {0, 5, 5, 20, "H", 0, 1},
        {10, 5, 30, 2.5, "H", 1, 0},     {10, 5, 5, 20, "V", 0, 1},
    };
    for (const Case &c : cases) {
        Doc f;
        f.run("DIMLINEAR");
        f.point(0, 0);
        f.point(c.x1, c.y1);
        // The option has to come before the location, because that point completes the dimension.
        if (c.option) f.run(c.option);
        f.point(c.lx, c.ly);
        ASSERT_EQ(f.doc->drawing.entities.count, 1u) << c.x1 << " " << c.lx << " " << (c.option ? c.option : "");
        const EntityRecord &d = last(f);
        EXPECT_EQ(d.type, ENTITY_DIMENSION);
        EXPECT_EQ(d.side->dim_direction.x, c.dx) << c.x1 << " " << c.lx;
        EXPECT_EQ(d.side->dim_direction.y, c.dy) << c.x1 << " " << c.lx;
        EXPECT_NEAR(d.p2.x, c.lx, 1e-12);
    }
}

TEST(CmdStepsDimension, ZeroMeasurementsRefused)
{
    Doc f;
    f.run("DIMHORIZONTAL");
    f.point(0, 0);
    // Both origins have x = 0, so there is nothing to measure horizontally. The command stays at
    // step 1 and waits for another second origin.
    f.point(0, 7);
    EXPECT_EQ(f.last_log(), "Dimension measurement must be nonzero. Specify another second origin.");
    EXPECT_EQ(f.doc->command_step, 1);

    Doc g;
    g.run("DIMVERTICAL");
    g.point(0, 0);
    g.point(10, 0);
    EXPECT_EQ(g.doc->command_step, 1);

    // An aligned dimension measures along its own origins, so a level pair is fine here and the
    // command moves on to step 2.
    Doc h;
    h.run("DIMALIGNED");
    h.point(0, 0);
    h.point(10, 0);
    EXPECT_EQ(h.doc->command_step, 2);
    h.point(5, 3);
    ASSERT_EQ(h.doc->drawing.entities.count, 1u);
    EXPECT_EQ(last(h).side->dim_direction.x, 0);
}

TEST(CmdStepsDimension, PickedLineGivesOrigins)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{8, 0, 0});
    f.run("DIMLINEAR");
    // Enter in place of the first origin switches to picking an object, which is step 20.
    f.enter();
    ASSERT_EQ(f.doc->command_step, 20);
    // A pick that misses is reported and the command goes on, so the next pick can still hit. The
    // line's ends then serve as both origins, and the command skips to step 2.
    f.point(50, 50);
    EXPECT_EQ(f.last_log(), "Select a line or polyline segment.");
    f.point(4, 0);
    EXPECT_EQ(f.doc->command_step, 2);
    EXPECT_NEAR(f.doc->step_points[1].x, 8, 1e-12);
}

TEST(CmdStepsInquiry, DistLogsComponents)
{
    Doc f;
    command_begin(f.doc, "DIST");
    f.point(0, 0, 0);
    f.point(3, 4, 0);
    EXPECT_EQ(f.last_log(), "Distance: 5   Dx: 3   Dy: 4   Dz: 0");
    EXPECT_FALSE(f.doc->command_name[0]);

    Doc g;
    command_begin(g.doc, "DIST");
    // M keeps DIST running and adds each leg to the total: 5 to (3,4), then another 5 to (6,8).
    g.run("M");
    g.point(0, 0);
    g.point(3, 4);
    EXPECT_EQ(g.last_log(), "Accumulated distance: 5");
    g.point(6, 8);
    EXPECT_EQ(g.last_log(), "Accumulated distance: 10");
    EXPECT_STREQ(g.doc->command_name, "DIST");
}

TEST(CmdStepsView, ZoomWindowScaleAndCentre)
{
    Doc f;
    f.doc->view_code = 0;
    // The window is fitted without a margin: 1050 / 100 = 10.5 is below 650 / 50 = 13, so the
    // width decides. The pan then puts the window's centre (50,25) in the middle of the view at
    // (525,325).
    f.doc->view_width = 1050;
    f.doc->view_height = 650;
    command_begin(f.doc, "ZOOM_WINDOW");
    f.point(0, 0);
    f.point(100, 0);
    EXPECT_EQ(f.last_log(), "Zoom window must have nonzero width and height. Specify another corner.");
    EXPECT_EQ(f.doc->command_step, 1);
    f.point(100, 50);
    EXPECT_NEAR(f.doc->view_scale, 10.5, 1e-12);
    EXPECT_NEAR(f.doc->pan_x, 525 - 50 * 10.5, 1e-9);
    EXPECT_NEAR(f.doc->pan_y, 325 - 25 * 10.5, 1e-9);
    EXPECT_FALSE(f.doc->command_name[0]);
}

TEST(CmdStepsView, UcsThreePoints)
{
    Doc f;
    command_begin(f.doc, "UCS");
    f.point(0, 0, 0);
    f.point(1, 0, 0);
    // Three points on one line define no plane. Unlike a flat zoom window, this ends the command,
    // and the UCS keeps its old axes.
    f.point(2, 0, 0);
    EXPECT_EQ(f.last_log(), "UCS points must not be collinear.");
    EXPECT_FALSE(f.doc->command_name[0]);
    EXPECT_EQ(f.doc->ucs_x_axis.x, 1);

    Doc g;
    command_begin(g.doc, "UCS");
    g.point(1, 1, 0);
    g.point(1, 3, 0);
    // The third point only chooses the side of Y. Its offset (-5,1) loses the part along the new X
    // axis (0,1), which leaves (-5,0) and so Y = (-1,0).
    g.point(-4, 2, 0);
    EXPECT_NEAR(g.doc->ucs_origin.x, 1, 1e-12);
    EXPECT_NEAR(g.doc->ucs_x_axis.y, 1, 1e-12);
    EXPECT_NEAR(g.doc->ucs_y_axis.x, -1, 1e-12);
    EXPECT_NEAR(g.doc->ucs_y_axis.y, 0, 1e-12);
}

TEST(CmdStepsPrimitives, ClickedValuesGoThroughTypedInput)
{
    Doc f;
    f.run("BOX");
    f.point(0, 0, 0);
    f.point(10, 5, 0);
    f.point(3, 3, 7);  // height 7 from the z difference
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_EQ(last(f).type, ENTITY_MESH);
    double top = -1e300;
    for (uint64_t i = 0; i < last(f).vertex_count; ++i) top = std::fmax(top, last(f).vertices[i].z);
    EXPECT_NEAR(top, 7, 1e-12);

    Doc g;
    g.run("BOX");
    g.point(0, 0, 0);
    // The second corner shares x with the first, so the base has no width and the box is refused.
    g.point(0, 5, 0);
    g.run("3");
    EXPECT_EQ(g.last_log(), "Box base must have nonzero width and length.");

    Doc h;
    h.run("PYRAMID");
    // The side count cannot be clicked, so this point is turned down and the command still waits
    // for a number.
    h.point(0, 0);
    EXPECT_EQ(h.last_log(), "Enter the number of base sides first.");
    h.run("4");
    h.point(0, 0);
    h.point(2, 0);
    EXPECT_STREQ(h.doc->prompt, "Height:");
    // A click gives the height by its z difference from the base, here 3.
    h.point(0, 0, 3);
    ASSERT_EQ(h.doc->drawing.entities.count, 1u);

    Doc t;
    // Equal radii would leave a tube without a wall, so the inner one must be strictly smaller.
    for (const char *l : {"TUBE", "0,0", "2", "2"}) t.run(l);
    EXPECT_EQ(t.last_log(), "Inner radius must be smaller than outer radius.");
    Doc r;
    // A tube radius equal to the main radius is refused as well.
    for (const char *l : {"TORUS", "0,0", "2", "2"}) r.run(l);
    EXPECT_EQ(r.last_log(), "Invalid height or tube radius.");
}
