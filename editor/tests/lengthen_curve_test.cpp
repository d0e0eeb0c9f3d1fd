// LENGTHEN: curve measures, lengthened copies, dynamic targets, options and Undo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/pline_fit.h"
#include "ops/command_ops.h"
#include "ops/lengthen.h"
#include "ops_support.h"

using namespace opstest;

namespace {

const char kTarget[] = "Length/angle must be finite and positive.";
const char kOpen[] = "Select an open line, arc, ellipse arc or unfitted polyline.";

// Angles are in radians and the normal points along z, so a positive sweep runs counterclockwise
// in the xy plane.
EntityRecord arc(double r, double start, double sweep)
{
    EntityRecord e = entity_init(ENTITY_ARC, 0);
    e.radius = r;
    e.start_angle = start;
    e.sweep = sweep;
    e.normal = {0, 0, 1};
    return e;
}

// The newest message, or an empty string when nothing has been logged, so the index never goes
// below zero.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

}  // namespace

TEST(Lengthen, LinesArcsAndRefusals)
{
    char msg[256];
    EntityRecord l = line({0, 0, 0}, {10, 0, 0});
    EXPECT_DOUBLE_EQ(curve_length(&l), 10);
    EntityRecord out{};
    // The target is the total length after the change. The second argument picks the end that
    // moves: 0 moves p1 and 1 moves p0, while the other stays fixed.
    ASSERT_TRUE(curve_lengthen(&l, 0, 0, &out, msg, sizeof msg, 15));
    EXPECT_NEAR(out.p1.x, 15, 1e-12);
    EXPECT_NEAR(out.p0.x, 0, 1e-12);
    // A successful call fills out with an entity the caller must destroy. After a refusal there is
    // nothing to destroy.
    entity_destroy(&out);
    ASSERT_TRUE(curve_lengthen(&l, 1, 0, &out, msg, sizeof msg, 5));
    EXPECT_NEAR(out.p0.x, 5, 1e-12);
    entity_destroy(&out);
    // The target is -2, as when a delta of -12 is applied to a line of length 10.
    EXPECT_FALSE(curve_lengthen(&l, 0, 0, &out, msg, sizeof msg, 10 - 12));
    EXPECT_STREQ(msg, kTarget);
    EXPECT_FALSE(curve_lengthen(&l, 0, 1, &out, msg, sizeof msg, 90));
    EXPECT_STREQ(msg, "Angle is available only for circular arcs.");

    EntityRecord a = arc(5, 0.5, 1);
    // Length is radius times sweep, so 20 / 5 gives a sweep of 4 radians.
    ASSERT_TRUE(curve_lengthen(&a, 0, 0, &out, msg, sizeof msg, 20));
    EXPECT_NEAR(out.sweep, 4, 1e-12);
    EXPECT_NEAR(out.start_angle, 0.5, 1e-12);
    entity_destroy(&out);
    ASSERT_TRUE(curve_lengthen(&a, 1, 0, &out, msg, sizeof msg, 20));
    EXPECT_NEAR(out.start_angle + out.sweep, 1.5, 1e-12);  // the end stays
    EXPECT_NEAR(out.sweep, 4, 1e-12);
    entity_destroy(&out);
    // In angle mode the target is in degrees: 90 becomes a sweep of pi / 2.
    ASSERT_TRUE(curve_lengthen(&a, 0, 1, &out, msg, sizeof msg, 90));
    EXPECT_NEAR(out.sweep, M_PI / 2, 1e-12);
    entity_destroy(&out);
    // The target equals the full circumference, about 31.4, which would close the arc into a
    // circle.
    EXPECT_FALSE(curve_lengthen(&a, 0, 0, &out, msg, sizeof msg, 5 * 2 * M_PI));
    EXPECT_STREQ(msg, "Requested length is degenerate or would close/wrap the curve.");
    EntityRecord full = arc(5, 0, 2 * M_PI);
    EXPECT_FALSE(curve_lengthen(&full, 0, 0, &out, msg, sizeof msg, 3));
    EXPECT_STREQ(msg, kOpen);

    EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
    // p1 and p2 are the half axes, of 10 and 5. A quarter of an ellipse has the same length as its
    // neighbour, so twice the length must give a sweep of pi.
    e.p1 = {10, 0, 0};
    e.p2 = {0, 5, 0};
    e.sweep = M_PI / 2;
    const double quarter = curve_length(&e);
    ASSERT_TRUE(curve_lengthen(&e, 0, 0, &out, msg, sizeof msg, 2 * quarter));
    EXPECT_NEAR(out.sweep, M_PI, 1e-6);
    entity_destroy(&out);
}

TEST(Lengthen, PolylinesAndDynamicTargets)
{
    char msg[256];
    // The last vertex lies on the first, but the closed flag is off, so this counts as open: 3 + 4
    // + 5 = 12.
    EntityRecord p = polyline({{0, 0, 0, 0}, {3, 0, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}}, false);
    EXPECT_DOUBLE_EQ(curve_length(&p), 12);
    EntityRecord out{};
    // Five units use up the first side of 3 and go 2 up the second, so the curve ends at (3, 2)
    // with three vertices.
    ASSERT_TRUE(curve_lengthen(&p, 0, 0, &out, msg, sizeof msg, 5));
    ASSERT_EQ(out.vertex_count, 3u);
    EXPECT_NEAR(out.vertices[2].y, 2, 1e-12);
    entity_destroy(&out);
    // Growth by 8 stretches the last segment and adds no vertex.
    ASSERT_TRUE(curve_lengthen(&p, 0, 0, &out, msg, sizeof msg, 20));
    ASSERT_EQ(out.vertex_count, 4u);
    EXPECT_NEAR(curve_length(&out), 20, 1e-9);
    entity_destroy(&out);
    // From the start, 12 - 10 = 2 units are cut off the first side and the last vertex stays.
    ASSERT_TRUE(curve_lengthen(&p, 1, 0, &out, msg, sizeof msg, 10));
    EXPECT_NEAR(out.vertices[0].x, 2, 1e-12);
    EXPECT_NEAR(out.vertices[out.vertex_count - 1].x, 0, 1e-12);
    entity_destroy(&out);

    p.fit = static_cast<PlineFitData *>(mem_alloc_checked(sizeof(PlineFitData)));
    *p.fit = PlineFitData{};
    // Any fitted mode makes the polyline ineligible, although its vertices are the same as above.
    p.fit->mode = 1;
    EXPECT_FALSE(curve_lengthen(&p, 0, 0, &out, msg, sizeof msg, 5));
    EXPECT_STREQ(msg, kOpen);
    entity_destroy(&p);
    EntityRecord closed = polyline({{0, 0, 0, 0}, {3, 0, 0, 0}, {3, 4, 0, 0}}, true);
    EXPECT_FALSE(curve_lengthen(&closed, 0, 0, &out, msg, sizeof msg, 5));
    EXPECT_STREQ(msg, kOpen);
    entity_destroy(&closed);

    EntityRecord l = line({0, 0, 0}, {10, 0, 0});
    // The point is projected onto the line, so its y of 3 does not count. A point behind the fixed
    // end gives a negative length, which the caller can refuse.
    EXPECT_NEAR(curve_lengthen_to_point(&l, 0, {14, 3, 0}), 14, 1e-12);
    EXPECT_LT(curve_lengthen_to_point(&l, 0, {-2, 0, 0}), 0);
    EntityRecord a = arc(5, 0, 1);
    // Only the direction from the centre counts: (0, 7) lies at 90 degrees, giving 5 * pi / 2
    // whatever its distance.
    EXPECT_NEAR(curve_lengthen_to_point(&a, 0, {0, 7, 0}), 5 * M_PI / 2, 1e-9);
    Vec3 end;
    curve_endpoint(&end, &a, 0);
    EXPECT_NEAR(end.x, 5 * std::cos(1), 1e-12);
}

TEST(Lengthen, PickCommitsAndUndoStepsBack)
{
    Doc t;
    entity_list_append_new(t.space(), line({0, 0, 0}, {10, 0, 0}));
    // The state is set by hand as if LENGTHEN had just started. lengthen_option checks this name,
    // and the all-ones index means that no entity is picked yet.
    str_copy_bounded(t.doc->command_name, sizeof t.doc->command_name, "LENGTHEN");
    t.doc->lengthen_entity = (uint64_t)-1;
    // Options match by their short form in either case; the value that follows is kept and the
    // command then waits for picks.
    ASSERT_TRUE(lengthen_option(t.doc.get(), "de"));
    EXPECT_STREQ(t.doc->prompt, "Specify value or [Angle for Delta/Total]:");
    ASSERT_TRUE(lengthen_option(t.doc.get(), "5"));
    EXPECT_EQ(t.doc->lengthen_input, 2);
    EXPECT_DOUBLE_EQ(t.doc->lengthen_value, 5);

    lengthen_pick(t.doc.get(), 0, 0, 0, 15);
    lengthen_pick(t.doc.get(), 0, 0, 0, 20);
    lengthen_pick(t.doc.get(), 0, 0, 0, 20);  // no change: no step
    EXPECT_NEAR(t.at(0).p1.x, 20, 1e-12);
    // lengthen_edits counts the picks of this command that changed something, so the repeated
    // target of 20 is left out.
    EXPECT_EQ(t.doc->lengthen_edits, 2u);
    EXPECT_EQ(t.doc->undo.undo_count, 2);
    ASSERT_TRUE(lengthen_option(t.doc.get(), "U"));
    EXPECT_NEAR(t.at(0).p1.x, 15, 1e-12);
    ASSERT_TRUE(lengthen_option(t.doc.get(), "undo"));
    EXPECT_NEAR(t.at(0).p1.x, 10, 1e-12);
    // Both edits are already taken back, so U has nothing of this command's own left to undo and
    // only says so.
    ASSERT_TRUE(lengthen_option(t.doc.get(), "U"));
    EXPECT_STREQ(last_log(t.doc.get()), "Nothing to undo in LENGTHEN.");
    EXPECT_STREQ(t.doc->prompt, "Select object near endpoint or [Undo/DElta/Percent/Total/DYnamic]:");

    lengthen_option(t.doc.get(), "T");
    // The option returns true even for a bad value: the text was handled, with a message, and must
    // not be tried as a command.
    EXPECT_TRUE(lengthen_option(t.doc.get(), "-3"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a finite value; Percent and Total must be positive.");
    lengthen_option(t.doc.get(), "A");
    EXPECT_STREQ(t.doc->prompt, "Specify angle in degrees:");
    EXPECT_EQ(t.doc->lengthen_angle, 1);
    lengthen_option(t.doc.get(), "DY");
    EXPECT_TRUE(lengthen_option(t.doc.get(), "bogus"));
    EXPECT_STREQ(last_log(t.doc.get()), "Select a curve or choose DElta, Percent, Total or DYnamic.");

    t.doc->lengthen_input = 3;
    t.doc->lengthen_entity = 0;
    // This flag runs the other way from the argument of curve_lengthen: 1 here moves p1, while 0
    // does so there.
    t.doc->lengthen_at_end = 1;
    EntityRecord ghost{};
    ASSERT_TRUE(lengthen_preview(t.doc.get(), &ghost, {13, 2, 0}));
    EXPECT_NEAR(ghost.p1.x, 13, 1e-12);
    entity_destroy(&ghost);
    // The point lies behind the fixed start, so the length would be negative and no ghost is made.
    EXPECT_FALSE(lengthen_preview(t.doc.get(), &ghost, {-3, 0, 0}));

    t.d()->layers[0].locked = 1;
    lengthen_pick(t.doc.get(), 0, 0, 0, 30);
    EXPECT_STREQ(last_log(t.doc.get()), "Layer is hidden or locked.");
    str_copy_bounded(t.doc->command_name, sizeof t.doc->command_name, "LINE");
    // With another command running the option must return false, so that the word is left for that
    // command.
    EXPECT_FALSE(lengthen_option(t.doc.get(), "DE"));
}
