// Point steps of the entity-pick editing commands: LENGTHEN, OFFSET, TRIM and MATCHPROP picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cmd_support.h"

using cmd_test::Doc;

TEST(CmdStepsPick, LengthenMeasureDeltaAndTotal)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    f.run("LENGTHEN");
    f.point(5, 0);  // no mode yet: the pick only reports
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.x, 10, 1e-12);
    // Measuring changes nothing, so it must not leave an undo step either.
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    f.run("DE");
    f.point(9, 0);
    EXPECT_EQ(f.last_log(), "Enter the numeric setting first.");
    f.run("2");
    // The pick at x = 9 is nearer to p1, so that end moves by the delta, 10 + 2 = 12, and p0
    // stays.
    f.point(9, 0);  // nearer the end point
    const EntityRecord &l = f.doc->drawing.entities.items[0];
    EXPECT_NEAR(l.p0.x, 0, 1e-12);
    EXPECT_NEAR(l.p1.x, 12, 1e-12);

    // The total of 12 equals the present length. Such an edit must add no undo step and must not
    // raise the revision.
    int32_t undo_before = f.doc->undo.undo_count;
    uint64_t revision = f.doc->revision;
    f.run("T");
    f.run("12");
    f.point(11, 0);
    EXPECT_EQ(f.doc->undo.undo_count, undo_before);
    EXPECT_EQ(f.doc->revision, revision);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.x, 12, 1e-12);

    f.point(50, 50);
    EXPECT_EQ(f.last_log(), "No editable object at this point.");
}

// A refused pick stays on step 1 and an accepted one goes on to step 2, which asks for the side.
// After the copy the command returns to step 1 with the distance kept.
TEST(CmdStepsPick, OffsetRefusesTextAndOffsetsALine)
{
    Doc f;
    EntityRecord t = entity_init(ENTITY_TEXT, 0);
    t.p0 = Vec3{20, 20, 0};
    t.text_height = 2;
    entity_set_text(&t, "NOTE");
    entity_list_append(&f.doc->drawing.entities, t);
    f.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    f.run("OFFSET");
    f.run("2");
    f.point(20.5, 20.5);
    EXPECT_EQ(f.last_log(), "Select a visible, unlocked line, rectangle/polyline, circle, arc or ellipse.");
    EXPECT_EQ(f.doc->command_step, 1);
    f.point(5, 0);
    EXPECT_EQ(f.doc->command_step, 2);
    // This point only gives the side: it is 3 above the line, but the copy lies at the typed
    // distance, y = 2.
    f.point(5, 3);
    ASSERT_EQ(f.doc->drawing.entities.count, 3u);
    EXPECT_NEAR(f.doc->drawing.entities.items[2].p0.y, 2, 1e-12);
    EXPECT_EQ(f.doc->command_step, 1);
    EXPECT_STREQ(f.doc->prompt, "Select entity to offset (Enter finishes):");
}

TEST(CmdStepsPick, TrimReferencesAndMatchpropSource)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    f.run("TRIM");
    ASSERT_EQ(f.doc->command_step, 0);
    f.point(50, 50);
    EXPECT_STREQ(f.doc->prompt, "Opposite reference-selection corner:");
    EXPECT_TRUE(f.doc->window_pending);
    // A pick on empty space starts a selection window. Clearing the flag by hand lets the next
    // point count as a single pick.
    f.doc->window_pending = 0;
    f.point(5, 0);
    EXPECT_EQ(f.last_log(), "1 references selected. Enter confirms; none means all.");
    // Picking a selected reference again removes it, so the count goes from 1 back to 0.
    f.point(5, 0);
    EXPECT_EQ(f.last_log(), "0 references selected. Enter confirms; none means all.");

    Doc g;
    g.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0})->colour = 1;
    g.add_line(Vec3{0, 5, 0}, Vec3{10, 5, 0})->colour = 3;
    g.run("MATCHPROP");
    g.point(5, 0);
    EXPECT_EQ(g.doc->command_step, 1);
    uint64_t revision = g.doc->revision;
    // Applying the source to itself changes nothing, so the revision must stay as it is.
    g.point(5, 0);  // the source itself
    EXPECT_EQ(g.doc->revision, revision);
    g.point(5, 5);
    EXPECT_EQ(g.doc->drawing.entities.items[1].colour, 1);
    g.point(50, 50);
    EXPECT_TRUE(g.doc->window_pending);
}
