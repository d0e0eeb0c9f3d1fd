// ROTATE and SCALE by reference, their cursor values, and ROTATE3D about an axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "ops/command_ops.h"
#include "ops/reference.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Drives ROTATE and SCALE by reference and ROTATE3D straight on a document, with no command line
// in between. A test puts the document in a command state, then feeds typed text and picked points
// to the option and pick functions. Each call reads and advances the step counters in the
// document, so the order of calls is part of every case. Checks look at the step, the prompt, the
// last log line and finally the moved end points of the line.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

// A selected line from (1,0,0) to (2,0,0) and a command at its reference step.
void start(Doc &t, const char *name)
{
    entity_list_append_new(t.space(), line({1, 0, 0}, {2, 0, 0}));
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "%s", name);
    // Together with reference_mode 1 and reference_step 0 this stands for a command whose base
    // point, the origin, is already given and which now waits for the reference value.
    t.doc->command_step = 1;
    t.doc->step_points[0] = {0, 0, 0};
    t.doc->reference_mode = 1;
    t.doc->reference_step = 0;
}

// The tolerance absorbs the rounding of sines and cosines; an exact comparison would fail on
// values such as cos(60).
void expect_near(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

}  // namespace

TEST(ReferenceRotate, TypedAnglesTurnByTheDifference)
{
    Doc t;
    start(t, "ROTATE");
    // The first angle is stored and nothing turns yet. The second one turns the line by 90 - 30 =
    // 60 degrees, which takes (1,0,0) to (0.5, 0.866, 0).
    EXPECT_TRUE(reference_option(t.doc.get(), "30"));
    EXPECT_EQ(t.doc->reference_step, 1);
    EXPECT_STREQ(t.doc->prompt, "Specify new angle or [Points]:");
    EXPECT_TRUE(reference_option(t.doc.get(), "90"));
    expect_near(t.at(0).p0, {std::cos(M_PI / 3), std::sin(M_PI / 3), 0});

    // A UCS whose Z points down turns the other way about world Z.
    Doc u;
    start(u, "ROTATE");
    // X cross Y gives (0,0,-1) here, so the same 60 degrees become -60 about world Z and the end
    // point gets a negative y.
    u.doc->ucs_x_axis = {1, 0, 0};
    u.doc->ucs_y_axis = {0, -1, 0};
    reference_option(u.doc.get(), "30");
    reference_option(u.doc.get(), "90");
    expect_near(u.at(0).p0, {std::cos(M_PI / 3), -std::sin(M_PI / 3), 0});
}

TEST(ReferenceRotate, PointsAndRefusals)
{
    Doc t;
    start(t, "ROTATE");
    // The first point of a pair moves to step 2, where a second point is required. Refused input
    // still returns true, since it was handled, and leaves the step as it was.
    EXPECT_TRUE(reference_pick(t.doc.get(), {0, 0, 0}));
    EXPECT_EQ(t.doc->reference_step, 2);
    EXPECT_TRUE(reference_pick(t.doc.get(), {0, 0, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "Reference points must be distinct.");
    EXPECT_EQ(t.doc->reference_step, 2);
    EXPECT_TRUE(reference_option(t.doc.get(), "5"));
    EXPECT_STREQ(last_log(t.doc.get()), "Specify the requested point using coordinates or the pointer.");
    // The direction from (0,0,0) to (1,1,0) is 45 degrees, and this becomes the reference value.
    EXPECT_TRUE(reference_pick(t.doc.get(), {1, 1, 0}));
    EXPECT_NEAR(t.doc->reference_value, 45, 1e-12);
    double value = 0;
    // The cursor at (0,3,0) lies at 90 degrees from the base point, so the preview is 90 - 45 =
    // 45, the same turn that the pick below applies.
    ASSERT_TRUE(reference_preview_value(t.doc.get(), &value, {0, 3, 0}));
    EXPECT_NEAR(value, 45, 1e-12);
    EXPECT_TRUE(reference_option(t.doc.get(), "x"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter an angle or a point.");
    EXPECT_TRUE(reference_pick(t.doc.get(), {0, 3, 0}));
    expect_near(t.at(0).p0, {std::cos(M_PI / 4), std::sin(M_PI / 4), 0});
}

TEST(ReferenceScale, LengthsPointsAndRefusals)
{
    Doc t;
    start(t, "SCALE");
    // Points is refused while the reference length itself is still being asked for; it is accepted
    // below, once that length is 2.
    EXPECT_TRUE(reference_option(t.doc.get(), "P"));
    EXPECT_STREQ(last_log(t.doc.get()), "Points is available when specifying the new length or angle.");
    reference_option(t.doc.get(), "2");
    EXPECT_TRUE(reference_option(t.doc.get(), "0"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a positive length or a point.");
    EXPECT_TRUE(reference_option(t.doc.get(), "P"));
    EXPECT_EQ(t.doc->reference_step, 3);
    // The last point is planted by hand so that "@" has something to refer to.
    t.doc->step_points[4] = {3, 0, 0};
    EXPECT_TRUE(reference_option(t.doc.get(), "@"));  // the last point is the first new point
    EXPECT_EQ(t.doc->reference_step, 4);
    double value = 0;
    // The new length runs from the first new point (3,0,0), not from the base: the cursor is 5
    // away, and 5 / 2 = 2.5.
    ASSERT_TRUE(reference_preview_value(t.doc.get(), &value, {3, 5, 0}));
    EXPECT_NEAR(value, 2.5, 1e-12);
    // A typed length is still accepted while the second new point is awaited, unlike step 2 of the
    // reference pair, which insists on a point.
    EXPECT_TRUE(reference_option(t.doc.get(), "5"));
    expect_near(t.at(0).p0, {2.5, 0, 0});
    expect_near(t.at(0).p1, {5, 0, 0});
}

TEST(ReferenceScale, CursorFactorWithoutReference)
{
    Doc t;
    start(t, "SCALE");
    t.doc->reference_mode = 0;
    // Without reference mode the cursor's distance from the base is still divided by this value: 2
    // / 2 = 1. A cursor on the base point gives no usable factor, so the call returns false.
    t.doc->reference_value = 2;
    double f = 0;
    ASSERT_TRUE(scale_preview_factor(t.doc.get(), &f, {0, 2, 0}));
    EXPECT_NEAR(f, 1, 1e-12);
    EXPECT_FALSE(scale_preview_factor(t.doc.get(), &f, {0, 0, 0}));
    EXPECT_NEAR(rotate_preview_angle(t.doc.get(), {0, 0, 0}, {0, 1, 0}), 90, 1e-12);
}

TEST(Rotate3d, AxesAnglesAndLast)
{
    Doc t;
    entity_list_append_new(t.space(), line({1, 0, 0}, {2, 0, 0}));
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "ROTATE3D");
    // Last has to be refused before any axis was used, without ending the command.
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "L"));
    EXPECT_STREQ(last_log(t.doc.get()), "No previous rotation axis.");
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "z"));
    EXPECT_EQ(t.doc->command_step, 13);
    EXPECT_STREQ(t.doc->prompt, "Specify a point on the axis <0,0,0>:");
    EXPECT_TRUE(rotate3d_pick_axis(t.doc.get(), {0, 0, 0}));
    EXPECT_EQ(t.doc->command_step, 2);
    EXPECT_STREQ(t.doc->prompt, "Specify rotation angle or [Reference]:");
    // This point lies on the Z axis itself, so it defines no direction to measure an angle from.
    EXPECT_TRUE(rotate3d_pick_axis(t.doc.get(), {0, 0, 5}));
    EXPECT_STREQ(last_log(t.doc.get()), "Specify a point away from the rotation axis.");
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "90"));
    expect_near(t.at(0).p0, {0, 1, 0});  // counter-clockwise seen from above
    expect_near(t.at(0).p1, {0, 2, 0});

    // The axis survives for Last; a reference angle and a new angle about the X axis.
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "ROTATE3D");
    // Name and step are set by hand for the next run, while the stored axis is left alone because
    // Last depends on it.
    t.doc->command_step = 0;
    t.at(0).selected = 1;
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "X"));
    rotate3d_pick_axis(t.doc.get(), {0, 0, 0});
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "R"));
    EXPECT_EQ(t.doc->command_step, 3);
    // The turn is 100 - 10 = 90 degrees about X, which takes (0,1,0), the result of the first
    // turn, to (0,0,1).
    rotate3d_option(t.doc.get(), "10");
    EXPECT_STREQ(t.doc->prompt, "Specify new angle:");
    rotate3d_option(t.doc.get(), "100");
    expect_near(t.at(0).p0, {0, 0, 1});

    snprintf(t.doc->command_name, sizeof t.doc->command_name, "ROTATE3D");
    t.doc->command_step = 0;
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "LAST"));
    EXPECT_EQ(t.doc->command_step, 2);
    // The direction comes from the X run, which replaced the earlier Z axis.
    expect_near(t.doc->rotate3d_axis_direction, {1, 0, 0});

    t.doc->command_step = 0;
    // The first pick takes a point of the axis and moves to step 1. The same point again gives no
    // direction, so the step stays at 1.
    rotate3d_pick_axis(t.doc.get(), {1, 1, 1});
    rotate3d_pick_axis(t.doc.get(), {1, 1, 1});
    EXPECT_STREQ(last_log(t.doc.get()), "Axis points must be different.");
    EXPECT_EQ(t.doc->command_step, 1);
    EXPECT_TRUE(rotate3d_option(t.doc.get(), "what"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter an axis option, point or rotation angle.");
}
