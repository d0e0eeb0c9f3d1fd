// PEDIT Join: gaps and fuzz, closing candidates, and the history of a Join that joins nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "app/document.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Tests PEDIT Join and then Edit Vertex through the command state in the document. A Join test
// lays out entities, lets pedit_convert take the target, enters J, marks candidates and calls
// pedit_join_finish, which merges what it can and returns to mode 2. The log gives the number
// joined, and the undo and redo counts show whether a step was recorded. Joined entities leave the
// list, so the target's index can change.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

void start_join(Doc &t)
{
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "PEDIT");
    t.doc->pedit_undo_base = t.doc->undo.undo_count;
    t.doc->pedit_target = 0;
    t.doc->pedit_multiple = 0;
    pedit_convert(t.doc.get(), false);
    // A failed ASSERT in this helper returns from the helper alone; the calling test carries on.
    ASSERT_TRUE(pedit_option(t.doc.get(), "J"));
    ASSERT_EQ(t.doc->pedit_mode, 20);
}

}  // namespace

TEST(PeditJoin, NothingJoinedLeavesHistoryAlone)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}}, false));
    entity_list_append_new(t.space(), line({10.01, 0, 0}, {10.01, 10, 0}));
    // An earlier undone change leaves a redo step that the failed Join must keep.
    undo_record(&t.doc->undo, t.d());
    undo_step(&t.doc->undo, t.d());
    const int32_t undo = t.doc->undo.undo_count, redo = t.doc->undo.redo_count;
    // Without a waiting redo step, the later check that redo is unchanged would prove nothing.
    ASSERT_EQ(redo, 1);
    start_join(t);
    t.at(1).selected = 1;  // picked as the candidate
    // The gap from (10, 0) to (10.01, 0) is wider than the fuzz in force here, so nothing is
    // joined.
    pedit_join_finish(t.doc.get());
    EXPECT_STREQ(last_log(t.doc.get()), "PEDIT joined 0 object(s).");
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    EXPECT_EQ(t.doc->undo.redo_count, redo);
    EXPECT_EQ(t.space()->count, 2u);
    EXPECT_EQ(t.doc->pedit_mode, 2);

    // A fuzz that bridges the gap extends both ends to the corner.
    t.doc->pedit_join_fuzz = 0.1;
    // No new J is needed: the line is still the candidate, and the new fuzz of 0.1 covers the gap
    // of 0.01.
    pedit_join_finish(t.doc.get());
    EXPECT_STREQ(last_log(t.doc.get()), "PEDIT joined 1 object(s).");
    ASSERT_EQ(t.space()->count, 1u);
    ASSERT_EQ(t.at(0).vertex_count, 3u);
    // The polyline runs along y = 0 and the line along x = 10.01, so they meet at (10.01, 0);
    // averaging the two ends would give 10.005.
    EXPECT_NEAR(t.at(0).vertices[1].x, 10.01, 1e-12);
    EXPECT_NEAR(t.at(0).vertices[2].y, 10, 1e-12);
    // The whole Join is one step, so a single U brings both entities back.
    EXPECT_EQ(t.doc->undo.undo_count, undo + 1);
    EXPECT_TRUE(pedit_option(t.doc.get(), "U"));
    EXPECT_EQ(t.space()->count, 2u);
}

TEST(PeditJoin, ClosingCandidateClosesTheTarget)
{
    Doc t;
    entity_list_append_new(t.space(), line({0, 10, 0}, {0, 0, 0}));
    // The target sits at index 1 between its candidates, so removing the line at index 0 moves it
    // to 0 and pedit_target must follow.
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    entity_list_append_new(t.space(), line({10, 10, 0}, {0, 10, 0}));
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "PEDIT");
    t.doc->pedit_target = 1;
    pedit_convert(t.doc.get(), false);
    pedit_option(t.doc.get(), "J");
    pedit_option(t.doc.get(), "ALL");
    pedit_join_finish(t.doc.get());
    EXPECT_STREQ(last_log(t.doc.get()), "PEDIT joined 2 object(s).");
    ASSERT_EQ(t.space()->count, 1u);
    EXPECT_EQ(t.doc->pedit_target, 0u);
    EXPECT_EQ(t.at(0).closed, 1);
    // Three vertices plus one new end for each line make 5, the last equal to the first.
    EXPECT_EQ(t.at(0).vertex_count, 4u);  // the duplicate end vertex dropped
}

TEST(PeditVertex, BreakInsertMoveAndWidth)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, 0, 0}},
                                               false));
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "PEDIT");
    t.doc->pedit_target = 0;
    pedit_convert(t.doc.get(), false);
    ASSERT_TRUE(pedit_option(t.doc.get(), "E"));
    EXPECT_STREQ(t.doc->prompt,
                 "Vertex 1/5 [Next/Previous/Break/Insert/Move/Regen/Straighten/Tangent/Width/eXit]:");
    pedit_option(t.doc.get(), "N");
    pedit_option(t.doc.get(), "N");
    pedit_option(t.doc.get(), "B");
    EXPECT_STREQ(t.doc->prompt, "Choose second vertex [Next/Previous/Go/eXit]:");
    // G without moving on breaks at the current vertex, index 2, so both pieces keep (2, 0) and no
    // segment is lost.
    pedit_option(t.doc.get(), "G");
    ASSERT_EQ(t.space()->count, 2u);
    EXPECT_EQ(t.at(0).vertex_count, 3u);
    EXPECT_EQ(t.at(1).vertex_count, 3u);
    EXPECT_DOUBLE_EQ(t.at(1).vertices[0].x, 2);
    EXPECT_DOUBLE_EQ(t.at(1).vertices[2].x, 4);

    // The current vertex is the last of the first piece, so the new one goes on the end and
    // becomes current, which is why M then moves it.
    pedit_option(t.doc.get(), "I");
    pedit_option(t.doc.get(), "5,5");
    EXPECT_EQ(t.at(0).vertex_count, 4u);
    EXPECT_DOUBLE_EQ(t.at(0).vertices[3].y, 5);
    EXPECT_EQ(t.doc->pedit_vertex, 3u);
    pedit_option(t.doc.get(), "M");
    pedit_option(t.doc.get(), "6,6");
    EXPECT_DOUBLE_EQ(t.at(0).vertices[3].x, 6);
    // Steps back to index 2, which has a segment after it; the last vertex of an open polyline
    // starts none.
    pedit_option(t.doc.get(), "P");
    pedit_option(t.doc.get(), "W");
    pedit_option(t.doc.get(), "-1");
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a finite nonnegative number.");
    // The refused -1 used up no question: two widths are still taken before the mode returns to 4.
    pedit_option(t.doc.get(), "1");
    pedit_option(t.doc.get(), "2");
    EXPECT_EQ(t.doc->pedit_mode, 4);
    pedit_option(t.doc.get(), "zz");
    EXPECT_STREQ(last_log(t.doc.get()), "Choose an Edit Vertex option.");
    pedit_option(t.doc.get(), "X");
    EXPECT_EQ(t.doc->pedit_mode, 2);
}
