// FILLET and CHAMFER dialogue: options, picks, segment pairing and Multiple.
#include <gtest/gtest.h>

#include <cstring>

#include "app/document.h"
#include "ops/command_ops.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Drives the FILLET and CHAMFER dialogue directly through its option and pick functions, without a
// command line around them. start() puts the document into the state of a freshly entered command;
// each later call moves that state on, so the calls within a test depend on their order. Results
// are read from the prompt, the newest log message, the substate and the undo count. Refused input
// still returns true, because the dialogue has dealt with it, and leaves the pending question
// open.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

void start(Doc &t, const char *name)
{
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "%s", name);
    t.doc->command_step = 0;
    t.doc->command_substate = 0;
    t.doc->fillet_picks[0] = t.doc->fillet_picks[1] = -1;
    t.doc->pedit_undo_base = t.doc->undo.undo_count;
    fillet_first_prompt(t.doc.get());
}

}  // namespace

TEST(FilletSteps, OptionsAndValues)
{
    Doc t;
    start(t, "CHAMFER");
    EXPECT_TRUE(fillet_option(t.doc.get(), "r"));
    EXPECT_STREQ(last_log(t.doc.get()), "CHAMFER uses Distance or Angle; Radius belongs to FILLET.");
    EXPECT_EQ(t.doc->command_substate, 0);
    // Angle asks two questions in turn, a length and then an angle, so the 4 and the 30 below
    // answer different prompts.
    EXPECT_TRUE(fillet_option(t.doc.get(), "A"));
    EXPECT_STREQ(t.doc->prompt, "Chamfer length on first line:");
    EXPECT_TRUE(fillet_option(t.doc.get(), "4"));
    // The upper bound is exclusive. After the refusal the 30 is taken as the angle, so the length
    // 4 need not be entered again.
    EXPECT_TRUE(fillet_option(t.doc.get(), "180"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a valid distance or angle (0 < angle < 180).");
    EXPECT_TRUE(fillet_option(t.doc.get(), "30"));
    EXPECT_EQ(t.doc->chamfer_by_angle, 1);
    EXPECT_DOUBLE_EQ(t.doc->chamfer_angle, 30);
    EXPECT_STREQ(t.doc->prompt, "Select first line or [Distance/Angle/Method/Trim/Polyline/Multiple/Undo]:");
    EXPECT_TRUE(fillet_option(t.doc.get(), "METHOD"));
    EXPECT_EQ(t.doc->command_substate, 8);
    EXPECT_TRUE(fillet_option(t.doc.get(), "x"));
    EXPECT_STREQ(last_log(t.doc.get()), "Choose Distance or Angle.");
    EXPECT_TRUE(fillet_option(t.doc.get(), "d"));
    EXPECT_EQ(t.doc->chamfer_by_angle, 0);
    // P leaves the picking substate, which is why the R that was refused at the start now reaches
    // the radius prompt.
    EXPECT_TRUE(fillet_option(t.doc.get(), "P"));
    EXPECT_TRUE(fillet_option(t.doc.get(), "R"));  // not refused outside picking
    EXPECT_STREQ(t.doc->prompt, "Fillet radius <0>:");
    EXPECT_TRUE(fillet_option(t.doc.get(), "-1"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a nonnegative distance.");
    // A number followed by other text is refused whole instead of being read as 2.
    EXPECT_TRUE(fillet_option(t.doc.get(), "2x"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a nonnegative distance.");
    // A pick while a value is awaited is consumed with a message and selects nothing.
    EXPECT_TRUE(fillet_pick(t.doc.get(), {0, 0, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter the requested option value.");
    EXPECT_TRUE(fillet_option(t.doc.get(), "0"));
    EXPECT_EQ(t.doc->command_substate, 0);
    // Back in picking, an unknown word returns false, which tells the caller that the dialogue did
    // not handle it.
    EXPECT_FALSE(fillet_option(t.doc.get(), "ZZZ"));

    Doc f;
    start(f, "FILLET");
    EXPECT_TRUE(fillet_option(f.doc.get(), "distance"));
    EXPECT_STREQ(last_log(f.doc.get()), "FILLET uses Radius; Distance/Angle/Method belong to CHAMFER.");
    EXPECT_TRUE(fillet_option(f.doc.get(), "T"));
    EXPECT_TRUE(fillet_option(f.doc.get(), "no trim"));
    EXPECT_EQ(f.doc->fillet_no_trim, 1);
    EXPECT_TRUE(fillet_option(f.doc.get(), "U"));  // nothing done yet: no change
    EXPECT_EQ(f.doc->undo.undo_count, 0);
}

TEST(FilletSteps, LinesSegmentsAndMultiple)
{
    Doc t;
    entity_list_append_new(t.space(), line({0, 0, 0}, {20, 0, 0}));
    entity_list_append_new(t.space(), line({0, 0, 0}, {0, 20, 0}));
    // Segment 0 runs along the bottom from x 100 to 110 and segment 1 up the right side at x 110;
    // they share the corner 110,0.
    entity_list_append_new(t.space(), polyline({{100, 0, 0, 0}, {110, 0, 0, 0}, {110, 10, 0, 0}, {100, 10, 0, 0}},
                                               false));
    start(t, "FILLET");
    t.doc->fillet_radius = 2;
    EXPECT_TRUE(fillet_option(t.doc.get(), "M"));
    EXPECT_TRUE(fillet_pick(t.doc.get(), {10, 0, 0}));
    EXPECT_EQ(t.doc->command_step, 1);
    // Both refused second picks keep the first line selected, so the valid pick at 0,10 completes
    // the corner.
    EXPECT_TRUE(fillet_pick(t.doc.get(), {10, 0, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "Select a different line.");
    EXPECT_TRUE(fillet_pick(t.doc.get(), {105, 0, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "Select a second independent line.");
    EXPECT_TRUE(fillet_pick(t.doc.get(), {0, 10, 0}));
    // Two trimmed lines, the polyline and the new arc make four.
    EXPECT_EQ(t.space()->count, 4u);
    EXPECT_EQ(t.doc->command_step, 0);  // Multiple: next corner
    EXPECT_STREQ(t.doc->prompt, "Select first line/polyline segment or [Radius/Trim/Polyline/Multiple/Undo]:");

    // Segments 1 and 0 of the open polyline, picked in reverse order, pair as (0, 1).
    EXPECT_TRUE(fillet_pick(t.doc.get(), {110, 5, 0}));
    EXPECT_EQ(t.doc->fillet_picks[1], 1);
    EXPECT_TRUE(fillet_pick(t.doc.get(), {0, 10, 0}));
    EXPECT_STREQ(last_log(t.doc.get()), "Select a second straight segment on the same polyline.");
    // The smaller radius is set between the two picks, before the corner is made.
    t.doc->fillet_radius = 1;
    EXPECT_TRUE(fillet_pick(t.doc.get(), {105, 0, 0}));
    // The corner vertex gives way to two tangent points, so four vertices become five.
    EXPECT_EQ(t.at(2).vertex_count, 5u);
    EXPECT_EQ(t.doc->undo.undo_count, 2);
    // Undo inside the command takes back only the latest corner; the fillet of the two lines keeps
    // its undo step.
    EXPECT_TRUE(fillet_option(t.doc.get(), "U"));
    EXPECT_EQ(t.at(2).vertex_count, 4u);
    EXPECT_EQ(t.doc->undo.undo_count, 1);
}
